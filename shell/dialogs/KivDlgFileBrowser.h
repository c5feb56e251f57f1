// CKivDlgFileBrowser: the file browser for opening and saving.
//
// Runs the toolkit's file dialog with the filters of a bit set of file
// kinds, in the initial path's directory (or its nearest existing ancestor),
// and for a save with a kind's filter gives the file that kind's extension
// (CKivFileBrowserLogic). Chosen files come back as the program's paths.
#pragma once

#include "base/StdPath.h"
#include "base/StdString.h"

class QFileDialog;
class QWidget;

class CKivDlgFileBrowser
{
public:
    static bool Open(const CStdString& title, const CStdPath& initial, CStdPath& chosen, int nKinds,
                     QWidget* pParent = nullptr);
    static bool Save(const CStdString& title, const CStdPath& initial, CStdPath& chosen, int nKinds,
                     QWidget* pParent = nullptr);
    // True when confirmed; then chosen holds the file. Cancel leaves it.
    static bool Browse(bool bOpen, const CStdString& title, const CStdPath& initial, CStdPath& chosen, int nKinds,
                       QWidget* pParent = nullptr);

    // Sets up a dialog as Browse runs it: mode, title, filters, directory and
    // default file name.
    static void Configure(QFileDialog& dialog, bool bOpen, const CStdString& title, const CStdPath& initial,
                          int nKinds);
    // The program's path of a host path the dialog gives.
    static CStdPath FromHostPath(const CStdString& hostPath);
};

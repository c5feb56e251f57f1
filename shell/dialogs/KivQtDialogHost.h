// CKivQtDialogHost: the dialog host of the Qt windows (KivDialogHost.h).
//
// Message boxes, the edit-option dialog, the directory browser and the file
// browser, each modal over the window that opens it: the active window of
// the program (the one whose control asked), or the parent widget when none
// is active. That window gets the keyboard back when the dialog closes
// (KivFocusReturn), so one host serves every window of the main dialog.
#pragma once

#include "shell/dialogs/KivDialogHost.h"

class QWidget;

class CKivQtDialogHost : public IKivDialogHost
{
public:
    explicit CKivQtDialogHost(QWidget* pParent = nullptr) : m_pParent(pParent) {}

    void ShowMessage(const CStdString& text, const CStdString& caption, int nIcon) override;
    int Ask(const CStdString& text, const CStdString& caption, int nIcon, bool bCancel) override;
    bool EditOption(CKivOptionTree& tree, int nNode, bool bBrowseAtOnce) override;
    bool BrowseDirectory(CStdString& path, const CStdString& caption) override;
    bool BrowseFile(bool bOpen, const CStdString& title, const CStdPath& initial, CStdPath& chosen,
                    int nKinds) override;

private:
    QWidget* m_pParent;
};

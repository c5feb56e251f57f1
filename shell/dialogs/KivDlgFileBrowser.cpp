/*
 * Runs Qt's file dialog for opening or saving one file and converts between the program's paths
 * and the host's. Open and Save only choose the mode of Browse, which lets Configure prepare the
 * dialog, runs it and takes the first selected file. For a save, the chosen filter also decides
 * the file's extension.
 */
#include "shell/dialogs/KivDlgFileBrowser.h"

#include "platform/HostFileSystem.h"
#include "shell/dialogs/KivFileBrowserLogic.h"
#include "shell/dialogs/KivQtText.h"

#include <QFileDialog>
#include <QStringList>

#include <string>

bool CKivDlgFileBrowser::Open(const CStdString& title, const CStdPath& initial, CStdPath& chosen, int nKinds,
                              QWidget* pParent)
{
    return Browse(true, title, initial, chosen, nKinds, pParent);
}

bool CKivDlgFileBrowser::Save(const CStdString& title, const CStdPath& initial, CStdPath& chosen, int nKinds,
                              QWidget* pParent)
{
    return Browse(false, title, initial, chosen, nKinds, pParent);
}

void CKivDlgFileBrowser::Configure(QFileDialog& dialog, bool bOpen, const CStdString& title, const CStdPath& initial,
                                   int nKinds)
{
    CStdString defaultName;
    CStdPath directory;
    CKivFileBrowserLogic::PrepareStart(initial, defaultName, directory);

    dialog.setWindowTitle(KivToQt(title));
    dialog.setAcceptMode(bOpen ? QFileDialog::AcceptOpen : QFileDialog::AcceptSave);
    dialog.setFileMode(bOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    // With an empty suffix Qt appends nothing to a typed name; the extension is left to
    // ApplyKindExtension in Browse.
    dialog.setDefaultSuffix(QString());
    QStringList filters;
    for (const CStdString& filter : CKivFileBrowserLogic::BuildNameFilters(nKinds))
        filters << KivToQt(filter);
    dialog.setNameFilters(filters);
    std::string hostDirectory;
    // When there is no directory or it has no host form, the dialog keeps its own starting
    // directory.
    if (!directory.IsEmpty() && CHostFileSystem::ToHostPath(directory.GetFullPath().GetString(), hostDirectory))
        dialog.setDirectory(QString::fromStdString(hostDirectory));
    if (!defaultName.IsEmpty())
    {
        std::string hostName;
        // If the name cannot be converted, only its file name part is proposed.
        if (!CHostFileSystem::ToHostPath(defaultName.GetString(), hostName, true))
            hostName = CStdPath(defaultName).GetFileName().GetString();
        dialog.selectFile(QString::fromStdString(hostName));
    }
}

CStdPath CKivDlgFileBrowser::FromHostPath(const CStdString& hostPath)
{
    // A host path is a rooted path without a drive, which the file-system
    // layer takes as it is.
    return CStdPath(hostPath);
}

bool CKivDlgFileBrowser::Browse(bool bOpen, const CStdString& title, const CStdPath& initial, CStdPath& chosen,
                                int nKinds, QWidget* pParent)
{
    QFileDialog dialog(pParent);
    Configure(dialog, bOpen, title, initial, nKinds);
    // Cancel and an empty selection both return before chosen is written, so the caller's value
    // survives.
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
        return false;
    CStdPath path = FromHostPath(KivFromQt(dialog.selectedFiles().front()));
    if (!bOpen)
    {
        // The filters were added in the order of BuildNameFilters, so the position identifies the
        // kind: the third filter gives index 2. A filter that is not in the list gives -1.
        const int nFilter = static_cast<int>(dialog.nameFilters().indexOf(dialog.selectedNameFilter()));
        CKivFileBrowserLogic::ApplyKindExtension(path, CKivFileBrowserLogic::KindOfFilter(nKinds, nFilter));
    }
    chosen = path;
    return true;
}

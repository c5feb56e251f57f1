/*
 * Answers the program's requests for user input with Qt dialogs, translating strings and result
 * codes on the way in and out. Each method creates a KivFocusReturn before its dialog and takes
 * the dialog's parent from it. Locals are destroyed in reverse order, so the dialog is gone before
 * the keyboard focus is handed back; declaring them the other way round would break this.
 */
#include "shell/dialogs/KivQtDialogHost.h"

#include "shell/dialogs/KivDlgDirBrowser.h"
#include "shell/dialogs/KivDlgEditOption.h"
#include "shell/dialogs/KivDlgFileBrowser.h"
#include "shell/dialogs/KivQtText.h"
#include "shell/dialogs/KivQtWindow.h"

#include <QMessageBox>

void CKivQtDialogHost::ShowMessage(const CStdString& text, const CStdString& caption, int nIcon)
{
    const KivFocusReturn back;
    QMessageBox box(nIcon == KIVMB_WARNING ? QMessageBox::Warning : QMessageBox::Information, KivToQt(caption),
                    KivToQt(text), QMessageBox::Ok, back.Opener(m_pParent));
    box.exec();
}

int CKivQtDialogHost::Ask(const CStdString& text, const CStdString& caption, int nIcon, bool bCancel)
{
    // An icon code other than warning or question falls back to the information picture.
    const QMessageBox::Icon icon = nIcon == KIVMB_WARNING    ? QMessageBox::Warning
                                   : nIcon == KIVMB_QUESTION ? QMessageBox::Question
                                                             : QMessageBox::Information;
    QMessageBox::StandardButtons buttons = QMessageBox::Yes | QMessageBox::No;
    if (bCancel)
        buttons |= QMessageBox::Cancel;
    const KivFocusReturn back;
    QMessageBox box(icon, KivToQt(caption), KivToQt(text), buttons, back.Opener(m_pParent));
    switch (box.exec())
    {
    case QMessageBox::Yes:
        return KIVANS_YES;
    case QMessageBox::No:
        return KIVANS_NO;
    // Without a Cancel button, a result other than yes counts as no, so a caller that passed
    // bCancel as false never has to handle KIVANS_CANCEL.
    default:
        return bCancel ? KIVANS_CANCEL : KIVANS_NO;
    }
}

bool CKivQtDialogHost::EditOption(CKivOptionTree& tree, int nNode, bool bBrowseAtOnce)
{
    const KivFocusReturn back;
    CKivDlgEditOption dialog(back.Opener(m_pParent));
    // The dialog gets the address of the caller's tree, not a copy.
    dialog.SetOption(&tree, nNode, bBrowseAtOnce);
    return dialog.exec() == QDialog::Accepted;
}

bool CKivQtDialogHost::BrowseDirectory(CStdString& path, const CStdString& caption)
{
    const KivFocusReturn back;
    CKivDlgDirBrowser dialog(back.Opener(m_pParent));
    dialog.Logic().m_path = path;
    dialog.Logic().m_caption = caption;
    // The path is both input and output: it seeds the dialog and stays as it was unless the user
    // accepts.
    if (dialog.exec() != QDialog::Accepted)
        return false;
    path = dialog.Logic().m_path;
    return true;
}

bool CKivQtDialogHost::BrowseFile(bool bOpen, const CStdString& title, const CStdPath& initial, CStdPath& chosen,
                                  int nKinds)
{
    const KivFocusReturn back;
    return CKivDlgFileBrowser::Browse(bOpen, title, initial, chosen, nKinds, back.Opener(m_pParent));
}

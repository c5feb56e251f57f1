// CKivDlgDirBrowser: the directory browser ("Select Location").
//
// Shows CKivDirBrowserLogic: the lazy tree of drives and directories and
// the text field with the chosen path. The opener sets Logic().m_path and
// Logic().m_caption, runs exec() and, on Accepted, reads Logic().m_path
// (the text field's content, so a typed path wins).
#pragma once

#include "shell/dialogs/KivDirBrowserLogic.h"

#include <QDialog>

class QLineEdit;
class CKivItemTreeWidget;

class CKivDlgDirBrowser : public QDialog
{
public:
    static constexpr int TREE_ID = 30069;
    static constexpr int TEXT_ID = 30015;

    explicit CKivDlgDirBrowser(QWidget* pParent = nullptr);
    ~CKivDlgDirBrowser() override;

    CKivDirBrowserLogic& Logic() noexcept { return m_logic; }
    CKivItemTreeWidget* Tree() const noexcept { return m_pTree; }
    QLineEdit* TextField() const noexcept { return m_pText; }

    // Fills the tree and selects the start path (done when the dialog is
    // shown; tests that look at the dialog without running it call it).
    void Initialise();
    void accept() override;

protected:
    void showEvent(QShowEvent* pEvent) override;

private:
    CKivDirBrowserLogic m_logic;
    CKivItemTreeWidget* m_pTree = nullptr;
    QLineEdit* m_pText = nullptr;
    bool m_bInitialised = false;
};

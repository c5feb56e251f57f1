// CKivDlgOptionList: the option list dialogs (CKivOptionListDlgLogic): the
// option list control alone ("Option List") or under a tab per I/O group
// ("Project Input Settings"), with Cancel, "&View..." and Apply. Apply
// ends with Accepted, Cancel and the close box with Rejected; a dialog that
// has nothing to show ends at once (Accepted) after its message.
#pragma once

#include "shell/dialogs/KivOptionListDlgLogic.h"
#include "shell/dialogs/KivQtDialogHost.h"

#include <QDialog>

class QPushButton;
class QTabBar;
class CKivOptionListCtrl;

class CKivDlgOptionList : public QDialog
{
public:
    // Control ids (the object names of the controls).
    static constexpr int TABS_ID = 30068;
    static constexpr int VIEW_ID = 30010;
    // The least size it opens at; it opens larger where the names and
    // values need it, as far as the screen allows.
    static constexpr int WIDTH = 560;
    static constexpr int HEIGHT = 260;
    static constexpr int MAX_ROWS = 20;

    CKivDlgOptionList(bool bTabs, QWidget* pParent = nullptr);
    ~CKivDlgOptionList() override;

    CKivOptionListDlgLogic& Logic() noexcept { return m_logic; }
    CKivOptionListCtrl* ListCtrl() const noexcept { return m_pList; }
    QTabBar* Tabs() const noexcept { return m_pTabs; }
    QPushButton* Button(int nId) const;
    void SetHost(IKivDialogHost* pHost);
    // After SetProject on the logic: caption, tabs, the list. False when the
    // dialog has nothing to show (its message was shown).
    bool Init();
    // Init, then the modal loop (Accepted at once when Init failed).
    int exec() override;

private:
    // Opens wide enough for the longest name and value of the list (of
    // every tab) and high enough for its rows, inside the screen.
    void OpenToShowTheValues();

    CKivOptionListDlgLogic m_logic;
    CKivQtDialogHost m_host;
    QTabBar* m_pTabs = nullptr;
    CKivOptionListCtrl* m_pList = nullptr;
    bool m_bReady = false;
};

// CKivOptionTreeCtrl: the option tree control, the left side of the
// settings window.
//
// Shows CKivOptionTreeLogic (the groups of the project's option tree) and
// passes keys, the context menu and its commands to it; Enter opens the
// selected group, Tab and Right on a leaf move the focus to the list, Insert
// and Delete ask the owner for array elements. A right click selects the
// item under the mouse before the menu opens; the menu key uses the
// selected item. Message boxes and dialogs go through the dialog host (a Qt
// host over this control unless SetHost gives another).
#pragma once

#include "shell/dialogs/KivItemTreeWidget.h"
#include "shell/dialogs/KivOptionTreeLogic.h"
#include "shell/dialogs/KivQtDialogHost.h"

class CKivOptionTreeCtrl : public CKivItemTreeWidget
{
public:
    static constexpr int CONTROL_ID = 30070;

    explicit CKivOptionTreeCtrl(QWidget* pParent = nullptr);
    ~CKivOptionTreeCtrl() override;

    // The logic shown: the control's own, or one attached by a window that
    // keeps the logic of its controls (not owned; null goes back to the own).
    CKivOptionTreeLogic& Logic() noexcept { return *m_pLogic; }
    void AttachLogic(CKivOptionTreeLogic* pLogic);
    void SetHost(IKivDialogHost* pHost) { m_pLogic->SetHost(pHost); }

    // The items' image list (the 25 icons of CKivOptionTreeLogic) and the
    // first top-level item selected.
    void InitImages();

    // Opens the context menu for a click at a point of the viewport (or, for
    // bKeyboard, at the selected item); returns the command chosen, 0 for
    // none. The menu is shown by ExecMenu, which tests may replace.
    int ShowContextMenu(const QPoint& viewportPoint, bool bKeyboard);

    // Shows the menu and returns the chosen command (0 when dismissed).
    std::function<int(const CKivMenu&, const QPoint& globalPoint)> ExecMenu;

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void mousePressEvent(QMouseEvent* pEvent) override;

private:
    CKivOptionTreeLogic m_logic;
    CKivOptionTreeLogic* m_pLogic = &m_logic;
    CKivQtDialogHost m_host;
};

// Builds a QMenu of the entries, runs it at the point and returns the chosen
// command (0 when dismissed). Shared by the tree and list controls.
int KivExecMenu(const CKivMenu& menu, const QPoint& globalPoint, QWidget* pParent);
// The key code of a key event for the controls' logic.
int KivKeyOf(const QKeyEvent* pEvent);
// Tab reaches the controls' key handling instead of moving the focus.
bool KivIsPlainTab(const QEvent* pEvent);

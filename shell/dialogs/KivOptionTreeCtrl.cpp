/*
 * Turns Qt events into the key codes and menu commands that CKivOptionTreeLogic takes, and shows
 * the logic's items in a tree widget. A key goes through KivKeyOf to the logic's OnKey; a right
 * click or the menu key goes through ShowContextMenu, which gets the menu from the logic, runs it
 * and hands the chosen command back to OnCommand. Input handlers reach the logic through m_pLogic,
 * since a window may have attached its own.
 */
#include "shell/dialogs/KivOptionTreeCtrl.h"

#include "shell/dialogs/KivQtText.h"

#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>

int KivKeyOf(const QKeyEvent* pEvent)
{
    switch (pEvent->key())
    {
    case Qt::Key_Tab:
        return KIVKEY_TAB;
    case Qt::Key_Left:
        return KIVKEY_LEFT;
    case Qt::Key_Right:
        return KIVKEY_RIGHT;
    case Qt::Key_Insert:
        return KIVKEY_INSERT;
    case Qt::Key_Delete:
        return KIVKEY_DELETE;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return KIVKEY_ENTER;
    case Qt::Key_Space:
        return KIVKEY_SPACE;
    case Qt::Key_F2:
        return KIVKEY_F2;
    default:
        return KIVKEY_OTHER;
    }
}

bool KivIsPlainTab(const QEvent* pEvent)
{
    if (pEvent->type() != QEvent::KeyPress)
        return false;
    const auto* pKey = static_cast<const QKeyEvent*>(pEvent);
    // Shift needs no test: Qt reports Shift+Tab as Key_Backtab, which does not match here.
    return pKey->key() == Qt::Key_Tab && (pKey->modifiers() & (Qt::ControlModifier | Qt::AltModifier)) == 0;
}

int KivExecMenu(const CKivMenu& menu, const QPoint& globalPoint, QWidget* pParent)
{
    QMenu popup(pParent);
    for (const SKivMenuEntry& entry : menu)
    {
        QAction* pAction = popup.addAction(KivToQt(entry.text));
        pAction->setData(entry.nCommand);
        pAction->setEnabled(entry.bEnabled);
    }
    QAction* pChosen = popup.exec(globalPoint);
    // 0 stands for a dismissed menu, so no entry may use 0 as its command.
    return pChosen == nullptr ? 0 : pChosen->data().toInt();
}

CKivOptionTreeCtrl::CKivOptionTreeCtrl(QWidget* pParent) : CKivItemTreeWidget(pParent), m_host(this)
{
    // Only the control's own logic gets this host; an attached logic keeps the host it has until
    // SetHost is called.
    m_logic.SetHost(&m_host);
    setContextMenuPolicy(Qt::DefaultContextMenu);
    ExecMenu = [this](const CKivMenu& menu, const QPoint& point) { return KivExecMenu(menu, point, this); };
    std::vector<int> images(CKivOptionTreeLogic::TREE_ICON_IDS,
                            CKivOptionTreeLogic::TREE_ICON_IDS + CKivOptionTreeLogic::IMAGE_COUNT);
    SetItemTree(&m_logic.Items(), images);
}

CKivOptionTreeCtrl::~CKivOptionTreeCtrl()
{
    // Members are destroyed before the base class, so the base has to let go of m_logic's items
    // here.
    SetItemTree(nullptr, {});
}

void CKivOptionTreeCtrl::AttachLogic(CKivOptionTreeLogic* pLogic)
{
    // The pointer is used on every key and menu, so an attached logic must live until the control
    // is gone or another logic is attached.
    m_pLogic = pLogic != nullptr ? pLogic : &m_logic;
    std::vector<int> images(CKivOptionTreeLogic::TREE_ICON_IDS,
                            CKivOptionTreeLogic::TREE_ICON_IDS + CKivOptionTreeLogic::IMAGE_COUNT);
    SetItemTree(&m_pLogic->Items(), images);
}

void CKivOptionTreeCtrl::InitImages()
{
    std::vector<int> images(CKivOptionTreeLogic::TREE_ICON_IDS,
                            CKivOptionTreeLogic::TREE_ICON_IDS + CKivOptionTreeLogic::IMAGE_COUNT);
    SetItemTree(&m_pLogic->Items(), images);
    // Picks from the items present now, so the tree has to be filled before this call.
    m_pLogic->Items().Select(m_pLogic->Items().GetFirstChild(KIVITEM_ROOT));
}

bool CKivOptionTreeCtrl::event(QEvent* pEvent)
{
    // QWidget::event would use Tab to move the focus before keyPressEvent saw it, so it is caught
    // here.
    if (KivIsPlainTab(pEvent))
    {
        keyPressEvent(static_cast<QKeyEvent*>(pEvent));
        return true;
    }
    return CKivItemTreeWidget::event(pEvent);
}

void CKivOptionTreeCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    const int nKey = KivKeyOf(pEvent);
    // The logic gets the key first and so judges the selection as it was before the base class
    // moves it.
    m_pLogic->OnKey(nKey);
    if (nKey == KIVKEY_TAB)
    {
        pEvent->accept(); // the owner moves the focus
        return;
    }
    CKivItemTreeWidget::keyPressEvent(pEvent);
}

int CKivOptionTreeCtrl::ShowContextMenu(const QPoint& viewportPoint, bool bKeyboard)
{
    int nHit = 0;
    if (!bKeyboard)
        nHit = ItemId(itemAt(viewportPoint));
    const CKivMenu menu = m_pLogic->ContextMenu(nHit);
    if (menu.empty())
        return 0;
    QPoint point = viewportPoint;
    // No hit means the menu key or a click on empty space; both act on the selected item, so the
    // menu opens there.
    if (nHit == 0)
    {
        // The centre of the visible part of the selected item's label.
        const QRect rect = visualItemRect(ViewItem(m_pLogic->Items().GetSelected())).intersected(viewport()->rect());
        point = rect.center();
    }
    const int nCommand = ExecMenu ? ExecMenu(menu, viewport()->mapToGlobal(point)) : 0;
    if (nCommand != 0)
        m_pLogic->OnCommand(nCommand);
    return nCommand;
}

void CKivOptionTreeCtrl::contextMenuEvent(QContextMenuEvent* pEvent)
{
    ShowContextMenu(viewport()->mapFrom(this, pEvent->pos()), pEvent->reason() == QContextMenuEvent::Keyboard);
    pEvent->accept();
}

void CKivOptionTreeCtrl::mousePressEvent(QMouseEvent* pEvent)
{
    // The right button only opens the context menu.
    if (pEvent->button() == Qt::RightButton)
    {
        pEvent->accept();
        return;
    }
    CKivItemTreeWidget::mousePressEvent(pEvent);
}

// CKivOptionListCtrl: the option list control (the right side of the
// settings window, and the list of the option list dialogs).
//
// Shows CKivOptionListLogic's rows in four columns (type picture, read-only
// picture, "Name", "Value") and passes keys, double-clicks, the context menu
// and its commands to it. The client width it reports sets the widths of
// the Name and Value columns on every refill; where one of them cuts its
// texts while the other has room, the room goes to the one cut
// (CKivOptionListLogic::FitToContent). Message boxes and dialogs go
// through the dialog host (a Qt host over this control unless SetHost gives
// another).
#pragma once

#include "shell/dialogs/KivDialogHost.h"
#include "shell/dialogs/KivOptionListLogic.h"
#include "shell/dialogs/KivQtDialogHost.h"

#include <QTreeWidget>

#include <functional>

class CKivOptionListCtrl : public QTreeWidget
{
public:
    static constexpr int CONTROL_ID = 30026;

    explicit CKivOptionListCtrl(QWidget* pParent = nullptr);
    ~CKivOptionListCtrl() override;

    // The logic shown: the control's own, or one attached by a window that
    // keeps the logic of its controls (not owned; null goes back to the own).
    CKivOptionListLogic& Logic() noexcept { return *m_pLogic; }
    void AttachLogic(CKivOptionListLogic* pLogic);
    void SetHost(IKivDialogHost* pHost) { m_pLogic->SetHost(pHost); }
    // The width the columns share (the viewport's width).
    int ClientWidth() const;
    // The width a cell needs to show the text whole: the text and the
    // cell's margins.
    int CellWidth(const CStdString& text) const;
    // The width that shows every row's name and value whole beside the
    // pictures, with the frame and a vertical scroll bar.
    int ContentWidth() const;

    // Brings the rows, the selection and the column widths up to date.
    void Sync(int nWhat);

    // Opens the context menu of the selected row at a viewport point;
    // returns the command chosen, 0 for none.
    int ShowContextMenu(const QPoint& viewportPoint);
    std::function<int(const CKivMenu&, const QPoint& globalPoint)> ExecMenu;

    // Called after the viewport was resized, before the logic refills (the
    // settings window refills the list with a depth reset there).
    std::function<void(int nClientWidth)> OnResized;

protected:
    bool event(QEvent* pEvent) override;
    void keyPressEvent(QKeyEvent* pEvent) override;
    void contextMenuEvent(QContextMenuEvent* pEvent) override;
    void resizeEvent(QResizeEvent* pEvent) override;

private:
    CKivOptionListLogic m_logic;
    CKivOptionListLogic* m_pLogic = &m_logic;
    CKivQtDialogHost m_host;
    bool m_bSyncing = false;
};

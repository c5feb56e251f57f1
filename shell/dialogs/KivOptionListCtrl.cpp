/*
 * Shows the rows of an option list logic in a four-column tree widget and passes the user's input
 * back to that logic. The logic owns the rows and the selection. When they change it calls the
 * hook set here, and Sync copies the flagged parts into the widget. In the other direction, keys,
 * double-clicks, menu commands and the new width go to whichever logic is attached. A flag set
 * during Sync keeps the widget's own selection signals from being taken for user input.
 */
#include "shell/dialogs/KivOptionListCtrl.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivOptionTreeCtrl.h"
#include "shell/dialogs/KivQtText.h"

#include <QContextMenuEvent>
#include <QHeaderView>
#include <QKeyEvent>
#include <QResizeEvent>
#include <QStyle>

#include <algorithm>

namespace {

// An image number outside the table gives an empty icon; TypeImage returns -1 for an option type
// it has no picture for.
QIcon ListIcon(int nImage)
{
    if (nImage < 0 || nImage >= CKivOptionListLogic::IMAGE_COUNT)
        return QIcon();
    return KivIcon(CKivOptionListLogic::LIST_ICON_IDS[nImage]);
}

} // namespace

CKivOptionListCtrl::CKivOptionListCtrl(QWidget* pParent) : QTreeWidget(pParent), m_host(this)
{
    // The Qt host goes to the control's own logic only; a logic attached later keeps the host it
    // was given.
    m_logic.SetHost(&m_host);
    setColumnCount(4);
    setHeaderLabels({QString(), QString(), QStringLiteral("Name"), QStringLiteral("Value")});
    headerItem()->setTextAlignment(0, Qt::AlignCenter);
    headerItem()->setTextAlignment(1, Qt::AlignCenter);
    header()->setStretchLastSection(false);
    header()->setSectionResizeMode(QHeaderView::Interactive);
    header()->setMinimumSectionSize(16);
    setRootIsDecorated(false);
    setItemsExpandable(false);
    setUniformRowHeights(true);
    setAllColumnsShowFocus(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setIconSize(QSize(16, 16));
    setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    ExecMenu = [this](const CKivMenu& menu, const QPoint& point) { return KivExecMenu(menu, point, this); };

    m_pLogic->SetChangeHook([this](int nWhat) { Sync(nWhat); });
    // Sync adds, deletes and selects items, which makes Qt emit this signal too. Without the flag
    // those passing states would overwrite the logic's selection. SetSelectedRow does not notify,
    // so a click does not come back here as another Sync.
    connect(this, &QTreeWidget::currentItemChanged, this, [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) {
        if (!m_bSyncing)
            m_pLogic->SetSelectedRow(pCurrent == nullptr ? -1 : indexOfTopLevelItem(pCurrent));
    });
    // The row is selected first because Activate works on the logic's selected row, not on an
    // item.
    connect(this, &QTreeWidget::itemDoubleClicked, this, [this](QTreeWidgetItem* pItem, int) {
        m_pLogic->SetSelectedRow(indexOfTopLevelItem(pItem));
        m_pLogic->Activate(false);
    });
}

CKivOptionListCtrl::~CKivOptionListCtrl()
{
    // An attached logic is not owned and may live longer than the control, so the hook that
    // captures this must be removed.
    m_pLogic->SetChangeHook(nullptr);
}

void CKivOptionListCtrl::AttachLogic(CKivOptionListLogic* pLogic)
{
    // The old logic loses its hook before the pointer changes; otherwise it would go on refreshing
    // a control that shows other rows.
    m_pLogic->SetChangeHook(nullptr);
    m_pLogic = pLogic != nullptr ? pLogic : &m_logic;
    m_pLogic->SetChangeHook([this](int nWhat) { Sync(nWhat); });
    // Attaching causes no notification, so the rows and selection are pulled in here.
    Sync(KIVLIST_ROWS | KIVLIST_SELECTION);
}

int CKivOptionListCtrl::ClientWidth() const
{
    return viewport()->width();
}

int CKivOptionListCtrl::CellWidth(const CStdString& text) const
{
    // The margin counts for both sides of the cell: with a focus frame margin of 2 it is 2 * (2 +
    // 4) = 12 pixels.
    const int nMargin = 2 * (style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, this) + 4);
    return fontMetrics().horizontalAdvance(KivToQt(text)) + nMargin;
}

int CKivOptionListCtrl::ContentWidth() const
{
    int nName = 0;
    int nValue = 0;
    for (const SKivListRow& row : m_pLogic->GetRows())
    {
        nName = std::max(nName, CellWidth(row.name));
        nValue = std::max(nValue, CellWidth(row.value));
    }
    // Where both fit, the Name column takes what its names need and the
    // Value column the rest (CKivOptionListLogic::FitToContent).
    const int* pnWidths = m_pLogic->GetColumnWidths();
    const int nScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return pnWidths[0] + pnWidths[1] + nName + nValue + 2 * frameWidth() + nScrollBar;
}

void CKivOptionListCtrl::Sync(int nWhat)
{
    m_bSyncing = true;
    const std::vector<SKivListRow>& rows = m_pLogic->GetRows();
    if ((nWhat & KIVLIST_ROWS) != 0)
    {
        // Existing items are reused by position. Surplus ones are taken from the end, and since
        // takeTopLevelItem hands over ownership they must be deleted here.
        while (topLevelItemCount() > static_cast<int>(rows.size()))
            delete takeTopLevelItem(topLevelItemCount() - 1);
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
        {
            QTreeWidgetItem* pItem = topLevelItem(i);
            if (pItem == nullptr)
            {
                pItem = new QTreeWidgetItem();
                addTopLevelItem(pItem);
            }
            pItem->setIcon(0, ListIcon(rows[i].nTypeImage));
            pItem->setIcon(1, ListIcon(rows[i].nReadOnlyImage));
            pItem->setText(2, KivToQt(rows[i].name));
            pItem->setText(3, KivToQt(rows[i].value));
            pItem->setToolTip(3, KivToQt(rows[i].value));
        }
        // The fit works on a copy, so the logic's own widths remain the starting point for the
        // next refresh.
        int anWidths[4];
        std::copy_n(m_pLogic->GetColumnWidths(), 4, anWidths);
        int nName = 0;
        int nValue = 0;
        for (const SKivListRow& row : rows)
        {
            nName = std::max(nName, CellWidth(row.name));
            nValue = std::max(nValue, CellWidth(row.value));
        }
        CKivOptionListLogic::FitToContent(nName, nValue, anWidths);
        // A narrow viewport makes the computed widths negative (a client width of 0 gives 0 / 3 -
        // 20 = -20 for Name), so each column is held at the header's minimum of 16.
        for (int c = 0; c < 4; ++c)
            setColumnWidth(c, std::max(anWidths[c], 16));
    }
    if ((nWhat & KIVLIST_SELECTION) != 0)
    {
        // A selected row of -1 yields a null item, which clears both the current item and the
        // selection.
        QTreeWidgetItem* pItem = topLevelItem(m_pLogic->GetSelectedRow());
        setCurrentItem(pItem);
        if (pItem == nullptr)
            clearSelection();
        else
            scrollToItem(pItem);
    }
    if ((nWhat & KIVLIST_FOCUS) != 0)
        setFocus(Qt::OtherFocusReason);
    m_bSyncing = false;
}

bool CKivOptionListCtrl::event(QEvent* pEvent)
{
    // Qt uses Tab to move the focus before keyPressEvent would see it, so it is handed over here
    // and reported as handled.
    if (KivIsPlainTab(pEvent))
    {
        keyPressEvent(static_cast<QKeyEvent*>(pEvent));
        return true;
    }
    return QTreeWidget::event(pEvent);
}

void CKivOptionListCtrl::keyPressEvent(QKeyEvent* pEvent)
{
    const int nKey = KivKeyOf(pEvent);
    // The logic sees the key first. Keys outside the list below also reach the tree widget, so the
    // arrow keys still move the current item, and the signal connected in the constructor reports
    // the new row.
    m_pLogic->OnKey(nKey);
    if (nKey == KIVKEY_TAB || nKey == KIVKEY_SPACE || nKey == KIVKEY_ENTER || nKey == KIVKEY_F2)
    {
        pEvent->accept(); // handled: the view's own handling would start an edit or move the focus
        return;
    }
    QTreeWidget::keyPressEvent(pEvent);
}

int CKivOptionListCtrl::ShowContextMenu(const QPoint& viewportPoint)
{
    // The menu is empty when no row is selected or its option cannot be read; nothing is opened
    // then.
    const CKivMenu menu = m_pLogic->ContextMenu();
    if (menu.empty())
        return 0;
    const int nCommand = ExecMenu ? ExecMenu(menu, viewport()->mapToGlobal(viewportPoint)) : 0;
    if (nCommand != 0)
        m_pLogic->OnCommand(nCommand);
    return nCommand;
}

void CKivOptionListCtrl::contextMenuEvent(QContextMenuEvent* pEvent)
{
    ShowContextMenu(viewport()->mapFrom(this, pEvent->pos()));
    pEvent->accept();
}

void CKivOptionListCtrl::resizeEvent(QResizeEvent* pEvent)
{
    // The logic receives the new width before OnResized runs, so a refill started from that
    // callback divides the current width.
    QTreeWidget::resizeEvent(pEvent);
    m_pLogic->SetClientWidth(ClientWidth());
    if (OnResized)
        OnResized(ClientWidth());
}

/*
 * Reconciles the Qt tree with the item tree by id instead of rebuilding it. A change of the item
 * tree runs Sync, which walks the wanted children top down in SyncChildren and then carries over
 * the selection and a pending scroll request. In the other direction, Qt's signals for the
 * current, opened and closed item call Select and Expand on the item tree. m_bSyncing and blocked
 * signals keep a sync from being taken for user input. The id in a view item and its entry in
 * m_view have to change together.
 */
#include "shell/dialogs/KivItemTreeWidget.h"

#include "shell/dialogs/KivIcons.h"
#include "shell/dialogs/KivQtText.h"

#include <QHeaderView>
#include <QStyle>
#include <QAbstractItemDelegate>

#include <algorithm>

namespace {

// Column 0 carries the item's id under this role; a view item without it would read as 0, "no
// item".
constexpr int ID_ROLE = Qt::UserRole + 1;

} // namespace

CKivItemTreeWidget::CKivItemTreeWidget(QWidget* pParent) : QTreeWidget(pParent)
{
    setHeaderHidden(true);
    setColumnCount(1);
    setRootIsDecorated(true);
    // Qt measures one row and takes its height for the others, so the rows must stay equally tall.
    setUniformRowHeights(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    connect(this, &QTreeWidget::currentItemChanged, this,
            [this](QTreeWidgetItem* pCurrent, QTreeWidgetItem*) { OnCurrentChanged(pCurrent); });
    connect(this, &QTreeWidget::itemExpanded, this, [this](QTreeWidgetItem* pItem) {
        if (!m_bSyncing && m_pItems != nullptr)
            m_pItems->Expand(ItemId(pItem), true);
    });
    connect(this, &QTreeWidget::itemCollapsed, this, [this](QTreeWidgetItem* pItem) {
        if (!m_bSyncing && m_pItems != nullptr)
            m_pItems->Expand(ItemId(pItem), false);
    });
}

// The hook captures this, so it is taken back here; a later change of the item tree would
// otherwise call a destroyed widget.
CKivItemTreeWidget::~CKivItemTreeWidget()
{
    if (m_pItems != nullptr)
        m_pItems->SetChangeHook(nullptr);
}

// View items of a former item tree are not cleared up front: Sync drops ids that the new tree
// lacks or has under another parent, and reuses the rest.
void CKivItemTreeWidget::SetItemTree(CKivItemTree* pItems, const std::vector<int>& imageList)
{
    if (m_pItems != nullptr)
        m_pItems->SetChangeHook(nullptr);
    m_pItems = pItems;
    m_imageList = imageList;
    if (m_pItems != nullptr)
        m_pItems->SetChangeHook([this] { Sync(); });
    Sync();
}

int CKivItemTreeWidget::ItemId(const QTreeWidgetItem* pItem) const
{
    return pItem == nullptr ? 0 : pItem->data(0, ID_ROLE).toInt();
}

// Id 0 has no entry in the map, so "no item" gives null; Sync relies on that for an empty
// selection and for no scroll request.
QTreeWidgetItem* CKivItemTreeWidget::ViewItem(int nItem) const
{
    const auto it = m_view.find(nItem);
    return it == m_view.end() ? nullptr : it->second;
}

// With three images, index 2 shows the last one, while 3 or -1 leaves the item without a picture.
void CKivItemTreeWidget::UpdateIcon(int nItem, QTreeWidgetItem* pItem, bool bSelected) const
{
    const int nImage = bSelected ? m_pItems->GetSelectedImage(nItem) : m_pItems->GetImage(nItem);
    if (nImage >= 0 && nImage < static_cast<int>(m_imageList.size()))
        pItem->setIcon(0, KivIcon(m_imageList[nImage]));
    else
        pItem->setIcon(0, QIcon());
}

void CKivItemTreeWidget::SyncChildren(int nParent, QTreeWidgetItem* pParent)
{
    const std::vector<int>& wanted = m_pItems->GetChildren(nParent);
    auto childCount = [&] { return pParent != nullptr ? pParent->childCount() : topLevelItemCount(); };
    auto childAt = [&](int i) { return pParent != nullptr ? pParent->child(i) : topLevelItem(i); };

    // Drop view items whose item is gone (with their subtrees).
    for (int i = childCount() - 1; i >= 0; --i)
    {
        // The loop runs from the back because deleting a child moves up those behind it.
        QTreeWidgetItem* pChild = childAt(i);
        if (!m_pItems->IsItem(ItemId(pChild)) || m_pItems->GetParent(ItemId(pChild)) != nParent)
        {
            // Deleting pChild destroys its whole subtree, so the map entries of the descendants go
            // first; a leftover one would be a dangling pointer.
            std::vector<QTreeWidgetItem*> stack = {pChild};
            while (!stack.empty())
            {
                QTreeWidgetItem* p = stack.back();
                stack.pop_back();
                m_view.erase(ItemId(p));
                for (int c = 0; c < p->childCount(); ++c)
                    stack.push_back(p->child(c));
            }
            delete pChild;
        }
    }
    // Create, reorder and update the rest.
    for (int i = 0; i < static_cast<int>(wanted.size()); ++i)
    {
        const int nItem = wanted[i];
        QTreeWidgetItem* pItem = ViewItem(nItem);
        if (pItem == nullptr)
        {
            pItem = new QTreeWidgetItem();
            pItem->setData(0, ID_ROLE, nItem);
            m_view[nItem] = pItem;
        }
        // Places before i are already right. If the view has 5, 7, 9 and 9, 5, 7 is wanted, 9
        // moves to place 0 and the other two are then found in place.
        if (childAt(i) != pItem)
        {
            // Qt ignores the insertion of an item that still belongs to a parent or a tree, so it
            // is taken out first.
            if (QTreeWidgetItem* pOld = pItem->parent())
                pOld->removeChild(pItem);
            else if (indexOfTopLevelItem(pItem) >= 0)
                takeTopLevelItem(indexOfTopLevelItem(pItem));
            if (pParent != nullptr)
                pParent->insertChild(i, pItem);
            else
                insertTopLevelItem(i, pItem);
        }
        pItem->setText(0, KivToQt(m_pItems->GetText(nItem)));
        // A pane too narrow cuts the text: the whole of it on the item's tip.
        pItem->setToolTip(0, pItem->text(0));
        // The walk visits all items, so the one selected before gets its normal picture back here.
        UpdateIcon(nItem, pItem, nItem == m_pItems->GetSelected());
        SyncChildren(nItem, pItem);
        pItem->setExpanded(m_pItems->IsExpanded(nItem));
    }
}

void CKivItemTreeWidget::Sync()
{
    if (m_pItems == nullptr)
    {
        clear();
        m_view.clear();
        return;
    }
    // The former values are put back at the end, so a nested Sync does not lift the guard of the
    // outer one.
    const bool bWasSyncing = m_bSyncing;
    m_bSyncing = true;
    const bool bBlocked = blockSignals(true);
    SyncChildren(KIVITEM_ROOT, nullptr);
    QTreeWidgetItem* pSelected = ViewItem(m_pItems->GetSelected());
    if (pSelected != currentItem())
        setCurrentItem(pSelected);
    if (pSelected == nullptr)
        clearSelection();
    // Asked for after the walk, as the item to show may just have been created in it.
    if (QTreeWidgetItem* pVisible = ViewItem(m_pItems->TakeVisibleRequest()))
        scrollToItem(pVisible);
    blockSignals(bBlocked);
    m_bSyncing = bWasSyncing;
    if (OnSynced)
        OnSynced();
}

// A null current item, as when the view is emptied, is not reported as a deselection.
void CKivItemTreeWidget::OnCurrentChanged(QTreeWidgetItem* pCurrent)
{
    if (m_bSyncing || m_pItems == nullptr || pCurrent == nullptr)
        return;
    m_pItems->Select(ItemId(pCurrent));
}

int CKivItemTreeWidget::ContentWidth() const
{
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    const int nLead = rootIsDecorated() ? 1 : 0;
    int nWidest = 0;
    // Depth first over the items whose parents are open.
    std::vector<std::pair<QTreeWidgetItem*, int>> stack;
    for (int i = 0; i < topLevelItemCount(); ++i)
        stack.emplace_back(topLevelItem(i), 0);
    while (!stack.empty())
    {
        const auto [pItem, nDepth] = stack.back();
        stack.pop_back();
        const QModelIndex index = indexFromItem(pItem);
        const int nCell = itemDelegateForIndex(index)->sizeHint(option, index).width();
        // At depth 2 with root decoration, an indentation of 20 and a cell of 90, the item needs
        // (2 + 1) * 20 + 90 = 150.
        nWidest = std::max(nWidest, (nDepth + nLead) * indentation() + nCell);
        if (pItem->isExpanded())
            for (int c = 0; c < pItem->childCount(); ++c)
                stack.emplace_back(pItem->child(c), nDepth + 1);
    }
    const int nScrollBar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
    return nWidest + 2 * frameWidth() + nScrollBar;
}

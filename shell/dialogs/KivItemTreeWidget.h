// CKivItemTreeWidget: a Qt tree view that mirrors a CKivItemTree.
//
// The item tree decides the items, their texts, pictures, open state and the
// selection; this widget shows them and reports back what the user does:
// choosing an item selects it in the item tree, opening or closing a branch
// expands or collapses it there (which may fill the branch first). Every
// change of the item tree is mirrored at once (the widget installs itself as
// the item tree's change hook). Pictures are image indexes; the image list
// turns an index into an icon resource id (KivIcons.h).
#pragma once

#include "shell/dialogs/KivItemTree.h"

#include <QTreeWidget>

#include <functional>
#include <unordered_map>
#include <vector>

class CKivItemTreeWidget : public QTreeWidget
{
public:
    explicit CKivItemTreeWidget(QWidget* pParent = nullptr);
    ~CKivItemTreeWidget() override;

    // Mirrors the item tree (not owned; it must outlive the widget or be
    // replaced first) with the icon resource ids of its image indexes.
    void SetItemTree(CKivItemTree* pItems, const std::vector<int>& imageList);
    CKivItemTree* GetItemTree() const noexcept { return m_pItems; }

    // Brings the view up to date with the item tree.
    void Sync();
    // The id of a view item (0 for null), and the view item of an id.
    int ItemId(const QTreeWidgetItem* pItem) const;
    QTreeWidgetItem* ViewItem(int nItem) const;
    // The width that shows every item of the open branches whole (its
    // indentation, picture and text), with the frame and a vertical scroll
    // bar: the items below the visible part count too.
    int ContentWidth() const;

    // Called after every Sync (the window around it may fit its width).
    std::function<void()> OnSynced;

private:
    void SyncChildren(int nParent, QTreeWidgetItem* pParent);
    void UpdateIcon(int nItem, QTreeWidgetItem* pItem, bool bSelected) const;
    void OnCurrentChanged(QTreeWidgetItem* pCurrent);

    CKivItemTree* m_pItems = nullptr;
    std::vector<int> m_imageList;
    std::unordered_map<int, QTreeWidgetItem*> m_view; // item id -> view item
    bool m_bSyncing = false;
};

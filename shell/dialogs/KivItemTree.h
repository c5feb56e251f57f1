// CKivItemTree: the items of a tree view, kept apart from any toolkit.
//
// The option tree control and the directory browser decide which items a
// tree view shows, with which texts and pictures, which of them are open and
// which one is selected. They keep that here; a view (CKivItemTreeWidget)
// only mirrors it and reports the user's selections and expansions back.
//
// Items are addressed by ids that are never reused (0 stands for the
// invisible root and for "no item"). Each item has a text, two picture
// indexes (normal and selected), a 64-bit data value, an open flag and an
// ordered list of children. At most one item is selected.
//
// Hooks: the expanding hook runs before an item is opened (the directory
// browser reads a directory there), the selection hook after the selection
// changed, whoever changed it, and the change hook after any change that a
// view must mirror. Updates in a BeginUpdate/EndUpdate bracket call the
// change hook once, at the end.
#pragma once

#include "base/StdString.h"

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

enum : int
{
    KIVITEM_ROOT = 0,      // the invisible root; also "no item"
    KIVITEM_LAST = -1,     // InsertItem: after the last child
    KIVITEM_FIRST = -2,    // InsertItem: before the first child
    KIVITEM_SORT = -3      // InsertItem: in order of the texts, ASCII case ignored
};

class CKivItemTree
{
public:
    using ItemHook = std::function<void(int nItem)>;
    using ChangeHook = std::function<void()>;

    CKivItemTree() = default;
    CKivItemTree(const CKivItemTree&) = delete;
    CKivItemTree& operator=(const CKivItemTree&) = delete;

    // ---- structure ----------------------------------------------------------------
    // Inserts under parent (KIVITEM_ROOT for the top level) after the item
    // nAfter or at a KIVITEM_* place; returns the new id, 0 when the parent
    // does not exist.
    int InsertItem(int nParent, const CStdString& text, int nImage, int nSelectedImage, std::int64_t data,
                   int nAfter = KIVITEM_LAST);
    // Deletes the item with its subtree; a selected item in it is deselected
    // (without the selection hook, as the item is gone).
    void DeleteItem(int nItem);
    void DeleteAllItems();

    bool IsItem(int nItem) const;
    int GetCount() const { return static_cast<int>(m_items.size()); }
    int GetParent(int nItem) const;
    // Children of the item (of the top level for KIVITEM_ROOT).
    const std::vector<int>& GetChildren(int nItem) const;
    int GetFirstChild(int nItem) const;
    int GetNextSibling(int nItem) const;
    bool HasChildren(int nItem) const { return GetFirstChild(nItem) != 0; }

    // ---- contents --------------------------------------------------------------------
    CStdString GetText(int nItem) const;
    int GetImage(int nItem) const;
    int GetSelectedImage(int nItem) const;
    std::int64_t GetData(int nItem) const; // -1 for no item
    void SetItem(int nItem, const CStdString& text, int nImage, int nSelectedImage);

    // ---- state -------------------------------------------------------------------------
    // Opening runs the expanding hook first; an item without children stays
    // closed. Returns whether the item is open afterwards.
    bool Expand(int nItem, bool bExpand = true);
    bool IsExpanded(int nItem) const;
    // Selects the item (0 deselects); the selection hook runs when the
    // selection changed.
    void Select(int nItem);
    int GetSelected() const noexcept { return m_nSelected; }
    // Asks the view to scroll the item into view, once.
    void EnsureVisible(int nItem);
    // The item to scroll into view (0: none); taking the request clears it,
    // so that a later change (the user's own scrolling and clicking) does
    // not scroll back to it.
    int TakeVisibleRequest() noexcept;

    // ---- hooks -------------------------------------------------------------------------
    void SetExpandingHook(ItemHook hook) { m_expanding = std::move(hook); }
    void SetSelectionHook(ItemHook hook) { m_selected = std::move(hook); }
    void SetChangeHook(ChangeHook hook) { m_changed = std::move(hook); }
    void BeginUpdate() { ++m_nUpdate; }
    void EndUpdate();

private:
    struct SItem
    {
        int nParent = 0;
        CStdString text;
        int nImage = 0;
        int nSelectedImage = 0;
        std::int64_t data = 0;
        bool bExpanded = false;
        std::vector<int> children;
    };

    const SItem* Find(int nItem) const;
    SItem* Find(int nItem);
    void Changed();
    void Erase(int nItem);

    std::unordered_map<int, SItem> m_items;
    SItem m_root;
    int m_nNextId = 1;
    int m_nSelected = 0;
    int m_nVisible = 0;
    int m_nUpdate = 0;
    bool m_bPending = false;
    ItemHook m_expanding;
    ItemHook m_selected;
    ChangeHook m_changed;
};

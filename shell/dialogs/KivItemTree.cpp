#include "shell/dialogs/KivItemTree.h"

#include <algorithm>

namespace {

const std::vector<int> kNoChildren;

} // namespace

const CKivItemTree::SItem* CKivItemTree::Find(int nItem) const
{
    if (nItem == KIVITEM_ROOT)
        return &m_root;
    const auto it = m_items.find(nItem);
    return it == m_items.end() ? nullptr : &it->second;
}

CKivItemTree::SItem* CKivItemTree::Find(int nItem)
{
    return const_cast<SItem*>(static_cast<const CKivItemTree*>(this)->Find(nItem));
}

void CKivItemTree::Changed()
{
    if (m_nUpdate > 0)
    {
        m_bPending = true;
        return;
    }
    m_bPending = false;
    if (m_changed)
        m_changed();
}

void CKivItemTree::EndUpdate()
{
    if (m_nUpdate > 0 && --m_nUpdate == 0 && m_bPending)
        Changed();
}

int CKivItemTree::InsertItem(int nParent, const CStdString& text, int nImage, int nSelectedImage, std::int64_t data,
                             int nAfter)
{
    SItem* pParent = Find(nParent);
    if (pParent == nullptr)
        return 0;
    std::vector<int>& siblings = pParent->children;
    auto pos = siblings.end();
    if (nAfter == KIVITEM_FIRST)
        pos = siblings.begin();
    else if (nAfter == KIVITEM_SORT)
        pos = std::find_if(siblings.begin(), siblings.end(),
                           [&](int n) { return m_items.at(n).text.CompareNoCase(text) > 0; });
    else if (nAfter > 0)
    {
        auto it = std::find(siblings.begin(), siblings.end(), nAfter);
        if (it != siblings.end())
            pos = it + 1;
    }
    const int nId = m_nNextId++;
    siblings.insert(pos, nId); // pParent stays valid: m_items is not touched yet
    SItem& item = m_items[nId];
    item.nParent = nParent;
    item.text = text;
    item.nImage = nImage;
    item.nSelectedImage = nSelectedImage;
    item.data = data;
    Changed();
    return nId;
}

void CKivItemTree::Erase(int nItem)
{
    auto it = m_items.find(nItem);
    if (it == m_items.end())
        return;
    const std::vector<int> children = it->second.children;
    for (int nChild : children)
        Erase(nChild);
    if (m_nSelected == nItem)
        m_nSelected = 0;
    if (m_nVisible == nItem)
        m_nVisible = 0;
    m_items.erase(nItem);
}

void CKivItemTree::DeleteItem(int nItem)
{
    SItem* pItem = nItem == KIVITEM_ROOT ? nullptr : Find(nItem);
    if (pItem == nullptr)
        return;
    std::vector<int>& siblings = Find(pItem->nParent)->children;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), nItem), siblings.end());
    Erase(nItem);
    Changed();
}

void CKivItemTree::DeleteAllItems()
{
    m_items.clear();
    m_root.children.clear();
    m_nSelected = 0;
    m_nVisible = 0;
    Changed();
}

bool CKivItemTree::IsItem(int nItem) const
{
    return nItem != KIVITEM_ROOT && Find(nItem) != nullptr;
}

int CKivItemTree::GetParent(int nItem) const
{
    const SItem* p = nItem == KIVITEM_ROOT ? nullptr : Find(nItem);
    return p == nullptr ? 0 : p->nParent;
}

const std::vector<int>& CKivItemTree::GetChildren(int nItem) const
{
    const SItem* p = Find(nItem);
    return p == nullptr ? kNoChildren : p->children;
}

int CKivItemTree::GetFirstChild(int nItem) const
{
    const std::vector<int>& children = GetChildren(nItem);
    return children.empty() ? 0 : children.front();
}

int CKivItemTree::GetNextSibling(int nItem) const
{
    if (!IsItem(nItem))
        return 0;
    const std::vector<int>& siblings = GetChildren(GetParent(nItem));
    auto it = std::find(siblings.begin(), siblings.end(), nItem);
    return (it == siblings.end() || it + 1 == siblings.end()) ? 0 : *(it + 1);
}

CStdString CKivItemTree::GetText(int nItem) const
{
    const SItem* p = IsItem(nItem) ? Find(nItem) : nullptr;
    return p == nullptr ? CStdString() : p->text;
}

int CKivItemTree::GetImage(int nItem) const
{
    const SItem* p = IsItem(nItem) ? Find(nItem) : nullptr;
    return p == nullptr ? -1 : p->nImage;
}

int CKivItemTree::GetSelectedImage(int nItem) const
{
    const SItem* p = IsItem(nItem) ? Find(nItem) : nullptr;
    return p == nullptr ? -1 : p->nSelectedImage;
}

std::int64_t CKivItemTree::GetData(int nItem) const
{
    const SItem* p = IsItem(nItem) ? Find(nItem) : nullptr;
    return p == nullptr ? -1 : p->data;
}

void CKivItemTree::SetItem(int nItem, const CStdString& text, int nImage, int nSelectedImage)
{
    SItem* p = IsItem(nItem) ? Find(nItem) : nullptr;
    if (p == nullptr)
        return;
    p->text = text;
    p->nImage = nImage;
    p->nSelectedImage = nSelectedImage;
    Changed();
}

bool CKivItemTree::Expand(int nItem, bool bExpand)
{
    if (!IsItem(nItem))
        return false;
    if (bExpand && m_expanding)
        m_expanding(nItem);
    SItem* p = Find(nItem); // the hook may have changed the map
    if (p == nullptr)
        return false;
    const bool bOpen = bExpand && !p->children.empty();
    if (p->bExpanded != bOpen)
    {
        p->bExpanded = bOpen;
        Changed();
    }
    return bOpen;
}

bool CKivItemTree::IsExpanded(int nItem) const
{
    const SItem* p = IsItem(nItem) ? Find(nItem) : nullptr;
    return p != nullptr && p->bExpanded;
}

void CKivItemTree::Select(int nItem)
{
    if (nItem != KIVITEM_ROOT && !IsItem(nItem))
        return;
    if (nItem == m_nSelected)
        return;
    m_nSelected = nItem;
    Changed();
    if (m_selected)
        m_selected(nItem);
}

void CKivItemTree::EnsureVisible(int nItem)
{
    if (!IsItem(nItem))
        return;
    m_nVisible = nItem;
    Changed();
}

int CKivItemTree::TakeVisibleRequest() noexcept
{
    const int nItem = m_nVisible;
    m_nVisible = 0;
    return nItem;
}

// CTorvaModel: navigation, search and comparisons.
#include "model/kernel/TorvaModel.h"

#include "model/kernel/TorvaArrays.h"

#include <algorithm>
#include <vector>

// Answers -1 both for an id that names no object and for an object without a parent, so the
// climbing loops below need just one test to end. The id is checked before the slot array is
// indexed.
int CTorvaModel::GetParent(int id) const noexcept
{
    return IsValidObjectId(id) ? m_apObjects.GetData()[id]->GetParentId() : -1;
}

// Gives a target only when the uplink lies in this model. A link into another model yields -1
// here, since its object id would name an unrelated slot in m_apObjects; GetUplink reports such
// links together with their model id.
int CTorvaModel::GetLinkedObject(int id) const noexcept
{
    if (!IsValidObjectId(id))
        return -1;
    const CTorvaHyperLink& up = m_apObjects.GetData()[id]->GetUplink();
    return up.IsInModel(m_idModel) ? up.GetObjectId() : -1;
}

int CTorvaModel::GetUplink(int id, int& idModel) const noexcept
{
    // Set before the id test, so that the caller gets a defined model id even when the call fails.
    idModel = -1;
    if (!IsValidObjectId(id))
        return -1;
    const CTorvaHyperLink& up = m_apObjects.GetData()[id]->GetUplink();
    idModel = up.GetModelId();
    return up.GetObjectId();
}

// Returns how many ids this call added, not the length of the list, which may hold earlier entries
// when bClear is false. An invalid id gives -1, as distinct from 0 for an object without links in
// this model.
int CTorvaModel::GetDownlinks(int id, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    if (!IsValidObjectId(id))
        return -1;
    int n = 0;
    for (const CTorvaHyperLink& link : m_apObjects.GetData()[id]->GetDownlinks())
    {
        if (link.IsInModel(m_idModel))
        {
            ids.Add(link.GetObjectId());
            ++n;
        }
    }
    return n;
}

bool CTorvaModel::HasChildAt(int id, int position) const noexcept
{
    return IsValidObjectId(id) && position >= 0 && position < m_apObjects.GetData()[id]->GetSubObjectCount();
}

// Compares value ids, not texts. References and values use their own value id, while other objects
// use that of their identifier object. Two objects without a value do not count as equal.
bool CTorvaModel::HasSameValue(int a, int b) const noexcept
{
    // An invalid id stands for the cleared scratch object, which has no value.
    const auto effective = [this](int id) -> int {
        if (!IsValidObjectId(id))
            return -1;
        const CTorvaObject& o = *m_apObjects.GetData()[id];
        if (o.IsReference() || o.IsValue())
            return o.GetValueId();
        const int identifier = o.GetIdentifierId();
        return IsValidObjectId(identifier) ? m_apObjects.GetData()[identifier]->GetValueId() : -1;
    };
    const int va = effective(a);
    return va != -1 && va == effective(b);
}

CStdString CTorvaModel::GetSourceFileName() const
{
    return CStdPath(m_strSourcePath).GetTitle();
}

CStdString CTorvaModel::GetSourceFilePath() const
{
    return CStdPath(m_strSourcePath).GetPath();
}

// ---- children and siblings -------------------------------------------------------------------

int CTorvaModel::GetChild(int id, int position, int symbol) const noexcept
{
    const int child = GetObjectConst(id).GetSubObject(position);
    if (child == -1)
        return -1;
    if (symbol != -1 && GetObjectConst(child).GetSymbolId() != symbol)
        return -1;
    return child;
}

int CTorvaModel::GetFirstChild(int id) const noexcept
{
    return id == -1 ? -1 : GetObjectConst(id).GetSubObject(0);
}

int CTorvaModel::GetChildAfter(int id, int position) const noexcept
{
    return GetObjectConst(id).GetSubObject(position + 1);
}

int CTorvaModel::GetChildBefore(int id, int position) const noexcept
{
    return GetObjectConst(id).GetSubObject(position - 1);
}

int CTorvaModel::GetChildIndex(int id) const noexcept
{
    const int parent = GetParent(id);
    return parent == -1 ? -1 : GetObjectConst(parent).FindSubObject(id);
}

// The parent is handed back even when the position is -1, as happens when the parent's list does
// not hold the id. Callers that need a place among siblings must therefore test the position, not
// the parent.
int CTorvaModel::GetParentAndIndex(int id, int& parent, int& position) const noexcept
{
    parent = GetParent(id);
    position = parent == -1 ? -1 : GetObjectConst(parent).FindSubObject(id);
    return parent;
}

int CTorvaModel::GetNextSibling(int id) const noexcept
{
    int parent, position;
    GetParentAndIndex(id, parent, position);
    return position < 0 ? -1 : GetObjectConst(parent).GetSubObject(position + 1);
}

// For the first child this asks for position -1 and leaves the bounds to GetSubObject; callers
// such as GetPrecedingObject take -1 to mean that there is no sibling.
int CTorvaModel::GetPreviousSibling(int id) const noexcept
{
    int parent, position;
    GetParentAndIndex(id, parent, position);
    return position < 0 ? -1 : GetObjectConst(parent).GetSubObject(position - 1);
}

// Finds the next object after the whole subtree of id: its next sibling, or else the next sibling
// of the nearest ancestor that has one. The object's own sub-objects are skipped, which lets
// DeleteIncludeNode step from one subtree to the next.
int CTorvaModel::GetFollowingObject(int id) const noexcept
{
    // An intact parent chain has at most GetObjectCount() objects, so the limit matters only when
    // damaged parent ids form a cycle; the loop then ends with -1 instead of running forever.
    int steps = GetObjectCount() + 1;
    for (int x = id; x != -1 && steps-- > 0; x = GetParent(x))
    {
        const int next = GetNextSibling(x);
        if (next != -1)
            return next;
    }
    return -1;
}

// The mirror of GetFollowingObject. It returns the preceding sibling itself, not the last object
// inside that sibling's subtree.
int CTorvaModel::GetPrecedingObject(int id) const noexcept
{
    int steps = GetObjectCount() + 1;
    for (int x = id; x != -1 && steps-- > 0; x = GetParent(x))
    {
        const int previous = GetPreviousSibling(x);
        if (previous != -1)
            return previous;
    }
    return -1;
}

// Goes down while each object on the way has exactly one sub-object. With levels 2, both id and
// its child must have a single child, or the result is -1; with levels 0, id comes back unchecked.
int CTorvaModel::DescendOnlyChildren(int id, int levels) const noexcept
{
    int x = id;
    for (int i = 0; i < levels; ++i)
    {
        const CTorvaObject& o = GetObjectConst(x);
        if (o.GetSubObjectCount() != 1)
            return -1;
        x = o.GetSubObject(0);
    }
    return x;
}

// ---- finding sub-objects ------------------------------------------------------------------------

int CTorvaModel::FindChildBySymbol(int id, int symbol) const noexcept
{
    if (id == -1)
        return -1;
    for (int child : GetObjectConst(id).GetSubObjects())
    {
        if (GetObjectConst(child).GetSymbolId() == symbol)
            return child;
    }
    return -1;
}

int CTorvaModel::FindChildByName(int id, const CStdString& name, const CStdString& subname) const
{
    return FindChildBySymbol(id, m_symbolTable.FindSymbol(name, subname));
}

int CTorvaModel::FindChildByValue(int id, int value, int symbol) const noexcept
{
    if (id == -1)
        return -1;
    for (int child : GetObjectConst(id).GetSubObjects())
    {
        const CTorvaObject& c = GetObjectConst(child);
        if (c.GetValueId() == value && (symbol == -1 || c.GetSymbolId() == symbol))
            return child;
    }
    return -1;
}

// Counts only the children added by this call, so with bClear false the result can be smaller than
// the list.
int CTorvaModel::FindChildrenBySymbol(int id, int symbol, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    if (id == -1)
        return 0;
    int n = 0;
    for (int child : GetObjectConst(id).GetSubObjects())
    {
        if (GetObjectConst(child).GetSymbolId() == symbol)
        {
            ids.Add(child);
            ++n;
        }
    }
    return n;
}

// A missing child and a child with an empty value text give the same result; use FindChildBySymbol
// where the difference matters.
CStdString CTorvaModel::GetChildValueText(int id, int symbol) const
{
    const int child = FindChildBySymbol(id, symbol);
    return child == -1 ? CStdString() : GetValueText(child);
}

CStdString CTorvaModel::GetChildValueTextByName(int id, const CStdString& name, const CStdString& subname) const
{
    const int child = FindChildByName(id, name, subname);
    return child == -1 ? CStdString() : GetValueText(child);
}

int CTorvaModel::GetChildValueId(int id, int symbol) const noexcept
{
    const int child = FindChildBySymbol(id, symbol);
    return child == -1 ? -1 : GetValueId(child);
}

// The search starts at the parent, so id itself is never returned even if it carries the symbol.
int CTorvaModel::FindAncestorBySymbol(int id, int symbol) const noexcept
{
    int steps = GetObjectCount() + 1;
    int x = id;
    while (IsValidObjectId(x) && steps-- > 0)
    {
        const int parent = m_apObjects.GetData()[x]->GetParentId();
        // An object that names itself as parent ends the climb at once, as does a parent id
        // outside the model.
        if (parent == x || !IsValidObjectId(parent))
            return -1;
        if (m_apObjects.GetData()[parent]->GetSymbolId() == symbol)
            return parent;
        x = parent;
    }
    return -1;
}

// ---- walking subtrees ----------------------------------------------------------------------------

void CTorvaModel::GetSubtreeObjects(int id, int order, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    WalkSubtree(id, order, [&](int object, int) {
        ids.Add(object);
        return true;
    });
}

// Collects the subtree without its top object; id -1 means the root. The result is the length of
// the whole list, including earlier entries when bClear is false.
int CTorvaModel::GetDescendants(int id, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    const int start = id == -1 ? m_idRoot : id;
    if (start == -1)
        return 0; // an empty model: nothing found, whatever the list held
    WalkSubtree(start, TORVA_ORDER_PRE, [&](int object, int depth) {
        // Depth 0 is the start object itself, which is not its own descendant.
        if (depth > 0)
            ids.Add(object);
        return true;
    });
    return ids.GetSize();
}

int CTorvaModel::FindDescendantsBySymbol(int id, int symbol, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    const int start = id == -1 ? m_idRoot : id;
    if (start == -1)
        return 0; // an empty model: nothing found, whatever the list held
    WalkSubtree(start, TORVA_ORDER_PRE, [&](int object, int depth) {
        if (depth > 0 && GetObjectConst(object).GetSymbolId() == symbol)
            ids.Add(object);
        return true;
    });
    return ids.GetSize();
}

// Builds the child positions that lead from the root to the object. For the third child of the
// root's second child, the climb adds 2 and then 1, and the reversal gives 1, 2. The root has an
// empty path, and so has an invalid id.
void CTorvaModel::GetPositionPath(int id, CIntArray& path) const
{
    path.RemoveAll();
    int steps = GetObjectCount() + 1;
    for (int x = id; IsValidObjectId(x) && steps-- > 0;)
    {
        const int parent = m_apObjects.GetData()[x]->GetParentId();
        if (parent == -1)
            break;
        path.Add(GetObjectConst(parent).FindSubObject(x));
        x = parent;
    }
    const int n = path.GetSize();
    for (int i = 0; i < n / 2; ++i)
        std::swap(path[i], path[n - 1 - i]);
}

// Counts levels below the start object: a leaf has height 0, an object with only leaf children 1.
int CTorvaModel::GetHeight(int id) const
{
    const int start = id == -1 ? m_idRoot : id;
    int height = 0;
    WalkSubtree(start, TORVA_ORDER_PRE, [&](int, int depth) {
        height = std::max(height, depth);
        return true;
    });
    return height;
}

// ---- pattern search -----------------------------------------------------------------------------

void CTorvaModel::SearchObjects(const CTorvaCompareSpec& pattern, CIntArray& ids, int order, int start, int limit,
                                bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    if (m_apObjects.IsEmpty() || ids.GetSize() == limit)
        return;
    const int from = start == -1 ? m_idRoot : start;
    const auto full = [&]() { return limit != -1 && ids.GetSize() >= limit; };
    // In id order, start is only the first slot to test: the scan runs on to the last slot and
    // ignores the tree, so objects outside the start's subtree can be found.
    if (order == TORVA_ORDER_ID)
    {
        for (int i = from < 0 ? 0 : from; i < GetObjectCount() && !full(); ++i)
        {
            if (pattern.Matches(*m_apObjects.GetData()[i]))
                ids.Add(i);
        }
        return;
    }
    // The subtree walks start at a real object only.
    if (!IsValidObjectId(from))
        return;
    if (order == TORVA_ORDER_CHILDREN)
    {
        for (int child : m_apObjects.GetData()[from]->GetSubObjects())
        {
            if (full())
                return;
            if (pattern.Matches(GetObjectConst(child)))
                ids.Add(child);
        }
        return;
    }
    // Any other order value leaves the list as it is at this point.
    if (order != TORVA_ORDER_PRE && order != TORVA_ORDER_IN && order != TORVA_ORDER_POST)
        return;
    WalkSubtree(from, order, [&](int object, int) {
        // Tested before the match as well as after it, so a further call once the limit is reached
        // adds nothing.
        if (full())
            return false;
        if (pattern.Matches(GetObjectConst(object)))
            ids.Add(object);
        return !full();
    });
}

void CTorvaModel::FindObjectsInIdOrder(const CTorvaCompareSpec& pattern, CIntArray& ids, bool bClear) const
{
    SearchObjects(pattern, ids, TORVA_ORDER_ID, m_idRoot, -1, bClear);
}

void CTorvaModel::FindObjectsPreOrder(const CTorvaCompareSpec& pattern, CIntArray& ids, int start) const
{
    SearchObjects(pattern, ids, TORVA_ORDER_PRE, start, -1, true);
}

void CTorvaModel::FindMatchingChildren(const CTorvaCompareSpec& pattern, CIntArray& ids, int id) const
{
    ids.RemoveAll();
    if (m_apObjects.IsEmpty())
        return;
    const int from = id == -1 ? m_idRoot : id;
    for (int child : GetObjectConst(from).GetSubObjects())
    {
        if (pattern.Matches(GetObjectConst(child)))
            ids.Add(child);
    }
}

// Tests every slot from 0, whether or not it can be reached from the root. FindObjectsInIdOrder
// begins at the root's id instead.
int CTorvaModel::FindMatchingSlots(const CTorvaCompareSpec& pattern, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    for (int i = 0; i < GetObjectCount(); ++i)
    {
        if (pattern.Matches(*m_apObjects.GetData()[i]))
            ids.Add(i);
    }
    return ids.GetSize();
}

// Returns the first match in pre-order below the start object, which is not tested itself. Start
// -1 means the root.
int CTorvaModel::FindObject(const CTorvaCompareSpec& pattern, int start) const
{
    const int from = start == -1 ? m_idRoot : start;
    if (from == -1)
        return -1;
    int found = -1;
    WalkSubtree(from, TORVA_ORDER_PRE, [&](int object, int depth) {
        if (depth > 0 && pattern.Matches(GetObjectConst(object)))
        {
            found = object;
            return false;
        }
        return true;
    });
    return found;
}

// Unlike FindObject, this tests the top object as well and does not turn id -1 into the root.
int CTorvaModel::FindObjects(const CTorvaCompareSpec& pattern, int id, CIntArray& ids, bool bClear) const
{
    if (bClear)
        ids.RemoveAll();
    WalkSubtree(id, TORVA_ORDER_PRE, [&](int object, int) {
        if (pattern.Matches(GetObjectConst(object)))
            ids.Add(object);
        return true;
    });
    return ids.GetSize();
}

// Looks at the parent and then at the full subtrees of the other siblings, in child order. The
// object's own subtree and anything above the parent are left out.
int CTorvaModel::FindMatchingRelatives(const CTorvaCompareSpec& pattern, int id, CIntArray& ids) const
{
    ids.RemoveAll();
    const int parent = GetParent(id);
    if (parent == -1)
        return 0;
    if (pattern.Matches(GetObjectConst(parent)))
        ids.Add(parent);
    for (int sibling : GetObjectConst(parent).GetSubObjects())
    {
        // bClear must be false here, or each sibling would wipe out the matches found before it.
        if (sibling != id)
            FindObjects(pattern, sibling, ids, false);
    }
    return ids.GetSize();
}

// ---- comparisons --------------------------------------------------------------------------------

int CTorvaModel::CompareSiblingOrder(int a, int b) const noexcept
{
    const int pa = GetObjectConst(a).GetParentId();
    const int pb = GetObjectConst(b).GetParentId();
    if (pa != pb)
        return 0;
    const CTorvaObject& parent = GetObjectConst(pa);
    const int ia = parent.FindSubObject(a);
    const int ib = parent.FindSubObject(b);
    if (ia < ib)
        return 1;
    return ia == ib ? 2 : 3;
}

// Places a against the siblings b to c, both ends included: 1 before, 2 within, 3 after, 0 when
// the parents differ. With b at 2 and c at 5, position 1 gives 1, position 5 gives 2 and position
// 6 gives 3.
int CTorvaModel::CompareSiblingRange(int a, int b, int c) const noexcept
{
    const int ab = CompareSiblingOrder(a, b);
    const int ac = CompareSiblingOrder(a, c);
    if (ab == 0 || ac == 0)
        return 0;
    if (ab == 1)
        return 1;
    return ac == 3 ? 3 : 2;
}

// Compares position by position, and a path that is the start of the other comes first. So 1 sorts
// before 1, 0, and 0, 5 before 1: this is pre-order, with ancestors ahead of their descendants.
int CTorvaModel::CompareTreePaths(const CIntArray& a, const CIntArray& b) noexcept
{
    const int n = std::min(a.GetSize(), b.GetSize());
    for (int i = 0; i < n; ++i)
    {
        const int x = a.GetData()[i];
        const int y = b.GetData()[i];
        if (x != y)
            return x < y ? -1 : 1;
    }
    if (a.GetSize() == b.GetSize())
        return 0;
    return a.GetSize() < b.GetSize() ? -1 : 1;
}

// ---- tests on objects -----------------------------------------------------------------------------

bool CTorvaModel::IsAncestor(int ancestor, int object) const noexcept
{
    if (!IsValidObjectId(ancestor) || !IsValidObjectId(object) || m_apObjects[ancestor]->IsUnused() ||
        m_apObjects[object]->IsUnused())
        return false;
    int steps = GetObjectCount() + 1;
    for (int x = GetParent(object); x != -1 && steps-- > 0; x = GetParent(x))
    {
        if (x == ancestor)
            return true;
    }
    return false;
}

// True when parent, or the parent of parent, is among the eight nearest ancestors of object. False
// does not prove that the object lies elsewhere, as the match may be further up; IsAncestor climbs
// the whole way.
bool CTorvaModel::IsNearAboveOrBeside(int parent, int object) const noexcept
{
    // An edit moves an object by a level or two; the steps are few, so that
    // a move in a tree thousands of levels deep stays cheap.
    constexpr int kSteps = 8;
    if (!IsValidObjectId(parent))
        return false;
    const int grandparent = GetParent(parent);
    int x = GetParent(object);
    // The test x != -1 also keeps a missing grandparent, which is -1 when parent is the root, from
    // matching the end of the climb.
    for (int step = 0; step < kSteps && x != -1; ++step, x = GetParent(x))
    {
        if (x == parent || x == grandparent)
            return true;
    }
    return false;
}

// Both ends count as between. Objects under different parents compare as 0 and so give false.
bool CTorvaModel::IsBetweenSiblings(int object, int first, int last) const noexcept
{
    const int a = CompareSiblingOrder(first, object);
    const int b = CompareSiblingOrder(object, last);
    return (a == 1 || a == 2) && (b == 1 || b == 2);
}

// An unknown node (-1) counts as equal to every node. The relation therefore does not chain: nodes
// 3 and -1 agree, and so do -1 and 4, but 3 and 4 do not.
bool CTorvaModel::IsSameIncludeNode(int a, int b) const noexcept
{
    const int na = GetIncludeTreeNode(a);
    const int nb = GetIncludeTreeNode(b);
    return na == -1 || nb == -1 || na == nb;
}

// Each path is built once up front, because the sort compares an entry many times and each path
// needs a climb to the root. Invalid ids have empty paths and so move to the front.
void CTorvaModel::SortByTreeOrder(CIntArray& ids) const
{
    const int n = ids.GetSize();
    std::vector<CIntArray> paths(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        GetPositionPath(ids[i], paths[static_cast<size_t>(i)]);
    CIntArray order;
    order.SetSize(n);
    for (int i = 0; i < n; ++i)
        order[i] = i;
    // Sorts indices rather than ids, so that each entry stays tied to its path; afterwards
    // order[i] is the old index of the entry that belongs at place i.
    std::sort(order.begin(), order.end(), [&](int x, int y) {
        return CompareTreePaths(paths[static_cast<size_t>(x)], paths[static_cast<size_t>(y)]) < 0;
    });
    ids.Permute(order);
}

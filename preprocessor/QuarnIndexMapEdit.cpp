// CQuarnIndexMap: the edits of the expanded text (insert, delete, replace,
// move) and the building blocks they share, and the text properties.

#include "preprocessor/QuarnIndexMap.h"
#include "preprocessor/QuarnIndexMapInternal.h"

#include "base/StdTextFile.h"
#include "platform/HostFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <utility>

using namespace QuarnIndexMapInternal;

// ============================================================================
// Building blocks of the edits
// ============================================================================

int CQuarnIndexMap::ComputeLastExpPos() const
{
    // Only the root's own chain is counted, since the length of each node there already includes
    // the text of its sub-tree. Without nodes, or without expanded text, the result is -1, so that
    // last position + 1 is still the length.
    const int root = m_tree.GetRoot();
    if (root == -1 || m_tree.FirstChild(root) == -1)
        return -1;
    return static_cast<int>(m_chains.TotalExp(root)) - 1;
}

void CQuarnIndexMap::UpdateExpEnd()
{
    // Edits call this last, when lengths and chains are final: later range checks rely on the new
    // end, and the cached expanded text belongs to the tree as it was.
    m_iLastExpPos = ComputeLastExpPos();
    m_strExpText.Empty();
}

// The nearest sibling of n in the given direction that has expanded text;
// -1 when there is none.
int CQuarnIndexMap::NextSiblingWithExp(int n, bool bForward) const
{
    // Deleted nodes have expanded length 0 and are stepped over. The search stays within the chain
    // of n and does not climb to the parent.
    for (int m = bForward ? m_tree.NextSibling(n) : m_tree.PreviousSibling(n); m != -1;
         m = bForward ? m_tree.NextSibling(m) : m_tree.PreviousSibling(m))
    {
        if (Item(m).iExpLength > 0)
            return m;
    }
    return -1;
}

// Descends one chain per turn, keeping in chainStart the expanded position where the current chain
// begins. Take a Normal node of length 5 followed by an Inserted one of length 8 with children of
// 3 and 5: position 9 finds the Inserted node, chainStart becomes 5, and offset 4 in the child
// chain finds the second child.
int CQuarnIndexMap::FindLeafAtExp(int position, bool bForward) const
{
    const int root = m_tree.GetRoot();
    if (root == -1)
        return -1;
    int parent = root;
    int64_t chainStart = 0;
    for (;;)
    {
        const int first = m_tree.FirstChild(parent);
        if (first == -1)
            return -1;
        // The first node of the chain whose expanded end is at or after the
        // position.
        const int n = position < chainStart ? first : m_chains.FindExp(parent, position - chainStart);
        if (n == -1)
            return -1;
        const CQuarnIndexMapNode& item = Item(n);
        if (item.iExpLength > 0)
        {
            if (m_tree.FirstChild(n) != -1)
            {
                // PrefixExp gives the text in front of n within its chain; adding it keeps
                // chainStart an absolute position across levels.
                chainStart += m_chains.PrefixExp(parent, n);
                parent = n;
                continue;
            }
            // Only a Normal node carries text of its own, so a leaf of another type with expanded
            // text is treated as not found.
            return item.iType == QUARN_NODE_NORMAL ? n : -1;
        }
        // This is reached, for example, for a negative position when the chain starts with a
        // Deleted node. The sibling found is returned without a further descent, so it may have
        // children.
        return NextSiblingWithExp(n, bForward);
    }
}

int CQuarnIndexMap::FindTopNodeAtExp(int position, bool bForward) const
{
    const int root = m_tree.GetRoot();
    if (root == -1)
        return -1;
    const int first = m_tree.FirstChild(root);
    if (first == -1)
        return -1;
    // Unlike FindLeafAtExp this stays on the top level, so the result may be an Inserted or
    // Replaced node with a sub-tree.
    const int n = position < 0 ? first : m_chains.FindExp(root, position);
    if (n == -1)
        return -1;
    if (Item(n).iExpLength > 0)
        return n;
    return NextSiblingWithExp(n, bForward);
}

bool CQuarnIndexMap::FindSrcRange(int start, int length, int& first, int& last) const
{
    first = last = -1;
    const int root = m_tree.GetRoot();
    if (root == -1 || start < 0)
        return false;
    // Top-level nodes concatenate in source positions from 0 on, so the
    // node holding a source position is found through the running totals;
    // Inserted nodes (source length 0) never hold one.
    const int f = m_chains.FindSrc(root, start);
    if (f == -1)
        return false;
    // The end is inclusive: start 10 and length 5 give 14. For a length of 1 or less the node
    // holding start serves as both ends.
    const int end = start + length - 1;
    const int l = end <= start ? f : m_chains.FindSrc(root, end);
    if (l == -1)
        return false;
    const int tf = Item(f).iType;
    const int tl = Item(l).iType;
    // Finding the range does not make it editable: Deleted and Replaced nodes are accepted at its
    // ends, and callers that need plain text test it with AreAllNormal.
    if ((tf != QUARN_NODE_NORMAL && tf != QUARN_NODE_DELETED && tf != QUARN_NODE_REPLACED) || !IsValidNodeType(tl))
        return false;
    first = f;
    last = l;
    return true;
}

// Makes position a boundary between two siblings: left ends before it and right begins at it. At
// an existing boundary nothing is created and any node type will do, but the side beyond the end
// of the chain is -1, so callers must test the side they use.
bool CQuarnIndexMap::SplitAt(int node, int position, bool bExp, int& left, int& right)
{
    left = right = -1;
    if (!m_tree.IsNode(node))
        return false;
    // Code here that needs iExpStart reads it from a GetNode copy; Item is used for the other
    // fields. Being a copy, it also keeps the old lengths while the node is being shortened.
    const CQuarnIndexMapNode item = GetNode(node);
    const int start = bExp ? item.iExpStart : item.iSrcStart;
    const int end = bExp ? item.GetExpEnd() : item.GetSrcEnd();
    if (position == start)
    {
        left = m_tree.PreviousSibling(node);
        right = node;
        return true;
    }
    if (position == end + 1)
    {
        left = node;
        right = m_tree.NextSibling(node);
        return true;
    }
    // Only a Normal node can be cut, and only inside itself.
    if (item.iType != QUARN_NODE_NORMAL || position < start || position > end)
        return false;
    // One offset serves both sides because source and expanded text of a Normal node run in step.
    // Cutting source 20 to 29, expanded 50 to 59, at expanded 54 gives k = 4: the node keeps 20 to
    // 23 and 50 to 53, and the rest takes 24 to 29 and 54 to 59.
    const int k = position - start;
    CQuarnIndexMapNode rest;
    rest.Init(item.iType, item.iResource, item.iSrcStart + k, item.iSrcLength - k, item.iExpStart + k,
              item.iExpLength - k);
    // The two parts together are as long as the node was, so the lengths of enclosing nodes need
    // no change.
    SetNodeLengths(node, k, k);
    const int n = NewNode(rest);
    if (n < 0)
        return false;
    LinkNode(n, node, TREE_AFTER);
    left = node;
    right = n;
    return true;
}

bool CQuarnIndexMap::SplitAtExp(int node, int position, int& left, int& right)
{
    return SplitAt(node, position, true, left, right);
}

bool CQuarnIndexMap::SplitAtSrc(int node, int position, int& left, int& right)
{
    return SplitAt(node, position, false, left, right);
}

// Raises both ends of a range that starts and ends in different chains to children of their common
// ancestor, so that whole siblings cover it. Above the leaves the boundary must coincide with the
// edge of the enclosing node: for an Inserted node at 10 to 19 a range starting at 10 can climb
// out, while one starting at 12 cuts the child and is then refused at the Inserted node.
bool CQuarnIndexMap::LiftRange(int start, int end, int& first, int& last)
{
    const int ancestor = m_tree.GetCommonAncestor(first, last);
    if (ancestor == -1)
    {
        m_strMessage = kInternalError;
        return false;
    }
    int left = -1;
    int right = -1;
    for (int n = first;;)
    {
        if (!SplitAtExp(n, start, left, right) || right == -1)
            return false;
        // The climb follows right, the part that begins at start; whatever lies to its left stays
        // outside the range.
        const int parent = m_tree.GetParent(right);
        if (parent == ancestor)
        {
            first = right;
            break;
        }
        if (parent == -1)
            return false;
        n = parent;
    }
    for (int n = last;;)
    {
        // The mirror of the loop above: the cut lies behind the last position, and the climb
        // follows the part that ends there.
        if (!SplitAtExp(n, end + 1, left, right) || left == -1)
            return false;
        const int parent = m_tree.GetParent(left);
        if (parent == ancestor)
        {
            last = left;
            break;
        }
        if (parent == -1)
            return false;
        n = parent;
    }
    return true;
}

bool CQuarnIndexMap::AreAllNormal(int first, int last) const
{
    // last must be first itself or a later sibling; otherwise the test runs on to the end of the
    // chain.
    for (int n = first; n != -1; n = m_tree.NextSibling(n))
    {
        if (Item(n).iType != QUARN_NODE_NORMAL)
            return false;
        if (n == last)
            break;
    }
    return true;
}

// Replaces a run of siblings by one node covering the same source and expanded text. A -1 for one
// end stands for that edge of the chain. The new node has type -1 and no children, so the caller
// must set a type before the map is consistent again.
int CQuarnIndexMap::MergeSiblings(int first, int last, bool bAnyTypes)
{
    if (first == -1 && last == -1)
        return -1;
    if (first == -1)
    {
        const int parent = m_tree.GetParent(last);
        first = parent == -1 ? m_tree.GetRoot() : m_tree.FirstChild(parent);
    }
    if (last == -1)
    {
        const int parent = m_tree.GetParent(first);
        last = parent == -1 ? m_tree.GetLastSibling(first) : m_tree.LastChild(parent);
    }
    if (!m_tree.IsNode(first) || !m_tree.IsNode(last))
        return -1;
    if (!bAnyTypes && !AreAllNormal(first, last))
        return -1;
    const CQuarnIndexMapNode f = GetNode(first);
    const CQuarnIndexMapNode l = GetNode(last);
    CQuarnIndexMapNode merged;
    // The lengths come from the outer edges of the run, not from a sum: a first node at source 4
    // to 6 and a last one at 10 to 12 give 12 + 1 - 4 = 9. The resource is that of the first node.
    merged.Init(-1, f.iResource, f.iSrcStart, l.GetSrcEnd() + 1 - f.iSrcStart, f.iExpStart,
                l.GetExpEnd() + 1 - f.iExpStart);
    const int n = NewNode(merged);
    if (n < 0)
        return -1;
    // The new node is linked before the old ones go, because they are its only anchor when they
    // make up the whole chain.
    LinkNode(n, last, TREE_AFTER);
    RemoveSiblingRange(first, last);
    return n;
}

// Cuts the nodes at both ends of the expanded range and merges what lies between into one node,
// whose type the caller then sets. Cuts alone change neither text, so a refusal after them leaves
// the map describing the same content.
int CQuarnIndexMap::IsolateExpRange(int start, int length)
{
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos)
        return -1;
    // The first leaf is sought forwards and the last one backwards, so that nodes without expanded
    // text are skipped towards the inside of the range.
    const int d = FindLeafAtExp(start, true);
    const int f = FindLeafAtExp(end, false);
    if (d == -1 || f == -1)
        return -1;
    int first = -1;
    int last = -1;
    int left = -1;
    int right = -1;
    if (d == f)
    {
        if (!SplitAtExp(d, start, left, right) || right == -1)
            return -1;
        // The second cut goes into right, since d now ends before start. For a leaf at 0 to 9 with
        // start 3 and length 4, the first cut leaves 3 to 9 and the second, at 7, leaves 3 to 6.
        if (!SplitAtExp(right, start + length, left, right) || left == -1)
            return -1;
        first = last = left;
    }
    else if (m_tree.GetParent(d) == m_tree.GetParent(f))
    {
        // The ends are different siblings here, so cutting one does not disturb the other.
        if (!SplitAtExp(d, start, left, right) || right == -1)
            return -1;
        first = right;
        if (!SplitAtExp(f, start + length, left, right) || left == -1)
            return -1;
        last = left;
    }
    else
    {
        first = d;
        last = f;
        if (!LiftRange(start, end, first, last))
            return -1;
    }
    switch (m_iEditMode)
    {
    case 0:
        // Mode 0 lets an edit touch Normal text only; modes 1 and 2 also merge earlier insertions,
        // deletions and replacements into the new node.
        if (!AreAllNormal(first, last))
            return -1;
        break;
    case 1:
    case 2:
        break;
    default:
        m_strMessage = kInternalError;
        return -1;
    }
    return MergeSiblings(first, last, m_iEditMode != 0);
}

bool CQuarnIndexMap::IsBlankExpRange(int first, int last) const
{
    // Without a set of blank characters any range counts as blank. A range whose last position is
    // just before its first is empty and passes too.
    if (m_strBlanks.IsEmpty() || last == first - 1)
        return true;
    if (last - first + 1 < 0 || first < 0 || last > m_iLastExpPos)
        return false;
    const int a = FindLeafAtExp(first, true);
    const int b = FindLeafAtExp(last, false);
    if (a == -1 || b == -1)
        return false;
    // Runs from leaf to leaf across chain borders. Leaves that are not Normal have no expanded
    // characters to test.
    for (int n = a; n != -1; n = m_tree.GetNextLeaf(n))
    {
        if (Item(n).iType == QUARN_NODE_NORMAL)
        {
            const CQuarnIndexMapNode leaf = GetNode(n);
            const CStdString* text = ResourceString(leaf.iResource);
            // Only the part of the leaf within the range is tested: range 5 to 20 and a leaf at 12
            // to 30 give 12 to 20.
            const int lo = std::max(first, leaf.iExpStart);
            const int hi = std::min(last, leaf.GetExpEnd());
            for (int p = lo; p <= hi; ++p)
            {
                // Converts an expanded position into one in the leaf's resource: with source start
                // 40 and expanded start 12, position 14 reads character 42.
                const int at = leaf.iSrcStart + p - leaf.iExpStart;
                // A character that cannot be read, because the resource has no text or the index
                // lies outside it, is treated as a space.
                const char ch = text != nullptr && text->IsValidIndex(at) ? text->GetString()[at] : ' ';
                if (m_strBlanks.FindChar(ch) < 0)
                    return false;
            }
        }
        if (n == b)
            break;
    }
    return true;
}

bool CQuarnIndexMap::WidenExpRange(int& start, int& length)
{
    // Only mode 2 widens a range. It lets an edit that begins or ends within inserted or replaced
    // text take in the whole of that node, provided the extra text is blank; LiftRange would
    // refuse the boundary otherwise.
    if (m_iEditMode != 2)
        return true;
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos)
        return false;
    const int d = FindLeafAtExp(start, true);
    const int f = FindLeafAtExp(end, false);
    if (d == -1 || f == -1)
        return false;
    const int ancestor = m_tree.GetCommonAncestor(d, f);
    if (ancestor == -1)
    {
        m_strMessage = kInternalError;
        return false;
    }
    int newStart = start;
    // The climb stops below the common ancestor, which encloses both ends and so need not be taken
    // in whole. Each level starts from the position already widened below it.
    for (int n = d; n != -1 && n != ancestor; n = m_tree.GetParent(n))
    {
        const CQuarnIndexMapNode node = GetNode(n);
        if (node.iType != QUARN_NODE_NORMAL && node.GetExpRelation(newStart) == QUARN_REL_INSIDE)
        {
            if (!IsBlankExpRange(node.iExpStart, newStart))
                return false;
            newStart = node.iExpStart;
        }
    }
    int newEnd = end;
    for (int n = f; n != -1 && n != ancestor; n = m_tree.GetParent(n))
    {
        const CQuarnIndexMapNode node = GetNode(n);
        if (node.iType != QUARN_NODE_NORMAL && node.GetExpRelation(newEnd) == QUARN_REL_INSIDE)
        {
            if (!IsBlankExpRange(newEnd, node.GetExpEnd()))
                return false;
            newEnd = node.GetExpEnd();
        }
    }
    // The caller's values change only when both ends have succeeded. A range of 12 to 25 whose
    // start moved to 10 gets length 25 - 10 + 1 = 16.
    start = newStart;
    length = newEnd - newStart + 1;
    return true;
}

bool CQuarnIndexMap::FindInsertPoint(int position, int& left, int& right)
{
    left = right = -1;
    // Behind the last character there is no leaf to find, so the last top-level node becomes the
    // left neighbour. An empty text takes this path as well: its last position is -1, which makes
    // 0 the append position.
    if (position == m_iLastExpPos + 1)
    {
        // Appending needs a node to append to.
        left = LastTopNode();
        return left != -1;
    }
    const int h = FindLeafAtExp(position, true);
    // New text can only go beside or into a Normal leaf. The type is tested again because
    // FindLeafAtExp can also return a sibling of another type.
    if (h == -1 || Item(h).iType != QUARN_NODE_NORMAL)
        return false;
    return SplitAtExp(h, position, left, right) && (left != -1 || right != -1);
}

// The child covers the resource from its first character. The parent must already be linked, since
// its expanded start is asked for here, and must already have this length, since the child does
// not change it.
void CQuarnIndexMap::AddNormalChild(int parent, int resource, int length)
{
    CQuarnIndexMapNode data;
    data.InitNormal(resource, 0, length, GetNodeExpStart(parent), length);
    const int child = NewNode(data);
    if (child >= 0)
        LinkNode(child, parent, TREE_FIRST_CHILD);
}

int CQuarnIndexMap::InsertSrcNode(int position, int length)
{
    const int root = m_tree.GetRoot();
    // m_iLastSrcPos + 1 is allowed and means appending.
    if (position < 0 || position > m_iLastSrcPos + 1 || length <= 0 || root == -1)
        return -1;
    // The walk over the top-level nodes stops at the first Normal, Deleted
    // or Replaced node ending at or after the position, or at the first
    // Inserted node standing at it. Every node ending before position - 1
    // is passed over by the running totals.
    int n = position == 0 ? m_tree.FirstChild(root) : m_chains.FindSrc(root, position - 1);
    int found = -1;
    for (; n != -1; n = m_tree.NextSibling(n))
    {
        const CQuarnIndexMapNode& item = Item(n);
        if (item.iType == QUARN_NODE_INSERTED)
        {
            // The first Inserted node at the position is taken, so new text goes in front of text
            // inserted there earlier.
            if (item.iSrcStart == position)
            {
                found = n;
                break;
            }
        }
        else if (item.iType == QUARN_NODE_NORMAL || item.iType == QUARN_NODE_DELETED ||
                 item.iType == QUARN_NODE_REPLACED)
        {
            // For position 10 and nodes at 0 to 9 and 10 to 19, the first is passed and the second
            // taken, which needs no cut. A position inside a Deleted or Replaced node is found
            // here but refused by SplitAtSrc.
            if (item.GetSrcEnd() >= position)
            {
                found = n;
                break;
            }
        }
        else
        {
            return -1;
        }
    }
    int left = -1;
    int right = -1;
    CQuarnIndexMapNode data;
    if (found != -1)
    {
        if (!SplitAtSrc(found, position, left, right) || right == -1)
            return -1;
        // The new node stands at the source start of its right neighbour with source length 0, so
        // no later source position moves.
        const CQuarnIndexMapNode r = GetNode(right);
        data.Init(QUARN_NODE_INSERTED, r.iResource, r.iSrcStart, 0, r.iExpStart, length);
    }
    else
    {
        // No node lies at or behind the position, so the new one follows the last top-level node
        // and stands one past its source end.
        left = LastTopNode();
        if (left == -1)
            return -1;
        const CQuarnIndexMapNode l = GetNode(left);
        data.Init(QUARN_NODE_INSERTED, l.iResource, l.GetSrcEnd() + 1, 0, l.GetExpEnd() + 1, length);
    }
    const int node = NewNode(data);
    if (node < 0)
        return -1;
    if (left != -1)
        LinkNode(node, left, TREE_AFTER);
    else
        LinkNode(node, right, TREE_BEFORE);
    return node;
}

// Turns the range into a single node of the new length and returns it still without children; the
// caller must add a sub-tree. Widening comes first, because the range to isolate and the length
// difference depend on it.
int CQuarnIndexMap::ReplaceExpRange(int start, int length, int newLength)
{
    if (!WidenExpRange(start, length))
        return -1;
    const int end = start + length - 1;
    if (length <= 0 || start < 0 || end > m_iLastExpPos || FindLeafAtExp(start, true) == -1 ||
        FindLeafAtExp(end, false) == -1)
        return -1;
    const int n = IsolateExpRange(start, length);
    if (n == -1)
        return -1;
    const CQuarnIndexMapNode& item = Item(n);
    // item is a reference into the tree, so the difference is taken before the length is
    // overwritten. Replacing 10 characters by 4 gives -6, which the enclosing nodes then follow.
    const int delta = newLength - item.iExpLength;
    // A range of inserted text only stands for no source: what replaces it
    // is inserted text as well.
    SetNodeType(n, item.iSrcLength == 0 ? QUARN_NODE_INSERTED : QUARN_NODE_REPLACED);
    SetNodeLengths(n, item.iSrcLength, newLength);
    GrowAncestors(n, delta);
    return n;
}

int CQuarnIndexMap::ReplaceByResource(int start, int length, int resource, bool bExp)
{
    const int newLength = GetResourceLength(resource);
    // A length of -1 means the resource cannot be used; this is tested before the tree is touched.
    if (newLength == -1)
        return -1;
    const int n = bExp ? ReplaceExpRange(start, length, newLength) : ReplaceSrcRange(start, length, newLength);
    if (n == -1)
        return -1;
    AddNormalChild(n, resource, newLength);
    UpdateExpEnd();
    // The result is the new Normal child, not the Replaced or Inserted node above it.
    return m_tree.FirstChild(n);
}

int CQuarnIndexMap::ReplaceExpByResource(int start, int length, int resource)
{
    return ReplaceByResource(start, length, resource, true);
}

// Splits the nodes at both ends of the source range so that it is covered by
// whole sibling nodes, rangeFirst to rangeLast.
bool CQuarnIndexMap::SplitSrcRange(int start, int length, int& rangeFirst, int& rangeLast)
{
    // In a single Normal node at 0 to 99, start 10 and length 5 first leave 10 to 99 on the right;
    // the cut at 15 then leaves 10 to 14. A boundary inside a Deleted or Replaced node makes the
    // split fail.
    int first = -1;
    int last = -1;
    if (!FindSrcRange(start, length, first, last))
        return false;
    int left = -1;
    int right = -1;
    if (!SplitAtSrc(first, start, left, right) || right == -1)
        return false;
    rangeFirst = right;
    // A range inside one node: its end lies in the part split off on the right.
    if (!SplitAtSrc(first == last ? right : last, start + length, left, right) || left == -1)
        return false;
    rangeLast = left;
    return true;
}

int CQuarnIndexMap::ReplaceSrcRange(int start, int length, int newLength)
{
    // A new length of 0 is refused, as a Replaced node must have expanded text.
    if (start < 0 || start > m_iLastSrcPos || length <= 0 || start + length - 1 > m_iLastSrcPos || newLength <= 0)
        return -1;
    int rangeFirst = -1;
    int rangeLast = -1;
    if (!SplitSrcRange(start, length, rangeFirst, rangeLast))
        return -1;
    const int h = MergeSiblings(rangeFirst, rangeLast, m_iEditMode == 1 || m_iEditMode == 2);
    if (h == -1)
        return -1;
    // FindSrcRange searches the top-level chain only, so no enclosing node has a length to adjust;
    // ReplaceExpRange, which can work deeper, calls GrowAncestors.
    SetNodeLengths(h, Item(h).iSrcLength, newLength);
    SetNodeType(h, QUARN_NODE_REPLACED);
    return h;
}

int CQuarnIndexMap::ReplaceSrcByResource(int start, int length, int resource)
{
    return ReplaceByResource(start, length, resource, false);
}

// ============================================================================
// Edits
// ============================================================================

// An Inserted node of the given expanded length, linked in at the expanded
// position; it takes the resource and source position of its neighbour.
// -1 when there is no place for it.
int CQuarnIndexMap::NewInsertedNode(int position, int length)
{
    int left = -1;
    int right = -1;
    if (!FindInsertPoint(position, left, right))
        return -1;
    const CQuarnIndexMapNode at = right != -1 ? Item(right) : Item(left);
    // With a right neighbour the node stands at that one's source start, otherwise one past the
    // source end of the left one. Either keeps the chain contiguous.
    const int srcStart = right != -1 ? at.iSrcStart : at.GetSrcEnd() + 1;
    CQuarnIndexMapNode data;
    data.InitInserted(at.iResource, srcStart, position, length);
    const int n = NewNode(data);
    if (n < 0)
        return -1;
    if (left != -1)
        LinkNode(n, left, TREE_AFTER);
    else
        LinkNode(n, right, TREE_BEFORE);
    return n;
}

void CQuarnIndexMap::ImportMapUnder(const CQuarnIndexMap& other, int target)
{
    CStdArray<int> mapping;
    // The copied nodes still carry the other map's resource numbers, so the resources are imported
    // first to obtain the mapping that then renumbers them.
    ImportResources(other, mapping);
    const int copy = CopyTopNodesUnder(other, target);
    if (copy != -1)
        RemapResources(copy, mapping);
}

// Replaces an expanded (bExp) or source range by a copy of another map, which
// is not this one.
bool CQuarnIndexMap::ReplaceByMap(int start, int length, const CQuarnIndexMap& other, bool bExp)
{
    const int newLength = other.m_iLastExpPos + 1;
    // Putting an empty map in place of expanded text is a deletion, since a Replaced node must
    // have expanded text.
    if (bExp && newLength == 0)
        return DeleteExp(start, length);
    const int n = bExp ? ReplaceExpRange(start, length, newLength) : ReplaceSrcRange(start, length, newLength);
    if (n == -1)
        return false;
    ImportMapUnder(other, n);
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::InsertExp(int position, const CStdString& text)
{
    Trace("CQuarnIndexMap::InsertExp(%i,Length(string) = %i)\n", position, text.GetLength());
    if (position < 0 || position > m_iLastExpPos + 1 || text.IsEmpty())
        return false;
    const int r = AddIntroText(text);
    const int n = NewInsertedNode(position, text.GetLength());
    if (n < 0)
        return false;
    AddNormalChild(n, r, text.GetLength());
    // The new node may lie below other nodes, and each of those must grow with it, or its length
    // no longer equals the sum of its children.
    GrowAncestors(n, text.GetLength());
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::InsertExp(int position, const CQuarnIndexMap& other)
{
    // Inserting a map into itself would read the tree while it is being changed, so a copy is
    // inserted. The nested call gets a different object and does not come here again.
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        return InsertExp(position, copy);
    }
    Trace("CQuarnIndexMap::InsertExp(%i,CQuarnIndexMap)\n", position);
    const int length = other.m_iLastExpPos + 1;
    if (position < 0 || position > m_iLastExpPos + 1)
        return false;
    const int n = NewInsertedNode(position, length);
    if (n < 0)
        return false;
    ImportMapUnder(other, n);
    GrowAncestors(n, length);
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::InsertSrc(int position, const CStdString& text)
{
    Trace("CQuarnIndexMap::InsertSrc(%i, Lenght(string) = %i)\n", position, text.GetLength());
    if (text.IsEmpty())
        return false;
    const int r = AddIntroText(text);
    const int n = InsertSrcNode(position, text.GetLength());
    if (n == -1)
        return false;
    AddNormalChild(n, r, text.GetLength());
    // InsertSrcNode links into the top-level chain, so there are no enclosing lengths to grow
    // before the end is recomputed.
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::DeleteExp(int start, int length)
{
    Trace("CQuarnIndexMap::DeleteExp(%i,%i)\n", start, length);
    if (length <= 0)
        return false;
    if (!WidenExpRange(start, length))
        return false;
    const int n = IsolateExpRange(start, length);
    if (n == -1)
        return false;
    // The length is saved before it is set to 0. The enclosing nodes must shrink by it before
    // DropEmptiedNodes runs, as that method recognises emptied nodes by expanded length 0.
    const int removed = Item(n).iExpLength;
    SetNodeType(n, QUARN_NODE_DELETED);
    SetNodeLengths(n, Item(n).iSrcLength, 0);
    GrowAncestors(n, -removed);
    DropEmptiedNodes(n);
    UpdateExpEnd();
    return true;
}

// A deletion can leave nodes without expanded text that a map may not hold:
// a Deleted node without source (it merged inserted text only), an Inserted
// node whose text is gone, a Replaced node whose replacement is gone. The
// first two are removed (they stand for no source), the last becomes a
// Deleted node; the same then holds one level up.
void CQuarnIndexMap::DropEmptiedNodes(int node)
{
    const int root = m_tree.GetRoot();
    // Climbs until a node still has expanded text. When all 8 characters of an Inserted node are
    // deleted, the Deleted node below it has source and stays, but the Inserted node above now has
    // neither source nor expanded text and is removed with it.
    while (node != -1 && node != root && Item(node).iExpLength == 0)
    {
        // The parent is read first, because the node may be gone afterwards.
        const int parent = m_tree.GetParent(node);
        if (Item(node).iSrcLength == 0)
        {
            // The top-level chain keeps at least one node: it carries the base source.
            if (parent == root && m_tree.PreviousSibling(node) == -1 && m_tree.NextSibling(node) == -1)
                return;
            RemoveSiblingRange(node, node);
        }
        else
        {
            // A Deleted node may have no sub-tree, so the former replacement is removed before the
            // type changes.
            const int child = m_tree.FirstChild(node);
            if (child != -1)
                RemoveSiblingRange(child, m_tree.LastChild(node));
            SetNodeType(node, QUARN_NODE_DELETED);
        }
        node = parent;
    }
}

// Each pair holds a start and an end that is not included. Ranges are deleted from last to first,
// so positions still to come stay valid: for (2,4) and (6,9), positions 6 to 8 go first and leave
// 2 and 3 where they were. The result is true only when each range was accepted, hence also for an
// empty list.
bool CQuarnIndexMap::DeleteExpRanges(const std::vector<std::pair<int, int>>& ranges, std::vector<char>& accepted)
{
    accepted.assign(ranges.size(), 0);
    // A false result comes before any change to the tree, so the single deletions start from the
    // same state.
    if (!DeleteExpRangesOfWhole(ranges, accepted))
    {
        for (size_t i = ranges.size(); i-- > 0;)
            accepted[i] = DeleteExp(ranges[i].first, ranges[i].second - ranges[i].first) ? 1 : 0;
    }
    return std::all_of(accepted.begin(), accepted.end(), [](char a) { return a != 0; });
}

// The tree steps of DeleteExp on the first top-level node, made in the same
// order (so that the node slots, and with them the stored map, are the
// same), without the position index, which is built once at the end. The
// node to cut always starts at 0: every range after it is already gone.
bool CQuarnIndexMap::DeleteExpRangesOfWhole(const std::vector<std::pair<int, int>>& ranges, std::vector<char>& accepted)
{
    // With tracing on the ranges go through DeleteExp, which writes a trace line for each; an
    // unknown edit mode is left to the error handling there.
    if (ranges.empty() || m_bTrace || m_iEditMode < 0 || m_iEditMode > 2)
        return false;
    const int root = m_tree.GetRoot();
    if (!m_tree.IsNode(root))
        return false;
    const int top = m_tree.FirstChild(root);
    if (top == -1 || m_tree.NextSibling(top) != -1 || m_tree.FirstChild(top) != -1)
        return false;
    const CQuarnIndexMapNode whole = Item(top);
    const int total = m_iLastExpPos + 1;
    // The one node must be Normal and cover the whole text, so that an expanded position is also
    // an offset into its source.
    if (whole.iType != QUARN_NODE_NORMAL || whole.iSrcLength != total || whole.iExpLength != total || total <= 0)
        return false;
    for (size_t i = 0; i < ranges.size(); ++i)
    {
        const auto [s, e] = ranges[i];
        // Ranges must be ascending without overlap; they may touch, as (2,4) and (4,6) do.
        if (s < 0 || e <= s || e > total || (i + 1 < ranges.size() && e > ranges[i + 1].first))
            return false;
    }
    const int resource = whole.iResource;
    const int srcBase = whole.iSrcStart;
    const int cur = top;
    int curLength = total;
    for (size_t i = ranges.size(); i-- > 0;)
    {
        const auto [s, e] = ranges[i];
        int cut = cur;
        // Traced for length 10 and range (3,5): this step leaves 0 to 2 in cur and makes 3 to 9
        // the node to cut; the next one shortens that to 3 to 4 and puts 5 to 9 behind it. A
        // Deleted node for source 3 to 4 then takes its place.
        if (s > 0)
        {
            CQuarnIndexMapNode rest;
            rest.Init(QUARN_NODE_NORMAL, resource, srcBase + s, curLength - s, s, curLength - s);
            // The reference is finished with before AddNode, which may move the node storage.
            CQuarnIndexMapNode& item = m_tree.ItemAt(cur);
            item.iSrcLength = item.iExpLength = s;
            cut = m_tree.AddNode(rest, -1);
            if (cut < 0)
            {
                m_strMessage = kInternalError;
                break;
            }
            m_tree.Insert(cut, cur, TREE_AFTER);
        }
        if (e < curLength)
        {
            CQuarnIndexMapNode rest;
            rest.Init(QUARN_NODE_NORMAL, resource, srcBase + e, curLength - e, e, curLength - e);
            CQuarnIndexMapNode& item = m_tree.ItemAt(cut);
            item.iSrcLength = item.iExpLength = e - s;
            const int after = m_tree.AddNode(rest, -1);
            if (after < 0)
            {
                m_strMessage = kInternalError;
                break;
            }
            m_tree.Insert(after, cut, TREE_AFTER);
        }
        CQuarnIndexMapNode gone;
        gone.Init(QUARN_NODE_DELETED, resource, srcBase + s, e - s, s, 0);
        const int deleted = m_tree.AddNode(gone, -1);
        if (deleted < 0)
        {
            m_strMessage = kInternalError;
            break;
        }
        m_tree.Insert(deleted, cut, TREE_AFTER);
        // With s = 0 the removed node is cur itself. That can only be the first range, which is
        // handled last, so cur is not needed again.
        m_tree.RemoveSiblings(cut, cut);
        accepted[i] = 1;
        // Everything from s on is settled, and the next range ends at or before s.
        curLength = s;
    }
    // The steps above changed the tree directly, so the position index is rebuilt before
    // UpdateExpEnd reads its total. This also runs after a break, when some ranges are already
    // deleted.
    RebuildAllChains();
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::DeleteSrc(int start, int length)
{
    Trace("CQuarnIndexMap::DeleteSrc(%i, %i)\n", start, length);
    if (length <= 0 || start < 0)
        return false;
    int rangeFirst = -1;
    int rangeLast = -1;
    if (!SplitSrcRange(start, length, rangeFirst, rangeLast))
        return false;
    // Source is deleted from Normal nodes only, whatever the edit mode.
    if (!AreAllNormal(rangeFirst, rangeLast))
        return false;
    // The nodes are not merged: each keeps its source length and becomes a Deleted node of its
    // own.
    for (int n = rangeFirst; n != -1; n = m_tree.NextSibling(n))
    {
        SetNodeType(n, QUARN_NODE_DELETED);
        SetNodeLengths(n, Item(n).iSrcLength, 0);
        if (n == rangeLast)
            break;
    }
    UpdateExpEnd();
    return true;
}

bool CQuarnIndexMap::ReplaceExp(int start, int length, const CStdString& text)
{
    Trace("CQuarnIndexMap::ReplaceExp(%i,%i, Length(string) = %i)\n", start, length, text.GetLength());
    // Nothing in place of the range is a deletion: a Replaced node without
    // text is no valid node.
    if (text.IsEmpty())
        return DeleteExp(start, length);
    return ReplaceExpByResource(start, length, AddIntroText(text)) != -1;
}

bool CQuarnIndexMap::ReplaceExp(int start, int length, const CStdPath& path)
{
    Trace("CQuarnIndexMap::ReplaceExp(%i,%i,'%s')\n", start, length, path.GetPath().GetString());
    CStdPath probe(path);
    // A file whose length cannot be had is refused before it is added to the resources.
    if (probe.GetFileLength() == -1)
        return false;
    const int r = AddFile(path, CStdString(), -1);
    return r != -1 && ReplaceExpByResource(start, length, r) != -1;
}

bool CQuarnIndexMap::ReplaceExp(int start, int length, const CQuarnIndexMap& other)
{
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        return ReplaceExp(start, length, copy);
    }
    Trace("CQuarnIndexMap::ReplaceExp(%i,%i,CQuarnIndexMap)\n", start, length);
    return ReplaceByMap(start, length, other, true);
}

bool CQuarnIndexMap::ReplaceSrc(int start, int length, const CStdString& text)
{
    Trace("CQuarnIndexMap::ReplaceSrc(%i, %i, Lenght(string) = %i)\n", start, length, text.GetLength());
    // In every edit mode the result says whether the edit was made.
    return ReplaceSrcByResource(start, length, AddIntroText(text)) != -1;
}

bool CQuarnIndexMap::ReplaceSrc(int start, int length, const CStdPath& path)
{
    Trace("CQuarnIndexMap::ReplaceSrc(%i, %i, '%s')\n", start, length, path.GetPath().GetString());
    // In every edit mode the result says whether the edit was made.
    return ReplaceSrcByResource(start, length, AddFile(path, CStdString(), -1)) != -1;
}

bool CQuarnIndexMap::ReplaceSrc(int start, int length, const CQuarnIndexMap& other)
{
    if (&other == this)
    {
        const CQuarnIndexMap copy(other);
        return ReplaceSrc(start, length, copy);
    }
    Trace("CQuarnIndexMap::ReplaceSrc(%i, %i, CQuarnIndexMap)\n", start, length);
    return ReplaceByMap(start, length, other, false);
}

// Overwrites characters of the loaded base source one for one. The length stays the same, so no
// node and no position changes.
bool CQuarnIndexMap::DirectSubstSrc(int position, const CStdString& text, bool bCheck)
{
    Trace("CQuarnIndexMap::DirectSubstSrc(%i, Length(string) = %i, %i)\n", position, text.GetLength(), bCheck ? 1 : 0);
    if (text.IsEmpty())
        return true;
    const int length = text.GetLength();
    if (position < 0 || position > m_iLastSrcPos || position + length - 1 > m_iLastSrcPos ||
        m_astrFileTexts.GetSize() < 2)
        return false;
    // With the check, the range must be Normal throughout: text that was deleted or replaced does
    // not show in the expanded text.
    if (bCheck)
    {
        int first = -1;
        int last = -1;
        if (!FindSrcRange(position, length, first, last) || !AreAllNormal(first, last))
            return false;
    }
    // Slot 1 holds the base source text. The loop is bounded by its real length too, as
    // ClearFileTexts leaves the slot in place but empty.
    CStdString& source = m_astrFileTexts[1];
    for (int i = 0; i < length && position + i < source.GetLength(); ++i)
        source.SetAt(position + i, text.GetString()[i]);
    return true;
}

// ============================================================================
// Text properties
// ============================================================================

void CQuarnIndexMap::ClearFileTexts()
{
    // The texts are emptied but the array keeps its size, so slot numbers still match
    // m_astrFilePaths.
    for (CStdString& text : m_astrFileTexts)
        text.Empty();
}

CStdString CQuarnIndexMap::LoadFileTexts()
{
    m_astrFileTexts.RemoveAll();
    m_astrFileTexts.SetSize(m_astrFilePaths.GetSize());
    if (m_pathBase.IsEmpty())
        return CStdString("Invalid base directory!");
    // Slot 0 is not loaded and keeps an empty text. The first failure ends the loading; texts read
    // before it remain.
    for (int slot = 1; slot < m_astrFilePaths.GetSize(); ++slot)
    {
        const CStdPath stored(m_astrFilePaths[slot]);
        // A path kept absolute (it could not be made relative) stands by itself.
        CStdPath full(m_pathBase);
        if (stored.IsRooted() || !stored.GetDrive().IsEmpty())
            full = stored;
        else
            full.AppendPath(stored);
        CStdTextFile file;
        if (!file.Read(full, false, true))
        {
            CStdString shown = full.GetHostText();
            shown.Replace("%", "%%");
            CStdString message;
            message.Format("Failed to load file '%s': %s", shown.GetString(), file.GetError().GetString());
            return message;
        }
        m_astrFileTexts[slot] = file.GetText();
    }
    return CStdString();
}

CStdString CQuarnIndexMap::BuildTextProps()
{
    // The properties are dropped before loading, so after a failure GetResourceLineColumns answers
    // false instead of using old line tables.
    m_aResTextProps.RemoveAll();
    const CStdString message = LoadFileTexts();
    if (!message.IsEmpty())
        return message;
    BuildTextPropsOfTexts();
    return CStdString();
}

void CQuarnIndexMap::BuildTextPropsOfTexts()
{
    m_aResTextProps.RemoveAll();
    // Properties share the index of their resource. A resource without text gets the lines of an
    // empty string.
    m_aResTextProps.SetSize(m_aResources.GetSize());
    for (int i = 0; i < m_aResources.GetSize(); ++i)
    {
        const CStdString* text = ResourceString(i);
        CQuarnTextProp& prop = m_aResTextProps[i];
        prop.iLength = GetResourceLength(i);
        CQuarnTextProp::SetText(text == nullptr ? CStdString() : *text, prop.aLines);
    }
    // The expanded text must be refreshed first, since edits empty the cached string that the line
    // table is built from.
    RefreshExpText();
    m_expTextProp.Assign(m_strExpText);
}

bool CQuarnIndexMap::GetExpLineColumns(int start, int length, int& firstLine, int& firstColumn, int& lastLine,
                                       int& lastColumn) const
{
    return m_expTextProp.GetLineColumns(start, length, firstLine, firstColumn, lastLine, lastColumn);
}

bool CQuarnIndexMap::GetResourceLineColumns(int resource, int start, int length, int& firstLine, int& firstColumn,
                                            int& lastLine, int& lastColumn) const
{
    // This also covers properties that have not been built, when the array is empty.
    if (resource < 0 || resource >= m_aResTextProps.GetSize())
    {
        firstLine = firstColumn = lastLine = lastColumn = -1;
        return false;
    }
    return m_aResTextProps[resource].GetLineColumns(start, length, firstLine, firstColumn, lastLine, lastColumn);
}

/*
 * Stores compiled action trees and copies them between lists. Load and Save handle one node
 * record, and LoadItem and SaveItem pass each item of a list on to them. CopyNodes rebuilds a run
 * of siblings with their subtrees from a flat list of nodes and depths.
 */
#include "parser/RumaActionTree.h"

#include <utility>
#include <vector>

CRumaActionTreeNode::~CRumaActionTreeNode() = default;

bool CRumaActionTreeNode::Load(CStdSerializer& serializer)
{
    // Reading stops at the first failure, and the fields behind it keep their cleared values.
    Clear();
    return serializer.ReadInt32(iKind) && serializer.ReadInt32(iValue) && serializer.ReadString(strText);
}

bool CRumaActionTreeNode::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(iKind) && serializer.WriteInt32(iValue) && serializer.WriteString(strText);
}

CRumaActionTreeList::~CRumaActionTreeList() = default;

bool CRumaActionTreeList::LoadItem(CStdSerializer& serializer, CRumaActionTreeNode& item)
{
    return item.Load(serializer);
}

bool CRumaActionTreeList::SaveItem(CStdSerializer& serializer, const CRumaActionTreeNode& item) const
{
    return item.Save(serializer);
}

int CRumaActionTreeList::CopyNodes(const CRumaActionTreeList& source, int first, int parent)
{
    if (!source.IsNode(first))
        return -1;
    // The source is listed first, so copying within one list cannot chase
    // its own copies.
    std::vector<std::pair<int, int>> list;
    Snapshot(source, first, list);
    std::vector<int> last; // last copy made at each depth
    int firstCopy = -1;
    // last[d] is the copy the next node at depth d follows. Depths 0, 1, 1, 0 give a root, its
    // first child, that child's sibling and a second root.
    for (const auto& [node, depth] : list)
    {
        const TreeNode& rec = source.GetNode(node);
        const CRumaActionTreeNode item = rec.item; // the source may be this list, which may grow
        const int copy = NewNode(item, rec.iUser);
        if (copy < 0)
            break;
        const auto d = static_cast<std::size_t>(depth);
        if (depth == 0)
        {
            if (firstCopy == -1)
            {
                firstCopy = copy;
                if (parent != -1)
                    LinkNode(copy, parent, TREE_FIRST_CHILD);
            }
            else
            {
                LinkNode(copy, last[0], TREE_AFTER);
            }
        }
        else if (last.size() > d)
        {
            LinkNode(copy, last[d], TREE_AFTER);
        }
        else
        {
            LinkNode(copy, last[d - 1], TREE_FIRST_CHILD);
        }
        // Dropping deeper entries makes the next deeper node a first child of this copy, not a
        // sibling in an earlier subtree.
        last.resize(d + 1);
        last[d] = copy;
    }
    return firstCopy;
}

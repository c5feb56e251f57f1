/*
 * Builds, searches, reads and merges a tree of options whose nodes are integer handles. GetPath
 * turns a node into an address and FindNode walks an address back to a node; both rely on
 * GetNodeName, which works out array postfixes from the neighbouring siblings, so inserting or
 * deleting an element changes the addresses of those after it. Relative paths are resolved through
 * ResolveBase, which follows base options with FindNode. An option is written into an existing
 * node through SetItem, which refuses invalid ones. Merge takes values from a second tree by
 * address, and CollectObsolete compares in the opposite direction.
 */
#include "shell/core/KivOptionTree.h"

#include "base/StdPath.h"
#include "shell/core/KivIoGroup.h"

#include <vector>

namespace {

// Base of relative paths whose base directory cannot be resolved.
const char* const EMPTY_BASE = "\\<empty>\\";

// The next node after node in pre-order, walking only below stopParent
// (the parent of the chain the walk started in). Without descend the
// node's children are passed over.
int NextPreOrder(const CKivOptionTree& tree, int node, bool descend, int stopParent)
{
    if (descend)
    {
        const int child = tree.FirstChild(node);
        if (child != -1)
            return child;
    }
    // Climbs until a node on the way up has a next sibling. The sibling test comes before the test
    // against stopParent, so the siblings after the start node are still visited, but the walk
    // does not go on to the siblings of stopParent itself.
    while (node != -1)
    {
        const int next = tree.NextSibling(node);
        if (next != -1)
            return next;
        node = tree.GetParent(node);
        if (node == stopParent)
            return -1;
    }
    return -1;
}

// Makes a relative value absolute against its base folder as the host
// resolves it: a parent step at the root of a rooted base stays at the root
// ("/.." is "/"), so that a value with more steps than its base has levels
// names the folder the host finds, the same one for every check, marker and
// write, never a text that is neither absolute nor that folder.
bool MakeAbsoluteAsHost(CStdPath& path, const CStdPath& base)
{
    if (!path.IsRooted() && base.IsRooted() && base.GetPathKind() == CStdPath::KIND_ORDINARY && base.IsDirPath())
    {
        // With 4 parent steps and a GetDirDepth of 3, the surplus is 4 - (3 - 1) = 2, so two
        // leading steps are dropped before the path is joined to its base.
        const int nSurplus = path.CountParentSteps() - (base.GetDirDepth() - 1);
        if (nSurplus > 0)
            path.RemoveLeadingDirs(nSurplus);
    }
    return path.MakeAbsolute(base);
}

} // namespace

CKivOptionTree::~CKivOptionTree() = default;

// ---- building ------------------------------------------------------------------------

int CKivOptionTree::CreateRoot()
{
    RemoveAll();
    return AddRoot();
}

int CKivOptionTree::AddRoot()
{
    CKivOption root;
    root.SetGroup(ROOT_NAME);
    return CStdTree<CKivOption>::AddNode(root, -1, TREE_LAST_CHILD);
}

int CKivOptionTree::NewEmptyNode(int target, int position)
{
    return CStdTree<CKivOption>::AddNode(CKivOption(), target, position);
}

int CKivOptionTree::AddGroup(const CStdString& name, int subtype, bool array, int parent)
{
    if (parent == -1)
        parent = iRoot;
    if (!IsNode(parent))
        return -1;
    const int node = NewEmptyNode(parent, TREE_LAST_CHILD);
    if (node < 0)
        return -1;
    CKivOption group;
    group.SetGroup(name);
    group.m_nSubtype = subtype;
    // The new node is the last child, so with the array flag GetArrayIndex reports it as the
    // end-of-array node. Elements are made afterwards by duplicating it.
    group.SetArray(array);
    SetItem(group, node);
    return node;
}

int CKivOptionTree::AddChild(const CKivOption& option, int parent, int position)
{
    if (parent == -1)
        parent = iRoot;
    // A parent that is no node would leave the new node unlinked.
    if (!IsNode(parent))
        return -1;
    const int node = NewEmptyNode(parent, position);
    if (node < 0)
        return -1;
    SetItem(option, node);
    return node;
}

int CKivOptionTree::AddIoGroup(const CKivIoGroup& group, bool array, int parent)
{
    if (parent == -1)
        parent = iRoot;
    if (!IsNode(parent))
        return -1;
    const int node = AddGroup(group.GetName(), group.GetGroupSubtype(), array, parent);
    if (node < 0)
        return -1;
    CKivOption option;
    group.DefinePathOption(option);
    if (AddChild(option, node) < 0)
        return -1;
    // Visits the member flags one bit at a time, both ends included, so the members become
    // children in rising bit order after the path option.
    for (int bit = KIVIO_SUBDIRS; bit <= KIVIO_LABEL; bit <<= 1)
    {
        if (!group.HasMember(bit))
            continue;
        group.DefineMember(bit, option);
        if (AddChild(option, node) < 0)
            return -1;
    }
    return node;
}

// ---- reading and writing nodes -----------------------------------------------------------

bool CKivOptionTree::SetItem(const CKivOption& option, int node)
{
    // The check comes before the assignment, so a refused option leaves the node's content as it
    // was. SetValueText and Merge depend on this.
    if (!IsNode(node) || !option.IsValid())
        return false;
    ItemAt(node) = option;
    return true;
}

CStdString CKivOptionTree::GetNodeName(int node) const
{
    if (!IsNode(node))
        return CStdString();
    CStdString name = ItemAt(node).GetName();
    int position = -1;
    int count = 0;
    if (GetArrayIndex(node, position, count))
    {
        if (position < 0)
            name += " []";
        else
            name.AppendFormat(" [%d]", position);
    }
    return name;
}

CKivOptionPath CKivOptionTree::GetPath(int node) const
{
    if (IsEmpty())
        return CKivOptionPath();
    std::vector<int> chain;
    // The loop stops at a node without a parent before adding it, which keeps the root's name out
    // of the path. A node that does not exist leaves the chain empty and gives "\", the same as
    // the root.
    if (node != -1)
        for (int n = node; IsNode(n) && GetParent(n) != -1; n = GetParent(n))
            chain.push_back(n);
    CStdString text(CKivOptionPath::SEPARATOR);
    // The chain was gathered from the node upwards, so it is read backwards to start at the top.
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        text += GetNodeName(*it);
        text.AppendChar(CKivOptionPath::SEPARATOR);
    }
    return CKivOptionPath(text);
}

int CKivOptionTree::FindChild(int parent, const CStdString& name) const
{
    // For an array B with one element the children are named "B [0]" and "B []". The name "B"
    // passes over the element and matches the second by its bare option name; "B []" matches it by
    // its full node name.
    const bool wantsEnd = name.EndsWith("[]");
    for (int child = FirstChild(parent); child != -1; child = NextSibling(child))
    {
        const CStdString nodeName = GetNodeName(child);
        // A name without postfix finds the end-of-array node of its array.
        if (!wantsEnd && nodeName.EndsWith("[]"))
        {
            if (ItemAt(child).GetName().CompareNoCase(name) == 0)
                return child;
        }
        else if (nodeName.CompareNoCase(name) == 0)
            return child;
    }
    return -1;
}

int CKivOptionTree::FindNode(const CKivOptionPath& path) const
{
    if (!path.IsAbsolute() || !IsNode(iRoot))
        return -1;
    const CStdString& text = path.GetText();
    const int length = text.GetLength();
    int node = iRoot;
    // Starts behind the leading backslash. For "\" alone the loop is not entered and the root is
    // returned.
    int from = 1;
    while (from < length)
    {
        int sep = text.FindChar(CKivOptionPath::SEPARATOR, from);
        // The end of the text closes the last name too, so "\A" and "\A\" find the same node.
        if (sep < 0)
            sep = length;
        node = FindChild(node, text.Mid(from, sep - from));
        if (node == -1)
            return -1;
        from = sep + 1;
    }
    return node;
}

void CKivOptionTree::FindOptions(CKivNodeArray& nodes, int type, int subtype, int start, bool clear) const
{
    if (clear)
        nodes.RemoveAll();
    if (start == -1)
        start = iRoot;
    if (!IsNode(start))
        return;
    const int stopParent = GetParent(start);
    for (int node = start; node != -1;)
    {
        const CKivOption& option = ItemAt(node);
        bool taken = false;
        // In this mode subtype is a node handle, not a subtype code.
        if (type == KIVOPT_CHILDREN_OF)
            taken = GetParent(node) == subtype;
        else
        {
            const bool typeMatches =
                type == KIVOPT_ANY_VALUE ? !option.IsGroup() && option.GetType() >= 0 : option.GetType() == type;
            taken = typeMatches && (subtype == -1 || option.GetSubtype() == subtype);
        }
        if (taken)
            nodes.Add(node);
        // A node taken as a child of the wanted parent is not entered, since nothing below it can
        // have that same parent. In the other modes groups are entered whether taken or not.
        node = NextPreOrder(*this, node, !(taken && type == KIVOPT_CHILDREN_OF), stopParent);
    }
}

// ---- arrays ---------------------------------------------------------------------------------

bool CKivOptionTree::GetArrayIndex(int node, int& position, int& count) const
{
    position = -1;
    count = 0;
    if (!IsArrayNode(node))
        return false;
    const CStdString& name = ItemAt(node).GetName();
    int before = 0;
    // Position is not stored but counted from the siblings on both sides at each call. The run
    // ends at the first sibling with a different name, so its nodes must stay next to each other.
    for (int n = PreviousSibling(node); n != -1 && ItemAt(n).GetName() == name; n = PreviousSibling(n))
        ++before;
    int after = 0;
    for (int n = NextSibling(node); n != -1 && ItemAt(n).GetName() == name; n = NextSibling(n))
        ++after;
    // The node itself is left out of the sum, which makes up for the end-of-array node being no
    // element. In a run of four nodes the third has 2 before and 1 after, giving position 2 and
    // count 3; the last has 3 and 0, giving position -1 and count 3.
    count = before + after;
    position = after == 0 ? -1 : before;
    return true;
}

void CKivOptionTree::GetArrayNodes(CKivNodeArray& nodes, int node) const
{
    nodes.RemoveAll();
    if (!IsArrayNode(node))
        return;
    const CStdString& name = ItemAt(node).GetName();
    int first = node;
    // Goes back to the start of the run, so that whichever of its nodes is passed in, the whole
    // run is returned in order with the end-of-array node last.
    for (int n = PreviousSibling(node); n != -1 && ItemAt(n).GetName() == name; n = PreviousSibling(n))
        first = n;
    for (int n = first; n != -1 && ItemAt(n).GetName() == name; n = NextSibling(n))
        nodes.Add(n);
}

bool CKivOptionTree::IsArrayNode(int node) const
{
    return IsNode(node) && ItemAt(node).IsArray();
}

int CKivOptionTree::InsertCopyBefore(int node)
{
    const int copy = CStdTree<CKivOption>::NewNode(ItemAt(node), GetUser(node));
    if (copy < 0)
        return -1;
    // Linking in front keeps the end-of-array node last: a copy of it becomes the new last
    // element. A copy of element 1 takes position 1 and the original moves on to 2.
    LinkNode(copy, node, TREE_BEFORE);
    CopyChildren(node, copy);
    return copy;
}

int CKivOptionTree::DuplicateArrayElement(int node)
{
    if (!IsArrayNode(node))
        return -1;
    return InsertCopyBefore(node);
}

int CKivOptionTree::DeleteArrayElement(int node)
{
    int position = -1;
    int count = 0;
    if (!GetArrayIndex(node, position, count) || position < 0)
        return -1;
    // Read before the deletion, while the node is still linked. An element has at least the
    // end-of-array node behind it, so there is a node to return.
    const int next = NextSibling(node);
    DeleteNode(node);
    return next;
}

bool CKivOptionTree::IsOutsideArrayEnd(int node) const
{
    for (int n = node; IsNode(n); n = GetParent(n))
    {
        int position = -1;
        int count = 0;
        // Both tests are needed, because GetArrayIndex also sets position to -1 for a node that is
        // no array node. The ancestors are checked as well, since everything below an end-of-array
        // node is only a definition for later elements.
        if (GetArrayIndex(n, position, count) && position < 0)
            return false;
    }
    return true;
}

// ---- values -----------------------------------------------------------------------------------

CStdString CKivOptionTree::ResolveBase(int node) const
{
    // The base of a base comes first: collect the chain, then join from
    // its far end. A chain that comes back to one of its nodes has no end
    // and resolves to nothing.
    std::vector<int> chain;
    int current = node;
    while (IsNode(current))
    {
        const CKivOption& option = ItemAt(current);
        // An absolute path, or an option that is no path, ends the chain. After the first step it
        // has already been added as the base of the one before, so its value still counts.
        if (!option.IsPath() || !option.IsRelative())
            break;
        const int base = FindNode(option.GetBasePath());
        if (base == -1)
            break;
        for (int seen : chain)
            if (seen == base)
                return CStdString();
        // The start node is not put into the chain, so a circle leading back to it needs its own
        // test.
        if (base == node)
            return CStdString();
        chain.push_back(base);
        current = base;
    }
    // From the far end: each base is made absolute against what its own
    // base gave, as GetValueText does for the node itself, so an absolute
    // value stands as it is.
    CStdString text;
    for (auto it = chain.rbegin(); it != chain.rend(); ++it)
    {
        // Only the far end can depend on the anchor; the others are joined to the text built so
        // far. If the node's base holds "bin\" and that one's base holds "D:\x\", the first pass
        // gives "D:\x\" and the second "D:\x\bin\".
        const CStdString value = it == chain.rbegin() ? AnchoredValue(*it) : ItemAt(*it).GetValueText();
        CStdPath path(value, true);
        if (!text.IsEmpty() && MakeAbsoluteAsHost(path, CStdPath(text, true)))
            text = path.GetFullPath();
        else
            text = text.IsEmpty() ? value : text + value;
    }
    return text;
}

CStdString CKivOptionTree::AnchoredValue(int node) const
{
    const CKivOption& option = ItemAt(node);
    const CStdString value = option.GetValueText();
    // For a path, IsRelative means that the option names a base of its own, and ResolveBase then
    // deals with it instead of the anchor. An empty value stays empty rather than turning into the
    // anchor folder.
    if (m_anchor.IsEmpty() || value.IsEmpty() || !option.IsPath() || option.IsRelative())
        return value;
    CStdPath path(value);
    if (path.IsRooted())
        return value;
    // ".\" is the anchor itself (the path drops its dot steps).
    MakeAbsoluteAsHost(path, CStdPath(m_anchor, true));
    return path.GetFullPath();
}

CStdString CKivOptionTree::GetValueText(int node, int mode) const
{
    if (!IsNode(node))
        return CStdString();
    const CKivOption& option = ItemAt(node);
    if (option.IsGroup())
        return CStdString();
    CStdString value = option.GetValueText();
    const bool relative = option.IsPath() && option.IsRelative();
    if (mode == KIVTEXT_ABSOLUTE)
    {
        if (!relative)
            return AnchoredValue(node);
        const CStdString base = ResolveBase(node);
        CStdPath path(value);
        // Without a usable base the path is placed below a marker folder, so the caller still gets
        // an absolute text. SetValueText uses the same marker to turn that text back into the
        // relative value.
        if (base.IsEmpty())
            path.MakeAbsolute(CStdPath(EMPTY_BASE, true));
        else
            MakeAbsoluteAsHost(path, CStdPath(base, true));
        return path.GetFullPath();
    }
    if (mode == KIVTEXT_DISPLAY)
    {
        if (option.IsChoice())
            return "{" + value + "}";
        if (option.IsBoolean())
            return value;
        if (relative)
            value = "<" + option.GetBasePath().GetText() + ">" + value;
        // Inner quotes are escaped before the outer pair is added, so the outer pair stays bare.
        // Backslashes are not doubled, which matters for the order of steps in SetValueText.
        value.Replace("\"", "\\\"");
        return "\"" + value + "\"";
    }
    return value;
}

bool CKivOptionTree::SetValueText(int node, const CStdString& text, int mode)
{
    if (!IsNode(node))
        return false;
    // Works on a copy, so the node keeps its old value when SetItem refuses the new one.
    CKivOption option = ItemAt(node);
    if (option.IsGroup())
        return false;
    CStdString value = text;
    const bool relative = option.IsPath() && option.IsRelative();
    if (mode == KIVTEXT_ABSOLUTE)
    {
        if (relative)
        {
            // Must be the base that GetValueText joined onto, otherwise a text read and written
            // back unchanged would store a different value.
            CStdString base = ResolveBase(node);
            if (base.IsEmpty())
                base = EMPTY_BASE;
            CStdPath path(value);
            // On another drive there is no relative form: the text stays.
            if (path.MakeRelative(CStdPath(base, true)))
                value = path.GetFullPath();
        }
        else if (AnchoredValue(node) != option.GetValueText())
        {
            // A value kept relative to the anchor stays so for a folder
            // below it; anything else is taken as it stands.
            CStdPath path(value);
            // With the anchor "/p/", the folder "/p/out/" is stored relative, while "/q/" could
            // only be reached by a parent step and is stored as given. The anchor folder itself
            // leaves an empty path and is written as ".\", because AnchoredValue would not resolve
            // an empty value.
            if (path.IsRooted() && path.MakeRelative(CStdPath(m_anchor, true)) && path.CountParentSteps() == 0)
                value = path.IsEmpty() ? CStdString(".\\") : path.GetFullPath();
        }
    }
    else if (mode == KIVTEXT_DISPLAY)
    {
        if (option.IsChoice())
        {
            if (value.GetLength() >= 2 && value.StartsWith("{") && value.EndsWith("}"))
                value = value.Mid(1, value.GetLength() - 2);
        }
        else if (!option.IsBoolean())
        {
            if (relative)
            {
                // The text between the brackets is dropped unread: editing it in the display form
                // does not change the option's base.
                const int open = value.FindChar('<');
                const int close = value.FindChar('>');
                if (open >= 0 && close >= 0 && open < close)
                    value.Delete(open, close - open + 1);
            }
            // A single quote character both starts and ends with a quote; the length test keeps it
            // from being cut to a negative length.
            if (value.GetLength() >= 2 && value.StartsWith("\"") && value.EndsWith("\""))
            {
                // The outer quotes have to go first. In "C:\dir\" the last backslash stands before
                // the closing quote, and unescaping first would take the two for an escaped quote
                // and lose the backslash.
                value = value.Mid(1, value.GetLength() - 2);
                value.Replace("\\\"", "\"");
            }
        }
    }
    option.SetValueText(value);
    return SetItem(option, node);
}

// ---- comparing and merging ------------------------------------------------------------------------

void CKivOptionTree::Merge(const CKivOptionTree& other, CKivNodeArray& missing, int start, CKivNodeArray* pRefused)
{
    missing.RemoveAll();
    if (pRefused != nullptr)
        pRefused->RemoveAll();
    if (IsEmpty())
        return;
    if (start == -1)
        start = iRoot;
    if (!IsNode(start))
        return;
    const int stopParent = GetParent(start);
    int node = start;
    while (node != -1)
    {
        if (IsArrayNode(node))
        {
            // The run is made as long as the other tree's when its first node
            // is visited; its later nodes then match by path. The other run is
            // found through its end-of-array node, which exists also when it
            // has no elements at all.
            int position = -1;
            int count = 0;
            GetArrayIndex(node, position, count);
            int otherPosition = -1;
            int otherCount = 0;
            const int otherEnd = other.FindNode(GetPath(node).WithArrayIndex(-1));
            if (otherEnd != -1 && other.GetArrayIndex(otherEnd, otherPosition, otherCount))
            {
                // With 1 element here and 3 there, two copies are placed before the node. The walk
                // goes back to the earlier copy, so that the new elements receive their values
                // too. In a run without elements the end-of-array node is what gets copied, so
                // they begin with its defaults.
                if (otherCount > count)
                {
                    int first = -1;
                    for (int i = count; i < otherCount; ++i)
                    {
                        const int copy = InsertCopyBefore(node);
                        if (copy < 0)
                            break;
                        if (first == -1)
                            first = copy;
                    }
                    if (first != -1)
                        node = first;
                }
                else if (otherCount < count && position >= 0)
                {
                    // Only elements go; the end-of-array node always stays.
                    for (int surplus = count - otherCount; surplus > 0 && position >= 0; --surplus)
                    {
                        // The surplus is taken from the current node onwards: with 3 elements here
                        // and 1 there, elements 0 and 1 go, and the former element 2 becomes
                        // element 0 and is matched under that number.
                        const int next = NextSibling(node);
                        DeleteNode(node);
                        node = next;
                        int remaining = 0;
                        // Positions have shifted, so they are counted again. A position of -1
                        // shows that only the end-of-array node is left and stops the loop.
                        GetArrayIndex(node, position, remaining);
                    }
                }
            }
        }

        if (!IsNode(node))
            break;
        // The path is taken only now, since the changes to the run may have altered the node's
        // number or put another node in its place.
        const int found = other.FindNode(GetPath(node));
        if (found == -1)
        {
            // Only the top node of a missing branch is listed; its descendants are passed over, as
            // their paths cannot exist in the other tree either.
            missing.Add(node);
            node = NextPreOrder(*this, node, false, stopParent);
            continue;
        }
        const CKivOption& option = ItemAt(node);
        const bool descend = option.IsGroup();
        // A read-only option keeps its own value and is not reported as refused.
        if (!descend && !option.IsReadOnly())
        {
            const CKivOption& source = other.ItemAt(found);
            // The value is tried on a copy that carries this tree's definition, so SetItem judges
            // it by the rules of this tree and not by those of the tree it came from.
            CKivOption copy(option);
            copy.SetValueText(source.GetValueText());
            // A group of the other tree has no value to take.
            if (source.IsGroup() || !SetItem(copy, node))
            {
                if (pRefused != nullptr)
                    pRefused->Add(node);
            }
        }
        node = NextPreOrder(*this, node, descend, stopParent);
    }
}

void CKivOptionTree::CollectObsolete(const CKivOptionTree& other, CKivNodeArray& obsolete, int start) const
{
    // The handles collected here belong to the other tree and must not be used on this one.
    obsolete.RemoveAll();
    if (start == -1)
        start = other.GetRoot();
    if (!other.IsNode(start))
        return;
    const int stopParent = other.GetParent(start);
    int node = start;
    while (node != -1)
    {
        const CKivOption& option = other.ItemAt(node);
        bool descend = false;
        // An undefined node is passed over together with everything below it.
        if (!option.IsUndefined())
        {
            // Element numbers are part of the path, so an element beyond the length of this tree's
            // run is listed: with two elements here, the other tree's "\A [2]\" is not found. The
            // result therefore depends on whether Merge has already matched the run lengths.
            if (FindNode(other.GetPath(node)) == -1)
                obsolete.Add(node);
            else
                descend = option.IsGroup();
        }
        // Descends only below groups that both trees have, so an absent group stands for its whole
        // content.
        node = NextPreOrder(other, node, descend, stopParent);
    }
}

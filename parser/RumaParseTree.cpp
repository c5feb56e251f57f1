/*
 * Implements the parse tree that nodes, token stream and name table make up together, and the
 * forest of entries from which finished chains are copied into such a tree. Nodes hold only
 * indexes, so queries resolve them through the tokens and names stored beside the pool, and
 * loading checks those indexes before it reports success. Searches walk the pool in pre-order and
 * compare resolved names. Copying works in two passes: the source is listed with depths, then
 * rebuilt node by node, so source and target may be the same pool.
 */
#include "parser/RumaParseTree.h"

#include "base/StdTextFile.h"

#include <vector>

// ---------------------------------------------------------------------------
// CRumaParseTreeNode
// ---------------------------------------------------------------------------

bool CRumaParseTreeNode::Load(CStdSerializer& serializer)
{
    return serializer.ReadInt32(iName) && serializer.ReadInt32(iFirstToken) && serializer.ReadInt32(iLastToken);
}

// Writes the fields in the order Load reads them. Changing one side alone would shift the data of
// every later node in a stored tree.
bool CRumaParseTreeNode::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(iName) && serializer.WriteInt32(iFirstToken) && serializer.WriteInt32(iLastToken);
}

// ---------------------------------------------------------------------------
// CRumaParseTree: storage
// ---------------------------------------------------------------------------

CRumaParseTree::~CRumaParseTree() = default;

// Nodes, tokens and names go together, because a node's indexes mean nothing without the stream
// and table they point into.
void CRumaParseTree::RemoveAll()
{
    CStdTree<CRumaParseTreeNode>::RemoveAll();
    tokens.Reset();
    astrNodeNames.Clear();
}

bool CRumaParseTree::Save(CStdSerializer& serializer) const
{
    // Names, tokens and nodes are written in the order Load reads them, and the first write that
    // fails ends the chain.
    return serializer.WriteArray(astrNodeNames.Get()) && serializer.SaveObject(tokens) &&
           CStdTree<CRumaParseTreeNode>::Save(serializer);
}

namespace {

// A loaded token lies in the text: an offset and length within it, or unset
// (offset -1, length -1 or 0), with line and column no larger than the text
// is long; so no query can step outside the text or overflow a sum of
// offsets and lengths. The first token that does not, -1 when every token
// does.
int FirstTokenOutsideText(const CRumaTokenStream& stream)
{
    // Held in 64 bits, like the sum below, so that an offset and a length both near the int limit
    // cannot wrap to a small value and pass.
    const long long nText = stream.strText.GetLength();
    // -1 is let through as the unset value.
    const auto isSmall = [nText](int value) { return value >= -1 && value <= nText; };
    for (int i = 0; i < stream.GetCount(); ++i)
    {
        const CRumaTokElm& t = stream.GetAt(i);
        // With a text of 10 characters, offset 8 and length 2 pass since 10 <= 10, while length 3
        // fails. Offset -1 passes only with length -1 or 0, and a lower offset fails the test for
        // >= 0.
        const bool bPlaced = t.iOffset == -1 ? t.nLength == -1 || t.nLength == 0
                                             : t.iOffset >= 0 && t.nLength >= 0 &&
                                                   static_cast<long long>(t.iOffset) + t.nLength <= nText;
        if (!bPlaced || !isSmall(t.iLine) || !isSmall(t.iEndLine) || !isSmall(t.iColumn))
            return i;
    }
    return -1;
}

// A loaded node names a name of the table or none, and its first and last
// token are tokens of the stream or none. The first node that does not, -1
// when every node does.
int FirstNodeOutsideTokens(const CRumaParseTree& tree)
{
    const int nNames = tree.astrNodeNames->GetSize();
    const int nTokens = tree.tokens.GetCount();
    // Runs over slots, not over a count of nodes, since free slots can lie between used ones;
    // those are skipped.
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        if (!tree.IsNode(node))
            continue;
        const CRumaParseTreeNode& item = tree.ItemAt(node);
        const auto isToken = [nTokens](int token) { return token >= -1 && token < nTokens; };
        // With 3 names and 5 tokens, name 2 and token 4 are the highest that pass; -1 stands for
        // none in all three fields.
        if (item.iName < -1 || item.iName >= nNames || !isToken(item.iFirstToken) || !isToken(item.iLastToken))
            return node;
    }
    return -1;
}

} // namespace

// Reads all three parts first and checks them afterwards, because tokens can be judged only
// against the loaded text and nodes only against the loaded names and tokens.
bool CRumaParseTree::Load(CStdSerializer& serializer)
{
    RemoveAll();
    if (!serializer.ReadArray(astrNodeNames.Edit()) || !serializer.LoadObject(tokens) ||
        !CStdTree<CRumaParseTreeNode>::Load(serializer))
        return false;
    CStdString message;
    const int badToken = FirstTokenOutsideText(tokens);
    // Nodes are looked at only when the tokens passed, so the message names a single problem, the
    // token first.
    const int badNode = badToken == -1 ? FirstNodeOutsideTokens(*this) : -1;
    if (badToken != -1)
        message.Format("Token %d lies outside its text!", badToken);
    else if (badNode != -1)
        message.Format("Parse-tree node %d names a token or name outside the tree!", badNode);
    if (message.IsEmpty())
        return true;
    // The rejected content is dropped before the error is set, so the caller is left with an empty
    // tree instead of one whose indexes lead outside it.
    RemoveAll();
    return serializer.SetError(message.GetString());
}

bool CRumaParseTree::LoadItem(CStdSerializer& serializer, CRumaParseTreeNode& item)
{
    return item.Load(serializer);
}

bool CRumaParseTree::SaveItem(CStdSerializer& serializer, const CRumaParseTreeNode& item) const
{
    return item.Save(serializer);
}

void CRumaParseTree::GetNodeLabel(int node, const CRumaParseTreeNode& /*item*/, CStdString& label) const
{
    label = GetNodeName(node);
}

bool CRumaParseTree::Import(const CStdString& path)
{
    CStdSerializer serializer;
    return serializer.Load(*this, path);
}

bool CRumaParseTree::Export(const CStdString& path)
{
    CStdSerializer serializer;
    return serializer.Save(*this, path);
}

bool CRumaParseTree::DumpToFile(CStdString path) const
{
    CStdTextFile file;
    file.SetText(Dump(iRoot, 0));
    return file.WriteFile(path);
}

CStdString CRumaParseTree::Dump(int node, int depth) const
{
    CStdString text;
    if (node == -1)
        node = iRoot;
    CStdString label;
    WalkPreOrder(node, [&](int n, int level) {
        // One string serves all nodes, so it is emptied to keep the previous label out of this
        // one.
        label.Empty();
        GetNodeLabel(n, aNodes.GetData()[n].item, label);
        // The walk counts levels from its start node, and depth shifts the whole output: depth 1
        // and level 2 give 9 blanks.
        text += CStdString(' ', (depth + level) * 3);
        text += label;
        text += '\n';
    });
    return text;
}

// ---------------------------------------------------------------------------
// CRumaParseTree: node queries
// ---------------------------------------------------------------------------

const CRumaParseTreeNode* CRumaParseTree::Item(int node) const
{
    // The pointer leads into the node pool, so it must not be kept across a call that adds nodes
    // and may move the pool.
    return IsNode(node) ? &aNodes.GetData()[node].item : nullptr;
}

// The token element of a token index that names a token; null otherwise (a
// damaged file must not make a query read outside the token array).
const CRumaTokElm* CRumaParseTree::Token(int token) const
{
    return token >= 0 && token < tokens.GetCount() ? &tokens.GetAt(token) : nullptr;
}

// A named node gives its table entry, a token leaf the source text of its first token. The
// searches compare this result, so looking for "+" finds a leaf whose text is "+" as well as a
// node named "+". An index outside the table or the stream gives an empty string.
CStdString CRumaParseTree::GetNodeName(int node) const
{
    const CRumaParseTreeNode* item = Item(node);
    if (item == nullptr)
        return CStdString();
    if (item->iName >= 0)
        return item->iName < astrNodeNames->GetSize() ? astrNodeNames.Get()[item->iName] : CStdString();
    if (Token(item->iFirstToken) != nullptr)
        return tokens.GetTokenText(item->iFirstToken);
    return CStdString();
}

int CRumaParseTree::GetNodeOffset(int node) const
{
    const CRumaParseTreeNode* item = Item(node);
    const CRumaTokElm* first = item ? Token(item->iFirstToken) : nullptr;
    return first ? first->iOffset : -1;
}

// Measures from the start of the first token to the end of the last, including whatever lies
// between them: a first token at offset 10 and a last one at offset 20 with length 5 give 15. No
// node gives -1, a node without a first token 0, and one without a last token the length of its
// first.
int CRumaParseTree::GetNodeLength(int node) const
{
    const CRumaParseTreeNode* item = Item(node);
    if (item == nullptr)
        return -1;
    const CRumaTokElm* first = Token(item->iFirstToken);
    if (first == nullptr)
        return 0;
    const CRumaTokElm* last = Token(item->iLastToken);
    if (last == nullptr)
        return first->nLength;
    return last->iOffset + last->nLength - first->iOffset;
}

int CRumaParseTree::GetNodeLine(int node) const
{
    const CRumaParseTreeNode* item = Item(node);
    const CRumaTokElm* first = item ? Token(item->iFirstToken) : nullptr;
    return first ? first->iLine : -1;
}

int CRumaParseTree::GetNodeColumn(int node) const
{
    const CRumaParseTreeNode* item = Item(node);
    const CRumaTokElm* first = item ? Token(item->iFirstToken) : nullptr;
    return first ? first->iColumn : -1;
}

// Stricter than GetNodeLength: both end tokens must exist, otherwise the result is false. With
// bLeavesOnly, named nodes are refused too.
bool CRumaParseTree::GetNodeExtent(int node, int& offset, int& length, int& line, int& endLine, bool bLeavesOnly) const
{
    // Set before any check, so that a false return leaves defined values and not those of an
    // earlier call.
    offset = -1;
    length = 0;
    line = -1;
    endLine = -1;
    const CRumaParseTreeNode* item = Item(node);
    if (item == nullptr || (bLeavesOnly && item->iName >= 0))
        return false;
    const CRumaTokElm* first = Token(item->iFirstToken);
    const CRumaTokElm* last = Token(item->iLastToken);
    if (first == nullptr || last == nullptr)
        return false;
    offset = first->iOffset;
    length = last->iOffset + last->nLength - first->iOffset;
    line = first->iLine;
    // Taken from the end of the last token, which may itself run over several lines.
    endLine = last->iEndLine;
    return true;
}

// Hands out the stored indexes unchecked; GetTokenElements passes them through Token before it
// reads an element.
void CRumaParseTree::GetTokenRange(int node, int& first, int& last) const
{
    const CRumaParseTreeNode* item = Item(node);
    first = item ? item->iFirstToken : -1;
    last = item ? item->iLastToken : -1;
}

// The two ends are resolved independently: one without a token is cleared while the other is still
// filled in.
void CRumaParseTree::GetTokenElements(int node, CRumaTokElm& first, CRumaTokElm& last) const
{
    int iFirst = -1;
    int iLast = -1;
    GetTokenRange(node, iFirst, iLast);
    const CRumaTokElm* a = Token(iFirst);
    const CRumaTokElm* b = Token(iLast);
    if (a)
        first = *a;
    else
        first.Clear();
    if (b)
        last = *b;
    else
        last.Clear();
}

// Follows first children down and returns the name of the node where that ends. A node without
// children gives its own name.
CStdString CRumaParseTree::GetLeafText(int node) const
{
    if (!IsNode(node))
        return CStdString();
    // Bounded by the slot count, so a damaged chain cannot loop.
    for (int steps = aNodes.GetSize(); steps > 0 && IsNode(FirstChild(node)); --steps)
        node = FirstChild(node);
    return GetNodeName(node);
}

// Unlike GetLeafText, this starts at the first child, so a node without children gives -1 and not
// itself.
int CRumaParseTree::GetFirstLeaf(int node) const
{
    int n = FirstChild(node);
    if (n < 0)
        return -1;
    for (int steps = aNodes.GetSize(); steps > 0 && IsNode(FirstChild(n)); --steps)
        n = FirstChild(n);
    return n;
}

CStdString CRumaParseTree::GetTokenText(int token) const
{
    return tokens.GetTokenText(token);
}

CStdString CRumaParseTree::GetTokenName(int token) const
{
    if (token == -1)
        return CStdString();
    return tokens.GetTokenName(tokens.GetTokenId(token));
}

// ---------------------------------------------------------------------------
// CRumaParseTree: searching
// ---------------------------------------------------------------------------

void CRumaParseTree::FindChild(const CStdString& name, int& node) const
{
    // node is both the start and the result. A start of -1 gives -1 here; it does not stand for
    // the root as it does in FindChildren and FindFirst.
    if (!IsNode(node))
    {
        node = -1;
        return;
    }
    for (int c = FirstChild(node); c >= 0; c = NextSibling(c))
    {
        if (GetNodeName(c) == name)
        {
            node = c;
            return;
        }
    }
    node = -1;
}

void CRumaParseTree::FindChildren(const CStdString& name, CStdArray<int>& out, int parent) const
{
    out.SetSize(0, 10);
    if (iRoot == -1)
        return;
    if (parent == -1)
        parent = iRoot;
    for (int c = FirstChild(parent); c >= 0; c = NextSibling(c))
        if (GetNodeName(c) == name)
            out.Add(c);
}

void CRumaParseTree::FindFirst(const CStdString& name, int& node) const
{
    // The start is saved first, because node is also the result and is overwritten on the next
    // line.
    const int start = node == -1 ? iRoot : node;
    node = -1;
    int found = -1;
    WalkPreOrder(start, [&](int n, int) {
        // The walk is not cut short after a match; the test on found keeps the first one and
        // spares later nodes the name lookup.
        if (found == -1 && GetNodeName(n) == name)
            found = n;
    });
    node = found;
}

// Pre-order meets the outermost node of a single-token chain first. If an expression, a term and a
// leaf all cover just token 3, the walk finds the expression and the descent below leads to the
// leaf.
int CRumaParseTree::FindTokenLeaf(int token, int start) const
{
    int found = -1;
    WalkPreOrder(start == -1 ? iRoot : start, [&](int n, int) {
        const CRumaParseTreeNode& item = aNodes.GetData()[n].item;
        if (found == -1 && item.iFirstToken == token && item.iLastToken == token)
            found = n;
    });
    if (found == -1)
        return -1;
    for (int steps = aNodes.GetSize(); steps > 0 && IsNode(FirstChild(found)); --steps)
        found = FirstChild(found);
    return found;
}

void CRumaParseTree::FindNodesAtToken(int token, CStdArray<int>& out, int start) const
{
    out.RemoveAll();
    WalkPreOrder(start == -1 ? iRoot : start, [&](int n, int) {
        const CRumaParseTreeNode& item = aNodes.GetData()[n].item;
        // A node without tokens has the range -1 to -1 and so matches no token from 0 up.
        // Pre-order puts an enclosing node in front of the nodes inside it.
        if (item.iFirstToken <= token && token <= item.iLastToken)
            out.Add(n);
    });
}

void CRumaParseTree::FindNodesCovering(int first, int last, CStdArray<int>& out, int start) const
{
    out.RemoveAll();
    WalkPreOrder(start == -1 ? iRoot : start, [&](int n, int) {
        const CRumaParseTreeNode& item = aNodes.GetData()[n].item;
        // For tokens 3 to 5, a node over 2 to 6 is added and one over 3 to 4 is not.
        if (item.iFirstToken <= first && item.iLastToken >= last)
            out.Add(n);
    });
}

// Steps backwards from the token before the node. The prefix of each token name decides: "t_" ends
// the search, "c_" is collected, and other tokens are passed over, so comments separated by such
// tokens are still found.
void CRumaParseTree::GetLeadingComments(int node, CStdArray<CStdString>& out) const
{
    out.RemoveAll();
    const CRumaParseTreeNode* item = Item(node);
    if (item == nullptr || item->iFirstToken < 0)
        return;
    CStdArray<int> found;
    const int nIds = tokens.tokenDefs->GetTokenCount();
    for (int t = item->iFirstToken - 1; t >= 0; --t)
    {
        // Token indexes past the end of the stream are stepped over until the loop reaches
        // existing ones.
        if (t >= tokens.GetCount())
            continue;
        const int id = tokens.GetTokenId(t);
        if (id < 0 || id >= nIds)
            continue; // a token without a definition has no name to look at
        CStdString prefix = tokens.GetTokenName(id).Left(2);
        // Lower case makes the prefix test independent of how the token definitions spell it.
        prefix.MakeLower();
        if (prefix == "t_")
            break;
        if (prefix == "c_")
            found.Add(t);
    }
    // The tokens were collected from the nearest to the farthest, so they are read from the back
    // to restore source order.
    for (int i = found.GetSize() - 1; i >= 0; --i)
        out.Add(tokens.GetTokenText(found[i]));
}

int CRumaParseTree::ClassifyNode(int node) const
{
    // Only the first node of the top-level chain gives 0; its following siblings have a previous
    // sibling and are classified by name.
    if (!IsNode(node) || (GetParent(node) == -1 && PreviousSibling(node) == -1))
        return 0;
    const CStdString name = GetNodeName(node);
    // Tested before the marks below, so "<a#b>" gives 2 and not 3. For a token leaf the name is
    // its source text, so a leaf "&" gives 3.
    if (name.StartsWith("<") && name.EndsWith(">"))
        return 2;
    if (name.FindChar('#') >= 0 || name.FindChar('&') >= 0)
        return 3;
    return 1;
}

// ---------------------------------------------------------------------------
// CRumaParseTree: building
// ---------------------------------------------------------------------------

int CRumaParseTree::AddNamedNode(const CStdString& name, int relative, int position)
{
    // Edit gives this tree a name table of its own to change, so a table shared with a parser does
    // not receive the name.
    const int iName = astrNodeNames.Edit().Add(name);
    const int node = NewNode(CRumaParseTreeNode(iName, -1, -1));
    if (node >= 0)
        LinkNode(node, relative, position);
    return node;
}

int CRumaParseTree::CopyLabels(const CRumaParseTree& source, int sourceNode, int relative, int position)
{
    if (sourceNode == -1)
        sourceNode = source.iRoot;
    if (!source.IsNode(sourceNode))
        return -1;
    // List the source first: it may be this very tree.
    std::vector<std::pair<int, CStdString>> list; // depth, name
    source.WalkPreOrder(sourceNode, [&](int n, int depth) { list.emplace_back(depth, source.GetNodeName(n)); });
    std::vector<int> last;
    int first = -1;
    for (const auto& [depth, name] : list)
    {
        // Names are carried over as text, because an index into the source's table has no meaning
        // in this one. A token leaf thus becomes a node named by its text.
        const int iName = astrNodeNames.Edit().Add(name);
        const int copy = NewNode(CRumaParseTreeNode(iName, -1, -1));
        // Copying stops here, but the nodes linked so far stay and the first of them is still
        // returned.
        if (copy < 0)
            break;
        if (depth == 0)
        {
            if (first == -1)
            {
                first = copy;
                LinkNode(copy, relative, position);
            }
            else
                LinkNode(copy, relative, TREE_LAST_CHILD);
        }
        else
            LinkNode(copy, last[static_cast<size_t>(depth - 1)], TREE_LAST_CHILD);
        // last holds the newest copy at each depth of the current path, and shrinking it drops
        // deeper branches that are finished. For depths 0, 1, 2, 1 the fourth node is linked below
        // last[0]. Pre-order goes down one level at a time, so last[depth - 1] exists.
        last.resize(static_cast<size_t>(depth) + 1);
        last[static_cast<size_t>(depth)] = copy;
    }
    return first;
}

// ---------------------------------------------------------------------------
// CRumaParseTreeList
// ---------------------------------------------------------------------------

CRumaParseTreeList::~CRumaParseTreeList() = default;

int CRumaParseTreeList::FindEntry(int node) const
{
    if (!IsNode(node) || GetParent(node) != -1)
        return -1;
    // A removed entry may still hold an old root, so the used flag is tested as well.
    for (int e = 0; e < aiEntryRoot.GetSize(); ++e)
        if (abEntryUsed[e] && aiEntryRoot[e] == node)
            return e;
    return -1;
}

int CRumaParseTreeList::DetachAsEntry(int node)
{
    if (!IsNode(node))
        return -1;
    // A node that already starts an entry keeps it as it is, including siblings chained behind it.
    const int entry = FindEntry(node);
    if (entry >= 0)
        return entry;
    // Unlinked first, so that the new entry holds this node and its subtree without its former
    // siblings.
    UnlinkNode(node);
    return AddTree(node);
}

void CRumaParseTreeList::SplitEntry(int first, CStdArray<int>& out)
{
    // The first node keeps the entry that held the chain; detaching each
    // following node bridges the chain behind it, so the first ends alone.
    int node = first;
    while (IsNode(node))
    {
        // Read before the node is detached, since unlinking takes away its link to the next
        // sibling.
        const int next = NextSibling(node);
        out.Add(DetachAsEntry(node));
        node = next;
    }
}

template <class TREE, class LINK>
int CRumaParseTreeList::CopyChain(int first, TREE& target, LINK&& linkFirst) const
{
    if (!IsNode(first))
        return -1;
    // The list is complete before the first copy is made, because target can be this same forest
    // and the walk must not run into the new nodes.
    std::vector<std::pair<int, int>> list; // node, depth
    WalkPreOrder(first, [&](int n, int depth) { list.emplace_back(n, depth); });
    std::vector<int> last;
    int firstCopy = -1;
    for (const auto& [n, depth] : list)
    {
        const TreeNode& rec = aNodes[n];
        // The item is taken over as it is, with its name and token indexes. They stay meaningful
        // only if target uses the same name table and token stream.
        const int copy = target.NewNode(rec.item, rec.iUser);
        if (copy < 0)
            break;
        if (depth == 0)
        {
            if (firstCopy == -1)
            {
                firstCopy = copy;
                linkFirst(copy);
            }
            else
                target.LinkNode(copy, last[0], TREE_AFTER);
        }
        else
            target.LinkNode(copy, last[static_cast<size_t>(depth - 1)], TREE_LAST_CHILD);
        // Cuts off the deeper levels of the branch before, so that the next node is linked below
        // the copy on its own path.
        last.resize(static_cast<size_t>(depth) + 1);
        last[static_cast<size_t>(depth)] = copy;
    }
    return firstCopy;
}

// Since further copies follow the first one, a chain A, B copied under a parent with child X gives
// A, B, X.
int CRumaParseTreeList::CopyNodeList(int first, int parent)
{
    return CopyChain(first, *this, [&](int copy) {
        if (parent != -1)
            LinkNode(copy, parent, TREE_FIRST_CHILD);
    });
}

// Copies the whole chain of the entry. An entry without nodes yields a new entry that is also
// without nodes.
int CRumaParseTreeList::CopyEntry(int entry)
{
    if (!IsTree(entry))
        return -1;
    const int root = GetTreeRoot(entry);
    return AddTree(IsNode(root) ? CopyNodeList(root, -1) : -1);
}

// Copies just this node and its subtree, not the siblings behind it, which CopyEntry would take
// along.
int CRumaParseTreeList::CopyAsEntry(int node)
{
    if (!IsNode(node))
        return -1;
    const int copy = NewNode(aNodes[node].item, aNodes[node].iUser);
    if (copy < 0)
        return -1;
    CopyChildren(node, copy);
    return AddTree(copy);
}

// The nodes go before the entry does, since the entry is what tells where they start. An entry
// that is not in use is left alone.
void CRumaParseTreeList::DeleteEntry(int entry)
{
    if (!IsTree(entry))
        return;
    const int root = GetTreeRoot(entry);
    // Only a chain of its own is freed; an entry that names a node linked
    // into the tree just goes away.
    if (IsNode(root) && root != iRoot && GetParent(root) == -1 && PreviousSibling(root) == -1)
        FreeSubtree(root);
    RemoveTree(entry);
}

// The forest has neither name table nor token text of its own, so the caller supplies the naming.
// A node is added once even if names lists its name twice.
void CRumaParseTreeList::FindNodesByNames(
    const CStdArray<CStdString>& names, CStdArray<int>& out, int start,
    const std::function<CStdString(int node, const CRumaParseTreeNode& item)>& nameOf) const
{
    WalkPreOrder(start, [&](int n, int) {
        const CStdString name = nameOf(n, aNodes.GetData()[n].item);
        for (const CStdString& wanted : names)
        {
            if (name == wanted)
            {
                out.Add(n);
                break;
            }
        }
    });
}

// Only node data is copied; the caller has to give target the names and tokens that the copied
// indexes refer to.
int CRumaParseTreeList::CopyToTree(int first, CRumaParseTree& target, int relative) const
{
    return CopyChain(first, target, [&](int copy) { target.LinkNode(copy, relative, TREE_FIRST_CHILD); });
}

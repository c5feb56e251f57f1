// CRumaParseTree: the result of parsing one source text, and
// CRumaParseTreeList: the parse forest the parser works in.
//
// Every node is a token leaf (no name, first and last token equal to its
// token) or a named node whose name comes from a grammar action and which
// covers the token range it was reduced from (-1 and -1 for none). The tree
// keeps the token stream and the node-name table that the nodes index.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "base/StdTree.h"
#include "parser/RumaShared.h"
#include "parser/RumaTokenStream.h"

#include <functional>

// The data of one parse-tree node: a plain record of three ints (no
// serializable base), so that the node pool moves by plain byte copies.
class CRumaParseTreeNode
{
public:
    int iName = -1;        // index into the tree's node-name table; -1 for a token leaf
    int iFirstToken = -1;  // first token covered; -1 for none
    int iLastToken = -1;   // last token covered; -1 for none

    CRumaParseTreeNode() = default;
    CRumaParseTreeNode(int name, int first, int last) : iName(name), iFirstToken(first), iLastToken(last) {}

    // Three int32: name index, first token, last token.
    bool Load(CStdSerializer& serializer);
    bool Save(CStdSerializer& serializer) const;
};
static_assert(std::is_trivially_copyable_v<CRumaParseTreeNode> && sizeof(CRumaParseTreeNode) == 12);

// The names of a tree's named nodes by name index. A tree a parser builds
// shares the parser's table: only a tree that adds names has its own.
using CRumaNodeNamesRef = CRumaShared<CStdArray<CStdString>>;

class CRumaParseTree : public CStdTree<CRumaParseTreeNode>
{
public:
    CRumaTokenStream tokens;         // the parsed source's tokens and text
    CRumaNodeNamesRef astrNodeNames; // names of named nodes by name index

    CRumaParseTree() = default;
    CRumaParseTree(const CRumaParseTree&) = default;
    CRumaParseTree& operator=(const CRumaParseTree&) = default;
    // Moving takes the node pool, the token stream and the name table.
    CRumaParseTree(CRumaParseTree&&) noexcept = default;
    CRumaParseTree& operator=(CRumaParseTree&&) noexcept = default;
    ~CRumaParseTree() override;

    // ---- stored form: names, token stream, node pool --------------------------
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    bool LoadItem(CStdSerializer& serializer, CRumaParseTreeNode& item) override;
    bool SaveItem(CStdSerializer& serializer, const CRumaParseTreeNode& item) const override;
    // The node's name (GetNodeName).
    void GetNodeLabel(int node, const CRumaParseTreeNode& item, CStdString& label) const override;
    // Writes Dump of the whole tree as one text file.
    bool DumpToFile(CStdString path) const override;
    // Empties the node pool, the token stream and the name table.
    void RemoveAll() override;

    // Reads or writes the whole tree as an object file (no header).
    bool Import(const CStdString& path);
    bool Export(const CStdString& path);

    // ---- node queries (a free or out-of-range node counts as no node) --------
    CStdString GetNodeName(int node) const;
    int GetNodeOffset(int node) const;
    int GetNodeLength(int node) const;
    int GetNodeLine(int node) const;
    int GetNodeColumn(int node) const;
    bool GetNodeExtent(int node, int& offset, int& length, int& line, int& endLine, bool bLeavesOnly) const;
    void GetTokenRange(int node, int& first, int& last) const;
    void GetTokenElements(int node, CRumaTokElm& first, CRumaTokElm& last) const;
    CStdString GetLeafText(int node) const;
    int GetFirstLeaf(int node) const;
    CStdString GetTokenText(int token) const;
    CStdString GetTokenName(int token) const;
    const CStdString& GetSourceText() const noexcept { return tokens.strText; }

    // ---- searching -------------------------------------------------------------
    // The node becomes its first child with that name; -1 when none.
    void FindChild(const CStdString& name, int& node) const;
    // Empties out, then the children of parent (-1: the root) with that name.
    void FindChildren(const CStdString& name, CStdArray<int>& out, int parent = -1) const;
    // First match in pre-order over the node (-1: the root), its subtree and
    // its following siblings; -1 when none.
    void FindFirst(const CStdString& name, int& node) const;
    // The first node whose first and last token are the token, then down its
    // first children to the deepest; -1 when none.
    int FindTokenLeaf(int token, int start = -1) const;
    // Empties out, then every node whose token range holds the token.
    void FindNodesAtToken(int token, CStdArray<int>& out, int start = -1) const;
    // Empties out, then every node whose token range covers first..last.
    void FindNodesCovering(int first, int last, CStdArray<int>& out, int start = -1) const;
    // The comment tokens ("c_" names) in front of the node back to the nearest
    // "t_" token, in source order.
    void GetLeadingComments(int node, CStdArray<CStdString>& out) const;
    // 0: no node or a first top-level node; 2: "<...>" name; 3: name with '#'
    // or '&'; 1 otherwise.
    int ClassifyNode(int node) const;

    // ---- building ----------------------------------------------------------------
    int AddNamedNode(const CStdString& name, int relative, int position);
    // Copies the source node (-1: its root), its following siblings and their
    // subtrees as named nodes without tokens; returns the first copy.
    int CopyLabels(const CRumaParseTree& source, int sourceNode, int relative, int position);
    void SetTokenStream(const CRumaTokenStream& stream) { tokens = stream; }

    // One line per node from node (-1: the root), its subtree and following
    // siblings: depth x 3 blanks, the label, a line feed.
    CStdString Dump(int node, int depth) const;

private:
    const CRumaTokElm* Token(int token) const;
    const CRumaParseTreeNode* Item(int node) const;
};

// The parse forest: a node pool with entries, each entry one value of the
// parse stack (the chain of top-level nodes from its first node).
class CRumaParseTreeList : public CStdTreeList<CRumaParseTreeNode>
{
public:
    CRumaParseTreeList() = default;
    CRumaParseTreeList(const CRumaParseTreeList&) = default;
    CRumaParseTreeList& operator=(const CRumaParseTreeList&) = default;
    CRumaParseTreeList(CRumaParseTreeList&&) noexcept = default;
    CRumaParseTreeList& operator=(CRumaParseTreeList&&) noexcept = default;
    ~CRumaParseTreeList() override;

    int AddEntry(int first) { return AddTree(first); }
    void RemoveEntry(int entry) { RemoveTree(entry); }
    int NewEntry(const CRumaParseTreeNode& item, int value) { return AddTreeNode(item, value); }
    int GetEntryRoot(int entry) const { return GetTreeRoot(entry); }
    // -1 for a node with a parent; else the first entry starting at the node.
    int FindEntry(int node) const;
    // The node's own entry, else the node is unlinked and starts a new one.
    int DetachAsEntry(int node);
    // One single-node entry per node of the chain from first (appended to out).
    void SplitEntry(int first, CStdArray<int>& out);
    // Copies the chain from first with subtrees: the first copy becomes the
    // first child of parent (unlinked when parent is -1), the others follow.
    int CopyNodeList(int first, int parent);
    int CopyEntry(int entry);
    int CopyAsEntry(int node);
    // Frees the entry's nodes and removes the entry.
    void DeleteEntry(int entry);
    // Appends in pre-order every node whose name (as nameOf gives it) is one
    // of names.
    void FindNodesByNames(const CStdArray<CStdString>& names, CStdArray<int>& out, int start,
                          const std::function<CStdString(int node, const CRumaParseTreeNode& item)>& nameOf) const;
    // Copies the chain from first with subtrees into target: the first copy
    // becomes the first child of relative (the root of an empty target when
    // relative is -1), the others follow it; node data unchanged.
    int CopyToTree(int first, CRumaParseTree& target, int relative) const;

private:
    // Copies the chain from first (with subtrees) into target; the first copy
    // is linked by linkFirst, each further top-level copy after the one before.
    template <class TREE, class LINK>
    int CopyChain(int first, TREE& target, LINK&& linkFirst) const;
};

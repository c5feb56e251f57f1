// Action trees: the compiled form of the action blocks of a grammar.
//
// An action block says which parse-tree nodes a reduction builds. The BNF
// reader parses each block with the action language's own parser and
// compiles the resulting parse tree into a tree of CRumaActionTreeNode
// records; one entry of a CRumaActionTreeList holds one compiled action (its
// main tree, then one further root per link directive). Tree building
// evaluates these trees at every reduction.
#pragma once

#include "base/StdStream.h"
#include "base/StdString.h"
#include "base/StdTree.h"
#include "parser/RumaShared.h"

// Construct kinds of an action node (CRumaActionTreeNode::iKind).
enum : int
{
    ACT_EMPTY = 0,        // {} : the empty value
    ACT_ALL = 1,          // all right-side values joined (default trees only)
    ACT_LOOP = 2,         // [ body ; a0 ; a1 ... ]: body, then the arguments
    ACT_JOIN = 3,         // t , rest
    ACT_NODE = 4,         // head ( list )
    ACT_CHILD = 5,        // t . n   or   t . *
    ACT_FIND = 6,         // t @ name   or   t @ ( name ; name ... )
    ACT_LINK = 7,         // t > token-name (link directive)
    ACT_SYMBOL = 8,       // n : value of right-side position n
    ACT_CHILD_INDEX = 9,  // child number, -2 for the wildcard
    ACT_NODE_NAME = 10,   // a new node with that name
    ACT_TOKEN_NAME = 11,  // name of a token definition (after ">")
    ACT_PARAMETER = 12    // $ n : loop parameter n
};

// Value of an ACT_CHILD_INDEX node that stands for "*".
constexpr int ACT_WILDCARD = -2;

class CRumaActionTreeNode : public CStdSerializableObject
{
public:
    int iKind = -1;       // ACT_...; -1 unset
    int iValue = -1;      // number of kinds 8, 9 and 12; -1 unset
    CStdString strText;   // name of kinds 10 and 11

    CRumaActionTreeNode() = default;
    CRumaActionTreeNode(int kind, int value, const CStdString& text = CStdString())
        : iKind(kind), iValue(value), strText(text)
    {
    }
    CRumaActionTreeNode(const CRumaActionTreeNode&) = default;
    CRumaActionTreeNode& operator=(const CRumaActionTreeNode&) = default;
    ~CRumaActionTreeNode() override;

    // Kind -1, value -1, no text.
    void Clear()
    {
        iKind = -1;
        iValue = -1;
        strText.Empty();
    }

    // int32 kind, int32 value, string text.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CRumaActionTreeList : public CStdTreeList<CRumaActionTreeNode>
{
public:
    using CStdTree<CRumaActionTreeNode>::CopyNodes;

    CRumaActionTreeList() = default;
    CRumaActionTreeList(const CRumaActionTreeList&) = default;
    CRumaActionTreeList& operator=(const CRumaActionTreeList&) = default;
    ~CRumaActionTreeList() override;

    bool LoadItem(CStdSerializer& serializer, CRumaActionTreeNode& item) override;
    bool SaveItem(CStdSerializer& serializer, const CRumaActionTreeNode& item) const override;

    // Copies first, its subtree and its following siblings (with theirs)
    // from source into this list: the first copy becomes the first child of
    // parent, or stays unlinked when parent is -1; each further sibling
    // follows the copy before it. Returns the first copy, -1 for no node.
    int CopyNodes(const CRumaActionTreeList& source, int first, int parent);

    // The node's kind, -1 for no node.
    int GetKind(int node) const { return IsNode(node) ? ItemAt(node).iKind : -1; }
};

// An action tree list shared by the copies of a parser (see CRumaShared).
// The lists are made when a grammar is compiled or a parser file is read
// and are only read by a parse, so a copy of a parser (one per worker
// thread) takes the handle, not the trees.
using CRumaActionTreesRef = CRumaShared<CRumaActionTreeList>;

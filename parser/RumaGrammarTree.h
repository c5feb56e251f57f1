// CRumaGrammarTree: a compiled grammar as a tree for inspection.
//
// Under the root "BNF" every nonterminal (but the start symbol) has a
// definition node; under it one node per rule, under each rule one node per
// right-side symbol and, for a rule with an action block, the action tree
// below an "{action}" node. On top of the tree: where-used lookups and the
// analyses of a top-down reading of the grammar (empty derivations, first
// sets, alternatives that begin alike).
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdString.h"
#include "base/StdTree.h"

#include <functional>
#include <vector>

class CRumaParserTables;

// Node kinds.
enum : int
{
    GRAMMAR_NODE_ROOT = 0,            // "BNF"
    GRAMMAR_NODE_RULE = 1,            // rule without action block
    GRAMMAR_NODE_ACTION_RULE = 2,     // rule with action block
    GRAMMAR_NODE_NONTERMINAL = 3,     // definition (child of the root) or occurrence
    GRAMMAR_NODE_TERMINAL = 4,        // terminal occurrence
    GRAMMAR_NODE_ACTION = 5,          // "{action}"
    GRAMMAR_NODE_CHILD = 6,           // "{child}"
    GRAMMAR_NODE_FIND = 7,            // "{find}"
    GRAMMAR_NODE_NODE_NAME = 8,       // node name of an action
    GRAMMAR_NODE_CHILD_INDEX = 9,     // child index of an action
    GRAMMAR_NODE_LINK = 10,           // "{link}"
    GRAMMAR_NODE_LOOP = 11,           // "{loop}"
    GRAMMAR_NODE_SYMBOL_REFERENCE = 13, // "[name]"
    GRAMMAR_NODE_TOKEN_NAME = 14        // token name of an action
};

class CRumaGrammarTreeNode
{
public:
    int nKind = -1;
    int nId = -1; // symbol number, rule index, or -1
    CStdString strText;
};

struct SRumaGrammarTreeNodeTuple
{
    int first = -1;
    int second = -1;
};

class CRumaGrammarTree : public CStdTree<CRumaGrammarTreeNode>
{
public:
    CStdArray<int> aItems;     // copy of the grammar's items
    CStdArray<int> aItemNodes; // by item: its symbol node, -1 none
    CStdArray<int> aRuleLhs;
    CStdArray<int> aRuleLength;
    CStdArray<int> aRuleItem;
    CStdArray<int> aRuleNodes;               // by rule index: its rule node, -1 none
    CStdArray<CStdArray<int>> aaSymbolRules; // by symbol: rule index per occurrence (start rule left out)
    CStdStringArrayEx astrSymbols;
    // Analysis caches by node index; neither copied nor stored.
    CStdArray<bool> abFirstDone;
    CStdArray<CStdArray<CStdString>> aastrFirst;

    CRumaGrammarTree() = default;
    CRumaGrammarTree(const CRumaGrammarTree& src);
    CRumaGrammarTree& operator=(const CRumaGrammarTree& src);
    ~CRumaGrammarTree() override = default;

    // A node is stored as kind, id (int32 each) and text.
    bool LoadItem(CStdSerializer& serializer, CRumaGrammarTreeNode& item) override;
    bool SaveItem(CStdSerializer& serializer, const CRumaGrammarTreeNode& item) const override;

    // ---- building -------------------------------------------------------------

    // Empties the nodes and every member.
    void Clear();
    // A kind-0 node that becomes the root of the empty tree.
    int AddRoot(const CStdString& text);
    // A new node as the last child of parent.
    int AddNode(int parent, const CStdString& text, int id, int kind);

    // Fills the tree from compiled grammar arrays. aRuleAction gives, by rule
    // index, the rule's explicit action (-1 none); for each rule that has
    // one, an "{action}" node is added under the rule node and copyAction
    // (when given) is called with the rule index and that node to copy the
    // action tree below it.
    void BuildFromGrammar(const CRumaParserTables& tables, const CStdArray<int>& aRuleAction,
                          const std::function<void(int iRule, int iActionNode)>& copyAction = {});

    // ---- navigation -----------------------------------------------------------

    int FindDefinitionNode(int iSymbol) const;
    bool IsDefinitionNode(int node) const;
    CStdArray<int> GetChildren(int node) const;
    // Children of kinds 1 to 4 (rules and symbols).
    CStdArray<int> GetSymbolChildren(int node) const;
    int FindSymbol(const CStdString& name) const;
    int GetUseNode(int iSymbol, int n) const;
    CStdString GetUseText(int iSymbol, int n) const;

    // ---- analyses -------------------------------------------------------------

    // False also for a symbol without definition node (a terminal).
    bool IsNullable(int iSymbol) const;
    CStdArray<CStdString> GetFirstSet(int iSymbol);
    CStdArray<CStdString> GetNodeFirstSet(int node);
    bool RulesConflict(int ruleNode1, int ruleNode2, bool bStopAtFirstDifference);
    CStdArray<SRumaGrammarTreeNodeTuple> GetConflicts(int iSymbol, bool bStopAtFirstDifference);
    CStdArray<int> GetConflictingNonterminals(bool bStopAtFirstDifference);
    CStdArray<int> GetNullableRules(int iSymbol, bool bBesidesEmptyRule) const;
    CStdArray<int> GetAmbiguousEmptyNonterminals() const;

    // ---- text -----------------------------------------------------------------

    // The node and its following siblings, one line each indented by three
    // blanks per depth, each followed by its children.
    CStdString Dump(int node, int depth) const;
    bool Export(const CStdString& path) const;

    // Appends the strings of other that dst lacks, in order, and empties
    // other.
    static void MergeUnique(CStdArray<CStdString>& dst, CStdArray<CStdString>& other);

private:
    void CopyMembers(const CRumaGrammarTree& src);
    void ResetFirstCaches();
    const CStdArray<CStdString>& NodeFirstSet(int node);
    bool IsNodeNullable(int node, std::vector<int>& path) const;
    int GetKind(int node) const { return IsNode(node) ? ItemAt(node).nKind : -1; }
};

/*
 * Turns the parser tables of a grammar into a tree that can be browsed, analysed and written as
 * text. Below one root stands a definition node for each nonterminal, below that its rules, and
 * below each rule its symbols and an optional action node. BuildFromGrammar also keeps index
 * arrays beside the tree, which lead from a symbol to the places that use it. The analyses walk
 * from a symbol's use to its definition to find empty derivations, first sets and alternatives
 * that begin alike. First sets are cached by node index, so the caches must match the tree's
 * slots.
 */
#include "parser/RumaGrammarTree.h"

#include "base/StdTextFile.h"
#include "parser/RumaParserTables.h"

#include <algorithm>
#include <string>
#include <unordered_set>

namespace {

// Serves both as the text of a rule without symbols and as the member of a first set that stands
// for the empty derivation. The nullable tests compare rule texts with it, so the builder must
// write exactly this text.
const char* const kEmpty = "<empty>";

bool Contains(const CStdArray<CStdString>& set, const char* text)
{
    for (int i = 0; i < set.GetSize(); ++i)
    {
        if (set[i] == text)
            return true;
    }
    return false;
}

} // namespace

// ---------------------------------------------------------------------------
// Copying and storing

CRumaGrammarTree::CRumaGrammarTree(const CRumaGrammarTree& src) : CStdTree<CRumaGrammarTreeNode>(src)
{
    CopyMembers(src);
}

CRumaGrammarTree& CRumaGrammarTree::operator=(const CRumaGrammarTree& src)
{
    if (this != &src)
    {
        CStdTree<CRumaGrammarTreeNode>::operator=(src);
        CopyMembers(src);
    }
    return *this;
}

void CRumaGrammarTree::CopyMembers(const CRumaGrammarTree& src)
{
    aItems = src.aItems;
    aItemNodes = src.aItemNodes;
    aRuleLhs = src.aRuleLhs;
    aRuleLength = src.aRuleLength;
    aRuleItem = src.aRuleItem;
    aRuleNodes = src.aRuleNodes;
    aaSymbolRules = src.aaSymbolRules;
    astrSymbols = src.astrSymbols;
    // The first-set caches are not copied. NodeFirstSet sees that their size no longer matches the
    // slot count and makes new ones.
    abFirstDone.RemoveAll();
    aastrFirst.RemoveAll();
}

bool CRumaGrammarTree::LoadItem(CStdSerializer& serializer, CRumaGrammarTreeNode& item)
{
    return serializer.ReadInt32(item.nKind) && serializer.ReadInt32(item.nId) && serializer.ReadString(item.strText);
}

bool CRumaGrammarTree::SaveItem(CStdSerializer& serializer, const CRumaGrammarTreeNode& item) const
{
    // The field order must stay the same as in LoadItem, because the stream holds no field names.
    return serializer.WriteInt32(item.nKind) && serializer.WriteInt32(item.nId) && serializer.WriteString(item.strText);
}

// ---------------------------------------------------------------------------
// Building

void CRumaGrammarTree::Clear()
{
    // The arrays hold node indices and rule numbers that mean nothing without the nodes, so
    // everything is emptied together.
    CStdTree<CRumaGrammarTreeNode>::RemoveAll();
    aItems.RemoveAll();
    aItemNodes.RemoveAll();
    aRuleLhs.RemoveAll();
    aRuleLength.RemoveAll();
    aRuleItem.RemoveAll();
    aRuleNodes.RemoveAll();
    aaSymbolRules.RemoveAll();
    astrSymbols.RemoveAll();
    abFirstDone.RemoveAll();
    aastrFirst.RemoveAll();
}

int CRumaGrammarTree::AddRoot(const CStdString& text)
{
    CRumaGrammarTreeNode item;
    item.nKind = GRAMMAR_NODE_ROOT;
    item.strText = text;
    const int node = NewNode(item);
    if (node >= 0)
        LinkNode(node, -1, TREE_LAST_CHILD);
    return node;
}

int CRumaGrammarTree::AddNode(int parent, const CStdString& text, int id, int kind)
{
    CRumaGrammarTreeNode item;
    item.nKind = kind;
    item.nId = id;
    item.strText = text;
    const int node = NewNode(item);
    if (node >= 0)
        LinkNode(node, parent, TREE_LAST_CHILD);
    return node;
}

void CRumaGrammarTree::BuildFromGrammar(const CRumaParserTables& tables, const CStdArray<int>& aRuleAction,
                                        const std::function<void(int iRule, int iActionNode)>& copyAction)
{
    Clear();
    const int nRules = tables.nRules;
    const int nSymbols = tables.nSymbols;
    // All right sides lie in one flat array. Rule r starts at aRuleItem[r] and ends before the
    // first entry that is not above 0, so an empty rule has its end mark right at its start. The
    // pointer is taken once, so copyAction must not change the tables.
    const int* pItems = tables.aItems.GetData();

    aRuleNodes.SetSize(nRules);
    // -1 stays in place for rules and items that get no node below, such as the end marks between
    // right sides.
    for (int r = 0; r < nRules; ++r)
        aRuleNodes[r] = -1;
    aItemNodes.SetSize(tables.aItems.GetSize());
    for (int i = 0; i < aItemNodes.GetSize(); ++i)
        aItemNodes[i] = -1;

    // Uses of every symbol, one entry per occurrence; the start rule is
    // not a use.
    aaSymbolRules.SetSize(nSymbols);
    // Rules are visited in rising order, which keeps a symbol's entries for one rule adjacent, and
    // GetUseNode relies on that. If rule 5 reads "x y x", x gets two entries of 5.
    for (int r = 1; r < nRules; ++r)
    {
        for (int item = tables.aRuleItem[r]; pItems[item] > 0; ++item)
            aaSymbolRules[pItems[item]].Add(r);
    }

    // Grouping the rules by left side once saves a scan of all rules for each nonterminal and
    // keeps them in rule order. The std::max keeps a negative count from becoming a huge unsigned
    // size. Every left side must be a valid symbol index, as the vector access is not checked.
    std::vector<std::vector<int>> aRulesBySymbol(static_cast<std::size_t>(std::max(nSymbols, 0)));
    for (int r = 0; r < nRules; ++r)
        aRulesBySymbol[static_cast<std::size_t>(tables.aRuleLhs[r])].push_back(r);

    const int root = AddRoot("BNF");
    // Symbols up to and including nTokens get no definition node, so FindDefinitionNode returns -1
    // for them and their rules keep -1 in aRuleNodes.
    for (int sym = tables.nTokens + 1; sym < nSymbols; ++sym)
    {
        const int definition = AddNode(root, tables.astrSymbols[sym], sym, GRAMMAR_NODE_NONTERMINAL);
        for (const int r : aRulesBySymbol[static_cast<std::size_t>(sym)])
        {
            CStdString text;
            for (int item = tables.aRuleItem[r]; pItems[item] > 0; ++item)
            {
                if (!text.IsEmpty())
                    text += " ";
                text += tables.astrSymbols[pItems[item]];
            }
            if (text.IsEmpty())
                text = kEmpty;
            // The action array may be shorter than the rule list; a rule beyond its end counts as
            // having no action.
            const bool bAction = r < aRuleAction.GetSize() && aRuleAction[r] != -1;
            const int ruleNode = AddNode(definition, text, r, bAction ? GRAMMAR_NODE_ACTION_RULE : GRAMMAR_NODE_RULE);
            aRuleNodes[r] = ruleNode;
            for (int item = tables.aRuleItem[r]; pItems[item] > 0; ++item)
            {
                const int s = pItems[item];
                aItemNodes[item] = AddNode(ruleNode, tables.astrSymbols[s], s,
                                           s < tables.nTokens ? GRAMMAR_NODE_TERMINAL : GRAMMAR_NODE_NONTERMINAL);
            }
            if (bAction)
            {
                // The action node goes behind the symbols and has id -1 because it stands for no
                // symbol. The callback receives it so that the caller can hang the action's own
                // nodes beneath it.
                const int actionNode = AddNode(ruleNode, "{action}", -1, GRAMMAR_NODE_ACTION);
                if (copyAction)
                    copyAction(r, actionNode);
            }
        }
    }

    // The tree keeps its own copies, so the navigation methods work without the parser tables.
    aItems = tables.aItems;
    aRuleLhs = tables.aRuleLhs;
    aRuleItem = tables.aRuleItem;
    aRuleLength.SetSize(nRules);
    for (int r = 0; r < nRules; ++r)
    {
        // Storing the length lets the navigation methods run over a right side without looking for
        // its end mark.
        int n = 0;
        for (int item = tables.aRuleItem[r]; pItems[item] > 0; ++item)
            ++n;
        aRuleLength[r] = n;
    }
    astrSymbols = tables.astrSymbols;
}

// ---------------------------------------------------------------------------
// Navigation

int CRumaGrammarTree::FindDefinitionNode(int iSymbol) const
{
    for (int node = FirstChild(iRoot); node != -1; node = NextSibling(node))
    {
        if (ItemAt(node).nId == iSymbol)
            return node;
    }
    return -1;
}

bool CRumaGrammarTree::IsDefinitionNode(int node) const
{
    // Definitions and uses of a nonterminal have the same node kind; only a parent that is the
    // root tells a definition apart.
    return IsNode(node) && iRoot != -1 && GetParent(node) == iRoot;
}

CStdArray<int> CRumaGrammarTree::GetChildren(int node) const
{
    CStdArray<int> children;
    for (int child = FirstChild(node); child != -1; child = NextSibling(child))
        children.Add(child);
    return children;
}

CStdArray<int> CRumaGrammarTree::GetSymbolChildren(int node) const
{
    CStdArray<int> children;
    for (int child = FirstChild(node); child != -1; child = NextSibling(child))
    {
        const int kind = ItemAt(child).nKind;
        // This range test depends on the numeric order of the GRAMMAR_NODE_ constants. Anything
        // inserted between GRAMMAR_NODE_RULE and GRAMMAR_NODE_TERMINAL would be returned here and
        // followed by the nullable test.
        if (kind >= GRAMMAR_NODE_RULE && kind <= GRAMMAR_NODE_TERMINAL)
            children.Add(child);
    }
    return children;
}

int CRumaGrammarTree::FindSymbol(const CStdString& name) const
{
    return astrSymbols.Find(name);
}

int CRumaGrammarTree::GetUseNode(int iSymbol, int n) const
{
    if (iSymbol < 0 || iSymbol >= aaSymbolRules.GetSize())
        return -1;
    const CStdArray<int>& aUses = aaSymbolRules[iSymbol];
    if (n < 0 || n >= aUses.GetSize())
        return -1;
    // Suppose x has the uses 2, 4, 4 and rule 4 reads "x y x". For n = 2 one earlier entry is also
    // 4, so k becomes 1 and the loop below passes the first x and returns the node of the second.
    const int r = aUses[n];
    // Entries of one rule are adjacent: the ones before n tell which
    // occurrence within the rule this is.
    int k = 0;
    for (int j = n - 1; j >= 0 && aUses[j] == r; --j)
        ++k;
    const int first = aRuleItem[r];
    for (int item = first; item < first + aRuleLength[r]; ++item)
    {
        // The && makes k count down only at items that hold the symbol.
        if (aItems[item] == iSymbol && k-- == 0)
            return aItemNodes[item];
    }
    return -1;
}

CStdString CRumaGrammarTree::GetUseText(int iSymbol, int n) const
{
    CStdString text;
    if (iSymbol < 0 || iSymbol >= aaSymbolRules.GetSize())
        return text;
    const CStdArray<int>& aUses = aaSymbolRules[iSymbol];
    if (n < 0 || n >= aUses.GetSize())
        return text;
    const int r = aUses[n];
    text = astrSymbols[aRuleLhs[r]];
    text += ": ";
    const int first = aRuleItem[r];
    for (int item = first; item < first + aRuleLength[r]; ++item)
    {
        if (item > first)
            text += " ";
        // Every occurrence of the symbol is starred, not just the n-th use. For b in the rule s of
        // "a b" the text is "s: a *b*;", and two uses within one rule give the same text.
        if (aItems[item] == iSymbol)
        {
            text += "*";
            text += astrSymbols[aItems[item]];
            text += "*";
        }
        else
        {
            text += astrSymbols[aItems[item]];
        }
    }
    text += ";";
    return text;
}

// ---------------------------------------------------------------------------
// Empty derivations

bool CRumaGrammarTree::IsNullable(int iSymbol) const
{
    const int definition = FindDefinitionNode(iSymbol);
    // Terminals have no definition node and so are never nullable.
    if (definition == -1)
        return false;
    std::vector<int> path;
    return IsNodeNullable(definition, path);
}

bool CRumaGrammarTree::IsNodeNullable(int node, std::vector<int>& path) const
{
    // The path holds the nodes under test above this one; meeting one again
    // is a cycle, which derives nothing empty of its own.
    if (!IsNode(node) || std::find(path.begin(), path.end(), node) != path.end())
        return false;
    path.push_back(node);
    bool bNullable = false;
    const CRumaGrammarTreeNode& item = ItemAt(node);
    if (item.nKind == GRAMMAR_NODE_RULE || item.nKind == GRAMMAR_NODE_ACTION_RULE)
    {
        if (item.strText == kEmpty)
        {
            bNullable = true;
        }
        else
        {
            // A rule derives the empty text only if all its symbols do, so the loop ends at the
            // first one that does not. A terminal matches no branch of this method and yields
            // false.
            bNullable = true;
            for (int child = FirstChild(node); child != -1 && bNullable; child = NextSibling(child))
            {
                const int kind = ItemAt(child).nKind;
                if (kind >= GRAMMAR_NODE_RULE && kind <= GRAMMAR_NODE_TERMINAL)
                    bNullable = IsNodeNullable(child, path);
            }
        }
    }
    else if (item.nKind == GRAMMAR_NODE_NONTERMINAL)
    {
        if (IsDefinitionNode(node))
        {
            // One nullable rule is enough for the nonterminal, so this loop stops at the first
            // success.
            for (int child = FirstChild(node); child != -1 && !bNullable; child = NextSibling(child))
            {
                const int kind = ItemAt(child).nKind;
                if (kind == GRAMMAR_NODE_RULE || kind == GRAMMAR_NODE_ACTION_RULE)
                    bNullable = IsNodeNullable(child, path);
            }
        }
        else
        {
            // A use is as nullable as its definition. For "x : x" the walk comes back to the
            // definition of x, finds it on the path and returns false instead of recursing
            // forever. A symbol without a definition passes -1, which also gives false.
            bNullable = IsNodeNullable(FindDefinitionNode(item.nId), path);
        }
    }
    // The node must leave the path again. In "s : x x" both uses lead to the same definition, and
    // the second would otherwise be taken for a cycle.
    path.pop_back();
    return bNullable;
}

CStdArray<int> CRumaGrammarTree::GetNullableRules(int iSymbol, bool bBesidesEmptyRule) const
{
    CStdArray<int> rules;
    const int definition = FindDefinitionNode(iSymbol);
    if (definition == -1)
        return rules;
    // With bBesidesEmptyRule only nonterminals that have an explicit empty rule are of interest,
    // and the result lists the other rules that can vanish too. For "x : <empty> | y" with a
    // nullable y, that is the rule "y". Without the flag emptyRule stays -1, matches no child, and
    // the explicit empty rule is listed as well.
    int emptyRule = -1;
    if (bBesidesEmptyRule)
    {
        for (int child = FirstChild(definition); child != -1; child = NextSibling(child))
        {
            if (ItemAt(child).strText == kEmpty)
            {
                emptyRule = child;
                // Only the first empty rule is set aside; a second one is reported like any other
                // nullable rule.
                break;
            }
        }
        if (emptyRule == -1)
            return rules;
    }
    for (int child = FirstChild(definition); child != -1; child = NextSibling(child))
    {
        const int kind = ItemAt(child).nKind;
        if (child == emptyRule || (kind != GRAMMAR_NODE_RULE && kind != GRAMMAR_NODE_ACTION_RULE))
            continue;
        std::vector<int> path;
        if (IsNodeNullable(child, path))
            rules.Add(child);
    }
    return rules;
}

CStdArray<int> CRumaGrammarTree::GetAmbiguousEmptyNonterminals() const
{
    CStdArray<int> definitions;
    for (int node = FirstChild(iRoot); node != -1; node = NextSibling(node))
    {
        if (GetNullableRules(ItemAt(node).nId, true).GetSize() > 0)
            definitions.Add(node);
    }
    return definitions;
}

// ---------------------------------------------------------------------------
// First sets

void CRumaGrammarTree::MergeUnique(CStdArray<CStdString>& dst, CStdArray<CStdString>& other)
{
    // Appends to dst what it lacks, in the order of other, and drops repeats within other as well.
    // The hash set avoids a search of dst for every entry. The two arguments must be different
    // arrays, since other is emptied at the end.
    std::unordered_set<std::string> present;
    for (int i = 0; i < dst.GetSize(); ++i)
        present.insert(dst[i].Str());
    for (int i = 0; i < other.GetSize(); ++i)
    {
        if (present.insert(other[i].Str()).second)
            dst.Add(other[i]);
    }
    other.RemoveAll();
}

void CRumaGrammarTree::ResetFirstCaches()
{
    // Sized by slots, so that every node index has its entry.
    const int nSlots = GetSlotCount();
    aastrFirst.RemoveAll();
    aastrFirst.SetSize(nSlots);
    abFirstDone.RemoveAll();
    abFirstDone.SetSize(nSlots);
}

const CStdArray<CStdString>& CRumaGrammarTree::NodeFirstSet(int node)
{
    static const CStdArray<CStdString> s_none;
    if (!IsNode(node))
        return s_none;
    // Nodes added since the last reset change the slot count, and indexing the old arrays with a
    // new node would run past their end.
    if (abFirstDone.GetSize() != GetSlotCount() || aastrFirst.GetSize() != GetSlotCount())
        ResetFirstCaches();
    if (abFirstDone[node])
        return aastrFirst[node]; // empty while it is being computed: ends cycles
    // Marked before the work starts, so a recursive visit returns the still empty entry. For "x :
    // x a | b" the first rule meets x again and adds nothing, the second adds b, and x ends with
    // the set of b alone.
    abFirstDone[node] = true;

    CStdArray<CStdString> result;
    const CRumaGrammarTreeNode& item = ItemAt(node);
    if (item.nKind == GRAMMAR_NODE_RULE || item.nKind == GRAMMAR_NODE_ACTION_RULE)
    {
        const CStdArray<int> children = GetSymbolChildren(node);
        if (children.GetSize() == 0)
            result.Add(CStdString(kEmpty));
        // The sets of the leading symbols are joined up to and including the first one that lacks
        // the empty mark, because a later symbol cannot begin the rule.
        for (int k = 0; k < children.GetSize(); ++k)
        {
            // A copy is needed because MergeUnique empties its second argument, which would
            // otherwise wipe the cached set. For the same reason the test for the empty mark comes
            // before the merge.
            CStdArray<CStdString> set = NodeFirstSet(children[k]);
            const bool bEmpty = Contains(set, kEmpty);
            MergeUnique(result, set);
            if (!bEmpty)
                break;
        }
    }
    else if (item.nKind == GRAMMAR_NODE_NONTERMINAL)
    {
        if (IsDefinitionNode(node))
        {
            for (int child = FirstChild(node); child != -1; child = NextSibling(child))
            {
                const int kind = ItemAt(child).nKind;
                if (kind != GRAMMAR_NODE_RULE && kind != GRAMMAR_NODE_ACTION_RULE)
                    continue;
                CStdArray<CStdString> set = NodeFirstSet(child);
                MergeUnique(result, set);
            }
        }
        else
        {
            // A use takes over the set of its definition; without a definition the shared empty
            // set comes back.
            result = NodeFirstSet(FindDefinitionNode(item.nId));
        }
    }
    else if (item.nKind == GRAMMAR_NODE_TERMINAL)
    {
        result.Add(item.strText);
    }
    aastrFirst[node] = result;
    // The reference points into the cache and lasts only until the next ResetFirstCaches, so a set
    // needed longer must be copied.
    return aastrFirst[node];
}

CStdArray<CStdString> CRumaGrammarTree::GetFirstSet(int iSymbol)
{
    // A change of node texts or links can leave the slot count as it was, which the size check in
    // NodeFirstSet would not notice, so the query starts from empty caches.
    ResetFirstCaches();
    const int definition = FindDefinitionNode(iSymbol);
    if (definition == -1)
        return CStdArray<CStdString>();
    return NodeFirstSet(definition);
}

CStdArray<CStdString> CRumaGrammarTree::GetNodeFirstSet(int node)
{
    ResetFirstCaches();
    return NodeFirstSet(node);
}

// ---------------------------------------------------------------------------
// Alternatives that begin alike

bool CRumaGrammarTree::RulesConflict(int ruleNode1, int ruleNode2, bool bStopAtFirstDifference)
{
    if (!IsNode(ruleNode1) || !IsNode(ruleNode2))
        return false;
    const CStdArray<int> children1 = GetChildren(ruleNode1);
    const CStdArray<int> children2 = GetChildren(ruleNode2);
    // Only positions both rules have are compared. If one rule is the beginning of the other, no
    // differing position is found and the result is false.
    const int n = std::min(children1.GetSize(), children2.GetSize());
    const int parent = GetParent(ruleNode1);
    // The id of the nonterminal both rules belong to, needed for the left recursion test below.
    const int e = IsNode(parent) ? ItemAt(parent).nId : -1;
    int stop = -1;
    for (int i = 0; i < n; ++i)
    {
        const int id1 = ItemAt(children1[i]).nId;
        const int id2 = ItemAt(children2[i]).nId;
        if (id1 == id2)
            continue;
        // An alternative that starts over with the nonterminal itself is
        // left recursion, not a common beginning.
        if (id1 == e || id2 == e)
            return false;
        // With the flag the first difference decides, whatever the kinds of the two nodes. Without
        // it a position that pairs a terminal with another kind is passed over: for "x a" and "b
        // c", with x the only nonterminal, the comparison moves on to a and c.
        if (bStopAtFirstDifference)
        {
            stop = i;
            break;
        }
        const bool bTerminal1 = GetKind(children1[i]) == GRAMMAR_NODE_TERMINAL;
        const bool bTerminal2 = GetKind(children2[i]) == GRAMMAR_NODE_TERMINAL;
        if (bTerminal1 != bTerminal2)
            continue;
        stop = i;
        break;
    }
    if (stop == -1)
        return false;
    const CStdArray<CStdString> first1 = NodeFirstSet(children1[stop]);
    const CStdArray<CStdString> first2 = NodeFirstSet(children2[stop]);
    for (int i = 0; i < first1.GetSize(); ++i)
    {
        // The empty mark in both sets is no common beginning, so it is left out of the comparison.
        if (first1[i] != kEmpty && Contains(first2, first1[i]))
            return true;
    }
    return false;
}

CStdArray<SRumaGrammarTreeNodeTuple> CRumaGrammarTree::GetConflicts(int iSymbol, bool bStopAtFirstDifference)
{
    CStdArray<SRumaGrammarTreeNodeTuple> conflicts;
    const int definition = FindDefinitionNode(iSymbol);
    if (definition == -1)
        return conflicts;
    const CStdArray<int> rules = GetChildren(definition);
    for (int i = 0; i < rules.GetSize(); ++i)
    {
        // Starting at i + 1 tests each pair once and never a rule against itself; the earlier rule
        // comes first in the tuple.
        for (int j = i + 1; j < rules.GetSize(); ++j)
        {
            if (RulesConflict(rules[i], rules[j], bStopAtFirstDifference))
            {
                SRumaGrammarTreeNodeTuple tuple;
                tuple.first = rules[i];
                tuple.second = rules[j];
                conflicts.Add(tuple);
            }
        }
    }
    return conflicts;
}

CStdArray<int> CRumaGrammarTree::GetConflictingNonterminals(bool bStopAtFirstDifference)
{
    // One reset serves the whole walk. GetConflicts does not reset the caches, so first sets found
    // for one nonterminal are reused for the next.
    ResetFirstCaches();
    std::vector<int> found;
    for (int node = LastChild(iRoot); node != -1; node = PreviousSibling(node))
    {
        if (GetConflicts(ItemAt(node).nId, bStopAtFirstDifference).GetSize() > 0)
            found.push_back(node);
    }
    // The walk runs from the last definition to the first; sorting returns the nodes in rising
    // index order.
    std::sort(found.begin(), found.end());
    CStdArray<int> result;
    for (const int node : found)
        result.Add(node);
    return result;
}

// ---------------------------------------------------------------------------
// Text

CStdString CRumaGrammarTree::Dump(int node, int depth) const
{
    CStdString text;
    // The loop handles the node and its following siblings, and the recursion handles children, so
    // the call depth grows with the depth of the tree and not with the number of rules.
    for (int n = node; IsNode(n); n = NextSibling(n))
    {
        // An empty string padded to the given width makes the indentation, three spaces a level:
        // none at depth 0, six at depth 2.
        text.AppendFormat("%*s", depth * 3, "");
        text += ItemAt(n).strText;
        text += "\n";
        const int child = FirstChild(n);
        if (child != -1)
            text += Dump(child, depth + 1);
    }
    return text;
}

bool CRumaGrammarTree::Export(const CStdString& path) const
{
    CStdTextFile file;
    // A tree without a root is written as an empty file, and the result tells only whether the
    // writing worked.
    file.SetText(iRoot == -1 ? CStdString() : Dump(iRoot, 0));
    return file.WriteFile(path);
}

// Parser files (".par") and the installation of the action trees that tree
// building runs.
#include "parser/RumaParser.h"

#include "platform/HostFileSystem.h"

#include <climits>
#include <utility>

namespace {

// The host form of a path for the object stream, which opens files as given.
bool HostPathOf(const CStdString& path, CStdString& host, CStdString& reason)
{
    // Converts through an intermediate std::string because ToHostPath fills one, while callers
    // work with CStdString. `host` is written only on success and `reason` only on failure, so a
    // caller must read the one that matches the result.
    std::string text;
    if (!CHostFileSystem::ToHostPath(CStdPath(path).GetPath().GetString(), text))
    {
        reason = CStdString(CHostFileSystem::GetLastErrorText());
        return false;
    }
    host = CStdString(text);
    return true;
}

// Action trees nest no deeper than this in a file the program accepts;
// evaluation recurses along the tree.
constexpr int kMaxActionDepth = 1000;

// Goes through every slot and skips free ones, so nodes that no rule refers to must be valid too.
// `reason` is set only when the list is refused.
bool CheckActionList(const CRumaActionTreeList& list, CStdString& reason)
{
    for (int node = 0; node < list.GetSlotCount(); ++node)
    {
        if (!list.IsNode(node))
            continue;
        const int kind = list.ItemAt(node).iKind;
        // Kinds are accepted as one closed range from -1 to ACT_PARAMETER. A kind numbered above
        // ACT_PARAMETER would be refused here until the bound is moved.
        if (kind < -1 || kind > ACT_PARAMETER)
        {
            reason = "Invalid action tree!";
            return false;
        }
        // Depth is the number of ancestors: a root has 0, and a node with 1000 passes while one
        // with 1001 is refused. The limit also ends the walk if damaged parent links form a loop.
        int depth = 0;
        for (int up = list.GetParent(node); up != -1; up = list.GetParent(up))
        {
            if (++depth > kMaxActionDepth)
            {
                reason = "Invalid action tree!";
                return false;
            }
        }
    }
    return true;
}

// The symbol references of an action stay inside the rule's right side.
bool CheckReferences(const CRumaActionTreeList& list, int entry, int nLength)
{
    // One entry can hold several trees side by side, so the nodes under each sibling of the first
    // root are collected too.
    CStdArray<int> nodes;
    for (int root = list.GetTreeRoot(entry); list.IsNode(root); root = list.NextSibling(root))
        list.CollectNodes(nodes, TREE_PRE_ORDER, root);
    for (const int n : nodes)
    {
        const CRumaActionTreeNode& item = list.ItemAt(n);
        // References count from zero: a right side of length 3 allows 0 to 2, and an empty right
        // side allows no ACT_SYMBOL node at all.
        if (item.iKind == ACT_SYMBOL && (item.iValue < 0 || item.iValue >= nLength))
            return false;
    }
    return true;
}

} // namespace

// ---- object stream ------------------------------------------------------------------------

bool CRumaParser::Write(CStdSerializer& serializer) const
{
    // The left sides sorted in descending order, each with its rule index:
    // a plain exchange sort, which fixes the order of equal values.
    CStdArray<int> values = aRuleLhs;
    // Records for each sorted value the rule it came from, so that Read can undo the sort.
    CStdArray<int> placement;
    placement.SetSize(values.GetSize());
    for (int i = 0; i < placement.GetSize(); ++i)
        placement[i] = i;
    int* pValues = values.GetData();
    int* pPlacement = placement.GetData();
    // Left sides {5, 7, 6} become {7, 6, 5} with placement {1, 2, 0}. Equal values are not swapped
    // with each other, yet may still change order: {5, 5, 7} gives placement {2, 1, 0}. Another
    // sorting method could therefore write a different file for the same parser.
    for (int i = 0; i < values.GetSize(); ++i)
    {
        for (int j = i; j < values.GetSize(); ++j)
        {
            if (pValues[i] < pValues[j])
            {
                std::swap(pValues[i], pValues[j]);
                std::swap(pPlacement[i], pPlacement[j]);
            }
        }
    }

    // The order of these calls is the file layout, and Read must repeat it exactly. The chain
    // stops at the first failure. Counts such as nSymbols and nRules are not written, since Read
    // derives them from the array sizes.
    return serializer.SaveObject(tokenizer.GetDefinitions()) && serializer.WriteChar(tokenizer.HasGarbage()) &&
           serializer.WriteInt32(nStates) && serializer.WriteInt32(nTokens) && serializer.SaveObject(astrSymbols) &&
           serializer.WriteIntArray(aTranslate) && serializer.WriteIntArray(aItems) &&
           serializer.WriteIntArray(values) && serializer.WriteIntArray(placement) &&
           serializer.WriteIntArray(aRuleItem) && serializer.WriteIntArray(aRuleLength) &&
           serializer.WriteIntArray(aDefaultReduction) && serializer.WriteIntArray(aDefaultGoto) &&
           serializer.WriteIntArray(aActionBase) && serializer.WriteIntArray(aGotoBase) &&
           serializer.WriteIntArray(aCheck) && serializer.WriteIntArray(aTable) &&
           serializer.WriteIntArray(aRuleAction) && serializer.WriteIntArray(aRuleDefaultAction) &&
           serializer.SaveObject(lstActions.Get()) && serializer.SaveObject(lstDefaultActions.Get());
}

// Loads in stages that depend on each other: raw fields, left sides, derived counts, tokenizer,
// table checks, then actions. Every failure path resets the parser, so no half-loaded tables stay
// behind.
bool CRumaParser::Read(CStdSerializer& serializer)
{
    Reset();
    CRumaTokenDefTree definitions;
    bool bGarbage = false;
    CStdArray<int> values;
    CStdArray<int> placement;
    // Most fields are read straight into the members, so a failure midway leaves some of them
    // filled; the Reset below clears them.
    const bool bRead =
        serializer.LoadObject(definitions) && serializer.ReadChar(bGarbage) && serializer.ReadInt32(nStates) &&
        serializer.ReadInt32(nTokens) && serializer.LoadObject(astrSymbols) && serializer.ReadIntArray(aTranslate) &&
        serializer.ReadIntArray(aItems) && serializer.ReadIntArray(values) && serializer.ReadIntArray(placement) &&
        serializer.ReadIntArray(aRuleItem) && serializer.ReadIntArray(aRuleLength) &&
        serializer.ReadIntArray(aDefaultReduction) && serializer.ReadIntArray(aDefaultGoto) &&
        serializer.ReadIntArray(aActionBase) && serializer.ReadIntArray(aGotoBase) && serializer.ReadIntArray(aCheck) &&
        serializer.ReadIntArray(aTable) && serializer.ReadIntArray(aRuleAction) &&
        serializer.ReadIntArray(aRuleDefaultAction) && serializer.LoadObject(lstActions.Edit()) &&
        serializer.LoadObject(lstDefaultActions.Edit());
    if (!bRead)
    {
        Reset();
        return false;
    }

    auto refuse = [&](const char* reason) {
        Reset();
        return serializer.SetError(reason);
    };

    // The left sides come back through their placement.
    if (placement.GetSize() != values.GetSize() || !CStdArrayEx<int, int>::IsPermutation(placement, values.GetSize()))
        return refuse("Invalid parser tables!");
    // Undoes the sort in Write: values {7, 6, 5} with placement {1, 2, 0} give {5, 7, 6} again.
    // The permutation check above guarantees that each index is in range and each rule is filled
    // exactly once.
    aRuleLhs.SetSize(values.GetSize());
    for (int i = 0; i < placement.GetSize(); ++i)
        aRuleLhs[placement[i]] = values[i];

    // The counts the others follow from come first.
    if (nTokens < 0 || nTokens > astrSymbols.GetSize())
        return refuse("Invalid parser tables!");
    // Tokens take the first symbol numbers and nonterminals follow. With 10 symbols and 4 tokens,
    // the nonterminals are 4 to 9 and the start symbol is 4.
    nSymbols = astrSymbols.GetSize();
    nNonterminals = nSymbols - nTokens;
    nRules = aRuleLhs.GetSize();
    // The closing 0 of aItems, which CheckTables requires when there are states, is not counted as
    // an item.
    nItems = aItems.GetSize() - 1;
    iStartSymbol = nTokens;
    nTableSize = aTable.GetSize();

    // A saved garbage definition is taken out before the tokenizer adds its
    // own, which then gets the same (last) token id again.
    if (bGarbage)
    {
        // Searches from the last slot down and removes only the first match found.
        for (int node = definitions.GetSlotCount() - 1; node >= 0; --node)
        {
            if (definitions.IsNode(node) && definitions.ItemAt(node).iKind == TD_GARBAGE)
            {
                definitions.DeleteNode(node);
                definitions.AssignTokenIds();
                break;
            }
        }
    }
    // Must run before CheckTables, which compares the size of aTranslate with the tokenizer's
    // token id count. `definitions` is moved from and must not be used afterwards.
    if (!tokenizer.SetDefinitions(std::move(definitions), bGarbage))
    {
        // The message is taken before Reset, so that clearing the parser cannot affect it.
        const CStdString message = tokenizer.GetMessage();
        Reset();
        return serializer.SetError(message.IsEmpty() ? "Invalid token definitions!" : message.GetString());
    }

    CStdString reason;
    if (!CheckTables(reason))
        return refuse(reason.GetString());

    // Only checked tables get this far. The action mode is not part of the file, so a loaded
    // parser starts with its explicit actions.
    InstallActions(ACTION_MODE_EXPLICIT);
    return true;
}

// `reason` is preset so that the plain `return false` exits carry a message. It has meaning only
// when the result is false, because the exit for an empty parser returns true without clearing it.
bool CRumaParser::CheckTables(CStdString& reason) const
{
    reason = "Invalid parser tables!";
    if (nStates < 0 || nTokens < 3 || nTokens > nSymbols)
        return false;
    if (aTranslate.GetSize() != tokenizer.GetTokenIdCount())
        return false;
    // An entry is either -1 or a token symbol below nTokens.
    for (const int s : aTranslate)
        if (s < -1 || s >= nTokens)
            return false;
    if (nStates == 0)
    {
        // An empty parser: nothing the driver could run.
        return aActionBase.IsEmpty() && aTable.IsEmpty();
    }

    // Rules and items.
    if (nRules < 1 || nNonterminals < 1 || aRuleItem.GetSize() != nRules || aRuleLength.GetSize() != nRules)
        return false;
    if (aItems.IsEmpty() || aItems[aItems.GetSize() - 1] != 0)
        return false;
    // Each rule's symbols lie in a row in aItems, followed by -(r + 1). With rule 0 of length 2
    // and rule 1 empty, aItems could be {5, 3, -1, -2, 0}, where rule 0 starts at 0 and rule 1 at
    // 3.
    for (int r = 0; r < nRules; ++r)
    {
        const int lhs = aRuleLhs[r];
        const int first = aRuleItem[r];
        const int length = aRuleLength[r];
        // The sum is formed in long long because a start and length from a damaged file could
        // overflow int and slip past the bound.
        if (lhs < nTokens || lhs >= nSymbols || first < 0 || length < 0 ||
            static_cast<long long>(first) + length >= aItems.GetSize())
            return false;
        for (int i = first; i < first + length; ++i)
            if (aItems[i] < 1 || aItems[i] >= nSymbols)
                return false;
        if (aItems[first + length] != -(r + 1))
            return false;
    }

    // Packed tables.
    if (aDefaultReduction.GetSize() != nStates || aActionBase.GetSize() != nStates ||
        aGotoBase.GetSize() != nNonterminals || aDefaultGoto.GetSize() != nNonterminals ||
        aCheck.GetSize() != aTable.GetSize())
        return false;
    // The upper bound includes nRules and 0 is accepted too, so these values are not plain
    // zero-based rule indexes.
    for (const int d : aDefaultReduction)
        if (d < 0 || d > nRules)
            return false;
    for (const int g : aDefaultGoto)
        if (g < -1 || g >= nStates)
            return false;
    // With 4 rules and 10 states, entries from -4 to 9 pass. INT_MIN lies outside that range and
    // is let through separately.
    for (const int v : aTable)
        if (v != INT_MIN && (v < -nRules || v >= nStates))
            return false;

    // Action trees.
    if (aRuleAction.GetSize() != nRules || aRuleDefaultAction.GetSize() != nRules)
        return false;
    // Runs before the reference checks, so those only walk trees whose kinds and depth have been
    // accepted.
    if (!CheckActionList(lstActions, reason) || !CheckActionList(lstDefaultActions, reason))
        return false;
    reason = "Invalid parser tables!";
    for (int r = 0; r < nRules; ++r)
    {
        // -1 marks a rule without an action. IsTree is asked first because CheckReferences starts
        // from the root of that entry.
        const int action = aRuleAction[r];
        if (action != -1 && (!lstActions->IsTree(action) || !CheckReferences(lstActions, action, aRuleLength[r])))
            return false;
        const int fallback = aRuleDefaultAction[r];
        if (fallback != -1 &&
            (!lstDefaultActions->IsTree(fallback) || !CheckReferences(lstDefaultActions, fallback, aRuleLength[r])))
            return false;
    }
    reason.Empty();
    return true;
}

bool CRumaParser::Export(const CStdString& path)
{
    // Cleared first, so a message from an earlier call does not outlast a successful export.
    strMessage.Empty();
    CStdString host;
    CStdString reason;
    if (!HostPathOf(path, host, reason))
    {
        strMessage.Format("Could not export '%s'!\n%s", CStdPath(path).GetHostText().GetString(), reason.GetString());
        return false;
    }
    CStdSerializer serializer;
    if (!serializer.Save(*this, host))
    {
        strMessage.Format("Could not export '%s'!\n", CStdPath(path).GetHostText().GetString());
        strMessage += serializer.GetError();
        return false;
    }
    return true;
}

// A bad path is refused before the tables are touched. Once Read has started, a failure leaves the
// parser reset, not holding its former tables.
bool CRumaParser::Import(const CStdString& path)
{
    strMessage.Empty();
    CStdString host;
    CStdString reason;
    if (!HostPathOf(path, host, reason))
    {
        strMessage.Format("Could not import '%s'!\n%s", CStdPath(path).GetHostText().GetString(), reason.GetString());
        return false;
    }
    CStdSerializer serializer;
    if (!serializer.Load(*this, host))
    {
        const CStdString error = serializer.GetError();
        strMessage.Format("Could not import '%s'!\n", CStdPath(path).GetHostText().GetString());
        strMessage += error;
        return false;
    }
    return true;
}

// ---- action installation --------------------------------------------------------------

void CRumaParser::InstallActions(int mode)
{
    // The mode is stored even if no case matches; the installed actions then stay as they were.
    iActionMode = mode;
    switch (mode)
    {
    case ACTION_MODE_EXPLICIT:
        InstallActionList(lstActions, aRuleAction);
        break;
    case ACTION_MODE_DEFAULT:
        InstallActionList(lstDefaultActions, aRuleDefaultAction);
        break;
    case ACTION_MODE_MERGED:
    {
        CRumaActionTreesRef merged;
        // Starting from the explicit list keeps the entry numbers in aRuleAction valid for the
        // merged one.
        merged = lstActions.Get();
        CStdArray<int> entries;
        entries.SetSize(aRuleAction.GetSize());
        for (int r = 0; r < aRuleAction.GetSize(); ++r)
        {
            entries[r] = aRuleAction[r];
            // A rule beyond the end of the default array counts as having no default action.
            const int fallback = r < aRuleDefaultAction.GetSize() ? aRuleDefaultAction[r] : -1;
            if (entries[r] == -1 && fallback != -1)
            {
                // Entry numbers belong to one list, so a default tree is copied in and given a new
                // entry. With explicit {2, -1, -1} and defaults {0, 1, -1}, rule 0 keeps 2, rule 1
                // gets a copy of default tree 1, and rule 2 stays at -1.
                const int copy =
                    merged.Edit().CopyNodes(lstDefaultActions, lstDefaultActions->GetTreeRoot(fallback), -1);
                entries[r] = merged.Edit().AddTree(copy);
            }
        }
        InstallActionList(merged, entries);
        break;
    }
    default:
        break;
    }
}

void CRumaParser::InstallActionList(const CRumaActionTreesRef& list, const CStdArray<int>& aEntries)
{
    // Set first, because the names below and CountSymbolUses both read the installed list and not
    // the argument.
    lstParseActions = list;

    // The text of every node by node index, for the names of the nodes the
    // reductions make.
    int highest = -1;
    for (int node = 0; node < lstParseActions->GetSlotCount(); ++node)
        if (lstParseActions->IsNode(node))
            highest = node;
    astrNodeNames.Clear();
    if (highest >= 0)
    {
        // Sized to the highest used node, so a node index works directly as an array index. With
        // nodes in slots 0, 2 and 3 there are four entries, and entry 1 is given no text.
        CStdArray<CStdString> texts;
        texts.SetSize(highest + 1);
        for (int node = 0; node <= highest; ++node)
            if (lstParseActions->IsNode(node))
                texts[node] = lstParseActions->ItemAt(node).strText;
        astrNodeNames = std::move(texts);
    }

    // Must be in place before the loop below, since CountSymbolUses looks up each rule's entry
    // here.
    aRuleActionIndex = aEntries;
    aaSymbolUses.RemoveAll();
    aaSymbolUses.SetSize(aEntries.GetSize());
    for (int r = 0; r < aEntries.GetSize(); ++r)
        CountSymbolUses(r);
    // Comes last, when the list, the entries and the use counts are all set.
    PrepareFlatActions();
}

// Counts how often a rule's action refers to each right side position. For length 3 and references
// to 0, 2 and 2, the counts are {1, 0, 2}.
void CRumaParser::CountSymbolUses(int iRule)
{
    if (iRule < 0 || iRule >= aaSymbolUses.GetSize())
        return;
    CStdArray<int>& counts = aaSymbolUses[iRule];
    const int length = iRule < aRuleLength.GetSize() ? aRuleLength[iRule] : 0;
    counts.RemoveAll();
    counts.SetSize(length);
    // Zeroed before the early return below, so a rule without an action still has a full row of
    // zero counts.
    for (int i = 0; i < length; ++i)
        counts[i] = 0;
    const int entry = iRule < aRuleActionIndex.GetSize() ? aRuleActionIndex[iRule] : -1;
    if (!lstParseActions->IsTree(entry))
        return;
    CStdArray<int> nodes;
    for (int root = lstParseActions->GetTreeRoot(entry); lstParseActions->IsNode(root);
         root = lstParseActions->NextSibling(root))
        lstParseActions->CollectNodes(nodes, TREE_PRE_ORDER, root);
    for (const int n : nodes)
    {
        const CRumaActionTreeNode& item = lstParseActions->ItemAt(n);
        // The range test keeps the index inside `counts` whatever list is installed, including one
        // that did not pass through CheckTables.
        if (item.iKind == ACT_SYMBOL && item.iValue >= 0 && item.iValue < length)
            ++counts[item.iValue];
    }
}

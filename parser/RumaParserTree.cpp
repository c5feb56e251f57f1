// Tree building during reductions: every shifted token becomes a leaf value,
// every reduction evaluates the rule's action tree against the values of its
// right-side symbols. A value is an entry of the parse forest (its chain of
// top-level nodes) or -1 for the empty value.
#include "parser/RumaParser.h"

#include <algorithm>
#include <climits>
#include <vector>

namespace {

// Empties an array but keeps its block (a resize to 0 would give it back),
// for the lists that every reduction fills and empties again.
inline void EmptyKeep(CStdArray<int>& array)
{
    if (array.GetSize() > 0)
        array.RemoveAt(0, array.GetSize());
}

} // namespace

// ---- values -----------------------------------------------------------------------

void CRumaParser::RecordValue(int entry)
{
    if (entry >= 0)
        aTempValues.Add(entry);
}

// A value of one new node (not yet in any list of the reduction).
int CRumaParser::NewValue(int node)
{
    const int entry = node < 0 ? -1 : lstForest.AddTree(node);
    SetTail(entry, node);
    RecordValue(entry);
    return entry;
}

// A value for a chain of unlinked top-level nodes (-1: no nodes).
int CRumaParser::AddValue(int firstNode)
{
    const int entry = lstForest.AddEntry(firstNode);
    SetTail(entry, -1);
    RecordValue(entry);
    return entry;
}

void CRumaParser::DiscardValue(int value)
{
    if (lstForest.IsTree(value))
        lstForest.DeleteEntry(value);
}

CStdString CRumaParser::NodeName(int node) const
{
    if (!lstForest.IsNode(node))
        return CStdString();
    const CRumaParseTreeNode& item = lstForest.ItemAt(node);
    if (item.iName >= 0)
        return item.iName < astrNodeNames->GetSize() ? astrNodeNames.Get()[item.iName] : CStdString();
    if (item.iFirstToken >= 0 && item.iFirstToken < tokenizer.GetTokenCount())
        return tokenizer.GetTokenText(item.iFirstToken);
    return CStdString();
}

int CRumaParser::AddLeaf(int iName, int iFirst, int iLast)
{
    CRumaParseTreeNode item = nodeTemplate;
    item.iName = iName;
    item.iFirstToken = iFirst;
    item.iLastToken = iLast;
    const int entry = lstForest.NewEntry(item, -1);
    SetTail(entry, lstForest.GetTreeRoot(entry));
    return entry;
}

// The last top-level node of an entry's chain is remembered, so that
// joining a long list with one more value does not walk the list again.
void CRumaParser::SetTail(int entry, int tail)
{
    if (entry < 0)
        return;
    if (static_cast<int>(m_aTail.size()) <= entry)
        m_aTail.resize(static_cast<std::size_t>(entry) + 1, -1);
    m_aTail[static_cast<std::size_t>(entry)] = tail;
}

int CRumaParser::GetTail(int entry) const
{
    const int head = lstForest.GetTreeRoot(entry);
    if (!lstForest.IsNode(head))
        return -1;
    if (entry < static_cast<int>(m_aTail.size()))
    {
        const int tail = m_aTail[static_cast<std::size_t>(entry)];
        if (lstForest.IsNode(tail) && lstForest.NextSibling(tail) == -1 && lstForest.GetParent(tail) == -1)
            return tail;
    }
    return lstForest.GetLastSibling(head);
}

int CRumaParser::Join(const int* pValues, int nValues)
{
    int result = -1;
    int tail = -1;
    for (int i = 0; i < nValues; ++i)
    {
        const int value = pValues[i];
        if (value == -1 || !lstForest.IsTree(value) || value == result)
            continue;
        if (result == -1)
        {
            result = value;
            tail = GetTail(result);
            continue;
        }
        const int first = lstForest.GetTreeRoot(value);
        if (lstForest.IsNode(first))
        {
            const int valueTail = GetTail(value);
            if (tail == -1)
            {
                lstForest.aiEntryRoot[result] = first;
            }
            else
            {
                // Both are top-level chains: splice the later one behind.
                auto* nodes = lstForest.aNodes.GetData();
                nodes[tail].iNext = first;
                nodes[first].iPrevious = tail;
            }
            tail = valueTail;
        }
        lstForest.RemoveEntry(value);
    }
    if (result != -1)
        SetTail(result, tail);
    return result;
}

int CRumaParser::JoinAll(int nLength)
{
    const int size = aValues.GetSize();
    if (nLength <= 0 || nLength > size)
        return -1;
    return Join(aValues.GetData() + (size - nLength), nLength);
}

// ---- driver steps -----------------------------------------------------------------

void CRumaParser::ResetForest(int tokenCount)
{
    auto& nodes = lstForest.aNodes;
    // The last parse's slots per token; before that, one slot per token, or
    // four where every reduction makes a node of its own.
    long long expected = tokenCount;
    if (m_nForestTokens > 0 && nodes.GetSize() > 0)
        expected = static_cast<long long>(nodes.GetSize()) * tokenCount / m_nForestTokens;
    else if (iActionMode == ACTION_MODE_DEFAULT || iActionMode == ACTION_MODE_MERGED)
        expected *= 4;
    expected += 1024;
    if (expected > 2147483647LL)
        expected = 2147483647LL;
    m_nForestTokens = tokenCount;

    // A block that is not much larger than needed is kept even when it is
    // short: growing it copies the slots in use once, a fresh block would
    // have to be touched page by page all over again.
    const long long capacity = nodes.GetCapacity();
    if (capacity > 0 && capacity <= 4 * expected)
    {
        // Emptied in place: the pool keeps its block (and its pages).
        lstForest.iRoot = -1;
        lstForest.nCount = 0;
        EmptyKeep(lstForest.aiFree);
        nodes.RemoveAt(0, nodes.GetSize());
        lstForest.abEntryUsed.RemoveAt(0, lstForest.abEntryUsed.GetSize());
        EmptyKeep(lstForest.aiEntryRoot);
        EmptyKeep(lstForest.aiFreeEntries);
        return;
    }
    lstForest.RemoveAll();
    nodes.SetSize(0, 10000);
    // Reserved, not touched: pages come in as the nodes are made.
    nodes.AddCapacity(static_cast<int>(std::min(expected + expected / 8, 2147483647LL)));
}

// A new node from nodeTemplate with that name and token range (no
// temporary node: parses make millions of them).
int CRumaParser::NewForestNode(int iName, int iFirst, int iLast)
{
    const int node = lstForest.NewNode(nodeTemplate, -1);
    if (node >= 0)
    {
        CRumaParseTreeNode& item = lstForest.aNodes.GetData()[node].item;
        item.iName = iName;
        item.iFirstToken = iFirst;
        item.iLastToken = iLast;
    }
    return node;
}

void CRumaParser::Shift(int iToken)
{
    const int node = NewForestNode(-1, iToken, iToken);
    const int entry = node < 0 ? -1 : lstForest.AddTree(node);
    SetTail(entry, node);
    aValues.Add(entry);
    aValueFirstToken.Add(iToken);
    aValueLastToken.Add(iToken);
}

// ---- flat actions -------------------------------------------------------------------

// The positions of a symbol reference or of a join of symbol references, in
// evaluation order; false for anything else.
bool CRumaParser::CollectFlatPositions(int node, std::vector<int>& positions) const
{
    if (!lstParseActions->IsNode(node))
        return false;
    const CRumaActionTreeNode& item = lstParseActions->ItemAt(node);
    if (item.iKind == ACT_SYMBOL)
    {
        positions.push_back(item.iValue);
        return true;
    }
    if (item.iKind != ACT_JOIN)
        return false;
    for (int child = lstParseActions->FirstChild(node); child != -1; child = lstParseActions->NextSibling(child))
        if (!CollectFlatPositions(child, positions))
            return false;
    return true;
}

void CRumaParser::PrepareLoopCheck()
{
    m_bNoReductionLoops = false;
    const int ruleCount = aRuleLength.GetSize();
    if (aRuleLhs.GetSize() != ruleCount || aRuleItem.GetSize() != ruleCount || nSymbols <= nTokens)
        return;
    // Unit rules as edges from the left side to the right-side nonterminal.
    const int nonterminalCount = nSymbols - nTokens;
    std::vector<std::vector<int>> edges(static_cast<std::size_t>(nonterminalCount));
    for (int r = 0; r < ruleCount; ++r)
    {
        const int k = aRuleLength[r];
        if (k <= 0)
            return; // an empty rule: reductions may repeat without popping
        if (k != 1)
            continue;
        const int item = aRuleItem[r];
        if (item < 0 || item >= aItems.GetSize())
            return;
        const int lhs = aRuleLhs[r] - nTokens;
        const int rhs = aItems[item] - nTokens;
        if (lhs < 0 || lhs >= nonterminalCount)
            return;
        if (rhs >= 0 && rhs < nonterminalCount)
            edges[static_cast<std::size_t>(lhs)].push_back(rhs);
    }
    // A cycle among them (depth-first, iteratively): 1 on the path, 2 done.
    std::vector<unsigned char> mark(static_cast<std::size_t>(nonterminalCount), 0);
    std::vector<std::pair<int, std::size_t>> path;
    for (int start = 0; start < nonterminalCount; ++start)
    {
        if (mark[static_cast<std::size_t>(start)] != 0)
            continue;
        mark[static_cast<std::size_t>(start)] = 1;
        path.emplace_back(start, 0);
        while (!path.empty())
        {
            auto& [a, next] = path.back();
            const auto& out = edges[static_cast<std::size_t>(a)];
            if (next == out.size())
            {
                mark[static_cast<std::size_t>(a)] = 2;
                path.pop_back();
                continue;
            }
            const int b = out[next++];
            if (mark[static_cast<std::size_t>(b)] == 1)
                return;
            if (mark[static_cast<std::size_t>(b)] == 0)
            {
                mark[static_cast<std::size_t>(b)] = 1;
                path.emplace_back(b, 0);
            }
        }
    }
    m_bNoReductionLoops = true;
}

void CRumaParser::PrepareFlatActions()
{
    PrepareLoopCheck();
    const int ruleCount = aRuleLength.GetSize();
    m_aFlat.assign(static_cast<std::size_t>(ruleCount), SFlatAction());
    m_aPassThrough.assign(static_cast<std::size_t>(ruleCount), 0);
    m_aFlatPositions.clear();
    std::vector<int> positions;
    for (int r = 0; r < ruleCount; ++r)
    {
        const int k = aRuleLength[r];
        if (k <= 0)
            continue;
        int action = -1;
        if (r < aRuleActionIndex.GetSize())
            action = lstParseActions->GetTreeRoot(aRuleActionIndex[r]);
        int iName = -1;
        bool bAll = false;  // all right-side values, as a join of every position
        bool bRefs = false; // symbol references, which the use counts must agree with
        positions.clear();
        if (action == -1)
        {
            bAll = true;
        }
        else
        {
            // A further root is a link directive, which the full evaluation runs.
            if (lstParseActions->NextSibling(action) != -1)
                continue;
            const CRumaActionTreeNode& item = lstParseActions->ItemAt(action);
            switch (item.iKind)
            {
            case ACT_ALL:
                bAll = true;
                break;
            case ACT_EMPTY:
                break;
            case ACT_NODE_NAME:
                iName = action;
                break;
            case ACT_SYMBOL:
            case ACT_JOIN:
                if (!CollectFlatPositions(action, positions))
                    continue;
                bRefs = true;
                break;
            case ACT_NODE:
            {
                const int head = lstParseActions->FirstChild(action);
                const int group = lstParseActions->NextSibling(head);
                if (lstParseActions->GetKind(head) != ACT_NODE_NAME || lstParseActions->FirstChild(head) != -1 ||
                    group == -1)
                    continue;
                iName = head;
                if (lstParseActions->GetKind(group) == ACT_ALL)
                {
                    bAll = true;
                    break;
                }
                if (!CollectFlatPositions(group, positions))
                    continue;
                bRefs = true;
                // Operands after the group are never evaluated, but their
                // references still count: the use counts below catch them.
                break;
            }
            default:
                continue;
            }
        }
        if (bAll)
        {
            for (int j = 0; j < k; ++j)
                positions.push_back(j);
        }
        if (bRefs)
        {
            // Each position once, and no reference anywhere else in the
            // action: then every reference takes the value itself.
            if (r >= aaSymbolUses.GetSize() || aaSymbolUses[r].GetSize() != k)
                continue;
            const int* pUses = aaSymbolUses[r].GetData();
            std::vector<int> seen(static_cast<std::size_t>(k), 0);
            bool bFlat = true;
            for (const int j : positions)
            {
                if (j < 0 || j >= k || seen[static_cast<std::size_t>(j)]++ != 0 || pUses[j] != 1)
                    bFlat = false;
            }
            int nUses = 0;
            for (int j = 0; j < k; ++j)
                nUses += pUses[j];
            if (!bFlat || nUses != static_cast<int>(positions.size()))
                continue;
        }
        SFlatAction& flat = m_aFlat[static_cast<std::size_t>(r)];
        flat.nLength = k;
        flat.iName = iName;
        flat.iFirst = static_cast<int>(m_aFlatPositions.size());
        flat.nPositions = static_cast<int>(positions.size());
        m_aFlatPositions.insert(m_aFlatPositions.end(), positions.begin(), positions.end());
        if (k == 1 && iName == -1 && positions.size() == 1)
            m_aPassThrough[static_cast<std::size_t>(r)] = 1;
    }
}

int CRumaParser::AdoptChain(int parent, int first)
{
    auto* nodes = lstForest.aNodes.GetData();
    const int last = nodes[parent].iLastChild;
    if (last == -1)
        nodes[parent].iFirstChild = first;
    else
        nodes[last].iNext = first;
    nodes[first].iPrevious = last;
    int c = first;
    for (;;)
    {
        nodes[c].iParent = parent;
        const int next = nodes[c].iNext;
        if (next == -1)
            break;
        c = next;
    }
    nodes[parent].iLastChild = c;
    return c;
}

// The value of a flat action over the slots from p0 on: the values at the
// positions joined in order, under a new named node when the action names
// one. The values taken are removed, the others stay for the caller.
int CRumaParser::ReduceFlat(const SFlatAction& flat, int p0, int iFirst, int iLast)
{
    const int* pSlots = aValues.GetData() + p0;
    const int* pPositions = m_aFlatPositions.data() + flat.iFirst;
    int value = -1;
    int tail = -1;
    if (flat.iName != -1)
    {
        const int parent = NewForestNode(flat.iName, iFirst, iLast);
        if (parent < 0)
            return -1;
        // The values' nodes become the parent's children. The first value
        // taken lends its entry to the result; the others are removed.
        for (int i = 0; i < flat.nPositions; ++i)
        {
            const int v = pSlots[pPositions[i]];
            if (v == -1 || !lstForest.IsTree(v) || v == value)
                continue;
            const int first = lstForest.aiEntryRoot.GetData()[v];
            if (lstForest.IsNode(first))
                AdoptChain(parent, first);
            if (value == -1)
                value = v;
            else
                lstForest.RemoveEntry(v);
        }
        if (value == -1)
            value = lstForest.AddTree(parent);
        else
            lstForest.aiEntryRoot.GetData()[value] = parent;
        SetTail(value, parent);
        return value;
    }
    for (int i = 0; i < flat.nPositions; ++i)
    {
        const int v = pSlots[pPositions[i]];
        if (v == -1 || !lstForest.IsTree(v) || v == value)
            continue;
        if (value == -1)
        {
            // The first value in use is the result (with or without nodes).
            value = v;
            tail = GetTail(v);
            continue;
        }
        const int first = lstForest.aiEntryRoot.GetData()[v];
        if (lstForest.IsNode(first))
        {
            // Both are top-level chains: the later one goes behind.
            const int last = GetTail(v);
            auto* nodes = lstForest.aNodes.GetData();
            if (tail == -1)
            {
                lstForest.aiEntryRoot.GetData()[value] = first;
            }
            else
            {
                nodes[tail].iNext = first;
                nodes[first].iPrevious = tail;
            }
            tail = last;
        }
        lstForest.RemoveEntry(v);
    }
    if (value != -1)
        SetTail(value, tail);
    return value;
}

void CRumaParser::Reduce(int iRule, int nLength)
{
    if (nLength <= 0)
    {
        aValues.Add(-1);
        aValueFirstToken.Add(-1);
        aValueLastToken.Add(-1);
        return;
    }
    const int size = aValues.GetSize();
    const int p0 = size - nLength;
    (void)aValues[p0]; // a length beyond the stack is the caller's fault

    int first = -1;
    int last = -1;
    {
        const int* pFirst = aValueFirstToken.GetData();
        const int* pLast = aValueLastToken.GetData();
        for (int p = p0; p < size; ++p)
        {
            if (pFirst[p] != -1)
            {
                first = pFirst[p];
                break;
            }
        }
        if (first != -1)
        {
            for (int p = size - 1; p >= p0; --p)
            {
                if (pLast[p] != -1)
                {
                    last = pLast[p];
                    break;
                }
            }
        }
    }

    int value = -1;
    const SFlatAction* pFlat = nullptr;
    if (iActionMode != ACTION_MODE_NONE && iRule >= 0 && static_cast<std::size_t>(iRule) < m_aFlat.size() &&
        m_aFlat[static_cast<std::size_t>(iRule)].nLength == nLength)
        pFlat = &m_aFlat[static_cast<std::size_t>(iRule)];

    if (pFlat != nullptr && nLength == 1 && pFlat->iName == -1 && pFlat->nPositions == 1)
    {
        // A chain rule passes its value on: the slot keeps it.
        int* pSlot = aValues.GetData() + p0;
        if (*pSlot != -1 && !lstForest.IsTree(*pSlot))
            *pSlot = -1;
        aValueFirstToken.GetData()[p0] = first;
        aValueLastToken.GetData()[p0] = last;
        return;
    }

    if (pFlat != nullptr)
    {
        value = ReduceFlat(*pFlat, p0, first, last);
    }
    else
    {
        aSymbolUses.SetSize(nLength);
        int* pUses = aSymbolUses.GetData();
        if (iRule >= 0 && iRule < aaSymbolUses.GetSize() && aaSymbolUses[iRule].GetSize() == nLength)
            std::copy_n(aaSymbolUses[iRule].GetData(), nLength, pUses);
        else
            std::fill_n(pUses, nLength, 0);
        m_aTaken.assign(static_cast<std::size_t>(nLength), 0);

        EmptyKeep(aTempValues);
        if (iActionMode != ACTION_MODE_NONE)
        {
            int action = -1;
            if (iRule >= 0 && iRule < aRuleActionIndex.GetSize())
                action = lstParseActions->GetTreeRoot(aRuleActionIndex[iRule]);
            if (action != -1)
                RunLinkDirectives(action, nLength, first, last);
            static const CStdArray<int> noParameters;
            value = Evaluate(action, nLength, noParameters, first, last);
        }
    }

    for (int p = size - 1; p >= p0; --p)
    {
        const int v = aValues.GetData()[p];
        if (v != -1 && v != value && lstForest.IsTree(v))
            lstForest.DeleteEntry(v);
    }
    if (nLength > 1)
    {
        aValues.SetSize(p0 + 1);
        aValueFirstToken.SetSize(p0 + 1);
        aValueLastToken.SetSize(p0 + 1);
    }
    aValues.GetData()[p0] = value;
    aValueFirstToken.GetData()[p0] = first;
    aValueLastToken.GetData()[p0] = last;

    // Every value made during the reduction that did not end up in the
    // rule's value is unreachable now.
    for (int i = 0; i < aTempValues.GetSize(); ++i)
    {
        const int v = aTempValues.GetData()[i];
        if (v != value && lstForest.IsTree(v))
            lstForest.DeleteEntry(v);
    }
    EmptyKeep(aTempValues);
}

// ---- evaluation -----------------------------------------------------------------------

int CRumaParser::Evaluate(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast)
{
    if (node == -1)
        return JoinAll(nLength);
    if (!lstParseActions->IsNode(node))
        return -1;
    switch (lstParseActions->ItemAt(node).iKind)
    {
    case ACT_ALL:
    case ACT_LINK:
        return JoinAll(nLength);
    case ACT_JOIN:
    {
        std::vector<int> values;
        for (int child = lstParseActions->FirstChild(node); child != -1; child = lstParseActions->NextSibling(child))
            values.push_back(Evaluate(child, nLength, aParameters, iFirst, iLast));
        return values.empty() ? -1 : Join(values.data(), static_cast<int>(values.size()));
    }
    case ACT_SYMBOL:
        return EvaluateSymbolReference(node, nLength);
    case ACT_NODE_NAME:
        return NewValue(NewForestNode(node, iFirst, iLast));
    case ACT_PARAMETER:
        return EvaluateParameter(node, aParameters);
    case ACT_NODE:
        return EvaluateNode(node, nLength, aParameters, iFirst, iLast);
    case ACT_CHILD:
        return EvaluateChild(node, nLength, aParameters, iFirst, iLast);
    case ACT_FIND:
        return EvaluateFind(node, nLength, aParameters, iFirst, iLast);
    case ACT_LOOP:
        return EvaluateLoop(node, nLength, aParameters, iFirst, iLast);
    default:
        return -1;
    }
}

int CRumaParser::EvaluateSymbolReference(int node, int nLength)
{
    if (!lstParseActions->IsNode(node))
        return -1;
    const int j = lstParseActions->ItemAt(node).iValue;
    const int size = aValues.GetSize();
    if (j < 0 || j >= nLength || nLength > size || j >= aSymbolUses.GetSize())
        return -1;
    const int value = aValues[size - nLength + j];
    if (value == -1 || !lstForest.IsTree(value))
        return -1;
    if (--aSymbolUses[j] > 0)
    {
        const int copy = lstForest.CopyEntry(value);
        SetTail(copy, -1);
        RecordValue(copy);
        return copy;
    }
    // The last reference takes the value itself; it is handed out once only,
    // since whoever takes it may move its nodes away.
    if (static_cast<std::size_t>(j) < m_aTaken.size())
    {
        if (m_aTaken[static_cast<std::size_t>(j)])
            return -1;
        m_aTaken[static_cast<std::size_t>(j)] = 1;
    }
    return value;
}

int CRumaParser::EvaluateParameter(int node, const CStdArray<int>& aParameters)
{
    if (!lstParseActions->IsNode(node))
        return -1;
    const int n = lstParseActions->ItemAt(node).iValue;
    if (n < 0 || n >= aParameters.GetSize())
        return -1;
    const int copy = lstForest.CopyEntry(aParameters[n]);
    SetTail(copy, -1);
    RecordValue(copy);
    return copy;
}

// Adds to the use counts the references that one more evaluation of the
// subtree at `node` will make, so that all evaluations but the last copy.
void CRumaParser::RaiseUses(int node, int nLength)
{
    if (!lstParseActions->IsNode(node))
        return;
    std::vector<int> pending{node};
    while (!pending.empty())
    {
        const int n = pending.back();
        pending.pop_back();
        const CRumaActionTreeNode& item = lstParseActions->ItemAt(n);
        if (item.iKind == ACT_SYMBOL && item.iValue >= 0 && item.iValue < nLength &&
            item.iValue < aSymbolUses.GetSize())
            ++aSymbolUses[item.iValue];
        for (int c = lstParseActions->FirstChild(n); c != -1; c = lstParseActions->NextSibling(c))
            pending.push_back(c);
    }
}

int CRumaParser::EvaluateNode(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast)
{
    const int head = lstParseActions->FirstChild(node);
    const int group = lstParseActions->NextSibling(head);
    const int parents = Evaluate(head, nLength, aParameters, iFirst, iLast);
    if (parents == -1 || !lstForest.IsTree(parents))
        return -1;
    for (int x = lstForest.GetTreeRoot(parents); lstForest.IsNode(x);)
    {
        const int next = lstForest.NextSibling(x);
        if (next != -1)
            RaiseUses(group, nLength);
        const int children = Evaluate(group, nLength, aParameters, iFirst, iLast);
        if (children == -1 || !lstForest.IsTree(children))
            break;
        if (children != parents)
        {
            for (int c = lstForest.GetTreeRoot(children); lstForest.IsNode(c);)
            {
                const int following = lstForest.NextSibling(c);
                lstForest.LinkNode(c, x, TREE_LAST_CHILD);
                c = following;
            }
            lstForest.RemoveEntry(children);
        }
        x = next;
    }
    return parents;
}

int CRumaParser::EvaluateChild(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast)
{
    const int treeNode = lstParseActions->FirstChild(node);
    const int indexNode = lstParseActions->NextSibling(treeNode);
    const int tree = Evaluate(treeNode, nLength, aParameters, iFirst, iLast);
    if (tree == -1 || !lstForest.IsTree(tree))
        return -1;
    if (lstParseActions->GetKind(indexNode) != ACT_CHILD_INDEX)
        return -1;
    const int n = lstParseActions->ItemAt(indexNode).iValue;
    std::vector<int> selections;
    for (int x = lstForest.GetTreeRoot(tree); lstForest.IsNode(x); x = lstForest.NextSibling(x))
    {
        if (n >= 0)
        {
            int child = lstForest.FirstChild(x);
            for (int i = 0; i < n && child != -1; ++i)
                child = lstForest.NextSibling(child);
            if (child == -1)
                continue;
            lstForest.UnlinkNode(child);
            selections.push_back(AddValue(child));
        }
        else if (n == ACT_WILDCARD)
        {
            // All children of x, in order, as one value of their own.
            const int firstChild = lstForest.FirstChild(x);
            auto* nodes = lstForest.aNodes.GetData();
            for (int c = firstChild; c != -1; c = nodes[c].iNext)
                nodes[c].iParent = -1;
            nodes[x].iFirstChild = -1;
            nodes[x].iLastChild = -1;
            selections.push_back(AddValue(firstChild));
        }
    }
    if (selections.empty())
        return -1;
    return Join(selections.data(), static_cast<int>(selections.size()));
}

int CRumaParser::EvaluateFind(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast)
{
    const int treeNode = lstParseActions->FirstChild(node);
    const int tree = Evaluate(treeNode, nLength, aParameters, iFirst, iLast);
    if (tree == -1 || !lstForest.IsTree(tree))
        return -1;
    CStdArray<CStdString> names;
    for (int n = lstParseActions->NextSibling(treeNode); n != -1; n = lstParseActions->NextSibling(n))
        names.Add(lstParseActions->ItemAt(n).strText);
    const int head = lstForest.GetTreeRoot(tree);
    if (!lstForest.IsNode(head))
        return -1;
    CStdArray<int> matches;
    lstForest.FindNodesByNames(names, matches, head, [this](int n, const CRumaParseTreeNode&) { return NodeName(n); });
    if (matches.IsEmpty())
        return -1;
    if (matches.GetSize() == 1)
    {
        const int match = matches[0];
        if (match == head)
        {
            // The match heads the operand: it keeps the operand's entry,
            // and what follows it is dropped.
            const int rest = lstForest.NextSibling(head);
            if (rest != -1)
            {
                lstForest.aNodes[head].iNext = -1;
                lstForest.aNodes[rest].iPrevious = -1;
                AddValue(rest);
                SetTail(tree, head);
            }
            return tree;
        }
        lstForest.UnlinkNode(match);
        const int value = AddValue(match);
        DiscardValue(tree);
        return value;
    }
    const int value = lstForest.CopyAsEntry(matches[0]);
    SetTail(value, lstForest.GetTreeRoot(value));
    RecordValue(value);
    for (int i = 1; i < matches.GetSize(); ++i)
    {
        const int copy = lstForest.CopyAsEntry(matches[i]);
        SetTail(copy, lstForest.GetTreeRoot(copy));
        RecordValue(copy);
        Join(value, copy);
    }
    DiscardValue(tree);
    return value;
}

int CRumaParser::EvaluateLoop(int node, int nLength, const CStdArray<int>& aParameters, int iFirst, int iLast)
{
    const int body = lstParseActions->FirstChild(node);
    const int firstArgument = lstParseActions->NextSibling(body);
    if (body == -1 || firstArgument == -1)
        return JoinAll(nLength);
    (void)aParameters; // arguments are evaluated without parameters

    static const CStdArray<int> noParameters;
    std::vector<int> arguments;
    for (int a = firstArgument; a != -1; a = lstParseActions->NextSibling(a))
    {
        const int value = Evaluate(a, nLength, noParameters, iFirst, iLast);
        if (value == -1 || !lstForest.IsTree(value) || !lstForest.IsNode(lstForest.GetTreeRoot(value)))
        {
            DiscardValue(value);
            for (const int v : arguments)
                DiscardValue(v);
            return -1;
        }
        arguments.push_back(value);
    }

    // One single-node value per node of each argument.
    std::vector<std::vector<int>> lists(arguments.size());
    for (std::size_t j = 0; j < arguments.size(); ++j)
    {
        const int entry = arguments[j];
        int n = lstForest.GetTreeRoot(entry);
        lists[j].push_back(entry);
        n = lstForest.NextSibling(n);
        while (n != -1)
        {
            const int next = lstForest.NextSibling(n);
            lstForest.UnlinkNode(n);
            lists[j].push_back(AddValue(n));
            n = next;
        }
        SetTail(entry, lstForest.GetTreeRoot(entry));
    }

    std::vector<std::size_t> position(lists.size(), 0);
    CStdArray<int> parameters;
    parameters.SetSize(static_cast<int>(lists.size()));
    std::vector<int> results;
    for (;;)
    {
        RaiseUses(body, nLength);
        for (std::size_t j = 0; j < lists.size(); ++j)
            parameters[static_cast<int>(j)] = lists[j][position[j]];
        results.push_back(Evaluate(body, nLength, parameters, iFirst, iLast));

        // Odometer: the last list moves fastest.
        std::size_t j = lists.size();
        while (j > 0)
        {
            --j;
            if (++position[j] < lists[j].size())
                break;
            position[j] = 0;
            if (j == 0)
            {
                j = lists.size() + 1; // the first list is exhausted
                break;
            }
        }
        if (j > lists.size())
            break;
    }
    const int value = Join(results.data(), static_cast<int>(results.size()));
    for (const auto& list : lists)
        for (const int v : list)
            if (v != value)
                DiscardValue(v);
    return value;
}

void CRumaParser::RunLinkDirectives(int node, int nLength, int iFirst, int iLast)
{
    static const CStdArray<int> noParameters;
    for (int root = node; lstParseActions->IsNode(root); root = lstParseActions->NextSibling(root))
    {
        if (lstParseActions->ItemAt(root).iKind != ACT_LINK)
            continue;
        const int treeNode = lstParseActions->FirstChild(root);
        const int nameNode = lstParseActions->NextSibling(treeNode);
        if (!lstParseActions->IsNode(nameNode))
            continue;
        const CStdString name = lstParseActions->ItemAt(nameNode).strText;
        const int value = Evaluate(treeNode, nLength, noParameters, iFirst, iLast);
        if (value == -1 || !lstForest.IsTree(value))
            continue;
        for (int x = lstForest.GetTreeRoot(value); lstForest.IsNode(x); x = lstForest.NextSibling(x))
        {
            const CRumaParseTreeNode& item = lstForest.ItemAt(x);
            if (item.iName == -1 && item.iFirstToken >= 0)
                tokenizer.RetypeTokens(item.iFirstToken, name);
        }
    }
}

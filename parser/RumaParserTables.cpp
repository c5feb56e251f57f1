#include "parser/RumaParserTables.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

namespace {

std::uint32_t HashKernel(const int* pItems, int nItems)
{
    std::uint32_t h = 2166136261u;
    for (int i = 0; i < nItems; ++i)
    {
        h ^= static_cast<std::uint32_t>(pItems[i]);
        h *= 16777619u;
    }
    return h ^ static_cast<std::uint32_t>(nItems);
}

// Token sets of the lookahead computation are bit rows of 64-bit words.
void OrWords(std::uint64_t* pDst, const std::uint64_t* pSrc, std::size_t n)
{
    for (std::size_t i = 0; i < n; ++i)
        pDst[i] |= pSrc[i];
}

// The digraph algorithm over a relation given as a list per vertex: every
// row of F (nWidth words) becomes the union of the rows of all vertices reachable from it;
// the vertices of one strongly connected component end with equal rows.
// Iterative, since the relations of large grammars form long chains.
void Digraph(const std::vector<std::vector<int>>& aRelation, std::vector<std::uint64_t>& F, int nWidth)
{
    const int nVertices = static_cast<int>(aRelation.size());
    const int nInfinity = nVertices + 2;
    std::vector<int> aIndex(static_cast<std::size_t>(nVertices), 0);
    std::vector<int> aVertexStack; // above the sentinel: the height of an entry is its position + 1
    struct SFrame
    {
        int x;
        int nHeight;
        std::size_t iNext;
    };
    std::vector<SFrame> aFrames;
    const auto row = [&](int v) { return F.data() + static_cast<std::size_t>(v) * static_cast<std::size_t>(nWidth); };
    const auto enter = [&](int v) {
        aVertexStack.push_back(v);
        const int nHeight = static_cast<int>(aVertexStack.size());
        aIndex[static_cast<std::size_t>(v)] = nHeight;
        aFrames.push_back({v, nHeight, 0});
    };

    for (int x0 = 0; x0 < nVertices; ++x0)
    {
        if (aIndex[static_cast<std::size_t>(x0)] != 0 || aRelation[static_cast<std::size_t>(x0)].empty())
            continue;
        enter(x0);
        while (!aFrames.empty())
        {
            SFrame& frame = aFrames.back();
            const int x = frame.x;
            const std::vector<int>& aNext = aRelation[static_cast<std::size_t>(x)];
            if (frame.iNext < aNext.size())
            {
                const int y = aNext[frame.iNext];
                if (aIndex[static_cast<std::size_t>(y)] == 0)
                {
                    // Visit y first; this edge is taken up again on return.
                    enter(y);
                    continue;
                }
                int& nIndexX = aIndex[static_cast<std::size_t>(x)];
                nIndexX = std::min(nIndexX, aIndex[static_cast<std::size_t>(y)]);
                if (x != y)
                    OrWords(row(x), row(y), static_cast<std::size_t>(nWidth));
                ++frame.iNext;
                continue;
            }
            if (aIndex[static_cast<std::size_t>(x)] == frame.nHeight)
            {
                for (;;)
                {
                    const int v = aVertexStack.back();
                    aVertexStack.pop_back();
                    aIndex[static_cast<std::size_t>(v)] = nInfinity;
                    if (v == x)
                        break;
                    std::memcpy(row(v), row(x), static_cast<std::size_t>(nWidth) * sizeof(std::uint64_t));
                }
            }
            aFrames.pop_back();
        }
    }
}

} // namespace

// ---------------------------------------------------------------------------
// Reset and grammar filling

void CRumaParserTables::ResetTables()
{
    nTokens = 0;
    nNonterminals = 0;
    nSymbols = 0;
    nRules = 0;
    nItems = 0;
    iStartSymbol = -1;
    aTranslate.RemoveAll();
    aItems.RemoveAll();
    aRuleLhs.RemoveAll();
    aRuleItem.RemoveAll();
    astrSymbols.RemoveAll();
    aRuleLength.RemoveAll();
    aDerives.RemoveAll();
    aNullable.RemoveAll();
    nStates = 0;
    aStates.RemoveAll();
    abLookaheadNeeded.RemoveAll();
    aLookaheadStart.RemoveAll();
    aLookaheadRule.RemoveAll();
    abLookaheads.RemoveAll();
    aGotoMap.RemoveAll();
    aGotoFrom.RemoveAll();
    aGotoTo.RemoveAll();
    nVectors = 0;
    nTableSize = 0;
    aVectorTally.RemoveAll();
    aVectorWidth.RemoveAll();
    aDefaultReduction.RemoveAll();
    aDefaultGoto.RemoveAll();
    aActionBase.RemoveAll();
    aGotoBase.RemoveAll();
    aCheck.RemoveAll();
    aTable.RemoveAll();
    aaVectorKeys.RemoveAll();
    aaVectorValues.RemoveAll();
}

int CRumaParserTables::AddRule(int iLhs, const int* pRhs, int nRhs)
{
    const int nRule = aRuleLhs.GetSize() + 1;
    aRuleLhs.Add(iLhs);
    aRuleItem.Add(aItems.GetSize());
    for (int i = 0; i < nRhs; ++i)
        aItems.Add(pRhs[i]);
    aItems.Add(-nRule);
    nRules = nRule;
    return nRule;
}

void CRumaParserTables::EndRules()
{
    nRules = aRuleLhs.GetSize();
    nItems = aItems.GetSize();
    aItems.Add(0);
    iStartSymbol = nRules > 0 ? aRuleLhs[0] : -1;
}

// ---------------------------------------------------------------------------
// Construction

bool CRumaParserTables::BuildTables(CStdString& strMessage)
{
    ComputeRuleLengths();
    ComputeDerives();
    if (!ComputeNullable(strMessage))
        return false;
    BuildAutomaton();
    if (nStates != 0)
    {
        ComputeLookaheadEntries();
        ComputeGotos();
        ComputeLookaheads();
    }
    nVectors = nStates + nNonterminals;
    aVectorTally.SetSize(nVectors);
    aVectorWidth.SetSize(nVectors);
    aaVectorKeys.RemoveAll();
    aaVectorValues.RemoveAll();
    aaVectorKeys.SetSize(nVectors);
    aaVectorValues.SetSize(nVectors);
    BuildStateActions();
    BuildGotoVectors();
    PackVectors();
    return true;
}

void CRumaParserTables::ComputeRuleLengths()
{
    aRuleLength.SetSize(nRules);
    for (int r = 1; r <= nRules; ++r)
    {
        const int nEnd = r < nRules ? aRuleItem[r] : nItems;
        aRuleLength[r - 1] = nEnd - aRuleItem[r - 1] - 1;
    }
}

void CRumaParserTables::ComputeDerives()
{
    aDerives.RemoveAll();
    aDerives.SetSize(nNonterminals);
    for (int r = 1; r <= nRules; ++r)
        aDerives[aRuleLhs[r - 1] - nTokens].Add(r);
}

bool CRumaParserTables::ComputeNullable(CStdString& strMessage)
{
    aNullable.SetSize(nNonterminals);
    for (int i = 0; i < nNonterminals; ++i)
        aNullable[i] = -1;
    int nUndecided = nNonterminals;
    if (nUndecided == 0)
        return true;

    const int* pItems = aItems.GetData();
    int* pNullable = aNullable.GetData();
    // Passes until one decides nothing more. A count limit would refuse long
    // dependency chains that are merely listed in an unlucky order; a pass
    // without progress is the real end, since the next one would repeat it.
    for (;;)
    {
        const int nUndecidedBefore = nUndecided;
        for (int i = nNonterminals - 1; i >= 0; --i)
        {
            if (pNullable[i] != -1)
                continue;
            bool bEveryRuleEndedEarly = true;
            bool bEmpty = false;
            const CStdArray<int>& aRules = aDerives[i];
            for (int k = 0; k < aRules.GetSize() && !bEmpty; ++k)
            {
                bool bUncertain = false;
                bool bEndedEarly = false;
                for (int item = aRuleItem[aRules[k] - 1]; pItems[item] > 0; ++item)
                {
                    const int iSymbol = pItems[item];
                    if (iSymbol < nTokens || pNullable[iSymbol - nTokens] == 0)
                    {
                        bEndedEarly = true;
                        break;
                    }
                    if (pNullable[iSymbol - nTokens] == -1)
                        bUncertain = true;
                }
                if (!bEndedEarly)
                {
                    bEveryRuleEndedEarly = false;
                    if (!bUncertain)
                        bEmpty = true;
                }
            }
            if (bEmpty)
            {
                pNullable[i] = 1;
                --nUndecided;
            }
            else if (bEveryRuleEndedEarly)
            {
                pNullable[i] = 0;
                --nUndecided;
            }
        }
        if (nUndecided == 0)
            return true;
        if (nUndecided == nUndecidedBefore)
            break;
    }

    // What is left waits on itself: each has a rule made only of nullable
    // and undecided nonterminals, as s in "s : a s | b x" with an empty a.
    // None of them is nullable: the rule of a shortest empty derivation uses
    // only symbols with shorter ones, which are all decided 1 by now, so the
    // last pass would have decided it. They are all 0. Refused are those
    // that wait on themselves for no use: the ones that derive no terminal
    // string, and the ones that derive themselves through rules of a single
    // symbol ("a : b ; b : a"), which only repeat what they stand for.
    const std::size_t nNt = static_cast<std::size_t>(nNonterminals);
    std::vector<unsigned char> abProductive(nNt, 0);
    for (bool bChanged = true; bChanged;)
    {
        bChanged = false;
        for (int r = 0; r < nRules; ++r)
        {
            const std::size_t iLhs = static_cast<std::size_t>(aRuleLhs[r] - nTokens);
            if (abProductive[iLhs])
                continue;
            bool bAll = true;
            for (int item = aRuleItem[r]; pItems[item] > 0 && bAll; ++item)
                bAll = pItems[item] < nTokens || abProductive[static_cast<std::size_t>(pItems[item] - nTokens)];
            if (bAll)
            {
                abProductive[iLhs] = 1;
                bChanged = true;
            }
        }
    }

    // Rules of one undecided nonterminal, between undecided nonterminals.
    std::vector<std::vector<int>> aUnitTargets(nNt);
    for (int r = 0; r < nRules; ++r)
    {
        const int iLhs = aRuleLhs[r] - nTokens;
        const int iFirst = pItems[aRuleItem[r]];
        if (pNullable[iLhs] == -1 && aRuleLength[r] == 1 && iFirst >= nTokens && pNullable[iFirst - nTokens] == -1)
            aUnitTargets[static_cast<std::size_t>(iLhs)].push_back(iFirst - nTokens);
    }
    const auto onUnitCycle = [&](int iStart) {
        std::vector<unsigned char> abSeen(nNt, 0);
        std::vector<int> aPending(aUnitTargets[static_cast<std::size_t>(iStart)]);
        while (!aPending.empty())
        {
            const int n = aPending.back();
            aPending.pop_back();
            if (n == iStart)
                return true;
            if (abSeen[static_cast<std::size_t>(n)])
                continue;
            abSeen[static_cast<std::size_t>(n)] = 1;
            for (const int m : aUnitTargets[static_cast<std::size_t>(n)])
                aPending.push_back(m);
        }
        return false;
    };

    CStdString strCandidates;
    for (int i = 0; i < nNonterminals; ++i)
    {
        if (pNullable[i] == -1 && (!abProductive[static_cast<std::size_t>(i)] || onUnitCycle(i)))
        {
            strCandidates += astrSymbols[nTokens + i];
            strCandidates += "\n";
        }
    }
    if (!strCandidates.IsEmpty())
    {
        strMessage = "Error: internal (circular dependency)! Candidates are:\n";
        strMessage += strCandidates;
        return false;
    }
    for (int i = 0; i < nNonterminals; ++i)
    {
        if (pNullable[i] == -1)
            pNullable[i] = 0;
    }
    return true;
}

int CRumaParserTables::NewState(int iAccessingSymbol, const int* pKernel, int nKernel)
{
    const int iState = nStates;
    aStates.SetSize(iState + 1);
    CRumaParserState& state = aStates[iState];
    state.nNumber = iState;
    state.iAccessingSymbol = iAccessingSymbol;
    if (nKernel > 0)
    {
        state.aKernel.SetSize(nKernel);
        std::memcpy(state.aKernel.GetData(), pKernel, static_cast<std::size_t>(nKernel) * sizeof(int));
    }
    ++nStates;
    return iState;
}

// Builds the LR(0) states. States are numbered as they are found and taken
// in turn; for each: its closure, the successor kernels (one per symbol
// after a dot), the states they lead to (found through a hash of their
// kernels, else made) and the rules it reduces by.
class CRumaParserTables::CAutomatonBuilder
{
public:
    explicit CAutomatonBuilder(CRumaParserTables& tables)
        : m_t(tables), m_pItems(tables.aItems.GetData()), m_aNtStamp(static_cast<std::size_t>(tables.nNonterminals), 0)
    {
        SizeKernelLists();
    }

    void Run()
    {
        AddToHash(m_t.NewState(0, nullptr, 0), HashKernel(nullptr, 0));
        for (int i = 0; i < m_t.nStates; ++i)
        {
            Close(i);
            GatherSuccessorKernels();
            LinkSuccessors();
            CollectReductions();
            StoreState(i);
        }
    }

private:
    // Kernel lists per symbol, sized by the symbol's occurrences and reused
    // for every state.
    void SizeKernelLists()
    {
        const int symbolCount = m_t.nSymbols;
        m_aKernelStart.assign(static_cast<std::size_t>(symbolCount) + 1, 0);
        for (int i = 0; i < m_t.nItems; ++i)
        {
            if (m_pItems[i] > 0)
                ++m_aKernelStart[static_cast<std::size_t>(m_pItems[i]) + 1];
        }
        for (int s = 0; s < symbolCount; ++s)
            m_aKernelStart[static_cast<std::size_t>(s) + 1] += m_aKernelStart[static_cast<std::size_t>(s)];
        m_aKernelItems.resize(static_cast<std::size_t>(m_aKernelStart[static_cast<std::size_t>(symbolCount)]));
        m_aKernelFill.assign(static_cast<std::size_t>(symbolCount), 0);
    }

    // States are found through a hash of their kernels: a chain of states
    // per bucket, each state with its kernel's hash.
    void AddToHash(int iState, std::uint32_t h)
    {
        if (static_cast<std::size_t>(iState) >= m_aBucket.size())
        {
            m_aBucket.assign(m_aBucket.size() * 4, -1);
            for (int k = 0; k < iState; ++k)
            {
                int& head = m_aBucket[m_aHash[static_cast<std::size_t>(k)] & (m_aBucket.size() - 1)];
                m_aChain[static_cast<std::size_t>(k)] = head;
                head = k;
            }
        }
        m_aHash.push_back(h);
        m_aChain.push_back(-1);
        int& head = m_aBucket[h & (m_aBucket.size() - 1)];
        m_aChain[static_cast<std::size_t>(iState)] = head;
        head = iState;
    }

    // A nonterminal the closure reaches: marked with the state's stamp and
    // queued once.
    void Reach(int iSymbol)
    {
        if (iSymbol < m_t.nTokens)
            return;
        int& nMark = m_aNtStamp[static_cast<std::size_t>(iSymbol - m_t.nTokens)];
        if (nMark == m_nStamp)
            return;
        nMark = m_nStamp;
        m_aPendingNts.push_back(iSymbol - m_t.nTokens);
    }

    // Closure: kernel items merged with the first items of every rule that
    // the symbols after the dots can start with, found by walking from those
    // symbols through the first symbols of their rules, so that the work
    // follows the closure's size, not the grammar's. A nonterminal belongs
    // to the closure being built when its stamp is the state's number + 1.
    void Close(int i)
    {
        const CStdArray<int>& aStateKernel = m_t.aStates[i].aKernel;
        m_aKernel.assign(aStateKernel.begin(), aStateKernel.end());
        m_nStamp = i + 1;
        m_aPendingNts.clear();
        m_aClosureRules.clear();
        if (m_aKernel.empty())
            Reach(m_t.aRuleLhs[0]);
        else
        {
            for (const int item : m_aKernel)
                Reach(m_pItems[item]);
        }
        while (!m_aPendingNts.empty())
        {
            const int iNt = m_aPendingNts.back();
            m_aPendingNts.pop_back();
            const CStdArray<int>& aRules = m_t.aDerives[iNt];
            for (int k = 0; k < aRules.GetSize(); ++k)
            {
                const int r = aRules[k] - 1;
                m_aClosureRules.push_back(r);
                Reach(m_pItems[m_t.aRuleItem[r]]);
            }
        }
        std::sort(m_aClosureRules.begin(), m_aClosureRules.end());
        m_aClosureItems.clear();
        std::size_t k = 0;
        for (const int r : m_aClosureRules)
        {
            const int item = m_t.aRuleItem[r];
            while (k < m_aKernel.size() && m_aKernel[k] < item)
                m_aClosureItems.push_back(m_aKernel[k++]);
            m_aClosureItems.push_back(item);
        }
        while (k < m_aKernel.size())
            m_aClosureItems.push_back(m_aKernel[k++]);
    }

    // Successor kernels, one per symbol after a dot, in symbol order.
    void GatherSuccessorKernels()
    {
        m_aSymbolsMet.clear();
        for (const int item : m_aClosureItems)
        {
            const int iSymbol = m_pItems[item];
            if (iSymbol <= 0)
                continue;
            int& nFill = m_aKernelFill[static_cast<std::size_t>(iSymbol)];
            if (nFill == 0)
                m_aSymbolsMet.push_back(iSymbol);
            const std::size_t at = static_cast<std::size_t>(m_aKernelStart[static_cast<std::size_t>(iSymbol)] + nFill);
            m_aKernelItems[at] = item + 1;
            ++nFill;
        }
        std::sort(m_aSymbolsMet.begin(), m_aSymbolsMet.end());
    }

    // The state with this kernel; -1 when there is none yet.
    int FindState(const int* pKernel, int nKernel, std::uint32_t h) const
    {
        for (int s = m_aBucket[h & (m_aBucket.size() - 1)]; s != -1; s = m_aChain[static_cast<std::size_t>(s)])
        {
            if (m_aHash[static_cast<std::size_t>(s)] != h)
                continue;
            const CStdArray<int>& aOther = m_t.aStates[s].aKernel;
            if (aOther.GetSize() == nKernel &&
                std::memcmp(aOther.GetData(), pKernel, static_cast<std::size_t>(nKernel) * sizeof(int)) == 0)
                return s;
        }
        return -1;
    }

    // The transitions: each successor kernel's state, made when new.
    void LinkSuccessors()
    {
        m_aTransitions.clear();
        for (const int iSymbol : m_aSymbolsMet)
        {
            const std::size_t symbol = static_cast<std::size_t>(iSymbol);
            const int* pKernel = &m_aKernelItems[static_cast<std::size_t>(m_aKernelStart[symbol])];
            const int nKernel = m_aKernelFill[symbol];
            m_aKernelFill[symbol] = 0;
            const std::uint32_t h = HashKernel(pKernel, nKernel);
            int iFound = FindState(pKernel, nKernel, h);
            if (iFound == -1)
            {
                iFound = m_t.NewState(iSymbol, pKernel, nKernel);
                AddToHash(iFound, h);
            }
            m_aTransitions.push_back(iFound);
        }
    }

    // The rules whose dot stands at their end.
    void CollectReductions()
    {
        m_aReductions.clear();
        for (const int item : m_aClosureItems)
        {
            if (m_pItems[item] < 0)
                m_aReductions.push_back(-m_pItems[item]);
        }
    }

    void StoreState(int i)
    {
        CRumaParserState& state = m_t.aStates[i];
        state.aReductions.SetSize(static_cast<int>(m_aReductions.size()));
        std::copy(m_aReductions.begin(), m_aReductions.end(), state.aReductions.begin());
        state.aTransitions.SetSize(static_cast<int>(m_aTransitions.size()));
        std::copy(m_aTransitions.begin(), m_aTransitions.end(), state.aTransitions.begin());
    }

    CRumaParserTables& m_t;
    const int* const m_pItems;
    std::vector<int> m_aKernelStart;
    std::vector<int> m_aKernelItems;
    std::vector<int> m_aKernelFill;
    std::vector<int> m_aBucket = std::vector<int>(1024, -1);
    std::vector<int> m_aChain;
    std::vector<std::uint32_t> m_aHash;
    std::vector<int> m_aNtStamp; // by nonterminal: stamp of the last closure that reached it
    int m_nStamp = 0;
    std::vector<int> m_aPendingNts;
    std::vector<int> m_aClosureRules;
    std::vector<int> m_aKernel;
    std::vector<int> m_aClosureItems;
    std::vector<int> m_aSymbolsMet;
    std::vector<int> m_aTransitions;
    std::vector<int> m_aReductions;
};

void CRumaParserTables::BuildAutomaton()
{
    aStates.RemoveAll();
    aStates.SetSize(0, 100);
    nStates = 0;
    if (nRules == 0)
        return;
    CAutomatonBuilder(*this).Run();
    AddFinalStates();
}

void CRumaParserTables::AddFinalStates()
{
    // The start state S: state 0's transition on the start symbol, made when
    // there is none, at the place that keeps the transitions ordered.
    int nPos = 0;
    {
        const CStdArray<int>& aTransitions0 = aStates[0].aTransitions;
        while (nPos < aTransitions0.GetSize() && aStates[aTransitions0[nPos]].iAccessingSymbol < iStartSymbol)
            ++nPos;
    }
    int iStart;
    if (nPos < aStates[0].aTransitions.GetSize() &&
        aStates[aStates[0].aTransitions[nPos]].iAccessingSymbol == iStartSymbol)
    {
        iStart = aStates[0].aTransitions[nPos];
    }
    else
    {
        iStart = NewState(iStartSymbol, nullptr, 0);
        aStates[0].aTransitions.InsertAt(nPos, iStart);
    }
    // S shifts the end of input into F, F shifts it into T, where the parse
    // is accepted. F's accessing symbol 0 is the smallest of all, so its
    // transition goes first: S may already have transitions of its own, on
    // nonterminals as well, and those must stay behind the terminal ones.
    const int iFinal = NewState(0, nullptr, 0);
    aStates[iStart].aTransitions.InsertAt(0, iFinal);
    const int iTermination = NewState(0, nullptr, 0);
    aStates[iFinal].aTransitions.Add(iTermination);
}

void CRumaParserTables::ComputeLookaheadEntries()
{
    abLookaheadNeeded.SetSize(nStates);
    aLookaheadStart.SetSize(nStates + 1);
    int nTotal = 0;
    for (int s = 0; s < nStates; ++s)
    {
        aLookaheadStart[s] = nTotal;
        const CRumaParserState& state = aStates[s];
        const int nReductions = state.aReductions.GetSize();
        const bool bNeeded = nReductions > 1 || (nReductions == 1 && state.aTransitions.GetSize() > 0 &&
                                                 aStates[state.aTransitions[0]].iAccessingSymbol < nTokens);
        abLookaheadNeeded[s] = bNeeded ? 1 : 0;
        if (bNeeded)
            nTotal += nReductions;
    }
    aLookaheadStart[nStates] = nTotal;
    aLookaheadRule.SetSize(nTotal);
    int nEntry = 0;
    for (int s = 0; s < nStates; ++s)
    {
        if (!abLookaheadNeeded[s])
            continue;
        const CStdArray<int>& aReductions = aStates[s].aReductions;
        for (int k = 0; k < aReductions.GetSize(); ++k)
            aLookaheadRule[nEntry++] = aReductions[k];
    }
}

void CRumaParserTables::ComputeGotos()
{
    std::vector<int> aCount(static_cast<std::size_t>(nNonterminals), 0);
    const auto walk = [&](auto&& visit) {
        for (int s = 0; s < nStates; ++s)
        {
            const CStdArray<int>& aTransitions = aStates[s].aTransitions;
            for (int k = aTransitions.GetSize() - 1; k >= 0; --k)
            {
                const int iSymbol = aStates[aTransitions[k]].iAccessingSymbol;
                if (iSymbol < nTokens)
                    break;
                visit(s, aTransitions[k], iSymbol - nTokens);
            }
        }
    };
    walk([&](int, int, int i) { ++aCount[static_cast<std::size_t>(i)]; });

    aGotoMap.SetSize(nNonterminals + 1);
    int nGotos = 0;
    for (int i = 0; i < nNonterminals; ++i)
    {
        aGotoMap[i] = nGotos;
        nGotos += aCount[static_cast<std::size_t>(i)];
    }
    aGotoMap[nNonterminals] = nGotos;

    aGotoFrom.SetSize(nGotos);
    aGotoTo.SetSize(nGotos);
    std::vector<int> aNext(aGotoMap.begin(), aGotoMap.end() - 1);
    walk([&](int s, int t, int i) {
        const int g = aNext[static_cast<std::size_t>(i)]++;
        aGotoFrom[g] = s;
        aGotoTo[g] = t;
    });
}

int CRumaParserTables::FindGoto(int iState, int iSymbol) const
{
    const int i = iSymbol - nTokens;
    if (i < 0 || i >= nNonterminals || aGotoMap.GetSize() != nNonterminals + 1)
        return -1;
    int lo = aGotoMap[i];
    int hi = aGotoMap[i + 1] - 1;
    const int* pFrom = aGotoFrom.GetData();
    while (lo <= hi)
    {
        const int mid = (lo + hi) / 2;
        if (pFrom[mid] < iState)
            lo = mid + 1;
        else if (pFrom[mid] > iState)
            hi = mid - 1;
        else
            return mid;
    }
    return -1;
}

namespace {

// Transitions as one flat list of (accessing symbol, target) per state, and
// an open-addressed table of all of them keyed by (state, symbol), so that
// following a rule's symbols from a state reads no state record and costs
// the same in a state of a thousand transitions as in one of two.
class CTransitionIndex
{
public:
    explicit CTransitionIndex(const CStdArray<CRumaParserState>& aStates, int nStates)
        : aTransStart(static_cast<std::size_t>(nStates) + 1, 0)
    {
        for (int s = 0; s < nStates; ++s)
        {
            const CStdArray<int>& aTransitions = aStates[s].aTransitions;
            for (int k = 0; k < aTransitions.GetSize(); ++k)
                aTransSymbol.push_back(aStates[aTransitions[k]].iAccessingSymbol);
            aTransStart[static_cast<std::size_t>(s) + 1] = static_cast<int>(aTransSymbol.size());
        }
        while (m_nSlots < aTransSymbol.size() * 2)
        {
            m_nSlots *= 2;
            ++m_nSlotBits;
        }
        m_aTable.assign(m_nSlots, SSlot{kEmpty, -1});
        for (int s = 0; s < nStates; ++s)
        {
            const CStdArray<int>& aTransitions = aStates[s].aTransitions;
            for (int k = 0; k < aTransitions.GetSize(); ++k)
            {
                const std::uint64_t nKey =
                    KeyOf(s, aTransSymbol[static_cast<std::size_t>(aTransStart[static_cast<std::size_t>(s)] + k)]);
                SSlot& slot = m_aTable[SlotOf(nKey)];
                if (slot.nKey != nKey) // each symbol once per state; the first counts
                    slot = SSlot{nKey, aTransitions[k]};
            }
        }
    }

    // The target of the state's transition on the symbol; -1 without one.
    int Transition(int iState, int iSymbol) const { return m_aTable[SlotOf(KeyOf(iState, iSymbol))].iTarget; }

    std::vector<int> aTransStart; // by state: its first entry in aTransSymbol; nStates + 1 entries
    std::vector<int> aTransSymbol;

private:
    static constexpr std::uint64_t kEmpty = ~std::uint64_t{0};

    struct SSlot
    {
        std::uint64_t nKey; // state << 32 | symbol; kEmpty empty
        int iTarget;
    };

    static std::uint64_t KeyOf(int iState, int iSymbol)
    {
        return static_cast<std::uint64_t>(static_cast<std::uint32_t>(iState)) << 32 |
               static_cast<std::uint32_t>(iSymbol);
    }

    std::size_t SlotOf(std::uint64_t nKey) const
    {
        std::size_t i = static_cast<std::size_t>((nKey * 0x9E3779B97F4A7C15ull) >> (64 - m_nSlotBits));
        while (m_aTable[i].nKey != nKey && m_aTable[i].nKey != kEmpty)
            i = (i + 1) & (m_nSlots - 1);
        return i;
    }

    std::size_t m_nSlots = 16;
    int m_nSlotBits = 4;
    std::vector<SSlot> m_aTable;
};

} // namespace

// The LALR(1) lookaheads through the reads and includes relations: the
// direct reads of each goto, closed over the reads relation (through
// nullable nonterminals) and then over the includes relation; a reduction's
// lookaheads are the union over the gotos it looks back on.
class CRumaParserTables::CLookaheadBuilder
{
public:
    explicit CLookaheadBuilder(CRumaParserTables& tables)
        : m_t(tables), m_nGotos(tables.aGotoMap[tables.nNonterminals]),
          m_nWidth(static_cast<std::size_t>(tables.nTokens)), m_nWords((m_nWidth + 63) / 64),
          m_F(static_cast<std::size_t>(m_nGotos) * m_nWords, 0), m_index(tables.aStates, tables.nStates)
    {
    }

    void Run()
    {
        ReadDirectly();
        std::vector<std::vector<int>> aIncludes = FindIncludesAndLookbacks();
        PropagateIncludes(aIncludes);
        WriteLookaheads();
    }

private:
    // Direct reads, and the reads relation through nullable nonterminals.
    void ReadDirectly()
    {
        const int tokenCount = m_t.nTokens;
        std::vector<std::vector<int>> aReads(static_cast<std::size_t>(m_nGotos));
        for (int g = 0; g < m_nGotos; ++g)
        {
            const std::size_t t = static_cast<std::size_t>(m_t.aGotoTo[g]);
            for (int k = m_index.aTransStart[t]; k < m_index.aTransStart[t + 1]; ++k)
            {
                const int iSymbol = m_index.aTransSymbol[static_cast<std::size_t>(k)];
                if (iSymbol < tokenCount)
                    m_F[static_cast<std::size_t>(g) * m_nWords + static_cast<std::size_t>(iSymbol) / 64] |=
                        std::uint64_t{1} << (iSymbol % 64);
                else if (m_t.aNullable[iSymbol - tokenCount] != 0)
                {
                    const int h = m_t.FindGoto(static_cast<int>(t), iSymbol);
                    if (h >= 0)
                        aReads[static_cast<std::size_t>(g)].push_back(h);
                }
            }
        }
        Digraph(aReads, m_F, static_cast<int>(m_nWords));
    }

    // For every goto on a nonterminal, each of its rules followed from the
    // goto's state: the reduction at the end looks back on the goto, and the
    // gotos on the rule's trailing nonterminals (up to a non-nullable one)
    // include it. Returns includes by goto; fills the lookbacks.
    std::vector<std::vector<int>> FindIncludesAndLookbacks()
    {
        const int tokenCount = m_t.nTokens;
        m_aLookback.assign(static_cast<std::size_t>(m_t.aLookaheadStart[m_t.nStates]), std::vector<int>());
        std::vector<std::vector<int>> aIncludes(static_cast<std::size_t>(m_nGotos));
        std::vector<int> aPath;
        const int* pItems = m_t.aItems.GetData();
        for (int g = 0; g < m_nGotos; ++g)
        {
            const int p = m_t.aGotoFrom[g];
            const int iLhs = m_t.aStates[m_t.aGotoTo[g]].iAccessingSymbol;
            const CStdArray<int>& aRules = m_t.aDerives[iLhs - tokenCount];
            for (int k = 0; k < aRules.GetSize(); ++k)
            {
                const int r = aRules[k];
                const int iFirstItem = m_t.aRuleItem[r - 1];
                aPath.clear();
                aPath.push_back(p);
                int q = p;
                for (int item = iFirstItem; pItems[item] > 0 && q >= 0; ++item)
                {
                    q = m_index.Transition(q, pItems[item]);
                    aPath.push_back(q);
                }
                if (q < 0)
                    continue; // cannot happen for a consistent automaton
                AddLookback(q, r, g);
                for (int j = m_t.aRuleLength[r - 1] - 1; j >= 0; --j)
                {
                    const int iSymbol = pItems[iFirstItem + j];
                    if (iSymbol < tokenCount)
                        break;
                    const int h = m_t.FindGoto(aPath[static_cast<std::size_t>(j)], iSymbol);
                    if (h >= 0)
                        aIncludes[static_cast<std::size_t>(g)].push_back(h);
                    if (m_t.aNullable[iSymbol - tokenCount] == 0)
                        break;
                }
            }
        }
        return aIncludes;
    }

    // The reduction by rule r in state q looks back on goto g.
    void AddLookback(int q, int r, int g)
    {
        if (!m_t.abLookaheadNeeded[q])
            return;
        for (int e = m_t.aLookaheadStart[q]; e < m_t.aLookaheadStart[q + 1]; ++e)
        {
            if (m_t.aLookaheadRule[e] == r)
            {
                m_aLookback[static_cast<std::size_t>(e)].push_back(g);
                return;
            }
        }
    }

    void PropagateIncludes(std::vector<std::vector<int>>& aIncludes)
    {
        std::vector<std::vector<int>> aTransposed(static_cast<std::size_t>(m_nGotos));
        for (int g = 0; g < m_nGotos; ++g)
        {
            for (const int h : aIncludes[static_cast<std::size_t>(g)])
                aTransposed[static_cast<std::size_t>(h)].push_back(g);
        }
        aIncludes.clear();
        Digraph(aTransposed, m_F, static_cast<int>(m_nWords));
    }

    // The flags of each lookahead entry: the union of its lookbacks' sets.
    void WriteLookaheads()
    {
        const int nEntries = m_t.aLookaheadStart[m_t.nStates];
        m_t.abLookaheads.RemoveAll();
        m_t.abLookaheads.SetSize(nEntries * m_t.nTokens);
        unsigned char* pLookaheads = m_t.abLookaheads.GetData();
        std::vector<std::uint64_t> aRow(m_nWords);
        for (int e = 0; e < nEntries; ++e)
        {
            std::fill(aRow.begin(), aRow.end(), 0);
            for (const int g : m_aLookback[static_cast<std::size_t>(e)])
                OrWords(aRow.data(), &m_F[static_cast<std::size_t>(g) * m_nWords], m_nWords);
            unsigned char* pFlags = pLookaheads + static_cast<std::size_t>(e) * m_nWidth;
            for (std::size_t w = 0; w < m_nWords; ++w)
            {
                for (std::uint64_t bits = aRow[w]; bits != 0; bits &= bits - 1)
                    pFlags[w * 64 + static_cast<std::size_t>(std::countr_zero(bits))] = 1;
            }
        }
    }

    CRumaParserTables& m_t;
    const int m_nGotos;
    const std::size_t m_nWidth;     // terminals
    const std::size_t m_nWords;     // 64-bit words of a terminal set
    std::vector<std::uint64_t> m_F; // by goto: its lookahead set so far
    const CTransitionIndex m_index;
    std::vector<std::vector<int>> m_aLookback; // by lookahead entry: gotos
};

void CRumaParserTables::ComputeLookaheads()
{
    CLookaheadBuilder(*this).Run();
}

// ---------------------------------------------------------------------------
// Table vectors and packing

void CRumaParserTables::BuildStateActions()
{
    aDefaultReduction.SetSize(nStates);
    std::vector<int> aRow(static_cast<std::size_t>(nTokens));
    std::vector<int> aCount(static_cast<std::size_t>(nRules) + 1, 0);
    std::vector<int> aKeys;
    std::vector<int> aValues;
    const std::size_t nWidth = static_cast<std::size_t>(nTokens);

    for (int s = 0; s < nStates; ++s)
    {
        aDefaultReduction[s] = 0;
        std::fill(aRow.begin(), aRow.end(), 0);
        const CRumaParserState& state = aStates[s];
        const bool bLookahead = abLookaheadNeeded.GetSize() > s && abLookaheadNeeded[s] != 0;

        // Reductions first; the entries are in ascending rule order and are
        // visited from the last, so among equally long rules the lower
        // number wins.
        if (bLookahead)
        {
            for (int e = aLookaheadStart[s + 1] - 1; e >= aLookaheadStart[s]; --e)
            {
                const int r = aLookaheadRule[e];
                const unsigned char* pFlags = abLookaheads.GetData() + static_cast<std::size_t>(e) * nWidth;
                for (int t = 0; t < nTokens; ++t)
                {
                    if (!pFlags[t])
                        continue;
                    ++aCount[static_cast<std::size_t>(r)];
                    int& v = aRow[static_cast<std::size_t>(t)];
                    if (v >= 0 || aRuleLength[r - 1] >= aRuleLength[-v - 1])
                        v = -r;
                }
            }
        }

        // Shifts last: a shift always beats a reduction.
        for (int k = 0; k < state.aTransitions.GetSize(); ++k)
        {
            const int iTarget = state.aTransitions[k];
            if (iTarget == 0)
                continue;
            const int iSymbol = aStates[iTarget].iAccessingSymbol;
            if (iSymbol >= nTokens)
                break;
            aRow[static_cast<std::size_t>(iSymbol)] = iTarget;
        }

        int d = 0;
        if (bLookahead || state.aReductions.GetSize() == 0)
        {
            int nBest = 0;
            for (int k = 0; k < state.aReductions.GetSize(); ++k)
            {
                const int r = state.aReductions[k];
                const int n = aCount[static_cast<std::size_t>(r)];
                if (n > nBest || (n == nBest && n > 0 && r < d))
                {
                    nBest = n;
                    d = r;
                }
            }
        }
        else
        {
            d = state.aReductions[0];
        }
        for (int k = 0; k < state.aReductions.GetSize(); ++k)
            aCount[static_cast<std::size_t>(state.aReductions[k])] = 0;

        aKeys.clear();
        aValues.clear();
        for (int t = 0; t < nTokens; ++t)
        {
            const int v = aRow[static_cast<std::size_t>(t)];
            if (v != 0 && v != -d)
            {
                aKeys.push_back(t);
                aValues.push_back(v);
            }
        }
        if (!aKeys.empty())
        {
            CStdArray<int>& aVectorKeys = aaVectorKeys[s];
            CStdArray<int>& aVectorValues = aaVectorValues[s];
            aVectorKeys.SetSize(static_cast<int>(aKeys.size()));
            aVectorValues.SetSize(static_cast<int>(aValues.size()));
            std::copy(aKeys.begin(), aKeys.end(), aVectorKeys.begin());
            std::copy(aValues.begin(), aValues.end(), aVectorValues.begin());
        }
        aDefaultReduction[s] = d;
    }
}

void CRumaParserTables::BuildGotoVectors()
{
    aDefaultGoto.SetSize(nNonterminals);
    std::vector<int> aCount(static_cast<std::size_t>(nStates), 0);
    const bool bHaveGotos = aGotoMap.GetSize() == nNonterminals + 1;
    for (int i = 0; i < nNonterminals; ++i)
    {
        aDefaultGoto[i] = -1;
        if (!bHaveGotos || aGotoMap[i] == aGotoMap[i + 1])
            continue;
        const int nFirst = aGotoMap[i];
        const int nLast = aGotoMap[i + 1];
        int iDefault = -1;
        int nBest = 0;
        for (int g = nFirst; g < nLast; ++g)
            ++aCount[static_cast<std::size_t>(aGotoTo[g])];
        for (int g = nFirst; g < nLast; ++g)
        {
            const int t = aGotoTo[g];
            const int n = aCount[static_cast<std::size_t>(t)];
            if (n > nBest || (n == nBest && t < iDefault))
            {
                nBest = n;
                iDefault = t;
            }
        }
        for (int g = nFirst; g < nLast; ++g)
            aCount[static_cast<std::size_t>(aGotoTo[g])] = 0;

        int nEntries = 0;
        for (int g = nFirst; g < nLast; ++g)
        {
            if (aGotoTo[g] != iDefault)
                ++nEntries;
        }
        if (nEntries > 0)
        {
            CStdArray<int>& aKeys = aaVectorKeys[nStates + i];
            CStdArray<int>& aValues = aaVectorValues[nStates + i];
            aKeys.SetSize(nEntries);
            aValues.SetSize(nEntries);
            int n = 0;
            for (int g = nFirst; g < nLast; ++g)
            {
                if (aGotoTo[g] == iDefault)
                    continue;
                aKeys[n] = aGotoFrom[g];
                aValues[n] = aGotoTo[g];
                ++n;
            }
        }
        aDefaultGoto[i] = iDefault;
    }
}

// Packs the action and goto vectors into one table with a check array,
// widest vector first, each at the first place where its entries fall on
// free slots and its base is not taken; a state row equal to one packed
// before shares that one's base.
class CRumaParserTables::CVectorPacker
{
public:
    explicit CVectorPacker(CRumaParserTables& tables)
        : m_t(tables), m_aBase(static_cast<std::size_t>(tables.nVectors), NO_BASE),
          m_nBaseOffset(std::max(tables.nStates, tables.nTokens) + 1)
    {
    }

    void Run()
    {
        OrderVectors();
        for (const int v : m_aOrder)
            PackVector(v);
        WriteTables();
    }

private:
    // Tally and width of every vector, and the order of packing: widest
    // first, then most entries, then vector number. Sizes the table for the
    // case that no two vectors overlap.
    void OrderVectors()
    {
        std::int64_t nSize = 1;
        for (int v = 0; v < m_t.nVectors; ++v)
        {
            const CStdArray<int>& aKeys = m_t.aaVectorKeys[v];
            const int nTally = aKeys.GetSize();
            m_t.aVectorTally[v] = nTally;
            m_t.aVectorWidth[v] = nTally > 0 ? aKeys[nTally - 1] - aKeys[0] + 1 : 0;
            nSize += m_t.aVectorWidth[v];
            if (nTally > 0)
                m_aOrder.push_back(v);
        }
        const CStdArray<int>& aWidth = m_t.aVectorWidth;
        const CStdArray<int>& aTally = m_t.aVectorTally;
        std::sort(m_aOrder.begin(), m_aOrder.end(), [&](int a, int b) {
            if (aWidth[a] != aWidth[b])
                return aWidth[a] > aWidth[b];
            if (aTally[a] != aTally[b])
                return aTally[a] > aTally[b];
            return a < b;
        });
        m_aPackedTable.assign(static_cast<std::size_t>(nSize), 0);
        m_aPackedCheck.assign(static_cast<std::size_t>(nSize), -1);
        // Bases taken so far, by base + m_nBaseOffset: a base is at least
        // minus the largest key (a state or a token number).
        m_abUsedBase.assign(m_aPackedTable.size() + static_cast<std::size_t>(m_nBaseOffset), 0);
        m_aNextFree.resize(m_aPackedTable.size());
        for (std::size_t j = 0; j < m_aNextFree.size(); ++j)
            m_aNextFree[j] = j;
    }

    // Free slots: m_aNextFree[j] == j for a free slot; a taken slot points
    // towards the next free one (path halving keeps the chains short).
    // Slots past the table's end are free.
    std::size_t NextFree(std::size_t j)
    {
        while (j < m_aNextFree.size() && m_aNextFree[j] != j)
        {
            const std::size_t n = m_aNextFree[j];
            if (n < m_aNextFree.size())
                m_aNextFree[j] = m_aNextFree[n];
            j = n;
        }
        return j;
    }

    void GrowTo(std::size_t nNeeded)
    {
        while (nNeeded > m_aPackedTable.size())
        {
            m_aPackedTable.resize(m_aPackedTable.size() + 10, 0);
            m_aPackedCheck.resize(m_aPackedCheck.size() + 10, -1);
        }
        for (std::size_t j = m_aNextFree.size(); j < m_aPackedTable.size(); ++j)
            m_aNextFree.push_back(j);
        m_abUsedBase.resize(m_aPackedTable.size() + static_cast<std::size_t>(m_nBaseOffset), 0);
    }

    // Packed vectors by content, for sharing a base.
    std::uint64_t ContentHash(int v) const
    {
        std::uint64_t h = 1469598103934665603ull;
        const CStdArray<int>& aKeys = m_t.aaVectorKeys[v];
        const CStdArray<int>& aValues = m_t.aaVectorValues[v];
        for (int k = 0; k < aKeys.GetSize(); ++k)
        {
            h = (h ^ static_cast<std::uint32_t>(aKeys[k])) * 1099511628211ull;
            h = (h ^ static_cast<std::uint32_t>(aValues[k])) * 1099511628211ull;
        }
        return h;
    }

    bool SameContent(int v, int w) const
    {
        const CStdArray<int>& aKeys = m_t.aaVectorKeys[v];
        const CStdArray<int>& aOtherKeys = m_t.aaVectorKeys[w];
        if (aKeys.GetSize() != aOtherKeys.GetSize())
            return false;
        const std::size_t nBytes = static_cast<std::size_t>(aKeys.GetSize()) * sizeof(int);
        return std::memcmp(aOtherKeys.GetData(), aKeys.GetData(), nBytes) == 0 &&
               std::memcmp(m_t.aaVectorValues[w].GetData(), m_t.aaVectorValues[v].GetData(), nBytes) == 0;
    }

    // A state row equal to one packed before takes the base of the latest
    // equal one; otherwise the vector gets a place of its own.
    void PackVector(int v)
    {
        std::vector<int>& aSameHash = m_aPackedByContent[ContentHash(v)];
        int* pEqual = nullptr;
        for (int& w : aSameHash)
        {
            if (SameContent(v, w))
            {
                pEqual = &w;
                break;
            }
        }
        int nBase = NO_BASE;
        if (v < m_t.nStates && pEqual != nullptr)
            nBase = m_aBase[static_cast<std::size_t>(*pEqual)];
        if (nBase == NO_BASE)
            nBase = PlaceVector(v);
        m_aBase[static_cast<std::size_t>(v)] = nBase;
        if (pEqual != nullptr)
            *pEqual = v;
        else
            aSameHash.push_back(v);
    }

    // First fit from the lowest free slot, with a base no other vector has,
    // so that the check entries keep lookups exact. Returns the base.
    int PlaceVector(int v)
    {
        const CStdArray<int>& aKeys = m_t.aaVectorKeys[v];
        const CStdArray<int>& aValues = m_t.aaVectorValues[v];
        const int nTally = m_t.aVectorTally[v];
        const int nWidth = m_t.aVectorWidth[v];
        const int nFirstKey = aKeys[0];
        // A taken slot under key k rules out every start up to the one that
        // puts k on the next free slot, so the search skips there.
        std::size_t j = m_nLowestFree;
        for (;;)
        {
            j = NextFree(j);
            GrowTo(j + static_cast<std::size_t>(nWidth));
            if (m_abUsedBase[j + static_cast<std::size_t>(m_nBaseOffset - nFirstKey)])
            {
                ++j;
                continue;
            }
            bool bFits = true;
            for (int k = 1; k < nTally; ++k)
            {
                const std::size_t nOffset = static_cast<std::size_t>(aKeys[k] - nFirstKey);
                if (m_aPackedTable[nOffset + j] != 0)
                {
                    bFits = false;
                    j = NextFree(nOffset + j) - nOffset;
                    break;
                }
            }
            if (bFits)
                break;
        }
        for (int k = 0; k < nTally; ++k)
        {
            const std::size_t nSlot = static_cast<std::size_t>(aKeys[k] - nFirstKey) + j;
            m_aPackedTable[nSlot] = aValues[k];
            m_aPackedCheck[nSlot] = aKeys[k];
            m_aNextFree[nSlot] = nSlot + 1;
        }
        m_nLowestFree = std::min(NextFree(m_nLowestFree), m_aPackedTable.size());
        m_nHigh = std::max(m_nHigh, j + static_cast<std::size_t>(nWidth));
        m_abUsedBase[j + static_cast<std::size_t>(m_nBaseOffset - nFirstKey)] = 1;
        return static_cast<int>(j) - nFirstKey;
    }

    // The used part of the table and check array, and the bases by state
    // and by nonterminal.
    void WriteTables()
    {
        const int tableSize = static_cast<int>(m_nHigh);
        m_t.nTableSize = tableSize;
        m_t.aTable.SetSize(tableSize);
        m_t.aCheck.SetSize(tableSize);
        if (tableSize > 0)
        {
            std::copy(m_aPackedTable.begin(), m_aPackedTable.begin() + tableSize, m_t.aTable.begin());
            std::copy(m_aPackedCheck.begin(), m_aPackedCheck.begin() + tableSize, m_t.aCheck.begin());
        }
        const int stateCount = m_t.nStates;
        m_t.aActionBase.SetSize(stateCount);
        for (int s = 0; s < stateCount; ++s)
            m_t.aActionBase[s] = m_aBase[static_cast<std::size_t>(s)];
        m_t.aGotoBase.SetSize(m_t.nNonterminals);
        for (int i = 0; i < m_t.nNonterminals; ++i)
            m_t.aGotoBase[i] = m_aBase[static_cast<std::size_t>(stateCount + i)];
    }

    CRumaParserTables& m_t;
    std::vector<int> m_aOrder;
    std::vector<int> m_aPackedTable;
    std::vector<int> m_aPackedCheck;
    std::vector<int> m_aBase; // by vector
    std::size_t m_nLowestFree = 0;
    std::size_t m_nHigh = 0;
    const int m_nBaseOffset;
    std::vector<unsigned char> m_abUsedBase;
    std::vector<std::size_t> m_aNextFree;
    std::unordered_map<std::uint64_t, std::vector<int>> m_aPackedByContent;
};

void CRumaParserTables::PackVectors()
{
    CVectorPacker(*this).Run();
}

// ---------------------------------------------------------------------------
// Lookups

int CRumaParserTables::GetAction(int iState, int iToken) const
{
    const int nBase = aActionBase[iState];
    if (nBase != NO_BASE)
    {
        const std::int64_t i = static_cast<std::int64_t>(nBase) + iToken;
        if (i >= 0 && i < aTable.GetSize() && aCheck[static_cast<std::ptrdiff_t>(i)] == iToken)
            return aTable[static_cast<std::ptrdiff_t>(i)];
    }
    return -aDefaultReduction[iState];
}

int CRumaParserTables::GetGoto(int iState, int iNonterminal) const
{
    const int nBase = aGotoBase[iNonterminal];
    if (nBase != NO_BASE)
    {
        const std::int64_t i = static_cast<std::int64_t>(nBase) + iState;
        if (i >= 0 && i < aTable.GetSize() && aCheck[static_cast<std::ptrdiff_t>(i)] == iState)
            return aTable[static_cast<std::ptrdiff_t>(i)];
    }
    return aDefaultGoto[iNonterminal];
}

/*
 * Finds the declaration behind a JCL reference, choosing the lookup by the kind of the node. Data
 * sets and programs are gathered at their first lookup into parallel arrays of node ids and value
 * ids, with a third array of positions sorted by value for the binary search. Logical files go
 * through the program in the scope, so that program must be linked to its declaration before its
 * files can be found. Once filled, the tables are not refreshed by later lookups, so the
 * declarations should be in the view before the first one.
 */
#include "languages/jcl/JclLinker.h"

#include "model/kernel/TorvaLinkerView.h"

#include <algorithm>
#include <numeric>
#include <vector>

CJclLinker::CJclLinker() = default;
CJclLinker::CJclLinker(const CJclLinker& other) = default;
CJclLinker::~CJclLinker() = default;

void CJclLinker::DefineAliases()
{
    AddSymbolAlias(JCL_LINK_LOG_FILE, JCL_LINK_VARIABLE);
}

void CJclLinker::GetLinkSymbols(CStringArray& texts)
{
    // The same list yields the enum in the header, so a text's position here equals its JCL_LINK_
    // number.
    static const char* const LINK_SYMBOLS[JCL_LINK_SYMBOL_COUNT] = {
#define JCL_LINK_SYMBOL(id, text) text,
#include "languages/jcl/JclLinkSymbols.def"
#undef JCL_LINK_SYMBOL
    };
    for (const char* text : LINK_SYMBOLS)
        texts.Add(CStdString(text));
}

int CJclLinker::FindDeclaration(int node, int scope, bool bQualified)
{
    CTorvaLinkerView* pView = GetLinkerView();
    if (pView == nullptr)
        return CTorvaLinker::FindDeclaration(node, scope, bQualified);
    const int value = pView->GetNodeConst(node).idVal;
    if (HasListedSymbol(node, JCL_LINK_PHYS_FILE))
    {
        // A flag and not a test for emptiness, so a view without data sets is not scanned again at
        // each lookup.
        if (!m_bDataSetsBuilt)
            GatherDataSets();
        return Search(m_aDataSetNodes, m_aDataSetValues, m_aDataSetOrder, value);
    }
    if (HasListedSymbol(node, JCL_LINK_PROGRAM))
    {
        // Here emptiness is the test: while no program is declared, each lookup scans the view
        // again.
        if (m_aProgramOrder.IsEmpty())
            GatherPrograms();
        return Search(m_aProgramNodes, m_aProgramValues, m_aProgramOrder, value);
    }
    if (HasListedSymbol(node, JCL_LINK_LOG_FILE))
        return FindLogicalFile(node, scope);
    return CTorvaLinker::FindDeclaration(node, scope, bQualified);
}

void CJclLinker::SortOrder(const CStdArray<int>& values, CStdArray<int>& order)
{
    std::vector<int> idx(static_cast<size_t>(values.GetSize()));
    std::iota(idx.begin(), idx.end(), 0);
    // Sorts positions and leaves nodes and values in step: the values 40, 10, 30 give the order 1,
    // 2, 0. Equal values keep the order in which they were gathered.
    std::stable_sort(idx.begin(), idx.end(), [&values](int a, int b) { return values[a] < values[b]; });
    order.RemoveAll();
    for (int i : idx)
        order.Add(i);
}

int CJclLinker::Search(const CStdArray<int>& nodes, const CStdArray<int>& values, const CStdArray<int>& order,
                       int value)
{
    int lo = 0;
    int hi = order.GetSize() - 1;
    while (lo <= hi)
    {
        const int mid = lo + (hi - lo) / 2;
        // With the values 40, 10, 30, a search for 30 starts at the middle of the order, position
        // 2, and hits. Among equal values it may return any one, not surely the first.
        const int v = values[order[mid]];
        if (v == value)
            return nodes[order[mid]];
        if (v < value)
            lo = mid + 1;
        else
            hi = mid - 1;
    }
    return -1;
}

void CJclLinker::GatherDataSets()
{
    // Set before the early returns, so a gathering that finds nothing also counts as done.
    m_bDataSetsBuilt = true;
    m_aDataSetNodes.RemoveAll();
    m_aDataSetValues.RemoveAll();
    m_aDataSetOrder.RemoveAll();
    CTorvaLinkerView* pView = GetLinkerView();
    int first = -1;
    for (int n = 0; n < pView->GetNodeCount() && first == -1; ++n)
    {
        const CTorvaNode& node = pView->GetNodeConst(n);
        if (node.IsUsed() && node.IsDeclaration() && HasListedSymbol(n, JCL_LINK_PHYS_FILE))
            first = n;
    }
    if (first == -1)
        return;
    const int job = pView->GetNodeConst(first).idNodeBase;
    // The table then stays empty, and each data set lookup gives -1.
    if (job == -1 || !HasListedSymbol(job, JCL_LINK_JOB))
        return;
    const CTorvaNode& jobNode = pView->GetNodeConst(job);
    for (int i = 0; i < jobNode.GetSubNodeCount(); ++i)
    {
        const int sub = jobNode.GetSubNode(i);
        if (pView->GetNodeConst(sub).IsDeclaration() && HasListedSymbol(sub, JCL_LINK_PHYS_FILE))
        {
            m_aDataSetNodes.Add(sub);
            m_aDataSetValues.Add(pView->GetNodeConst(sub).idVal);
        }
    }
    SortOrder(m_aDataSetValues, m_aDataSetOrder);
}

void CJclLinker::GatherPrograms()
{
    m_aProgramNodes.RemoveAll();
    m_aProgramValues.RemoveAll();
    m_aProgramOrder.RemoveAll();
    CTorvaLinkerView* pView = GetLinkerView();
    for (int n = 0; n < pView->GetNodeCount(); ++n)
    {
        const CTorvaNode& node = pView->GetNodeConst(n);
        if (node.IsUsed() && node.IsDeclaration() && HasListedSymbol(n, JCL_LINK_PROGRAM))
        {
            m_aProgramNodes.Add(n);
            m_aProgramValues.Add(node.idVal);
        }
    }
    SortOrder(m_aProgramValues, m_aProgramOrder);
}

int CJclLinker::FindLogicalFile(int node, int scope)
{
    CTorvaLinkerView* pView = GetLinkerView();
    const int program = pView->FindSubNode(scope, GetListedSymbol(JCL_LINK_PROGRAM));
    if (program == -1)
        return -1;
    // This is the link of the program reference itself; until it is set, the logical file stays
    // unresolved.
    const int declaration = pView->GetNodeConst(program).idNodeDecl;
    if (declaration == -1)
        return -1;
    // One program is cached at a time, so references that follow each other under the same program
    // share the list, and a change of program refills it.
    if (declaration != m_idCachedProgram)
    {
        m_idCachedProgram = declaration;
        m_aCachedLogicalFiles.RemoveAll();
        const CTorvaNode& decl = pView->GetNodeConst(declaration);
        for (int i = 0; i < decl.GetSubNodeCount(); ++i)
        {
            const int sub = decl.GetSubNode(i);
            if (pView->GetNodeConst(sub).IsDeclaration() && HasListedSymbol(sub, JCL_LINK_LOG_FILE))
                m_aCachedLogicalFiles.Add(sub);
        }
    }
    const int value = pView->GetNodeConst(node).idVal;
    for (int file : m_aCachedLogicalFiles)
        if (pView->GetNodeConst(file).idVal == value)
            return file;
    return -1;
}

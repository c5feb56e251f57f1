// CTorvaLinkMatrix: the pair table of a linker.
#include "model/kernel/TorvaLinkMatrix.h"

#include "model/kernel/TorvaLinkerView.h"
#include "platform/PlatformErrors.h"

void CTorvaLinkMatrix::SetModelCount(int nModels)
{
    // Earlier flags are dropped, not carried over. A count of zero or less leaves no rows, and
    // then Get allows every pair.
    m_aabLink.RemoveAll();
    if (nModels <= 0)
        return;
    m_aabLink.SetSize(nModels);
    for (CStdArray<bool>& row : m_aabLink)
        row.SetSize(nModels); // new entries are false
}

void CTorvaLinkMatrix::AddGroup(const CStdArray<int>& modelIds)
{
    const int n = m_aabLink.GetSize();
    // All ids are checked before any flag is set, so a throw leaves the table as it was.
    for (int id : modelIds)
    {
        if (id < 0 || id >= n)
            throw CInvalidArgException();
    }
    for (int a : modelIds)
    {
        // Ids 0 and 2 set the flags (0,0), (0,2), (2,0) and (2,2).
        for (int b : modelIds)
            m_aabLink[a][b] = true;
    }
}

bool CTorvaLinkMatrix::Set(int row, int column, bool bValue)
{
    if (m_aabLink.IsEmpty())
        return true;
    if (row < 0 || row >= m_aabLink.GetSize() || column < 0 || column >= m_aabLink[row].GetSize())
        return false;
    const bool previous = m_aabLink[row][column];
    m_aabLink[row][column] = bValue;
    return previous;
}

bool CTorvaLinkMatrix::Get(int row, int column) const
{
    if (m_aabLink.IsEmpty())
        return true;
    if (row < 0 || row >= m_aabLink.GetSize() || column < 0 || column >= m_aabLink[row].GetSize())
        return false;
    return m_aabLink[row][column];
}

int CTorvaLinkMatrix::GetNodeModel(int node) const
{
    return m_pView != nullptr ? m_pView->GetNodeConst(node).idMod : -1;
}

bool CTorvaLinkMatrix::Accept(int nodeA, int nodeB) const
{
    if (m_aabLink.IsEmpty())
        return true;
    // Without a view both models are -1, which Get refuses as outside the table; the test for rows
    // above comes first, so an empty matrix still accepts.
    return Get(GetNodeModel(nodeA), GetNodeModel(nodeB));
}

bool CTorvaLinkMatrix::Mark(int nodeA, int nodeB)
{
    if (m_aabLink.IsEmpty())
        return true;
    // The result tells whether the pair was marked before: false the first time, true when
    // repeated.
    return Set(GetNodeModel(nodeA), GetNodeModel(nodeB), true);
}

void CTorvaLinkMatrix::Clear()
{
    m_pView = nullptr;
    m_aabLink.RemoveAll();
}

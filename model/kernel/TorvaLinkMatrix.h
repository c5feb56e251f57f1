// CTorvaLinkMatrix: which model may be linked against which.
//
// A square table of flags over the model ids of the workspace: row r,
// column c says that a node of model r may serve as declaration for a
// reference in model c. A matrix without rows allows every pair, which is
// the state of every linker after a reset and during the local linking of
// one model. The pair operations take node ids of the view the linker works
// on and look up the nodes' model ids there.
#pragma once

#include "base/StdArray.h"

class CTorvaLinkerView;

class CTorvaLinkMatrix
{
public:
    CTorvaLinkMatrix() = default;
    CTorvaLinkMatrix(const CTorvaLinkMatrix& other) : m_aabLink(other.m_aabLink) {}
    // Copies the rows; the view pointer is not copied.
    CTorvaLinkMatrix& operator=(const CTorvaLinkMatrix& other)
    {
        if (this != &other)
            m_aabLink = other.m_aabLink;
        return *this;
    }

    // N rows of N flags, all false (N = the workspace's model count).
    void SetModelCount(int nModels);
    int GetModelCount() const noexcept { return m_aabLink.GetSize(); }
    bool HasRows() const noexcept { return !m_aabLink.IsEmpty(); }
    // Sets the flag of every ordered pair of the ids, each with itself. An id
    // outside the table raises CInvalidArgException.
    void AddGroup(const CStdArray<int>& modelIds);
    // Without rows: true, nothing changed. Outside the table: false. Else the
    // previous flag, and the flag is set to the value.
    bool Set(int row, int column, bool bValue);
    // Without rows true; outside the table false; else the flag.
    bool Get(int row, int column) const;
    // Get for the models of two nodes of the view (a: the declaration
    // candidate, b: the reference).
    bool Accept(int nodeA, int nodeB) const;
    // Like Accept, and the flag is set (without rows nothing is marked).
    bool Mark(int nodeA, int nodeB);
    // Model id of the node in the view; -1 without a view.
    int GetNodeModel(int node) const;
    void SetLinkerView(const CTorvaLinkerView* pView) noexcept { m_pView = pView; }
    const CTorvaLinkerView* GetLinkerView() const noexcept { return m_pView; }
    // No view, no rows.
    void Clear();

private:
    CStdArray<CStdArray<bool>> m_aabLink;
    const CTorvaLinkerView* m_pView = nullptr;
};

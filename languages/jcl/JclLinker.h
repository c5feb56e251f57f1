// CJclLinker: resolves the references of JCL nodes in a linker view.
//
// Five linkable kinds, in this order: "job", "log-file", "phys-file",
// "program", "variable". Three lookups of its own: data sets against the
// data-set declarations gathered once under the job node of the first
// data-set declaration of the view, programs against every program
// declaration of the view (both binary searches by value id), and logical
// files ("log-file") against the logical files that the program executed in
// the reference's scope declares (cached per program declaration). Other
// symbols go to the scope search of CTorvaLinker.
#pragma once

#include "base/StdArray.h"
#include "model/kernel/TorvaLinker.h"

// Positions of the listed symbols (GetLinkSymbols), from JclLinkSymbols.def.
enum : int
{
#define JCL_LINK_SYMBOL(id, text) JCL_LINK_##id,
#include "languages/jcl/JclLinkSymbols.def"
#undef JCL_LINK_SYMBOL
    JCL_LINK_SYMBOL_COUNT
};

class CJclLinker : public CTorvaLinker
{
public:
    CJclLinker();
    CJclLinker(const CJclLinker& other);
    ~CJclLinker() override;

    void DefineAliases() override;
    void GetLinkSymbols(CStringArray& texts) override;
    int FindDeclaration(int node, int scope, bool bQualified) override;

    bool IsDataSetTableBuilt() const noexcept { return m_bDataSetsBuilt; }
    const CStdArray<int>& GetDataSetNodes() const noexcept { return m_aDataSetNodes; }
    const CStdArray<int>& GetProgramNodes() const noexcept { return m_aProgramNodes; }

private:
    void GatherDataSets();
    void GatherPrograms();
    int FindLogicalFile(int node, int scope);
    // Binary search of value in the entries' values through the order.
    static int Search(const CStdArray<int>& nodes, const CStdArray<int>& values, const CStdArray<int>& order,
                      int value);
    static void SortOrder(const CStdArray<int>& values, CStdArray<int>& order);

    bool m_bDataSetsBuilt = false;
    CStdArray<int> m_aDataSetNodes;
    CStdArray<int> m_aDataSetValues;
    CStdArray<int> m_aDataSetOrder;
    CStdArray<int> m_aProgramNodes;
    CStdArray<int> m_aProgramValues;
    CStdArray<int> m_aProgramOrder;
    int m_idCachedProgram = -1;
    CStdArray<int> m_aCachedLogicalFiles;
};

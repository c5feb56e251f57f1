// CBmsModel: the language model of one preprocessed BMS map set.
//
// Built from the parse tree of the "Bms" grammar like a JCL model (never
// linked while built, both case options off). The 49 symbol names of
// BmsSymbols.def are the symbol ids of every BMS model; there is no value vocabulary. BMS
// objects take no part in linking: no node is relevant.
#pragma once

#include "base/StdArray.h"
#include "model/lang/LangModel.h"

// Symbol ids of the BMS vocabulary (BmsSymbols.def).
enum : int
{
#define BMS_SYMBOL(id, text) BMS_SYM_##id,
#include "languages/bms/BmsSymbols.def"
#undef BMS_SYMBOL
    BMS_SYMBOL_COUNT
};

class CBmsModel : public CLangModel
{
public:
    static const char* const SYMBOL_NAMES[BMS_SYMBOL_COUNT];

    CBmsModel();
    CBmsModel(const CBmsModel& other);
    CBmsModel& operator=(const CBmsModel& other);
    ~CBmsModel() override;

    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    void Clear() override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                          bool bLink) override;
    bool IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter) override;

    // 0 for a "map" object when the flag is set, else -1.
    int GetUnitKind(int object, bool bFlag) override;
    // {-1} for a "map" node, nothing otherwise.
    void GetUnitNodes(CTorvaLinkerView& view, int node, CStdArray<int>& out) const;
    // GetUnitNodes for the database loader.
    void GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners) override;
    static void AssignCarrierOffsets(CLangDataView& view);
};

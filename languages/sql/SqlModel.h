// CSqlModel: the language model of one SQL source.
//
// A CLangModel with the SQL vocabulary: 128 symbol names (SqlSymbols.def)
// and 19 value names (SqlValues.def) whose positions are their ids in every
// SQL model (the SQL_SYM_* and SQL_VAL_* constants the lists generate name
// the positions the hooks and the producer compare with). The model is case-insensitive and folds names to upper case,
// whatever its language's options say. After the kernel's build from the
// parse tree the embedded-SQL helper repairs what the grammar leaves open
// (CSqlAddIn::ProcessModel) and, when asked, the SQL linker links the model.
#pragma once

#include "model/lang/LangModel.h"

enum : int
{
#define SQL_SYMBOL(id, text) SQL_SYM_##id,
#include "languages/sql/SqlSymbols.def"
#undef SQL_SYMBOL
    SQL_SYMBOL_COUNT
};

enum : int
{
#define SQL_VALUE(id, text) SQL_VAL_##id,
#include "languages/sql/SqlValues.def"
#undef SQL_VALUE
    SQL_VALUE_COUNT
};

class CSqlModel : public CLangModel
{
public:
    CSqlModel();
    CSqlModel(const CSqlModel& other);
    CSqlModel& operator=(const CSqlModel& other);
    ~CSqlModel() override;

    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    // CLangModel::Clear, then both case options off.
    void Clear() override;
    // The kernel build (never linking), the helper's repair with database
    // declarations, then the SQL linker when bLink.
    void CreateFromParser(const CRumaParseTree& tree, int languageId, const CStdString& sourcePath,
                          bool bLink) override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    bool IsLinkable(int object) const override;
    bool IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter) override;

    bool IsCommentable(int object) override;
    bool IsStatement(int object) const override;
    void CreateDataView() override;
    void OnLinked(CTorvaLinkerView* pLinkerView) override;
    bool ChangesWhenLinked() const override { return true; }
    void InitDataCarrier(int carrier) override;
    int GetParameterCount(int object) override;
    bool IsDecision(int object) override;
    bool IsProgramUnit(int object) override;
    bool IsNonEmptyBlock(int object) override;
    bool IsExpression(int object) const override;
    int GetCallNodeKind(int object) override;
    bool CollectDataTransfers(int object, CStdArray<CLangDataTransfer>& transfers) override;
    int GetObjectCategory(int object) const override;
    void GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners) override;

private:
    // The name part of the object's symbol (before "::").
    CStdString GetSymbolNamePart(int object) const;
};

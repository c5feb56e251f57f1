// CSqlModel: the language model of one SQL source.
//
// A CLangModel with the SQL vocabulary: 128 symbol names and 19 value names
// whose positions are their ids in every SQL model (the SQL_SYM_* and
// SQL_VAL_* constants name the positions the hooks and the producer compare
// with). The model is case-insensitive and folds names to upper case,
// whatever its language's options say. After the kernel's build from the
// parse tree the embedded-SQL helper repairs what the grammar leaves open
// (CSqlAddIn::ProcessModel) and, when asked, the SQL linker links the model.
#pragma once

#include "model/lang/LangModel.h"

enum : int
{
    SQL_SYM_ALIAS = 0,
    SQL_SYM_ATTRIBUTE = 1,
    SQL_SYM_CONSTANT = 2,
    SQL_SYM_CURSOR = 3,
    SQL_SYM_DATABASE = 4,
    SQL_SYM_DATABASE_LINK = 5,
    SQL_SYM_FIELD = 6,
    SQL_SYM_FUNCTION = 8,
    SQL_SYM_IDENT = 9,
    SQL_SYM_INDEX = 10,
    SQL_SYM_ON = 13,
    SQL_SYM_PACKAGE = 14,
    SQL_SYM_PARM = 15,
    SQL_SYM_PROCEDURE = 16,
    SQL_SYM_SEGMENT = 17,
    SQL_SYM_SEQUENCE = 18,
    SQL_SYM_TABLE = 19,
    SQL_SYM_TABLE_DEF = 20,
    SQL_SYM_TABLESPACE = 21,
    SQL_SYM_TRIGGER = 25,
    SQL_SYM_VARIABLE = 26,
    SQL_SYM_VIEW = 27,
    SQL_SYM_CODE_BLOCK = 29,
    SQL_SYM_COLUMNS = 30,
    SQL_SYM_CONDITION = 31,
    SQL_SYM_ELSE = 34,
    SQL_SYM_EXPR_ADD = 35,
    SQL_SYM_EXPR_AND = 36,
    SQL_SYM_EXPR_DIVIDE = 42,
    SQL_SYM_EXPR_EQUAL = 43,
    SQL_SYM_EXPR_GREATER = 45,
    SQL_SYM_EXPR_GREATER_EQUAL = 46,
    SQL_SYM_EXPR_LESS = 52,
    SQL_SYM_EXPR_LESS_EQUAL = 53,
    SQL_SYM_EXPR_MULTIPLY = 56,
    SQL_SYM_EXPR_NEGATIVE = 57,
    SQL_SYM_EXPR_NOT = 58,
    SQL_SYM_EXPR_NOT_EQUAL = 60,
    SQL_SYM_EXPR_OR = 63,
    SQL_SYM_EXPR_POSITIVE = 65,
    SQL_SYM_EXPR_POWER = 66,
    SQL_SYM_EXPR_SET = 67,
    SQL_SYM_EXPR_SUBTRACT = 68,
    SQL_SYM_FROM = 73,
    SQL_SYM_INTO = 77,
    SQL_SYM_LIT_CONSTANT = 80,
    SQL_SYM_LIT_INTEGER = 81,
    SQL_SYM_LIT_REAL = 82,
    SQL_SYM_LIT_STRING = 83,
    SQL_SYM_SQL_OP_ACCESS = 86,
    SQL_SYM_OP_ACCESS = 87,
    SQL_SYM_SQL_OP_CALL = 88,
    SQL_SYM_ORDER_BY = 89,
    SQL_SYM_PROPERTY = 91,
    SQL_SYM_SCRIPT = 92,
    SQL_SYM_SELECT = 93,
    SQL_SYM_SQL = 94,
    SQL_SYM_STAT_ASSIGN = 96,
    SQL_SYM_STAT_CLOSE = 98,
    SQL_SYM_STAT_CONNECT = 100,
    SQL_SYM_STAT_DECLARE = 102,
    SQL_SYM_STAT_DELETE = 103,
    SQL_SYM_STAT_DISCONNECT = 104,
    SQL_SYM_STAT_FETCH = 106,
    SQL_SYM_STAT_FOR = 107,
    SQL_SYM_STAT_FORALL = 108,
    SQL_SYM_PLSQL_IF = 110,
    SQL_SYM_SQL_IF = 111,
    SQL_SYM_STAT_INSERT = 112,
    SQL_SYM_STAT_LOAD = 114,
    SQL_SYM_STAT_LOOP = 115,
    SQL_SYM_STAT_OPEN = 116,
    SQL_SYM_STAT_RETURN = 117,
    SQL_SYM_STAT_SELECT = 119,
    SQL_SYM_STAT_UPDATE = 120,
    SQL_SYM_STAT_WHENEVER = 121,
    SQL_SYM_STAT_WHILE = 122,
    SQL_SYM_SQL_STRING = 123,
    SQL_SYM_TYPE = 124,
    SQL_SYM_VALUES = 125,
    SQL_SYM_WHERE = 126,
    SQL_SYM_WITH = 127,
    SQL_SYMBOL_COUNT = 128
};

enum : int
{
    SQL_VAL_SYSTEM_VARIABLE = 14,
    SQL_VALUE_COUNT = 19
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

    // The texts of the vocabularies, in id order.
    static const char* const* GetSymbolVocabulary();
    static const char* const* GetValueVocabulary();

private:
    // The name part of the object's symbol (before "::").
    CStdString GetSymbolNamePart(int object) const;
};

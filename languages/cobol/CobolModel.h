// CCobolModel: the language model of one COBOL program.
//
// The kernel's object tree of a parsed program with the views of the
// language layer and the legacy vocabulary, completed by the COBOL passes
// that run after the generic build from the parse tree: data items nested by
// level number, condition names (level 88), embedded SQL, optional local
// linking, program names of static and dynamic calls, ENTRY names and the
// comment view. The model answers the language layer's questions for COBOL
// (statements, decisions, categories, files and their accesses), builds the
// control flow with dead-code marks, the data view with storage sizes, the
// data transfers and the parameter lists.
//
// Vocabulary: positions 0-124 are the legacy names, 125-396 the COBOL names
// and 0-96 the predefined values; the positions are symbol and value ids in
// every COBOL model, so the lists and their order are part of the saved
// model and of every rule. The parse-tree shapes the passes expect are
// written down in "production/0.1 - Grammars/Cobol-shapes.md".
//
// Model file: the language layer's part, then four int32 (language value,
// COMP size mode, DL/I language index, SQL language index).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/lang/LegacyModel.h"

#include <vector>

class CCobolEmbeddedSql;

class CCobolModel : public CLegacyModel
{
public:
    static constexpr int COBOL_SYMBOL_COUNT = 397;
    static constexpr int COBOL_VALUE_COUNT = 97;

    // Symbol ids (positions in the symbol list) the COBOL passes use.
    enum : int
    {
        SYM_EXPR_ADD = 2, SYM_EXPR_AND = 3, SYM_EXPR_EQUAL = 5, SYM_EXPR_GREATER_EQUAL = 6,
        SYM_EXPR_GREATER_THAN = 7, SYM_EXPR_INIT = 9, SYM_EXPR_LESS_EQUAL = 10, SYM_EXPR_LHS = 11,
        SYM_EXPR_LESS_THAN = 12, SYM_EXPR_NOT_EQUAL = 15, SYM_EXPR_NOT = 16, SYM_EXPR_OR = 17,
        SYM_EXPR_RHS = 20, SYM_FROM = 22, SYM_INTO = 26, SYM_LEVEL = 27, SYM_LIT_CONSTANT = 29,
        SYM_LIT_INTEGER = 32, SYM_LIT_STRING = 34, SYM_NAME = 36, SYM_OP_ACCESS = 37, SYM_OP_ARRAY = 38,
        SYM_PROGRAM = 41, SYM_STAT_GOTO = 42, SYM_VARIABLE = 44, SYM_EXEC_CICS = 45,
        SYM_CICS_DELETE = 58, SYM_CICS_LINK = 61, SYM_CICS_READ = 62, SYM_CICS_READ_NEXT = 63,
        SYM_CICS_REWRITE = 66, SYM_CICS_WRITE = 69, SYM_CICS_XCTL = 71, SYM_CURSOR = 76,
        SYM_EXEC_SQL = 80, SYM_SELECT = 96, SYM_SQL_PERFORM = 110, SYM_USING = 122,
        SYM_ADD = 126, SYM_BY = 136, SYM_CODE_BLOCK = 139, SYM_CORRESPONDING = 147,
        SYM_DECIMAL_POINT = 151, SYM_DEPENDING = 154, SYM_DIVISION_DATA = 155, SYM_DIVISION_PROCEDURE = 158,
        SYM_DIVIDE = 159, SYM_ELSE = 160, SYM_ENTRY = 161, SYM_EXCEPTION_AT_END = 163,
        SYM_EXPR_AND_EQUAL = 169, SYM_EXPR_AND_NOT_LESS_EQUAL = 176, SYM_EXPR_INTERVAL = 186,
        SYM_EXPR_NOT_GREATER_EQUAL = 191, SYM_EXPR_NOT_LESS_EQUAL = 192, SYM_EXPR_OCCURS = 193,
        SYM_EXPR_OR_EQUAL = 194, SYM_EXPR_OR_NOT_LESS_EQUAL = 201, SYM_FILE = 204, SYM_GIVING = 213,
        SYM_INPUT = 218, SYM_LOG_FILE = 227, SYM_MULTIPLY = 229, SYM_OP_SUBSTRING = 236, SYM_OUTPUT = 238,
        SYM_PARAGRAPH = 240, SYM_PARM_FORMAL = 242, SYM_PICTURE = 245, SYM_PROPERTY = 250, SYM_RECORD = 253,
        SYM_REDEFINES = 255, SYM_REMAINDER = 258, SYM_SECTION = 265, SYM_SECTION_FILE = 267,
        SYM_STAT_ADD = 279, SYM_STAT_CALL = 280, SYM_STAT_CLOSE = 282, SYM_STAT_COMPUTE = 284,
        SYM_STAT_DELETE = 287, SYM_STAT_DISPLAY = 288, SYM_STAT_DIVIDE = 289, SYM_STAT_EVALUATE = 292,
        SYM_STAT_EXIT = 294, SYM_STAT_GO_BACK = 300, SYM_STAT_IF = 301, SYM_STAT_MOVE = 305,
        SYM_STAT_MULTIPLY = 306, SYM_STAT_OPEN = 308, SYM_STAT_PERFORM = 309, SYM_STAT_REWRITE = 310,
        SYM_STAT_READ = 311, SYM_STAT_SEARCH = 315, SYM_STAT_SELECT = 316, SYM_STAT_SORT = 318,
        SYM_STAT_STOP_RUN = 320, SYM_STAT_SUBTRACT = 322, SYM_STAT_WRITE = 326, SYM_SUBTRACT = 327,
        SYM_SWITCH = 329, SYM_SYMB_COND = 331, SYM_THEN = 335, SYM_THROUGH = 336, SYM_TO = 338,
        SYM_TYPE = 340, SYM_UNTIL = 342, SYM_UNISYS_FIND = 345, SYM_UNISYS_FIND_KEY = 346,
        SYM_VARYING = 350, SYM_WHEN = 351, SYM_WHEN_OTHER = 353, SYM_FIELD = 356, SYM_IDENT = 357,
        SYM_DLI_EXEC = 362, SYM_AREA = 364, SYM_SCHEMA = 374, SYM_SET = 375, SYM_SUBSCHEMA = 376,
        SYM_MAP = 377, SYM_SUPRA_DELETE = 396
    };
    // Symbol ids of the report writer's entries.
    enum : int
    {
        SYM_REPORT = 261, SYM_REPORT_GROUP = 262, SYM_SECTION_REPORT = 270
    };
    // Predefined value ids (positions in the value list).
    enum : int
    {
        VAL_COMMA = 4, VAL_INDEXED = 28, VAL_BINARY = 51, VAL_COMPUTATIONAL = 52, VAL_COMPUTATIONAL_9 = 60,
        VAL_COMPUTATIONAL_12 = 62, VAL_DISPLAY = 63, VAL_FILE_DESCRIPTION = 64, VAL_INDEX = 65,
        VAL_NATIVE_2 = 66, VAL_NATIVE_8 = 68, VAL_PACKED_DECIMAL = 69, VAL_POINTER = 70,
        VAL_SORT_DESCRIPTION = 71
    };
    // Language ids of the embedded languages.
    enum : int
    {
        LANGUAGE_IDMS = 26,
        LANGUAGE_DLI = 28,
        LANGUAGE_SQL = 54
    };

    // The legacy base, the language layer's Clear, both case options off,
    // no DL/I and no SQL language.
    CCobolModel();
    CCobolModel(const CCobolModel& other);
    CCobolModel& operator=(const CCobolModel& other);
    ~CCobolModel() override;

    // ---- lifecycle ------------------------------------------------------------------------
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    CTorvaModel* CreateModel() const override;
    CTorvaModel* Clone() const override;
    // The language layer's Clear; case options off, DL/I and SQL indexes -1;
    // the language value and the COMP size mode stay.
    void Clear() override;
    void GetSymbolNames(CStringArray& names) const override;
    void GetValueNames(CStringArray& names) const override;
    // The generic build (never linking), then the COBOL passes.
    void CreateFromParser(const CRumaParseTree& tree, int languageIndex, const CStdString& sourcePath,
                          bool bLink) override;
    // Finds the IDMS, DL/I and SQL languages and attributes their objects.
    void OnModelCreated(CTorvaLanguageMgr& languages) override;

    // ---- kernel queries --------------------------------------------------------------------
    // Data references are linked by the COBOL linker, not the generic one.
    bool IsLinkable(int object) const override;
    bool IsNodeRelevant(CTorvaLinkerView& view, int node, bool bFilter) override;

    // ---- language layer hooks ----------------------------------------------------------------
    bool IsCommentable(int object) override;
    void BuildControlFlow() override;
    bool IsStatement(int object) const override;
    void CreateDataView() override;
    void InitDataCarrier(int carrier) override;
    int GetParameterCount(int object) override;
    bool IsDecision(int object) override;
    bool IsIndentedUnder(int object, int enclosing) override;
    bool IsProgramUnit(int object) override;
    bool IsNonEmptyBlock(int object) override;
    void CollectActualParameters(CStdArray<CLangParmActual>& parms) override;
    void CollectFormalParameters(CStdArray<CLangParmFormal>& parms) override;
    int GetCallNodeKind(int object) override;
    bool CollectDataTransfers(int object, CStdArray<CLangDataTransfer>& transfers) override;
    int GetObjectCategory(int object) const override;
    void GetOwnerNodes(CTorvaLinkerView* pLinkerView, int node, CStdArray<int>& owners) override;
    void CollectLogicalFiles(CStdArray<int>& owners, CStdArray<int>& files) override;
    void CollectFileRecords(int file, CStdArray<int>& records) override;
    void CollectFileAccesses(int file, CStdArray<int>& statements, CStdArray<int>& kinds,
                             CStdArray<int>& records) override;

    // ---- operations added here, in slot order ---------------------------------------------------
    // A PERFORM of a section's first paragraph THRU its last one becomes a
    // PERFORM of the section.
    virtual void ReplacePerformThruBySection();
    // The successors of one entry of the sequence list.
    virtual void AddSuccessors(int entry);
    // The extra flow of PERFORM, GOBACK and STOP RUN.
    virtual void AddReturnFlow(int entry);

    // ---- further operations ------------------------------------------------------------------
    // A = 1 OR 2 becomes A = 1 OR A = 2 (run by the conversion's model).
    void ExpandAbbreviatedConditions();
    // 2 with DECIMAL-POINT IS COMMA, else 1.
    int GetDecimalPointMode() const;
    // The object's symbol is named "expr" / "lit".
    bool IsExpressionSymbol(int object) const;
    bool IsLiteralSymbol(int object) const;

    int GetLanguageValue() const noexcept { return m_iLanguageValue; }
    void SetLanguageValue(int value) noexcept { m_iLanguageValue = value; }
    int GetCompSizeMode() const noexcept { return m_iCompSizeMode; }
    void SetCompSizeMode(int mode) noexcept { m_iCompSizeMode = mode; }
    int GetDliLanguage() const noexcept { return m_iDliLanguage; }
    int GetSqlLanguage() const noexcept { return m_iSqlLanguage; }

    // The embedded-SQL support the model uses (not stored, copied with the
    // model): the SQL language's unless another is installed; null installs
    // the SQL language's again.
    void SetEmbeddedSql(const CCobolEmbeddedSql* pSql);
    const CCobolEmbeddedSql& GetEmbeddedSql() const noexcept { return *m_pSql; }

    // The symbol and value names at a position of the COBOL lists; null
    // outside them.
    static const char* GetCobolSymbolName(int position) noexcept;
    static const char* GetCobolValueName(int position) noexcept;

    // ---- construction passes (public so that their steps can be checked) ---------------------------
    void MarkConditionNames();
    void AttributeEmbeddedSql(int languageIndex);
    void ResolveProgramNames();
    void ResolveEntryNames();

protected:
    // The object's symbol has the name (through the name pool; a name the
    // pool lacks matches nothing).
    bool HasSymbolName(int object, const char* name) const;
    // The nearest ancestor (the object excluded) whose symbol is named "stat".
    int FindStatementAncestor(int object) const;
    // The users of the symbol, a copy.
    CStdArray<int> Users(int symbol) const { return GetSymbolTable().GetUsers(symbol); }
    bool HasSymbol(int object, int symbol) const { return GetSymbolId(object) == symbol; }

private:
    void RunIdmsPass(int languageIndex);
    void RunDliPass(int languageIndex);
    // The called programs from the first data item reference below the
    // holder (a CALL statement, or the PROGRAM option of a CICS command),
    // added to the holder; the moves that count are those just before the
    // statement "walk".
    void AddCalledPrograms(int holder, int walk);
    // A CICS LINK, XCTL or LOAD command whose PROGRAM option names a data
    // item: the called programs of that item.
    void AddCicsProgramCall(int command);
    // Expansion of abbreviated conditions.
    bool IsCondition(int object) const;
    bool ExpandOperand(int c, int x, CStdArray<int>& work);

    // Control flow (CobolControlFlow.cpp).
    int EntryOf(int object) const;
    int FirstStatementOf(int declaration) const;
    void AddEdge(int entry, int target);
    void AddFollowing(int entry, int next);
    void AddSectionStart(int entry, int section);
    void AddIfBranches(int entry, int ifObject);
    void AddReadFlow(int entry);
    int FindNextAfterBlock(int entry);
    void MarkDeadAfter(int object);
    void MarkDead(int entry);
    void MarkStatementDead(int object);
    void MarkParagraphDead(int entry);
    void CollectThruParagraphs(CStdArray<int>& entries);
    int FindEnclosingParagraph(int entry) const;
    void MarkDeadCodeWithoutEntries();
    void MarkDeadCodeWithEntries();
    bool IsReferenced(int object) const { return GetObjectConst(object).GetDownlinkCount() > 0; }

    // Data transfers (CobolDataView.cpp).
    void AddTransferPairs(int statement, int kind, const CStdArray<int>& sources, const CStdArray<int>& targets,
                          CStdArray<CLangDataTransfer>& transfers);
    bool CollectMoveTransfers(int statement, CStdArray<CLangDataTransfer>& transfers);
    bool CollectArithmeticTransfers(int statement, int operandSymbol, int targetSymbol,
                                    CStdArray<CLangDataTransfer>& transfers);
    void CollectCorrespondingPairs(int statement, int fromSymbol, int toSymbol, int kind,
                                   CStdArray<CLangDataTransfer>& transfers);

    int m_iLanguageValue = 0;
    int m_iCompSizeMode = 0;
    int m_iDliLanguage = -1;
    int m_iSqlLanguage = -1;
    const CCobolEmbeddedSql* m_pSql;
    // Control-flow scratch: the entry of each object (first entry wins).
    std::vector<int> m_entryOfObject;
};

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
// Vocabulary: positions 0-124 are the legacy names (LegacySymbols.def),
// 125-396 the COBOL names (CobolSymbols.def) and 0-96 the predefined values
// (CobolValues.def); the positions are symbol and value ids (SYM_*, VAL_*) in
// every COBOL model, so the lists and their order are part of the saved model
// and of every rule. The parse-tree shapes the passes expect are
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
    // Symbol ids: the positions of the legacy names (LegacySymbols.def), then
    // of the COBOL names (CobolSymbols.def).
    enum : int
    {
#define LEGACY_SYMBOL(id, text) SYM_##id,
#include "model/lang/LegacySymbols.def"
#undef LEGACY_SYMBOL
#define COBOL_SYMBOL(id, text) SYM_##id,
#include "languages/cobol/CobolSymbols.def"
#undef COBOL_SYMBOL
        SYM_END_OF_VOCABULARY
    };
    // Predefined value ids (positions in CobolValues.def).
    enum : int
    {
#define COBOL_VALUE(id, text) VAL_##id,
#include "languages/cobol/CobolValues.def"
#undef COBOL_VALUE
        VAL_END_OF_VOCABULARY
    };
    // Language ids of the embedded languages.
    enum : int
    {
        LANGUAGE_IDMS = 26,
        LANGUAGE_DLI = 28,
        LANGUAGE_SQL = 54
    };
    static constexpr int COBOL_SYMBOL_COUNT = SYM_END_OF_VOCABULARY;
    static constexpr int COBOL_VALUE_COUNT = VAL_END_OF_VOCABULARY;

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
    // Names are upper-cased, as the kernel does, but not an ASSIGN name
    // written as a literal: "in.dat" names another file than "IN.DAT".
    void NormalizeCase(int object, CStdString& text) override;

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

    int GetLanguageValue() const noexcept
    {
        return m_iLanguageValue;
    }
    void SetLanguageValue(int value) noexcept
    {
        m_iLanguageValue = value;
    }
    int GetCompSizeMode() const noexcept
    {
        return m_iCompSizeMode;
    }
    void SetCompSizeMode(int mode) noexcept
    {
        m_iCompSizeMode = mode;
    }
    int GetDliLanguage() const noexcept
    {
        return m_iDliLanguage;
    }
    int GetSqlLanguage() const noexcept
    {
        return m_iSqlLanguage;
    }

    // The embedded-SQL support the model uses (not stored, copied with the
    // model): the SQL language's unless another is installed; null installs
    // the SQL language's again.
    void SetEmbeddedSql(const CCobolEmbeddedSql* pSql);
    const CCobolEmbeddedSql& GetEmbeddedSql() const noexcept
    {
        return *m_pSql;
    }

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
    CStdArray<int> Users(int symbol) const
    {
        return GetSymbolTable().GetUsers(symbol);
    }
    bool HasSymbol(int object, int symbol) const
    {
        return GetSymbolId(object) == symbol;
    }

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
    // The object's place among its parent's children: looked up in the
    // table the flow's building fills once, else searched.
    int ChildPositionOf(int object) const;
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
    // By entry of the sequence list: 1 for the entries that the range of a
    // PERFORM THRU covers after its first paragraph.
    void CollectThruParagraphs(std::vector<char>& covered);
    int FindEnclosingParagraph(int entry) const;
    void MarkDeadCodeWithoutEntries();
    void MarkDeadCodeWithEntries();
    bool IsReferenced(int object) const
    {
        return GetObjectConst(object).GetDownlinkCount() > 0;
    }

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
    // While the flow is built: by object, its place among its parent's
    // children. A PERFORM THRU range is a run of places in one parent, so
    // asking whether a statement lies in it, or marking what it covers,
    // takes no walk along the range's paragraphs.
    std::vector<int> m_childPosition;
    // While the return flows of the PERFORM statements are added: by entry,
    // the entries whose successors hold it, in the order they were found.
    // A PERFORM looks up the exits of its range there instead of among all
    // entries, which in a program of tens of thousands of paragraphs each
    // with a PERFORM made the flow grow with the square of its size.
    std::vector<std::vector<int>> m_predecessors;
};

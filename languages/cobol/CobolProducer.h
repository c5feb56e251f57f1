// CCobolProducer: writes a COBOL model back as fixed-format COBOL source.
//
// The COBOL language's producer (CCobolLanguage::CreateProducer). The
// producer base writes one file per include node of a model: the program
// with a COPY statement where a copybook's text began, and every copybook as
// a file of its own, written once. This class supplies the text of the
// objects: the program with its divisions, the data division's entries, the
// statements of the procedure division, expressions, COPY statements, EXEC
// SQL blocks (through the SQL producer) and EXEC CICS blocks. It reads the
// shapes the COBOL grammar builds ("production/0.1 - Grammars/
// Cobol-shapes.md") and writes what the model holds, so that the produced
// text parses back to the same model.
//
// Raw text: writers exchange lines that end in "\n" and start with the
// indicator column (' ' code, '*' comment, '-' continuation); raw position
// p (0-based) is column p + INDICATOR_COLUMN. A writer indents its own lines
// with IndentStatement or IndentEntry (level 0 area A, level 1 area B, each
// further level three columns more) and leaves nested writers' text as they
// wrote it. Inside writer text '|' is an indent marker: " |" stands for the
// start of area B, "*|" for a comment star and one indent unit, any other
// '|' for one indent unit; literals and comment texts are never touched.
// FormatLines then wraps lines that run past column 72 (a literal is
// continued with '-' in column 7) and puts the six blanks of the sequence
// area in front.
//
// What the producer cannot write is never dropped: it stays in the text
// with a marker ("<<<...>>>"), the statement is written as comment lines,
// and the run-time messages get an error naming the source file, the line
// and the statement. The files are split by concern: CobolProducerFrame.cpp
// (layout, wrapping, comments), CobolProducerStructure.cpp (divisions,
// sections, paragraphs), CobolProducerData.cpp (data division),
// CobolProducerStatements.cpp (dispatch and control flow),
// CobolProducerDataStatements.cpp (MOVE, arithmetic, STRING, ...),
// CobolProducerFileStatements.cpp (file, sort and report statements),
// CobolProducerExpressions.cpp and CobolProducerExec.cpp (COPY, EXEC SQL,
// EXEC CICS).
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "languages/cobol/CobolReplacement.h"
#include "model/hyper/TorvaProducer.h"

#include <map>
#include <set>
#include <string>
#include <vector>

class CLangModel;

// The REPLACING phrase of a COPY statement written in fixed format (from the
// start of its first line): the operands after REPLACING up to the period,
// one blank between them; empty when there is none.
CStdString CobolReplacingPhrase(const CStdString& statement);
// The pairs of a REPLACING phrase; false when it is not well formed.
bool ParseReplacingPairs(const CStdString& phrase, CCobolReplacementArray& pairs);

// The symbol ids the producer reads, looked up by name in the model at hand
// (CobolProducerSymbols.def lists them).
struct SCobolProducerSymbols
{
#define COBOL_PRODUCER_SYMBOL(member, text) int member = -1;
#include "languages/cobol/CobolProducerSymbols.def"
#undef COBOL_PRODUCER_SYMBOL

    // Every id from the model's symbol table (-1 for a name it lacks).
    void Resolve(const CTorvaModel& model);
    // The names in list order, for the test over the list.
    static const std::vector<const char*>& GetNames();
};

class CCobolProducer : public CTorvaProducer
{
public:
    // The period token that follows the object's last token in the model's
    // token stream (blanks, separators and comment lines between); -1 when
    // the object ends no sentence.
    static int FindSentencePeriod(const CTorvaModel& model, int object);

    // Ids of the layout values (GetLayoutValue).
    enum : int
    {
        LAYOUT_INDENT_UNIT = 8,     // width of one indent unit and of a statement level
        LAYOUT_ENTRY_STEP = 9,      // width of a data-entry level below the first
        LAYOUT_ENTRY_FIRST = 10,    // indentation of the first data-entry level
        LAYOUT_CLAUSE_COLUMN = 11,  // raw position of a data entry's first clause
        LAYOUT_RESERVED = 12,       // kept for derived producers
        LAYOUT_LINE_LENGTH = 13,    // longest raw code line
        LAYOUT_SENTENCE_MODE = 14   // how EndSentence closes a sentence
    };
    // Ids of the options (IsOptionOn).
    enum : int
    {
        OPTION_QUALIFY_WITH_OF = 0,
        OPTION_END_COMPUTE = 1,
        OPTION_COMMENT_OUT_SQL = 2,
        OPTION_PROLOGUE = 3,
        OPTION_NO_AUTHOR = 4,
        OPTION_NO_COMPUTERS = 5,
        OPTION_END_PROGRAM = 6,
        OPTION_CALL_ARGUMENT_LINES = 7
    };
    // Columns of a fixed-format line (1-based).
    static constexpr int SEQUENCE_WIDTH = 6;        // columns 1-6, the sequence area
    static constexpr int INDICATOR_COLUMN = 7;      // '*' comment, '-' continuation
    static constexpr int AREA_A_COLUMN = 8;         // divisions, sections, paragraphs, 01 and 77
    static constexpr int AREA_B_COLUMN = 12;        // statements and clauses
    static constexpr int LAST_CODE_COLUMN = 72;     // columns 73-80 are not read
    // The longest comment line with its line end.
    static constexpr int MAX_COMMENT_LINE = LAST_CODE_COLUMN - INDICATOR_COLUMN + 2;

    CCobolProducer();
    CCobolProducer(const CCobolProducer& other);
    CCobolProducer& operator=(const CCobolProducer& other);
    ~CCobolProducer() override;

    // ---- producer base --------------------------------------------------------------
    // Every include node of the model.
    bool ProduceAll(CTorvaModel& model) override;
    // Writes one include node; the COPY statements of its nested nodes are
    // written once each.
    bool ProduceModel(CTorvaModel& model, int includeNode) override;
    // The text of one top-level object, formatted (FormatLines).
    CStdString ProduceObject(int objectId) override;
    // "COPY name." for the nested include node in area B.
    CStdString ProduceIncludeReference(int includeNode, int firstChild) override;
    // The COPY statements of the nested nodes, or a comment line.
    CStdString ProduceEmptyInclude(int includeNode) override;
    // The include nodes whose text the last ProduceAll wrote where they are
    // copied instead of as a COPY statement (a copy whose REPLACING made
    // another text than the first copy's, a copybook that holds part of a
    // statement): their objects come from the includer's file when the
    // produced text is read again.
    const std::set<int>& GetNodesWrittenInPlace() const noexcept { return m_writtenInPlace; }

    // ---- frame ------------------------------------------------------------------------
    virtual void Reset();
    virtual void BuildPrecedenceTable();
    virtual int GetPrecedence(int object) const;
    virtual CStdString WriteProgram(int program);
    // The last sub-object that is a statement (names, paragraphs and comment
    // verbatims passed over); -1 when there is none.
    virtual int FindLastStatement(const CStdArray<int>& subObjects) const;
    // The text loses its trailing blanks, periods and line ends and gets the
    // period that ends the sentence.
    virtual void EndSentence(CStdString& text, int object) const;

    // ---- program structure (CobolProducerStructure.cpp) ---------------------------------
    virtual CStdString WriteIdentificationDivision(int division, int program);
    virtual CStdString WriteEnvironmentDivision(int division);
    virtual CStdString WriteDataDivision(int division);
    virtual CStdString WriteProcedureDivision(int division);
    virtual CStdString WriteConfigurationSection(int section);
    virtual CStdString WriteInputOutputSection(int section);
    virtual CStdString WriteSpecialNames(int object);
    virtual CStdString WriteSection(int section);
    virtual CStdString WriteParagraph(int paragraph);
    virtual CStdString WriteEntry(int entry, int level);

    // ---- data division (CobolProducerData.cpp) ---------------------------------------------
    virtual CStdString WriteFileSection(int section);
    virtual CStdString WriteWorkingStorageSection(int section);
    virtual CStdString WriteLinkageSection(int section);
    virtual CStdString WriteDataSection(const CStdString& name, int section);
    virtual CStdString WriteReportSection(int section);
    virtual CStdString WriteFileDescription(int file, int level);
    virtual CStdString WriteSortDescription(int file, int level);
    virtual CStdString WriteReportDescription(int report);
    virtual CStdString WriteReportGroup(int group, int level);
    // Level -1: the depth is counted from the entry's ancestors.
    virtual CStdString WriteDataEntry(int entry, int level);

    // ---- statements (CobolProducerStatements.cpp and the two files after it) ------------------
    virtual CStdString WriteStatement(int object, int level);
    virtual CStdString WriteCodeBlock(int object, int level);
    virtual CStdString WriteIf(int object, int level, bool bEndIf);
    virtual CStdString WriteEvaluate(int object, int level);
    virtual CStdString WritePerform(int object, int level);
    virtual CStdString WriteGoTo(int object, int level);
    virtual CStdString WriteSearch(int object, int level);
    virtual CStdString WriteCommentStatement(int object, int level);
    virtual CStdString WriteVerbatim(int object, int level);
    virtual CStdString WriteSimple(int object, int level);
    virtual CStdString WriteAccept(int object, int level);
    virtual CStdString WriteDisplay(int object, int level);
    virtual CStdString WriteArithmetic(int object, int level);
    virtual CStdString WriteCompute(int object, int level);
    virtual CStdString WriteMove(int object, int level);
    virtual CStdString WriteSet(int object, int level);
    virtual CStdString WriteInitialize(int object, int level);
    virtual CStdString WriteInspect(int object, int level);
    virtual CStdString WriteString(int object, int level);
    virtual CStdString WriteUnstring(int object, int level);
    virtual CStdString WriteCall(int object, int level);
    virtual CStdString WriteOpen(int object, int level);
    virtual CStdString WriteFileVerb(int object, int level);
    virtual CStdString WriteRead(int object, int level);
    virtual CStdString WriteWrite(int object, int level);
    virtual CStdString WriteStart(int object, int level);
    virtual CStdString WriteSort(int object, int level);
    virtual CStdString WriteReturn(int object, int level);
    virtual CStdString WriteRelease(int object, int level);
    virtual CStdString WriteReportVerb(int object, int level);
    // The statements of the communication facility, word by word.
    virtual CStdString WriteCommunicationVerb(int object, int level);
    virtual CStdString WriteSelect(int object, int level);
    virtual CStdString WriteExecSql(int object, int level);
    virtual CStdString WriteExecCics(int object, int level);
    virtual CStdString WriteExecDli(int object, int level);

    // ---- expressions (CobolProducerExpressions.cpp) ----------------------------------------
    // An operand, literal, reference or expression on one line, with the
    // parentheses the grammar needs to read it back.
    virtual CStdString WriteExpression(int object);
    virtual CStdString WriteSubExpression(int object, int position);
    virtual CStdString WriteBinaryOperation(int object, const char* op);
    virtual CStdString WriteUnaryPhrase(int object, const char* prefix, const char* suffix);
    virtual CStdString WriteQualification(int object);
    virtual CStdString WriteSubscript(int object);
    virtual CStdString WriteFunctionCall(int object);
    virtual CStdString WriteReferenceModification(int object);
    virtual CStdString WriteLiteral(int object);

    // ---- layout and comments (CobolProducerFrame.cpp) --------------------------------------------
    virtual CStdString WriteLeadingComments(int object, int level);
    virtual CStdString WriteTrailingText(int object, int level);
    virtual bool IsOptionOn(int option) const;
    virtual int GetLayoutValue(int id) const;
    virtual CStdString WriteProgramPrologue();
    virtual CStdString IndentStatement(const CStdString& text, int level) const;
    virtual CStdString IndentEntry(const CStdString& text, int level) const;
    virtual CStdString ExpandIndentMarkers(const CStdString& text, int width) const;
    virtual CStdString FormatLines(const CStdString& text, int firstNumber, int step);
    virtual void WrapLongLines(CStdString& text);
    // One line longer than a code line, cut into lines (CobolProducerLines.cpp).
    std::string WrapLine(const std::string& line);
    void ReportLongToken(const std::string& token) const;
    virtual CStdString WriteStatementTail(int object, int level);
    virtual CStdString WriteCommentLine(const CStdString& text, int level) const;
    // A comment line the preprocessor put around a copybook's text.
    static bool IsCopybookMarker(const CStdString& comment);

    // ---- markers -------------------------------------------------------------------------------
    // The text holds "<<<" in a code line that the object's own values do
    // not explain: the producer failed somewhere inside the object.
    bool HasProducerMarkers(int object, const CStdString& text) const;
    // Every code line made a comment line (texts of at most 6 characters stay).
    static CStdString CommentOutLines(const CStdString& text);
    // Reports what could not be written: source file, line and statement.
    void ReportUnwritten(int object, const CStdString& what) const;

    // Clause placement of data entries (CobolProducerData.cpp).
    void AppendClause(CStdString& text, const CStdString& clause, int column, int lineLength, int level) const;
    void PadToColumn(CStdString& text, int column) const;

    const SCobolProducerSymbols& GetSymbols() const noexcept { return m_sym; }

protected:
    // ---- model access ------------------------------------------------------------------------
    const CTorvaModel& Model() const { return *m_pModel; }
    int SymbolOf(int object) const;
    bool Is(int object, int symbol) const { return symbol != -1 && SymbolOf(object) == symbol; }
    // The symbol's name part is the text ("stat" of "stat::move").
    bool HasSymbolName(int object, const char* name) const;
    int Child(int object, int symbol) const;
    int ChildAt(int object, int position) const;
    int ChildCount(int object) const;
    CStdString Value(int object) const;
    CStdString ChildValue(int object, int symbol) const;
    void Children(int object, CStdArray<int>& out) const;
    // The source's file name, for messages.
    CStdString SourceName() const;
    // A sub-object that is not the name of its declaration.
    bool IsNameObject(int object) const;

    // ---- shared pieces (in the files of the writers that use them) ------------------------
    // The expressions of the holder's sub-objects, or of the objects, joined.
    CStdString JoinExpressions(int holder, const char* separator = " ");
    CStdString JoinExpressionsOf(const CStdArray<int>& objects, const char* separator = " ");
    // The phrases of a statement's exception blocks (SIZE ERROR, AT END, ...)
    // one level deeper than the statement; true when there was one.
    bool WriteExceptionPhrases(int object, int level, CStdString& text);
    // The literal text of a called or entry name, which the model keeps
    // without quotes.
    static CStdString QuoteName(const CStdString& name);
    static CStdString Upper(const CStdString& text);
    // ORGANIZATION's words for the model's value ("line-sequential" is
    // LINE SEQUENTIAL).
    static CStdString OrganizationText(const CStdString& organization);
    // The period token that follows the statement's last token (blanks and
    // comment lines between); -1 when the statement ends no sentence.
    int SentencePeriod(int object) const;
    bool EndsSentence(int object) const { return SentencePeriod(object) != -1; }
    // The statement's sentence ends inside the copybook it comes from.
    bool SentenceEndsInCopybook(int object) const;
    // The period after the statement lies in the include node's text.
    bool IsPeriodInNode(int object, int node) const;
    // An object of another include node: true when it is written by a COPY
    // statement (added to the text at its copybook's first object) or
    // belongs to another file; false for the node's own objects.
    bool WriteCopyOnce(int object, int level, CStdString& text);
    // The include node right below the one being written that holds the
    // object; -1 for the node's own objects, -2 outside the node.
    int OuterIncludeNode(int object) const;
    // The same for an include node: the one right below the node being
    // written on its way up (itself when its parent is that node).
    int OuterOfIncludeNode(int node) const;
    // The COPY statement of an include node, with its REPLACING pairs.
    CStdString CopyStatement(int node, int level);
    CStdString CopyReplacing(int node);
    // ---- COPY statements kept in the text (their copybooks were not found) ----
    // The kept COPY statements of the model's token stream, their offsets
    // and the include node whose text holds each (built once per model).
    void IndexKeptCopies();
    // A comment token at the offset is a kept COPY statement.
    bool IsKeptCopyOffset(int offset) const;
    // The kept COPY statements of the node being written that stand before
    // the token and are not written yet, each at the level.
    CStdString WriteKeptCopiesBefore(int token, int level);
    // Those after the object's last token and before the next token that is
    // no comment: the COPY statements that end a block of statements.
    CStdString WriteKeptCopiesAfter(int object, int level);
    // The first token after the token that is no comment (the stream's count
    // when none is).
    int NextCodeToken(int token) const;
    // A kept COPY statement between the operands of a statement (COBOL reads
    // on past it, so the next paragraph's name may be an operand): when
    // some stand before the operand, the statement's line so far goes to
    // written, then they; the line starts afresh.
    void BreakAtKeptCopies(int operand, int level, CStdString& written, CStdString& line);
    // The kept COPY statement of the token with its library and its
    // REPLACING pairs, one a line, each operand as written.
    CStdString KeptCopyStatement(int token, int level);
    // The text of another include node as it is written, without the
    // sequence area.
    CStdString ProduceIncludeText(int node);
    // The comment row of every object (built once per model).
    void IndexComments();

    // ---- pieces of the writers ----------------------------------------------------------------
    // An object that begins the text of an include node.
    CStdString WriteTopLevelObject(int object);
    // Statements, paragraphs and sections with their sentence ends.
    CStdString WriteStatementList(const CStdArray<int>& objects, int level);
    CStdString WriteDeclaratives(int object);
    CStdString WriteProcedureHeader(int declaration);
    // The statement writers by symbol (built with the symbol ids).
    void BuildWriterTable();
    CStdString WriteIfStatement(int object, int level);
    CStdString WriteAlter(int object, int level);
    CStdString WriteUse(int object, int level);
    CStdString WriteUntil(int until);
    CStdString WriteVaryingPhrase(int varying);
    CStdString WriteProcedureRange(int object);
    CStdString WriteAbbreviated(int object, const char* connective, const char* op);
    CStdString WriteActerm(int object);
    CStdString WriteItem(int holder);
    CStdString WriteCallArguments(int holder);
    CStdString WriteProgramName(int object);
    CStdString WriteAdvancing(int advancing);
    CStdString WriteCicsOption(int option);
    CStdString WriteDataSectionItem(int item);
    CStdString WriteRecordClause(int record);
    CStdString WritePageClause(int page);
    CStdString WriteReportGroupType(int group, int type);
    CStdString WriteOwnSubEntries(int entry);
    CStdString WriteDataClause(int clause);
    CStdString WriteWordClause(int clause);
    CStdString WriteOccurs(int occurs);

    CStdString m_strIndentUnit;
    CStdArray<int> m_aPrecedence;
    SCobolProducerSymbols m_sym;
    using StatementWriter = CStdString (CCobolProducer::*)(int, int);
    std::vector<StatementWriter> m_aWriters;
    // The model as a language model (comments, statements); null for another.
    const CLangModel* m_pLangModel = nullptr;
    // What the symbols and the comment index were made for.
    const CTorvaModel* m_pResolvedFor = nullptr;
    int m_nResolvedSymbols = -1;
    std::vector<int> m_aiCommentRow;
    // The kept COPY statements: token indices (ascending), offsets, include
    // nodes, and which of them the node being written has written.
    std::vector<int> m_aiKeptCopies;
    std::vector<int> m_aiKeptOffsets;
    std::vector<int> m_aiKeptNodes;
    std::vector<char> m_abKeptWritten;
    // The include nodes whose COPY statement has been written into the
    // current node's text.
    std::vector<int> m_aiCopied;
    // A copybook copied more than once with different texts (other
    // REPLACING phrases) has one file: it holds the text of the first copy,
    // and every copy whose text differs is written out in place of its COPY
    // statement, with a comment naming the copybook.
    bool IsDivergentCopy(int node);
    CStdString ExpandedCopy(int node, int level);
    std::map<int, bool> m_divergent; // by include node, for m_pDivergentFor
    const CTorvaModel* m_pDivergentFor = nullptr;
    std::set<int> m_writtenInPlace;
    // The object being formatted, for messages about its lines.
    int m_idFormatting = -1;
    // The current program's nesting: END PROGRAM is written for programs
    // that have nested programs or stand beside others.
    int m_nPrograms = 0;
};

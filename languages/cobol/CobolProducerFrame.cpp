// CCobolProducer: the frame (include nodes, top-level objects), the line
// layout of fixed-format COBOL, the wrapping of long lines, comments and
// the markers of what could not be written.
#include "languages/cobol/CobolProducer.h"

#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaModel.h"
#include "model/lang/LangModel.h"

#include <algorithm>
#include <string>

namespace {

// Turns a program model into fixed-format COBOL text, one include node at a time. ProduceModel
// sets the model and clears the lists kept per node, then leaves the walk to the base class unless
// the node is a divergent copy. ProduceObject picks a writer by the object's symbol, and the
// writers build lines whose first character is the indicator column, so '*' there makes a comment.
// FormatLines comes last: it wraps long lines and puts the sequence area in front, so text that
// has been through it must not go through it again. The lists of kept COPY statements, the comment
// rows and the symbol ids are state shared by these steps.
CStdRunTimeInfo* Store()
{
    return CStdRunTimeInfo::s_pCurrent;
}

// The layout values of this producer, by id (GetLayoutValue).
struct SLayoutValue
{
    int id;
    int value;
};
// Columns are counted with the indicator column as 1, because that is where a produced line
// starts. With the indicator in column 7, the line length is 72 - 7 + 1 = 66 characters and the
// clause column is 48 - 7 + 1 = 42.
constexpr SLayoutValue kLayout[] = {
    {CCobolProducer::LAYOUT_INDENT_UNIT, 3},
    {CCobolProducer::LAYOUT_ENTRY_STEP, 3},
    {CCobolProducer::LAYOUT_ENTRY_FIRST, 4},
    // Column 48 for the first clause of a data entry.
    {CCobolProducer::LAYOUT_CLAUSE_COLUMN, 48 - CCobolProducer::INDICATOR_COLUMN + 1},
    {CCobolProducer::LAYOUT_RESERVED, 40},
    // Column 72, the last column that is read.
    {CCobolProducer::LAYOUT_LINE_LENGTH, CCobolProducer::LAST_CODE_COLUMN - CCobolProducer::INDICATOR_COLUMN + 1},
    {CCobolProducer::LAYOUT_SENTENCE_MODE, 0}};

// The one option that is on: CALL arguments one per line.
constexpr int kOptionsOn[] = {CCobolProducer::OPTION_CALL_ARGUMENT_LINES};

// How many times a line's first character pattern appears at the start.
bool IsCommentLineStart(char c)
{
    // The character must come from the indicator column. A '-' there is not a comment but the
    // continuation of a literal, so it counts as code.
    return c == '*' || c == '/';
}

// The lines of a produced copy's text (lines from the indicator column on)
// that a compiler reads: without comment lines and blank lines. Two
// copies of a copybook that differ only there declare the same.
std::string CodeLines(const CStdString& text)
{
    std::string code;
    size_t start = 0;
    const std::string all = text.Str();
    while (start < all.size())
    {
        size_t end = all.find('\n', start);
        if (end == std::string::npos)
            end = all.size();
        const std::string line = all.substr(start, end - start);
        const bool bComment = !line.empty() && IsCommentLineStart(line[0]);
        // The '\r' is in the set so that an empty line ending in CR LF counts as blank. A kept
        // line gets its own line end, so "A\n*x\n\nB" gives "A\nB\n" and a missing last line end
        // makes no difference. Blanks inside or after code are kept and do count as a difference.
        if (!bComment && line.find_first_not_of(" \r") != std::string::npos)
            code += line + "\n";
        start = end + 1;
    }
    return code;
}

} // namespace

// ---- the symbol list ------------------------------------------------------------------

void SCobolProducerSymbols::Resolve(const CTorvaModel& model)
{
    const CTorvaSymbolTable& table = model.GetSymbolTable();
    CStdString part, subpart;
// The .def file is a list of macro calls, expanded here into one lookup per symbol and in GetNames
// into the list of texts. A new entry there also needs a field of the same name in
// SCobolProducerSymbols, or this expansion does not compile.
#define COBOL_PRODUCER_SYMBOL(member, text)                                                                            \
    CTorvaSymbolTable::SplitSymbolText(CStdString(text), part, subpart);                                               \
    this->member = table.FindSymbol(part, subpart);
#include "languages/cobol/CobolProducerSymbols.def"
#undef COBOL_PRODUCER_SYMBOL
}

const std::vector<const char*>& SCobolProducerSymbols::GetNames()
{
    static const std::vector<const char*> s_names = {
#define COBOL_PRODUCER_SYMBOL(member, text) text,
#include "languages/cobol/CobolProducerSymbols.def"
#undef COBOL_PRODUCER_SYMBOL
    };
    return s_names;
}

// ---- construction -------------------------------------------------------------------------

CCobolProducer::CCobolProducer()
{
    CCobolProducer::Reset();
}

// Takes over settings only: what the base copies, the indent unit and the precedence table. The
// comment rows, kept copies and resolved symbols belong to the other producer's run and are left
// behind.
CCobolProducer::CCobolProducer(const CCobolProducer& other)
    : CTorvaProducer(other), m_strIndentUnit(other.m_strIndentUnit), m_aPrecedence(other.m_aPrecedence)
{
}

CCobolProducer& CCobolProducer::operator=(const CCobolProducer& other)
{
    if (this != &other)
    {
        CopySettings(other);
        m_strIndentUnit = other.m_strIndentUnit;
        m_aPrecedence = other.m_aPrecedence;
        // Drops the note of which model the symbols were resolved for, as Reset does. The run
        // lists, such as the kept copies, are neither copied nor cleared here.
        m_pResolvedFor = nullptr;
    }
    return *this;
}

CCobolProducer::~CCobolProducer() = default;

void CCobolProducer::Reset()
{
    ResetSettings();
    m_aPrecedence.RemoveAll();
    // This is the text that ExpandIndentMarkers writes for a '|', three blanks with the present
    // layout value. It is stored here, so a changed layout value takes effect only after another
    // Reset.
    m_strIndentUnit = CStdString(' ', GetLayoutValue(LAYOUT_INDENT_UNIT));
    m_pResolvedFor = nullptr;
    m_nResolvedSymbols = -1;
    m_aiCommentRow.clear();
    m_aiCopied.clear();
    // The kept lists are parallel: one index stands for the same COPY statement in the copies,
    // offsets, nodes and written flags. They must be cleared and filled together.
    m_aiKeptCopies.clear();
    m_aiKeptOffsets.clear();
    m_aiKeptNodes.clear();
    m_abKeptWritten.clear();
}

// ---- include nodes and top-level objects ------------------------------------------------------

bool CCobolProducer::ProduceAll(CTorvaModel& model)
{
    // The cached answers are tied to a model by its address alone. Without clearing them, a model
    // changed between two runs, or a new one at the same address, would meet the answers of the
    // earlier run.
    m_divergent.clear();
    m_pDivergentFor = nullptr;
    m_writtenInPlace.clear();
    return CTorvaProducer::ProduceAll(model);
}

bool CCobolProducer::ProduceModel(CTorvaModel& model, int includeNode)
{
    // ProduceIncludeReference writes one COPY per nested node as long as this list stands.
    // Emptying it here lets the next includer write its own.
    m_aiCopied.clear();
    // Each node writes the kept COPY statements of its own text.
    m_abKeptWritten.assign(m_abKeptWritten.size(), 0);
    // Must come before IsDivergentCopy, which reads the include tree through m_pModel and uses the
    // pointer to tell whether its cache still applies.
    m_pModel = &model;
    // A copy whose text differs from the first copy's stands written out in
    // its includer; the copybook's file keeps the first copy's text.
    if (IsDivergentCopy(includeNode))
        return true;
    return CTorvaProducer::ProduceModel(model, includeNode);
}

// Compares the node's produced code with that of the first node, in slot order, that has the same
// file. If nodes 2, 5 and 7 share a file, 2 is the reference and is not divergent, while 5 and 7
// are each compared with 2 and not with one another.
bool CCobolProducer::IsDivergentCopy(int node)
{
    if (m_pDivergentFor != m_pModel)
    {
        m_divergent.clear();
        m_pDivergentFor = m_pModel;
    }
    const CTorvaIncludeTree& tree = m_pModel->GetIncludeTree();
    const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
    // The root is the source itself and not a copy of anything, so it cannot diverge. An unknown
    // or unused slot also answers false, and none of these cases enters the cache.
    if (pNode == nullptr || node == tree.GetRoot() || !tree.IsNode(node))
        return false;
    const auto known = m_divergent.find(node);
    if (known != m_divergent.end())
        return known->second;
    int first = -1;
    for (int n = 0; n < tree.GetSlotCount() && first == -1; ++n)
    {
        if (tree.IsNode(n) && n != tree.GetRoot() && tree.GetIncludeNode(n)->idFile == pNode->idFile)
            first = n;
    }
    bool bDivergent = false;
    if (first != -1 && first != node)
    {
        // This check can run before ProduceObject has built the table, and the texts compared
        // below are produced by the same writers.
        BuildPrecedenceTable();
        bDivergent = CodeLines(ProduceIncludeText(node)) != CodeLines(ProduceIncludeText(first));
    }
    // A false answer is stored too, since finding it means producing two whole texts.
    m_divergent[node] = bDivergent;
    return bDivergent;
}

CStdString CCobolProducer::ProduceObject(int objectId)
{
    BuildPrecedenceTable();
    // Remembered for ReportLongToken, which names this object's line when a word does not fit
    // while FormatLines wraps the text.
    m_idFormatting = objectId;
    CStdString text;
    // An object without a symbol must be caught before the dispatch by symbol. Its id of -1 would
    // otherwise equal the field of a symbol that the table does not have.
    if (Model().GetSymbolId(objectId) == -1)
        text = "* Dummy\n";
    else if (Is(objectId, m_sym.source))
    {
        // Every program of the source, nested ones inside their parents.
        CStdArray<int> programs;
        Children(objectId, programs);
        m_nPrograms = programs.GetSize();
        for (int program : programs)
            text += WriteProgram(program);
    }
    else
        text = WriteTopLevelObject(objectId);
    // The kept COPY statements that end a copybook after this object.
    if (GetIncludeNode() != Model().GetIncludeTree().GetRoot())
        text += WriteKeptCopiesAfter(objectId, 1);
    // A negative first number asks for blanks in the sequence area instead of line numbers; the
    // step is then unused.
    return FormatLines(text, -1, 0);
}

CStdString CCobolProducer::WriteTopLevelObject(int object)
{
    // The objects a copybook can begin with.
    const SCobolProducerSymbols& y = m_sym;
    // The tests run from top to bottom and the first match decides. The symbols with a writer of
    // their own, such as SELECT and EXEC SQL, therefore have to stand before the general statement
    // test, and the tests by parent come after it.
    const int s = SymbolOf(object);
    if (s == y.variable || s == y.symbCond)
        return WriteDataEntry(object, 0);
    if (s == y.paragraph)
        return WriteParagraph(object);
    if (s == y.section)
        return WriteSection(object);
    if (s == y.file)
        return WriteFileDescription(object, 0);
    if (s == y.report)
        return WriteReportDescription(object);
    if (s == y.reportGroup)
        return WriteReportGroup(object, 0);
    if (s == y.statSelect)
        return WriteSelect(object, 1);
    if (s == y.program)
        return WriteProgram(object);
    if (s == y.divisionEnvironment)
        return WriteEnvironmentDivision(object);
    if (s == y.divisionData)
        return WriteDataDivision(object);
    if (s == y.divisionProcedure)
        return WriteProcedureDivision(object);
    if (s == y.sectionConfiguration)
        return WriteConfigurationSection(object);
    if (s == y.sectionInputOutput)
        return WriteInputOutputSection(object);
    if (s == y.sectionFile)
        return WriteFileSection(object);
    if (s == y.sectionWorkingStorage)
        return WriteWorkingStorageSection(object);
    if (s == y.sectionLinkage)
        return WriteLinkageSection(object);
    if (s == y.sectionReport)
        return WriteReportSection(object);
    if (s == y.execSql || s == y.sql)
        return WriteExecSql(object, 1);
    if (m_pLangModel != nullptr && m_pLangModel->IsStatement(object))
    {
        // A statement stands in area B.
        CStdString text = WriteStatement(object, 1);
        // The sentence may end outside the copybook. The period is added only when it belongs to
        // the node being written; otherwise the includer would end up with a period too many.
        if (IsPeriodInNode(object, GetIncludeNode()))
            EndSentence(text, object);
        return text;
    }
    // The header of a paragraph or section, or the IF line, that goes on
    // after the copybook.
    const int parent = Model().GetParent(object);
    if (IsNameObject(object) && (Is(parent, y.paragraph) || Is(parent, y.section)))
        return WriteProcedureHeader(parent);
    // Child 0 of the IF is its condition. The blank before IF stands for the indicator column, and
    // it is also what makes IndentStatement move the line into area B.
    if (Is(parent, y.statIf) && ChildAt(parent, 0) == object)
        return IndentStatement(" IF " + WriteExpression(object) + "\n", 1);
    const CStdString symbol = Model().GetSymbolText(object);
    if (Model().GetIncludeTreeNode(parent) != GetIncludeNode() && Store() != nullptr)
    {
        // Part of a statement: the statement that holds it is written whole
        // where the copybook is copied.
        m_writtenInPlace.insert(GetIncludeNode());
        Store()->Warning("%s: %s: the copybook '%s' holds part of a statement (%s); its text is written where it "
                         "is copied.",
                         SourceName().GetString(), Model().GetLineDescription(object).GetString(),
                         Model().GetIncludeTree().GetNodeFileName(GetIncludeNode()).GetString(), symbol.GetString());
        return "* Part of a statement: " + symbol + "\n";
    }
    ReportUnwritten(object, symbol);
    return "* Unknown symbol: " + symbol + "\n";
}

CStdString CCobolProducer::ProduceIncludeReference(int /*includeNode*/, int nestedNode)
{
    // Several objects of one nested node can lead here, but the copybook is to be copied once. The
    // first call writes the COPY statement and later ones give empty text until ProduceModel
    // empties the list.
    if (std::find(m_aiCopied.begin(), m_aiCopied.end(), nestedNode) != m_aiCopied.end())
        return CStdString();
    m_aiCopied.push_back(nestedNode);
    return FormatLines(CopyStatement(nestedNode, 1), -1, 0);
}

CStdString CCobolProducer::ProduceEmptyInclude(int includeNode)
{
    const CTorvaIncludeTree& tree = Model().GetIncludeTree();
    BuildPrecedenceTable();
    const bool kept = std::find(m_aiKeptNodes.begin(), m_aiKeptNodes.end(), includeNode) != m_aiKeptNodes.end();
    // This line carries its own six blanks for the sequence area, so it is returned without
    // FormatLines, which would add them a second time.
    if (!tree.IsNode(includeNode) || (tree.FirstChild(includeNode) == -1 && !kept))
        return CStdString("      * Intentionally left empty!\n");
    // The COPY statements of the copybooks it copies and those it keeps (of
    // copybooks not found), in the order of its text.
    std::vector<std::pair<int, CStdString>> statements;
    // The start of a nested node is its sort key. With nested copies at 120 and 300 and a kept one
    // at 200, the statements come out in the order 120, 200, 300.
    for (int n = tree.FirstChild(includeNode); n != -1; n = tree.NextSibling(n))
    {
        const CTorvaIncludeNode* pNode = tree.GetIncludeNode(n);
        statements.emplace_back(pNode != nullptr ? pNode->iStart : 0, CopyStatement(n, 1));
    }
    for (size_t i = 0; i < m_aiKeptCopies.size(); ++i)
        if (m_aiKeptNodes[i] == includeNode)
            statements.emplace_back(m_aiKeptOffsets[i], KeptCopyStatement(m_aiKeptCopies[i], 1));
    // Stable, so that statements with the same position stay in the order they were added: nested
    // copybooks first, then the kept ones.
    std::stable_sort(statements.begin(), statements.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    CStdString text;
    for (const auto& statement : statements)
        text += statement.second;
    return FormatLines(text, -1, 0);
}

// ---- model access ---------------------------------------------------------------------------------

int CCobolProducer::SymbolOf(int object) const
{
    // Like the other model readers of this section, this needs m_pModel to be set already.
    // SourceName is the exception and gives empty text without a model, because messages use it.
    return m_pModel->GetSymbolId(object);
}

bool CCobolProducer::HasSymbolName(int object, const char* name) const
{
    const int symbol = SymbolOf(object);
    return symbol != -1 && m_pModel->GetSymbolTable().GetName(symbol) == name;
}

int CCobolProducer::Child(int object, int symbol) const
{
    // A symbol of -1 is one the table does not have. Searching for it could match a child that has
    // no symbol, since such objects carry -1 as well.
    return symbol == -1 ? -1 : m_pModel->FindChildBySymbol(object, symbol);
}

int CCobolProducer::ChildAt(int object, int position) const
{
    return m_pModel->GetChild(object, position);
}

int CCobolProducer::ChildCount(int object) const
{
    return m_pModel->GetChildCount(object);
}

CStdString CCobolProducer::Value(int object) const
{
    return m_pModel->GetValueText(object);
}

CStdString CCobolProducer::ChildValue(int object, int symbol) const
{
    return symbol == -1 ? CStdString() : m_pModel->GetChildValueText(object, symbol);
}

void CCobolProducer::Children(int object, CStdArray<int>& out) const
{
    // Replaces what the caller's array held; nothing is appended to earlier contents.
    out = m_pModel->GetObjectConst(object).GetSubObjects();
}

CStdString CCobolProducer::SourceName() const
{
    return m_pModel == nullptr ? CStdString() : CStdPath(m_pModel->GetSourcePath()).GetFileName();
}

bool CCobolProducer::IsNameObject(int object) const
{
    return m_pModel->GetObjectConst(object).IsIdentifierValue();
}

CStdString CCobolProducer::Upper(const CStdString& text)
{
    CStdString upper(text);
    upper.MakeUpper();
    return upper;
}

// ---- layout values and options ------------------------------------------------------------------

bool CCobolProducer::IsOptionOn(int option) const
{
    return std::find(std::begin(kOptionsOn), std::end(kOptionsOn), option) != std::end(kOptionsOn);
}

int CCobolProducer::GetLayoutValue(int id) const
{
    for (const SLayoutValue& entry : kLayout)
        if (entry.id == id)
            return entry.value;
    // An id without an entry in kLayout gives -1. The indent functions calculate with the result
    // unchecked, so a layout id they use must have its entry.
    return -1;
}

CStdString CCobolProducer::WriteProgramPrologue()
{
    return CStdString();
}

CStdString CCobolProducer::WriteTrailingText(int /*object*/, int /*level*/)
{
    return CStdString();
}

CStdString CCobolProducer::WriteStatementTail(int /*object*/, int /*level*/)
{
    return CStdString();
}

// ---- indentation --------------------------------------------------------------------------------

CStdString CCobolProducer::IndentStatement(const CStdString& text, int level) const
{
    // Levels 1, 2 and 3 give widths of 4, 7 and 10. The line's own leading blank fills the
    // indicator column, so " MOVE" at level 1 puts the M in column 12, the start of area B.
    const int width = level <= 0 ? 0 : 4 + GetLayoutValue(LAYOUT_INDENT_UNIT) * (level - 1);
    return ExpandIndentMarkers(text, width);
}

CStdString CCobolProducer::IndentEntry(const CStdString& text, int level) const
{
    // Works as IndentStatement does, but from the entry values, so data entries can be laid out
    // apart from statements. Level 0 adds nothing and leaves the entry in area A.
    int width = 0;
    if (level == 1)
        width = GetLayoutValue(LAYOUT_ENTRY_FIRST);
    else if (level > 1)
        width = GetLayoutValue(LAYOUT_ENTRY_FIRST) + (level - 1) * GetLayoutValue(LAYOUT_ENTRY_STEP);
    return ExpandIndentMarkers(text, width);
}

CStdString CCobolProducer::ExpandIndentMarkers(const CStdString& text, int width) const
{
    const std::string& in = text.Str();
    const std::string unit = m_strIndentUnit.Str();
    std::string out;
    out.reserve(in.size() + 16);
    // Markers stand in code lines outside literals; a comment line keeps its
    // text and only its leading "*|" becomes "* " and one indent unit.
    size_t lineStart = 0;
    while (lineStart < in.size())
    {
        size_t lineEnd = in.find('\n', lineStart);
        const bool hasEnd = lineEnd != std::string::npos;
        if (!hasEnd)
            lineEnd = in.size();
        // Only a line that starts with a blank is moved. One with something in the indicator
        // column, such as '*' or '-', must keep that character there, and an empty line gets no
        // blanks.
        const bool moved = width > 0 && in[lineStart] == ' ';
        if (moved)
            out.append(static_cast<size_t>(width), ' ');
        if (IsCommentLineStart(in[lineStart]))
        {
            if (lineEnd - lineStart >= 2 && in[lineStart] == '*' && in[lineStart + 1] == '|')
                out += "* " + unit + in.substr(lineStart + 2, lineEnd - lineStart - 2);
            else
                out.append(in, lineStart, lineEnd - lineStart);
        }
        else
        {
            // Starts afresh for each line, so an unclosed quote cannot hide the markers of the
            // lines below. A doubled quote needs no special case: it closes the literal and opens
            // it again at once.
            char quote = 0;
            for (size_t i = lineStart; i < lineEnd; ++i)
            {
                const char c = in[i];
                if (quote != 0)
                {
                    out += c;
                    if (c == quote)
                        quote = 0;
                }
                else if (c == '\'' || c == '"')
                {
                    quote = c;
                    out += c;
                }
                else if (c == ' ' && i + 1 < lineEnd && in[i + 1] == '|')
                {
                    // A blank and the bar after it become a blank, the unit and one more blank: "
                    // |X" has five blanks before X, while "|X" has three. The bar has been used
                    // up, hence the extra step of i.
                    out += ' ' + unit + ' ';
                    ++i;
                }
                else if (c == '|')
                    out += unit;
                else
                    out += c;
            }
        }
        if (hasEnd)
            out += '\n';
        lineStart = lineEnd + 1;
    }
    if (width > 0)
    {
        // Trailing blanks go; one line end stays when there was any.
        const bool endsWithLine = !out.empty() && (out.back() == '\n' || out.back() == ' ');
        // Takes blanks and line ends off the end together, then puts one line end back: "X. \n \n"
        // ends as "X.\n", and "X. " as "X." without a line end. Text of width 0 skips this and
        // keeps its end as it was.
        bool hadLineEnd = false;
        while (!out.empty() && (out.back() == ' ' || out.back() == '\n'))
        {
            hadLineEnd = hadLineEnd || out.back() == '\n';
            out.pop_back();
        }
        if (endsWithLine && hadLineEnd)
            out += '\n';
    }
    return CStdString(std::move(out));
}

// ---- line formatting ---------------------------------------------------------------------------------

CStdString CCobolProducer::FormatLines(const CStdString& text, int firstNumber, int step)
{
    CStdString wrapped(text);
    // Wrapping has to come before the sequence area is added: the line length is counted from the
    // indicator column, and the lines made by a cut need a sequence area of their own.
    WrapLongLines(wrapped);
    const std::string& in = wrapped.Str();
    std::string out;
    out.reserve(in.size() + in.size() / 8 + SEQUENCE_WIDTH);
    int number = firstNumber;
    const auto area = [&]() {
        if (firstNumber >= 0)
        {
            char buffer[16];
            // With a first number of 10 and a step of 10 the lines start with 000010, 000020 and
            // so on, continuation lines included.
            std::snprintf(buffer, sizeof buffer, "%06d", number);
            out += buffer;
            number += step;
        }
        else
            out.append(static_cast<size_t>(SEQUENCE_WIDTH), ' ');
    };
    if (!in.empty())
        area();
    for (size_t i = 0; i < in.size(); ++i)
    {
        out += in[i];
        // No area follows the last line end; otherwise the text would end in a line holding
        // nothing but a sequence area. Empty text stays empty for the same reason.
        if (in[i] == '\n' && i + 1 < in.size())
            area();
    }
    return CStdString(std::move(out));
}

// ---- sentences -----------------------------------------------------------------------------------------

int CCobolProducer::FindLastStatement(const CStdArray<int>& subObjects) const
{
    for (int i = subObjects.GetSize() - 1; i >= 0; --i)
    {
        const int object = subObjects[i];
        if (IsNameObject(object) || Is(object, m_sym.name) || Is(object, m_sym.paragraph) ||
            Is(object, m_sym.section) || Is(object, m_sym.variable))
            continue;
        // Verbatim text starting with '*' is a comment line, and a sentence cannot end on it. The
        // search goes on to the statement before; -1 means there is none.
        if (Is(object, m_sym.statVerbatim) && Value(object).StartsWith("*"))
            continue;
        return object;
    }
    return -1;
}

void CCobolProducer::EndSentence(CStdString& text, int /*object*/) const
{
    // Takes off blanks, line ends and periods already there, so the period added below is not a
    // second one: "MOVE A TO B .\n" becomes "MOVE A TO B.\n".
    text.TrimRight(" .\n");
    const int mode = GetLayoutValue(LAYOUT_SENTENCE_MODE);
    // ReverseFind gives -1 for text of a single line, which makes this 0, the start of the text.
    const int lastLine = text.ReverseFind('\n') + 1;
    const char first = text.SafeGetAt(lastLine);
    // A period added to a comment or '$' line would not be read as code, so it goes on a line of
    // its own in area B. Mode 1 does that for any last line; a mode other than 0 and 1 adds no
    // period and leaves the text trimmed.
    if (mode == 1 || (mode == 0 && (first == '*' || first == '$')))
        text += IndentStatement(CStdString("\n .\n"), 1);
    else if (mode == 0)
        text += ".\n";
}

int CCobolProducer::FindSentencePeriod(const CTorvaModel& model, int object)
{
    const CRumaTokenStream& stream = model.GetTokenStream();
    const int last = model.GetObjectConst(object).GetTokenEnd();
    if (last < 0 || last >= stream.GetCount())
        return -1;
    // Looks at the first token of weight after the object. In "MOVE A TO B DISPLAY C." the MOVE
    // gets -1, because DISPLAY comes before the period, and the DISPLAY gets the period's index.
    for (int t = last + 1; t < stream.GetCount(); ++t)
    {
        const CRumaTokElm& token = stream.aTokens[t];
        // A token without a position or a length has no text in the source to look at.
        if (token.iOffset < 0 || token.nLength <= 0)
            continue;
        const char c = stream.strText.SafeGetAt(token.iOffset);
        // Blanks, separators and comment lines stand between.
        if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == ',' || c == ';' || (token.iColumn == 0 && c != '-'))
            continue;
        // The length test keeps a longer token that merely begins with a point, such as .5, from
        // passing as the end of a sentence.
        return token.nLength == 1 && c == '.' ? t : -1;
    }
    return -1;
}

int CCobolProducer::SentencePeriod(int object) const
{
    return FindSentencePeriod(*m_pModel, object);
}

// ---- comments ------------------------------------------------------------------------------------------

void CCobolProducer::IndexComments()
{
    // One entry per object id, -1 for an object without comments. The size is that of the model
    // now, so WriteLeadingComments checks the range before reading and treats a later object as
    // uncommented.
    m_aiCommentRow.assign(static_cast<size_t>(m_pModel->GetObjectCount()), -1);
    if (m_pLangModel == nullptr)
        return;
    const CLangCommentView& view = m_pLangModel->GetCommentView();
    for (int row = 0; row < view.GetCommentCount(); ++row)
    {
        const int object = view.GetCommentConst(row).idObj;
        if (object >= 0 && object < static_cast<int>(m_aiCommentRow.size()) &&
            m_aiCommentRow[static_cast<size_t>(object)] == -1)
            m_aiCommentRow[static_cast<size_t>(object)] = row;
    }
}

CStdString CCobolProducer::WriteLeadingComments(int object, int level)
{
    // The COPY statements kept in the text before the object come first:
    // they stood there, whatever the comments around them.
    CStdString text;
    // The object's first token is the limit up to which kept COPY statements are written. This
    // happens before the checks on comments, so the statements come out even for an object that
    // has none.
    if (!m_aiKeptCopies.empty() && Model().IsValidObjectId(object))
        text = WriteKeptCopiesBefore(Model().GetObjectConst(object).GetTokenBegin(), level);
    if (m_pLangModel == nullptr || object < 0 || object >= static_cast<int>(m_aiCommentRow.size()))
        return text;
    const int row = m_aiCommentRow[static_cast<size_t>(object)];
    if (row == -1)
        return text;
    for (const CLangCommentString& comment : m_pLangModel->GetCommentView().GetCommentConst(row).aStrings)
    {
        // Blanks and separator commas are comment tokens too; only comment
        // lines and inline comments are written (a kept COPY statement is
        // written where it stood, above).
        if (comment.strText.IsBlank() || comment.strText == "," || comment.strText == ";" ||
            IsCopybookMarker(comment.strText) || IsKeptCopyOffset(comment.iOffset))
            continue;
        // Only these four kinds become lines; a comment of another kind is passed over here. One
        // of the AFTER kind is returned in the same text as those before the object, in the order
        // of the row.
        switch (comment.iKind)
        {
        case LANG_COMMENT_BEFORE_SINGLE:
        case LANG_COMMENT_AFTER_SINGLE:
        case LANG_COMMENT_BEFORE_COMPOUND_BEGIN:
        case LANG_COMMENT_INSIDE_COMPOUND_BEGIN:
            text += WriteCommentLine(comment.strText, level);
            break;
        default:
            break;
        }
    }
    return text;
}

bool CCobolProducer::IsCopybookMarker(const CStdString& comment)
{
    // The preprocessor's lines around a copybook's text, "* COPYBOOK X.cpy."
    // and "* (COPYBOOK X.cpy.)": it writes them again when it expands the
    // produced COPY statement.
    return comment.StartsWith("* COPYBOOK ") || comment.StartsWith("* (COPYBOOK ");
}

CStdString CCobolProducer::WriteCommentLine(const CStdString& comment, int level) const
{
    // The comment's own star (or the inline "*>") is not written twice.
    CStdString body(comment);
    // The longer mark is tested first; the test for a single star would match "*>" as well and
    // leave the '>' in the text.
    if (body.StartsWith("*>"))
        body.DeleteLeft(2);
    else if (body.StartsWith("*") || body.StartsWith("/"))
        body.DeleteLeft(1);
    CStdString trimmed(body);
    trimmed.TrimRight();
    // The same widths as in IndentStatement: 4, 7 and 10 for levels 1, 2 and 3. They are plain
    // numbers here, so a change of the indent unit in kLayout has to be made here too if comments
    // are to stay in line with the code.
    int indent = 0;
    if (level == 1)
        indent = 4;
    else if (level >= 2)
        indent = 3 * level + 1;
    // Gives up indentation blank by blank until the comment fits, down to one blank, or none at
    // level 0. The length counts the star, the blanks, the text and the line end.
    for (int n = indent; n >= (level <= 0 ? 0 : 1); --n)
    {
        const int length = 1 + n + trimmed.GetLength() + 1;
        if (length <= MAX_COMMENT_LINE)
            return "*" + CStdString(' ', n) + trimmed + "\n";
    }
    // A comment longer than a line is kept whole on lines of its own.
    CStdString text;
    // Room for the star and the line end is taken off. The pieces are cut by length alone,
    // possibly within a word, and joined together they give the whole text again.
    const int width = MAX_COMMENT_LINE - 2;
    for (int pos = 0; pos < trimmed.GetLength(); pos += width)
        text += "*" + trimmed.Mid(pos, width) + "\n";
    return text;
}

// ---- markers ----------------------------------------------------------------------------------------------

bool CCobolProducer::HasProducerMarkers(int object, const CStdString& text) const
{
    // Counts the "<<<" in code lines and takes off those that come from values in the model, such
    // as a literal. With two in the text and one in a value, one is left, which the producer must
    // have written.
    int count = 0;
    const std::string& s = text.Str();
    size_t lineStart = 0;
    while (lineStart < s.size())
    {
        size_t lineEnd = s.find('\n', lineStart);
        if (lineEnd == std::string::npos)
            lineEnd = s.size();
        if (s[lineStart] != '*')
            for (size_t p = s.find("<<<", lineStart); p != std::string::npos && p < lineEnd; p = s.find("<<<", p + 3))
                ++count;
        lineStart = lineEnd + 1;
    }
    if (count == 0)
        return false;
    CTorvaModel::CIntArray descendants;
    m_pModel->GetDescendants(object, descendants, true);
    for (int d : descendants)
        count -= Value(d).CountOf("<<<");
    // Not equal rather than greater: a count below zero, when the values hold more of them than
    // the code lines show, also answers true.
    return count != 0;
}

CStdString CCobolProducer::CommentOutLines(const CStdString& text)
{
    if (text.GetLength() <= 6)
        return text;
    CStdString out(text);
    // Overwrites characters instead of inserting them, so the columns stay as they are: " MOVE A\n
    // TO B\n" becomes "*MOVE A\n*TO B\n". The text must start at the indicator column, and a later
    // line without a blank there is left alone.
    out.SetAt(0, '*');
    out.Replace("\n ", "\n*");
    return out;
}

void CCobolProducer::ReportUnwritten(int object, const CStdString& what) const
{
    // Without a run-time store the message is dropped silently. This function only reports;
    // putting the comment into the text is up to the caller.
    if (Store() == nullptr || m_pModel == nullptr)
        return;
    Store()->Error("%s: %s: %s cannot be written as COBOL; it stays in the text as a comment!",
                   SourceName().GetString(), m_pModel->GetLineDescription(object).GetString(), what.GetString());
}

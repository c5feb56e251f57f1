/*
 * Prepares JCL members for parsing and gathers the data sets they name into one generated
 * prototype job. Preprocess normalises a member, writes the result with its index map, then parses
 * the statement lines and adds each DSN to a list that grows from member to member. MergeInto
 * passes that list and the prototype path on to another preprocessor, and Finish writes the job,
 * so it belongs after the last member and the last merge. The line, keyword and operand scanners
 * further down are also what the normaliser uses to find statements and their continuations.
 */
#include "languages/jcl/JclPreprocessor.h"

#include "base/StdRunTimeInfo.h"
#include "base/StdTextFile.h"
#include "parser/RumaParseTree.h"

#include <cctype>

namespace {

// CheckIncludeLabels prints these by index in its first warning, so a label added here has to be
// added to that message as well.
const char* const KNOWN_LABELS[] = {"copybooks", "procedures", "members"};

// The notice of the prototype job's first line.
const char* const PROTOTYPE_NOTICE = "Data sets named by the JCL members of this project (generated)";

} // namespace

CJclPreprocessor::CJclPreprocessor()
{
    Reset();
}

CJclPreprocessor::CJclPreprocessor(const CJclPreprocessor& other) : CQuarnPreprocessor(other)
{
    CopyOwn(other);
}

CJclPreprocessor& CJclPreprocessor::operator=(const CJclPreprocessor& other)
{
    if (this != &other)
    {
        CQuarnPreprocessor::operator=(other);
        CopyOwn(other);
    }
    return *this;
}

CJclPreprocessor::~CJclPreprocessor() = default;

// Shared by the copy constructor and the assignment, each of which copies the base class part
// itself. A new field has to be added here and in Reset.
void CJclPreprocessor::CopyOwn(const CJclPreprocessor& other)
{
    m_bHeaderWritten = other.m_bHeaderWritten;
    m_bLabelCheckPending = other.m_bLabelCheckPending;
    m_pathPrototype = other.m_pathPrototype;
    m_astrDataSets = other.m_astrDataSets;
    m_aIncludes = other.m_aIncludes;
    m_bFinishOk = other.m_bFinishOk;
}

void CJclPreprocessor::Reset()
{
    m_bHeaderWritten = false;
    m_bLabelCheckPending = true;
    m_pathPrototype = CStdPath();
    m_astrDataSets.RemoveAll();
    m_aIncludes.RemoveAll();
    m_bFinishOk = true;
}

// The copy takes over the collected data sets and the pending label check, so a clone made before
// the first Preprocess call checks the labels again for itself. The caller receives a new object.
CQuarnPreprocessor* CJclPreprocessor::Clone() const
{
    CJclPreprocessor* p = new CJclPreprocessor();
    *p = *this;
    return p;
}

bool CJclPreprocessor::Preprocess(CStdPath& sourcePath, const CStdPath& outputPath, const CStdPath& indexMapPath)
{
    // The labels belong to the settings and not to a member, so they are checked once per object,
    // at its first member, until Reset asks for it again.
    if (m_bLabelCheckPending)
    {
        CheckIncludeLabels();
        m_bLabelCheckPending = false;
    }
    // Emptied for each member, because the return value below counts any message left here as a
    // failure of this member.
    strMessage.Empty();
    CStdString text = Normalize(sourcePath);
    CollectIncludes(text);
    // The data sets are read from the statement lines alone, so that the
    // text can go to the output file without a copy.
    const CStdString statements = GetStatementLines(text);
    const bool bWritten = WriteResult(outputPath, indexMapPath, std::move(text));
    // A member whose output could not be written adds no data sets and does not settle the
    // prototype path.
    if (bWritten)
        CollectDataSets(statements, outputPath);
    return bWritten && strMessage.IsEmpty();
}

void CJclPreprocessor::MergeInto(CQuarnPreprocessor& main)
{
    if (CJclPreprocessor* p = dynamic_cast<CJclPreprocessor*>(&main))
        MergeInto(*p);
}

// Merging into itself returns at once. The path is replaced only by one that is set, so a
// preprocessor that handled no member cannot wipe the target's path; among several with a path,
// the last one merged wins.
void CJclPreprocessor::MergeInto(CJclPreprocessor& main)
{
    if (&main == this)
        return;
    if (!m_pathPrototype.IsEmpty())
        main.m_pathPrototype = m_pathPrototype;
    // An empty target takes the whole list over at once; otherwise the names go in one by one and
    // those already present are not repeated.
    if (main.m_astrDataSets.IsEmpty())
    {
        main.m_astrDataSets = m_astrDataSets;
        return;
    }
    for (int i = 0; i < m_astrDataSets.GetSize(); ++i)
        main.m_astrDataSets.FindOrAdd(m_astrDataSets.GetSortedAt(i));
}

void CJclPreprocessor::Finish()
{
    CStdString text;
    if (!m_bHeaderWritten)
    {
        text.AppendFormat("%s* %s\n", "//", PROTOTYPE_NOTICE);
        text.AppendFormat("%s* \n", "//");
        // The date and time are those of compilation, fixed by the macros, so every run of the
        // same build writes the same two lines.
        text.AppendFormat("%s* %-10s:\t%s\n", "//", "Date", __DATE__);
        text.AppendFormat("%s* %-10s:\t%s\n", "//", "Time", __TIME__);
        text.AppendFormat("%s* \n", "//");
        text.AppendFormat("%sJOBPROTO JOB(GENERATED)\n", "//");
        text += "//* \n";
        m_bHeaderWritten = true;
    }
    // One line per data set in sorted order, such as "// CREATE PROD.CUST", so the order in which
    // members were processed does not show in the job.
    for (int i = 0; i < m_astrDataSets.GetSize(); ++i)
        text.AppendFormat("%s CREATE %s\n", "//", m_astrDataSets.GetSortedAt(i).GetString());
    CStdTextFile file;
    file.SetText(text);
    // Finish returns nothing: the outcome is kept in m_bFinishOk, and a failure is also added as
    // an error and logged.
    m_bFinishOk = file.Write(m_pathPrototype, false, false, false);
    if (!m_bFinishOk)
    {
        CStdString reason;
        reason.Format("Failed to write the data-set prototype job '%s': %s", m_pathPrototype.GetHostText().GetString(),
                      file.GetError().GetString());
        AddError(reason);
        CStdRunTimeInfo::Current().Error("%s", reason.GetString());
    }
}

void CJclPreprocessor::CheckIncludeLabels()
{
    CStdArray<CStdString> labels;
    bool bAnyNonEmpty = false;
    for (int i = 0; i < aastrLibraries.GetSize(); ++i)
        for (int j = 0; j < aastrLibraries[i].GetSize(); ++j)
        {
            labels.Add(aastrLibraries[i][j]);
            if (!aastrLibraries[i][j].IsEmpty())
                bAnyNonEmpty = true;
        }
    CStdRunTimeInfo& store = CStdRunTimeInfo::Current();
    // When every label is empty, one warning covers the whole case and the check of single labels
    // is skipped.
    if (!bAnyNonEmpty)
    {
        store.Warning("No include location has any of the expected labels: %s, %s, %s", KNOWN_LABELS[0],
                      KNOWN_LABELS[1], KNOWN_LABELS[2]);
        return;
    }
    CStdString previous;
    bool bHavePrevious = false;
    for (int i = 0; i < labels.GetSize(); ++i)
    {
        const CStdString& label = labels[i];
        if (label.IsEmpty())
            continue;
        bool bKnown = false;
        for (const char* k : KNOWN_LABELS)
            bKnown = bKnown || label == k;
        if (bKnown)
            continue;
        // Compares with the last label warned about, not with all of them. The labels x,
        // copybooks, x give one warning, since known labels leave previous alone, but x, y, x give
        // three.
        if (bHavePrevious && previous == label)
            continue;
        store.Warning("Include location with unknown label: '%s'", label.GetString());
        previous = label;
        bHavePrevious = true;
    }
}

// ---- normalisation ------------------------------------------------------------------------------

bool CJclPreprocessor::ReadForNormalize(CQuarnPreprocessor& pre, const CStdPath& sourcePath, std::string& text)
{
    // Map and text are emptied before the file is opened, so that a failed read leaves nothing of
    // the previous member in them.
    pre.indexMap.Reset();
    text.clear();
    CStdTextFile file;
    if (!file.Read(sourcePath, false, true))
    {
        pre.AddError(file.GetError());
        return false;
    }
    // An empty file is a success with an empty text and no index map entries; Normalize then
    // returns an empty string.
    if (file.GetText().IsEmpty())
        return true;
    pre.indexMap.SetBasePath(pre.pathBase);
    const CStdString message = pre.indexMap.Create(sourcePath, file.GetText());
    if (!message.IsEmpty())
    {
        pre.strMessage += message;
        pre.strMessage += "\n";
        pre.strMessage.AppendFormat("Could not create index map for '%s'!\n", sourcePath.GetHostText().GetString());
        return false;
    }
    text = file.GetText().Str();
    // The normaliser's scans stop at a blank or a line end, so without this last "\n" they could
    // run past the text. The map is told first, while text.size() is still the position of the
    // insertion: a text of 120 characters gets it at 120.
    if (text.back() != '\n')
    {
        pre.indexMap.InsertExp(static_cast<int>(text.size()), "\n");
        text += '\n';
    }
    return true;
}

// The position must be the start of a line, since only the first two or three characters there are
// looked at. One outside the text gives JCL_LINE_EMPTY.
int CJclPreprocessor::GetLineKind(const std::string& text, int position)
{
    if (position < 0 || position >= static_cast<int>(text.size()))
        return JCL_LINE_EMPTY;
    const char* s = text.c_str() + position;
    const size_t rest = text.size() - static_cast<size_t>(position);
    // Has to be tested before the plain "//", which would otherwise take every comment line for a
    // statement.
    if (rest >= 3 && s[0] == '/' && s[1] == '/' && s[2] == '*')
        return JCL_LINE_COMMENT;
    if (rest >= 2 && s[0] == '/' && s[1] == '*')
        return JCL_LINE_DELIMITER;
    if (rest >= 2 && s[0] == '/' && s[1] == '/')
        return JCL_LINE_STATEMENT;
    return JCL_LINE_DATA;
}

// The index of the matching keyword is the statement id, so the table must follow the order of the
// JCL_STMT_ ids. Case is ignored, and any other word gives -1.
int CJclPreprocessor::GetStatementKind(const std::string& word)
{
    static const char* const KEYWORDS[] = {
#define JCL_STATEMENT(id, text) text,
#include "languages/jcl/JclStatements.def"
#undef JCL_STATEMENT
    };
    std::string upper(word);
    // The cast to unsigned char is needed because toupper is undefined for negative values, which
    // a character above 127 can have where char is signed.
    for (char& c : upper)
        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    for (int i = 0; i < JCL_STMT_COUNT; ++i)
        if (upper == KEYWORDS[i])
            return i;
    return -1;
}

int CJclPreprocessor::ScanOperand(const std::string& text, int start, int keyword, int& continuation)
{
    return ScanOperand(text, start, keyword, continuation, true);
}

// Returns the position just past the operand that begins at start; what follows on the line is
// comment. How the statement goes on is told through continuation.
int CJclPreprocessor::ScanOperand(const std::string& text, int start, int keyword, int& continuation, bool bTextEnds)
{
    size_t nl = text.find('\n', static_cast<size_t>(start));
    if (nl == std::string::npos)
        nl = text.size();
    const int lineEnd = static_cast<int>(nl);
    int end = lineEnd;
    bool bInside = false;
    if (keyword == JCL_STMT_IF)
    {
        const size_t then = text.find("THEN", static_cast<size_t>(start));
        // THEN counts only if it lies wholly on this line. For "A = 0 THEN note" it is found at
        // offset 6, so the operand ends at offset 10; without it the operand runs to the line end.
        if (then != std::string::npos && static_cast<int>(then) + 4 <= lineEnd)
            end = static_cast<int>(then) + 4;
    }
    else
    {
        // A blank ends the operand only outside a string. A doubled apostrophe flips the flag
        // twice, so in 'IT''S ME' the blank is still inside.
        for (int i = start; i < lineEnd; ++i)
        {
            const char c = text[static_cast<size_t>(i)];
            if (c == '\'')
                bInside = !bInside;
            else if (c == ' ' && !bInside)
            {
                end = i;
                break;
            }
        }
    }
    continuation = JCL_CONT_NONE;
    // An operand that reaches the end of the whole text has nothing to be joined with, so even a
    // trailing comma or an open string reports no continuation. The 1 allows for the final "\n".
    if (bTextEnds && end >= static_cast<int>(text.size()) - 1)
        return end;
    if (keyword == JCL_STMT_IF)
    {
        // The length test keeps the comparison from reading before start. An IF whose operand does
        // not end in THEN goes on in the next line.
        if (!(end - start >= 4 && text.compare(static_cast<size_t>(end - 4), 4, "THEN") == 0))
            continuation = JCL_CONT_IF;
    }
    else if (bInside)
        continuation = JCL_CONT_STRING;
    else if (end > start && text[static_cast<size_t>(end - 1)] == ',')
        continuation = JCL_CONT_COMMA;
    return end;
}

// ---- data sets ------------------------------------------------------------------------------

CStdString CJclPreprocessor::GetStatementLines(const CStdString& text)
{
    // In-stream records that begin with "//" do not slip in as statements: the normaliser has put
    // a blank before them, which makes them data lines here.
    const std::string& in = text.Str();
    std::string out;
    for (size_t pos = 0; pos < in.size();)
    {
        size_t end = in.find('\n', pos);
        // The end lies past the "\n", so that each kept line brings its own line end. A last line
        // without one is taken up to the end of the text.
        end = end == std::string::npos ? in.size() : end + 1;
        if (GetLineKind(in, static_cast<int>(pos)) == JCL_LINE_STATEMENT)
            out.append(in, pos, end - pos);
        pos = end;
    }
    return CStdString(std::move(out));
}

void CJclPreprocessor::CollectDataSets(const CStdString& text, const CStdPath& outputPath)
{
    // Comment, delimiter and data lines are comments to the grammar: the
    // parse of the statement lines alone gives the same DD statements, and
    // in-stream data costs no tokens.
    parser.Parse(GetStatementLines(text));
    CRumaParseTree tree;
    parser.TakeParseTree(tree);
    CStdArray<int> dds;
    FindNamedNodes(tree, "dd", dds);

    // The first member written settles where the job goes, and later members keep that path until
    // Reset clears it.
    if (m_pathPrototype.IsEmpty())
    {
        CStdPath relative(outputPath);
        const bool bBelowBase = relative.MakeRelative(pathBase) && !relative.GetPath().StartsWith("..", true);
        if (bBelowBase)
        {
            const CStdString rel = relative.GetPath();
            // The job goes into the topmost directory below the base: an output at jcl\prep\A.jcl
            // puts it in jcl\, while one directly in the base directory, without a backslash, puts
            // it there.
            const int slash = rel.Find('\\');
            const CStdString top = slash >= 0 ? rel.Left(slash + 1) : CStdString();
            m_pathPrototype = pathBase + (top + PROTOTYPE_NAME);
        }
        else
        {
            // An output outside the base directory: the job goes beside it
            // rather than above the base directory.
            m_pathPrototype = outputPath;
            m_pathPrototype.SetFileName(PROTOTYPE_NAME);
        }
    }

    for (int i = 0; i < dds.GetSize(); ++i)
    {
        CStdPropValueTable table;
        CollectParms(tree, dds[i], table);
        CStdString dsn;
        table.GetValue("DSN", dsn);
        if (dsn.IsEmpty())
            continue;
        // The member or generation is cut off, so PROD.LIB(MEM1) and PROD.LIB(MEM2) both count as
        // PROD.LIB and are listed once. A value that begins with its only parenthesis leaves
        // nothing and is dropped.
        const int paren = dsn.ReverseFind('(');
        if (paren >= 0)
            dsn = dsn.Left(paren);
        if (!dsn.IsEmpty())
            m_astrDataSets.FindOrAdd(dsn);
    }
}

// Looks at the direct "parm" children of the node only. The table is cleared first, so no
// parameter of the previous DD statement carries over.
void CJclPreprocessor::CollectParms(const CRumaParseTree& tree, int node, CStdPropValueTable& table)
{
    table.Clear();
    for (int c = tree.FirstChild(node); c != -1; c = tree.NextSibling(c))
    {
        if (tree.GetNodeName(c) != "parm")
            continue;
        CStdString name;
        CStdString value;
        if (GetParmValue(tree, c, name, value))
            table.SetValue(name, value);
    }
}

// Takes the first child of each kind and prefers a plain value to a group. False means that the
// name or the value is missing; in the second case name has already been filled in.
bool CJclPreprocessor::GetParmValue(const CRumaParseTree& tree, int parm, CStdString& name, CStdString& value)
{
    int nameNode = -1;
    int valueNode = -1;
    int groupNode = -1;
    int versionNode = -1;
    for (int c = tree.FirstChild(parm); c != -1; c = tree.NextSibling(c))
    {
        const CStdString label = tree.GetNodeName(c);
        if (label == "name" && nameNode == -1)
            nameNode = c;
        else if (label == "value" && valueNode == -1)
            valueNode = c;
        else if (label == "value-group" && groupNode == -1)
            groupNode = c;
        else if (label == "version" && versionNode == -1)
            versionNode = c;
    }
    if (nameNode == -1)
        return false;
    name = tree.GetLeafText(nameNode);
    // Both spellings are stored under one key, so that CollectDataSets needs to ask for DSN only.
    if (name == "DSNAME")
        name = "DSN";
    if (valueNode != -1)
        value = tree.GetLeafText(valueNode);
    else if (groupNode != -1)
    {
        // A group spans several tokens, so its text is cut from the parsed source by offset and
        // length, with everything between the tokens included.
        const int offset = tree.GetNodeOffset(groupNode);
        const int length = tree.GetNodeLength(groupNode);
        value = tree.GetSourceText().Mid(offset, length);
    }
    else
        return false;
    if (value == "<empty>")
        value.Empty();
    // Puts the parentheses back around the version: PROD.LIB with version MEM1 becomes
    // PROD.LIB(MEM1). This comes after the <empty> test, which has to see the bare value.
    if (versionNode != -1)
        value += "(" + tree.GetLeafText(versionNode) + ")";
    return true;
}

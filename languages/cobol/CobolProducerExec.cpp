// CCobolProducer: COPY statements, EXEC SQL, EXEC CICS and EXEC DLI blocks.
//
// Copybooks: an object whose text came from a copybook is not written where
// it stands; the COPY statement of that copybook is written once, at the
// first object of the copybook met in the node being written, and the
// copybook's own file gets the objects (the producer base writes one file
// per include node). The copybook named is the include node right below
// the node being written, so a copybook that copies another is itself
// copied. A COPY statement whose copybook the preprocessor did not find is
// a comment token of the text (CobolKeptCopy.h): it is written before the
// first object after it, or at the end of the block it ends (a block of
// statements, a paragraph, a section, an inline PERFORM's body, a THEN, a
// copybook), never past the word that closes the block, in the file of the
// include node that holds it; a copybook that holds only such statements is
// copied where the first of them stands.
#include "languages/cobol/CobolProducer.h"

#include "base/StdRunTimeInfo.h"
#include "languages/cobol/CobolKeptCopy.h"
#include "languages/sql/SqlModel.h"
#include "languages/sql/SqlProducer.h"
#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

namespace {

// The command words of the CICS commands that have a symbol of their own.
struct SCicsCommand
{
    const char* symbol;
    const char* words;
};
constexpr SCicsCommand kCicsCommands[] = {{"cics-stat::link", "LINK"},
                                          {"cics-stat::xctl", "XCTL"},
                                          {"cics-stat::return", "RETURN"},
                                          {"cics-stat::read", "READ"},
                                          {"cics-stat::read-next", "READNEXT"},
                                          {"cics-stat::delete", "DELETE"},
                                          {"cics-stat::rewrite", "REWRITE"},
                                          {"cics-stat::write", "WRITE"},
                                          {"cics-stat::write-queue", "WRITEQ"},
                                          {"cics-stat::send-map", "SEND"},
                                          {"cics-stat::recieve-map", "RECEIVE"},
                                          {"cics-stat::handle-condition", "HANDLE CONDITION"},
                                          {"cics-stat::ignore", "IGNORE CONDITION"},
                                          {"cics-stat::abend", "ABEND"},
                                          {"cics-stat::address", "ADDRESS"},
                                          {"cics-stat::bif-deedit", "BIF DEEDIT"}};

// Option words whose symbol says something else.
struct SCicsOption
{
    const char* symbol;
    const char* word;
};
constexpr SCicsOption kCicsOptions[] = {{"cics::length", "LENGTH"}, {"cics::abcode", "ABCODE"}, {"dataset", "FILE"}};

// The text of a fixed-format statement: columns 8 to 72 of its code lines,
// joined by a blank; a continuation line ('-' in column 7) goes on where
// the line before it ends (after its quote, for a literal). Comment lines
// are left out.
std::string CodeText(const CStdString& statement)
{
    const size_t indicator = static_cast<size_t>(CCobolProducer::INDICATOR_COLUMN - 1);
    const size_t last = static_cast<size_t>(CCobolProducer::LAST_CODE_COLUMN);
    std::string text;
    const std::string& s = statement.Str();
    for (size_t start = 0; start <= s.size();)
    {
        size_t end = s.find('\n', start);
        if (end == std::string::npos)
            end = s.size();
        std::string line = s.substr(start, end - start);
        start = end + 1;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const char mark = line.size() > indicator ? line[indicator] : ' ';
        std::string code = line.size() > indicator + 1 ? line.substr(indicator + 1, last - indicator - 1) : "";
        if (mark == '-')
        {
            const size_t first = code.find_first_not_of(' ');
            code = first == std::string::npos ? std::string() : code.substr(first);
            if (!code.empty() && (code[0] == '\'' || code[0] == '"'))
                code.erase(0, 1);
            else
                while (!text.empty() && text.back() == ' ')
                    text.pop_back();
            text += code;
        }
        else if (mark == ' ')
            text += (text.empty() ? "" : " ") + code;
    }
    return text;
}

// The end of the operand that starts at i: pseudo-text to its closing
// "==", a literal to its closing quote, else a word (with OF or IN
// qualifiers and a parenthesised subscript).
size_t OperandEnd(const std::string& t, size_t i)
{
    if (t.compare(i, 2, "==") == 0)
    {
        const size_t close = t.find("==", i + 2);
        return close == std::string::npos ? std::string::npos : close + 2;
    }
    if (t[i] == '\'' || t[i] == '"')
    {
        size_t p = i + 1;
        while (p < t.size() && !(t[p] == t[i] && (p + 1 >= t.size() || t[p + 1] != t[i])))
            p += t[p] == t[i] ? 2 : 1;
        return p < t.size() ? p + 1 : std::string::npos;
    }
    size_t p = i;
    while (p < t.size() && t[p] != ' ' && t[p] != '(')
        ++p;
    if (p < t.size() && t[p] == '(')
    {
        const size_t close = t.find(')', p);
        p = close == std::string::npos ? t.size() : close + 1;
    }
    return p;
}

} // namespace

CStdString CobolReplacingPhrase(const CStdString& statement)
{
    // The operands after the word REPLACING, one blank between them, up to
    // the statement's period.
    const std::string t = CodeText(statement);
    std::vector<std::string> operands;
    bool replacing = false;
    for (size_t i = t.find_first_not_of(' '); i != std::string::npos; i = t.find_first_not_of(' ', i))
    {
        const size_t end = OperandEnd(t, i);
        if (end == std::string::npos)
            return CStdString();
        std::string operand = t.substr(i, end - i);
        i = end;
        if (replacing)
        {
            operands.push_back(operand);
            continue;
        }
        for (char& c : operand)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        replacing = operand == "REPLACING";
    }
    // The period ends the last operand, or stands alone.
    if (!operands.empty() && operands.back() == ".")
        operands.pop_back();
    else if (!operands.empty() && operands.back().size() > 1 && operands.back().back() == '.')
        operands.back().pop_back();
    std::string out;
    for (const std::string& operand : operands)
        out += (out.empty() ? "" : " ") + operand;
    return CStdString(out.c_str());
}

bool ParseReplacingPairs(const CStdString& phrase, CCobolReplacementArray& pairs)
{
    // LEADING or TRAILING, operand, BY, operand; again and again.
    const std::string t = phrase.Str();
    size_t i = 0;
    const auto next = [&](std::string& operand) {
        i = t.find_first_not_of(' ', i);
        if (i == std::string::npos)
            return false;
        size_t end = OperandEnd(t, i);
        if (end == std::string::npos)
            return false;
        operand = t.substr(i, end - i);
        i = end;
        // A qualified name: A IN B OF C, each qualifier a word, and its
        // subscripts.
        for (;;)
        {
            const size_t word = t.find_first_not_of(' ', i);
            if (word == std::string::npos)
                break;
            const size_t wordEnd = OperandEnd(t, word);
            if (t[word] == '(')
            {
                // Its subscripts.
                operand += " " + t.substr(word, wordEnd - word);
                i = wordEnd;
                continue;
            }
            std::string qualifier = t.substr(word, wordEnd - word);
            for (char& c : qualifier)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            if (qualifier != "IN" && qualifier != "OF")
                break;
            const size_t name = t.find_first_not_of(' ', wordEnd);
            if (name == std::string::npos)
                return false;
            const size_t nameEnd = OperandEnd(t, name);
            operand += " " + t.substr(word, wordEnd - word) + " " + t.substr(name, nameEnd - name);
            i = nameEnd;
        }
        return true;
    };
    std::string from, by, to;
    while (next(from))
    {
        int mode = COBOL_MATCH_TOKENS;
        if (from == "LEADING" || from == "TRAILING")
        {
            mode = from == "LEADING" ? COBOL_MATCH_LEADING : COBOL_MATCH_TRAILING;
            if (!next(from))
                return false;
        }
        if (!next(by) || (by != "BY" && by != "by") || !next(to))
            return false;
        CCobolReplacement pair;
        pair.Set(CStdString(from.c_str()), CStdString(to.c_str()));
        pair.SetMode(mode);
        pairs.Add(pair);
    }
    return !pairs.IsEmpty();
}

// ---- COPY ---------------------------------------------------------------------------------------------

int CCobolProducer::OuterIncludeNode(int object) const
{
    return OuterOfIncludeNode(Model().GetIncludeTreeNode(object));
}

int CCobolProducer::OuterOfIncludeNode(int node) const
{
    const CTorvaIncludeTree& tree = Model().GetIncludeTree();
    const int current = GetIncludeNode();
    if (node == current || !tree.IsNode(node) || !tree.IsNode(current))
        return -1;
    for (int steps = tree.GetSlotCount(); steps > 0 && node != -1; --steps)
    {
        const int parent = tree.GetParent(node);
        if (parent == current)
            return node;
        node = parent;
    }
    // Not below the node being written: another file's object.
    return -2;
}

bool CCobolProducer::WriteCopyOnce(int object, int level, CStdString& text)
{
    const int node = OuterIncludeNode(object);
    if (node == -1)
        return false;
    if (node >= 0 && std::find(m_aiCopied.begin(), m_aiCopied.end(), node) == m_aiCopied.end())
    {
        // The kept COPY statements before the copybook's first object stand
        // before its COPY statement.
        if (!m_aiKeptCopies.empty())
            text += WriteKeptCopiesBefore(Model().GetObjectConst(object).GetTokenBegin(), level);
        m_aiCopied.push_back(node);
        text += CopyStatement(node, level);
    }
    return true;
}

CStdString CCobolProducer::CopyStatement(int node, int level)
{
    if (IsDivergentCopy(node))
        return ExpandedCopy(node, level);
    const CTorvaIncludeTree& tree = Model().GetIncludeTree();
    const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
    CStdString text = " COPY ";
    if (pNode != nullptr)
        text += tree.GetFilePath(pNode->idFile, false).GetTitle();
    const CStdString replacing = CopyReplacing(node);
    if (!replacing.IsEmpty())
        text += " REPLACING " + replacing;
    return IndentEntry(text + ".\n", std::max(level, 1));
}

CStdString CCobolProducer::ExpandedCopy(int node, int level)
{
    // The copy's text as its file would hold it, between comments that name
    // the copybook: a compiler reads the same items as from the COPY.
    const CTorvaIncludeTree& tree = Model().GetIncludeTree();
    const CTorvaIncludeNode* pNode = tree.GetIncludeNode(node);
    const CStdString name = pNode != nullptr ? tree.GetFilePath(pNode->idFile, false).GetTitle() : CStdString();
    m_writtenInPlace.insert(node);
    return WriteCommentLine("COPY " + name + " with other replacements, written out:", std::max(level, 1)) +
           ProduceIncludeText(node) + WriteCommentLine("end of COPY " + name + ".", std::max(level, 1));
}

CStdString CCobolProducer::CopyReplacing(int node)
{
    // The REPLACING phrase of the COPY statement as written. The copybook is
    // written as the model holds it, replaced already, so the phrase is
    // written back only when it changes nothing in that text; otherwise the
    // copybook's text stands as it is.
    const CTorvaIncludeNode* pNode = Model().GetIncludeTree().GetIncludeNode(node);
    if (pNode == nullptr)
        return CStdString();
    CStdString statement, name;
    for (int i = 0; pNode->properties.GetAt(i, name, statement); ++i)
        if (name == CTorvaIncludeTree::STATEMENT_PROPERTY)
            break;
    if (name != CTorvaIncludeTree::STATEMENT_PROPERTY)
        return CStdString();
    const CStdString phrase = CobolReplacingPhrase(statement);
    CCobolReplacementArray pairs;
    if (phrase.IsEmpty() || !ParseReplacingPairs(phrase, pairs))
        return CStdString();
    const CStdString copybook = ProduceIncludeText(node);
    for (const CCobolReplacement& pair : pairs)
    {
        int position = 0, length = 0;
        if (pair.Find(copybook, 0, position, length))
        {
            if (CStdRunTimeInfo::s_pCurrent != nullptr)
                CStdRunTimeInfo::s_pCurrent->Warning(
                    "%s: the copybook '%s' is written as copied, with its replacements made; the COPY statement "
                    "goes without its REPLACING phrase (%s).",
                    SourceName().GetString(), Model().GetIncludeTree().GetNodeFileName(node).GetString(),
                    pair.strFrom.GetString());
            return CStdString();
        }
    }
    return phrase;
}

CStdString CCobolProducer::ProduceIncludeText(int node)
{
    // The node's text as the producer base writes it, without the sequence
    // area; the state of the node being written is kept.
    const int current = GetIncludeNode();
    const std::vector<int> copied = m_aiCopied;
    const std::vector<char> keptWritten = m_abKeptWritten;
    const int formatting = m_idFormatting;
    m_aiCopied.clear();
    const CStdString text = ProduceTopObjects(*m_pModel, node);
    m_aiCopied = copied;
    m_abKeptWritten = keptWritten;
    m_idFormatting = formatting;
    SetIncludeNode(current);
    CStdString raw;
    CStdString::CStringArray lines;
    text.Split('\n', lines);
    for (const CStdString& line : lines)
        raw += line.Mid(SEQUENCE_WIDTH) + "\n";
    return raw;
}

bool CCobolProducer::SentenceEndsInCopybook(int object) const
{
    return IsPeriodInNode(object, OuterIncludeNode(object));
}

bool CCobolProducer::IsPeriodInNode(int object, int node) const
{
    const int period = SentencePeriod(object);
    const CTorvaIncludeNode* pNode = Model().GetIncludeTree().GetIncludeNode(node);
    if (period == -1 || pNode == nullptr)
        return false;
    const int offset = Model().GetTokenStream().aTokens[period].iOffset;
    return offset >= pNode->iStart && offset < pNode->iStart + pNode->nLength;
}

// ---- COPY statements kept in the text ------------------------------------------------------------

void CCobolProducer::IndexKeptCopies()
{
    m_aiKeptCopies = FindKeptCopies(Model().GetTokenStream());
    m_aiKeptOffsets.clear();
    m_aiKeptNodes.clear();
    const CRumaTokenStream& stream = Model().GetTokenStream();
    const CTorvaIncludeTree& tree = Model().GetIncludeTree();
    for (int token : m_aiKeptCopies)
    {
        const int offset = stream.GetAt(token).iOffset;
        m_aiKeptOffsets.push_back(offset);
        // The innermost include node whose text holds the statement.
        const int node = tree.FindInnermostNodeAt(offset);
        m_aiKeptNodes.push_back(node == -1 ? tree.GetRoot() : node);
    }
    m_abKeptWritten.assign(m_aiKeptCopies.size(), 0);
}

bool CCobolProducer::IsKeptCopyOffset(int offset) const
{
    return std::binary_search(m_aiKeptOffsets.begin(), m_aiKeptOffsets.end(), offset);
}

CStdString CCobolProducer::WriteKeptCopiesBefore(int token, int level)
{
    CStdString text;
    const int current = GetIncludeNode();
    for (size_t i = 0; i < m_aiKeptCopies.size() && m_aiKeptCopies[i] < token; ++i)
    {
        if (m_abKeptWritten[i] != 0)
            continue;
        if (m_aiKeptNodes[i] != current)
        {
            // One of a copybook copied here: that copybook's COPY statement
            // stands here, though the copybook may hold no object at all.
            const int node = OuterOfIncludeNode(m_aiKeptNodes[i]);
            if (node >= 0 && std::find(m_aiCopied.begin(), m_aiCopied.end(), node) == m_aiCopied.end())
            {
                m_aiCopied.push_back(node);
                text += CopyStatement(node, level);
            }
            continue;
        }
        m_abKeptWritten[i] = 1;
        text += KeptCopyStatement(m_aiKeptCopies[i], level);
    }
    return text;
}

int CCobolProducer::NextCodeToken(int token) const
{
    const CRumaTokenStream& stream = Model().GetTokenStream();
    int next = token + 1;
    while (next < stream.GetCount() && stream.IsComment(next))
        ++next;
    return next;
}

void CCobolProducer::BreakAtKeptCopies(int operand, int level, CStdString& written, CStdString& line)
{
    if (m_aiKeptCopies.empty() || !Model().IsValidObjectId(operand))
        return;
    const CStdString kept = WriteKeptCopiesBefore(Model().GetObjectConst(operand).GetTokenBegin(), level);
    if (kept.IsEmpty())
        return;
    written += IndentStatement(line + "\n", level) + kept;
    line.Empty();
}

CStdString CCobolProducer::WriteKeptCopiesAfter(int object, int level)
{
    // Up to the first token after the object that is not a comment: the
    // word that ends or goes on with the statement around it (ELSE, END-IF,
    // WHEN, a period), or the next statement.
    const int last = Model().IsValidObjectId(object) ? Model().GetObjectConst(object).GetTokenEnd() : -1;
    if (last < 0 || m_aiKeptCopies.empty())
        return CStdString();
    return WriteKeptCopiesBefore(NextCodeToken(last), level);
}

CStdString CCobolProducer::KeptCopyStatement(int token, int level)
{
    SCobolKeptCopy copy;
    const CStdString written = Model().GetTokenStream().GetTokenText(token);
    if (!copy.Parse(written))
        return WriteCommentLine("<<<" + SCobolKeptCopy::JoinLines(written) + ">>>", level);
    CStdString text = " COPY " + copy.strName;
    if (!copy.strLibrary.IsEmpty())
        text += " OF " + copy.strLibrary;
    // One pair a line, each operand as written: pseudo-text with its
    // delimiters and the blanks inside them (GnuCOBOL replaces the tag of
    // ==:T:== inside words, not that of == :T: ==), a word or a literal.
    CStdString pairs;
    for (const SCobolKeptPair& pair : copy.aPairs)
    {
        pairs += "\n ";
        if (!pair.strMode.IsEmpty())
            pairs += pair.strMode + " ";
        pairs += SCobolKeptCopy::JoinLines(pair.strFrom) + " BY " + SCobolKeptCopy::JoinLines(pair.strTo);
    }
    if (!pairs.IsEmpty())
        text += " REPLACING" + IndentEntry(pairs, 1);
    return IndentEntry(text + ".\n", std::max(level, 1));
}

// ---- EXEC SQL, CICS and DLI ------------------------------------------------------------------------------

CStdString CCobolProducer::WriteExecSql(int object, int level)
{
    CStdString sql;
    const int statement = ChildAt(object, 0);
    if (statement != -1)
    {
        CSqlModel model;
        model.InitFromObject(Model(), statement, CStdString());
        CSqlProducer producer;
        sql = producer.ProduceModelText(model);
        sql.TrimRight("\n ");
        if (sql.IsEmpty())
            ReportUnwritten(object, CStdString("the EXEC SQL statement ") + Model().GetSymbolText(statement));
    }
    CStdString text(" EXEC SQL");
    if (!sql.IsEmpty())
    {
        sql.Replace("\n", "\n    ");
        text += "\n    " + sql;
    }
    text += "\n END-EXEC\n";
    text = IndentStatement(text, std::max(level, 1));
    if (IsOptionOn(OPTION_COMMENT_OUT_SQL))
        text = CommentOutLines(text);
    return text;
}

CStdString CCobolProducer::WriteExecCics(int object, int level)
{
    const int command = ChildAt(object, 0);
    CStdString text(" EXEC CICS");
    if (command != -1)
    {
        const CStdString symbol = Model().GetSymbolText(command);
        CStdString words = ChildValue(command, m_sym.name);
        for (const SCicsCommand& entry : kCicsCommands)
            if (symbol == entry.symbol)
                words = entry.words;
        text += " " + words;
        CStdArray<int> options;
        Children(command, options);
        for (int option : options)
            if (!(Is(option, m_sym.name) && Model().GetObjectConst(option).IsValue()))
                text += "\n    " + WriteCicsOption(option);
    }
    return IndentStatement(text + "\n END-EXEC\n", level);
}

CStdString CCobolProducer::WriteCicsOption(int option)
{
    CStdString word = Upper(Model().GetSymbolText(option));
    const CStdString symbol = Model().GetSymbolText(option);
    for (const SCicsOption& entry : kCicsOptions)
        if (symbol == entry.symbol)
            word = entry.word;
    if (Is(option, m_sym.option))
        word = ChildValue(option, m_sym.name);
    // The argument is the first sub-object that is not the option's name;
    // the programs the model adds behind it are not written.
    for (int i = 0; i < ChildCount(option); ++i)
    {
        const int argument = ChildAt(option, i);
        if (Is(argument, m_sym.name) && Model().GetObjectConst(argument).IsValue())
            continue;
        return word + "(" + (Is(option, m_sym.program) ? WriteProgramName(argument) : WriteExpression(argument)) + ")";
    }
    return word;
}

CStdString CCobolProducer::WriteExecDli(int object, int level)
{
    CStdString block = ChildValue(object, m_sym.command);
    return IndentStatement(" " + block + "\n", level);
}

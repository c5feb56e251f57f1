// CCobolParser: preprocessing and parsing of one COBOL program.
#include "languages/cobol/CobolParser.h"

#include "base/StdPath.h"
#include "languages/cobol/CobolKeptCopy.h"

#include <algorithm>
#include <cctype>
#include <utility>

namespace {

// Where COBOL has its own word for a terminal: the token's display text
// would be right but less telling ("a number" for an integer, "a string"
// for a COBOL literal), or its patterns spell no text (a comment entry, a
// picture string, EXEC DLI), or it is a parenthesis read apart from the
// others (after a separator comma). Every other terminal is named by its
// token.
std::string ShownSymbol(const std::string& name)
{
    static const std::pair<const char*, const char*> kShown[] = {{"t_integer", "an integer"},
                                                                 {"x_integer", "an integer"},
                                                                 {"t_literal", "a literal"},
                                                                 {"x_literal", "a literal"},
                                                                 {"t_pic", "a picture string"},
                                                                 {"t_section_name", "a section name"},
                                                                 {"t_comment_entry", "a comment entry"},
                                                                 {"t_exec_dli", "EXEC DLI"},
                                                                 {"t_not_size", "NOT ON SIZE ERROR"},
                                                                 {"t_not_invalid", "NOT INVALID KEY"},
                                                                 {"t_sep_lparen", "'('"}};
    for (const auto& shown : kShown)
        if (name == shown.first)
            return shown.second;
    return std::string();
}

} // namespace

bool CCobolParser::Init(const CStdString& grammarDir, const CStdArray<CStdString>& includeDirs,
                        const CStdString& parserFile)
{
    m_parser.SetPumpMessages(false);
    CStdString dir = grammarDir;
    if (!dir.IsEmpty() && dir[dir.GetLength() - 1] != '/' && dir[dir.GetLength() - 1] != '\\')
        dir += "/";
    const bool loaded = parserFile.IsEmpty() ? m_parser.Load(dir + "Cobol", false) : m_parser.Import(parserFile);
    if (!loaded)
    {
        m_strMessage = m_parser.GetMessage().Str();
        return false;
    }
    if (!m_pre.Init(dir + "CobolPre", includeDirs, CStdPropValueTable(), false, true, true))
    {
        m_strMessage = m_pre.GetMessage().Str();
        return false;
    }
    return true;
}

bool CCobolParser::ParseProgram(const CStdString& programPath, const CStdString& workDir, CRumaParseTree& tree,
                                SCobolSyntaxError& error)
{
    CStdPath source(programPath);
    const std::string name = source.GetFileName().Str();
    std::string base = workDir.Str();
    if (!base.empty() && base.back() != '/')
        base += '/';
    m_pre.ClearMessages();
    m_pathExpanded = CStdPath((base + name + ".exp").c_str());
    m_pathIndexMap = CStdPath((base + name + ".ixm").c_str());
    m_pre.Preprocess(source, m_pathExpanded, m_pathIndexMap);
    const CStdString text = m_pre.indexMap.GetExpText();
    m_nExpandedLines = static_cast<int>(std::count(text.GetString(), text.GetString() + text.GetLength(), '\n')) + 1;
    const bool ok = ParseWithRecovery(m_parser, text, programPath.Str(), &m_pre.indexMap, tree, m_aErrors);
    if (!ok)
        error = m_aErrors.front();
    return ok;
}

void CCobolParser::RemoveWorkFiles()
{
    // A file not written (or gone already) is no fault here.
    for (CStdPath* path : {&m_pathExpanded, &m_pathIndexMap})
    {
        if (!path->IsEmpty())
            path->RemoveFile();
        *path = CStdPath();
    }
}

bool CCobolParser::ParseText(const CStdString& text, const std::string& name, CRumaParseTree& tree,
                             SCobolSyntaxError& error)
{
    m_nExpandedLines = static_cast<int>(std::count(text.GetString(), text.GetString() + text.GetLength(), '\n')) + 1;
    const bool ok = ParseWithRecovery(m_parser, text, name, nullptr, tree, m_aErrors);
    if (!ok)
        error = m_aErrors.front();
    return ok;
}

namespace {

// The ids of the token definitions the recovery needs (-1 where missing).
struct SRecoveryTokens
{
    int idSql = -1;
    int idSqlEnd = -1;
    int idBlank = -1;
    std::vector<unsigned char> aPeriods; // by token id: a period that ends a sentence
};

SRecoveryTokens FindRecoveryTokens(const CRumaParser& parser)
{
    SRecoveryTokens ids;
    const CRumaTokenDefTree& definitions = parser.GetTokenizer().GetDefinitions();
    const int count = definitions.GetTokenCount();
    ids.aPeriods.assign(static_cast<std::size_t>(std::max(count, 0)), 0);
    for (int i = 0; i < count; ++i)
    {
        const CStdString& name = definitions.GetTokenDef(i).strText;
        // Each name looked for is "c_", "t_" or "x_" and at least three more.
        const char* text = name.GetString();
        if (name.GetLength() < 5 || text[1] != '_' || (text[0] != 'c' && text[0] != 't' && text[0] != 'x'))
            continue;
        if (name == "x_sql")
            ids.idSql = i;
        else if (name == "x_sql_end_exec")
            ids.idSqlEnd = i;
        else if (name == "c_blank")
            ids.idBlank = i;
        else if (name == "t_dot" || name == "t_section_dot" || name == "t_pic_end_dot")
            ids.aPeriods[static_cast<std::size_t>(i)] = 1;
    }
    return ids;
}

bool SameTokens(const CStdArray<CRumaTokElm>& a, const CStdArray<CRumaTokElm>& b)
{
    return a.GetSize() == b.GetSize() && std::equal(a.GetData(), a.GetData() + a.GetSize(), b.GetData());
}

} // namespace

bool CCobolParser::ParseWithRecovery(CRumaParser& parser, CStdString text, const std::string& name,
                                     CQuarnIndexMap* pMap, CRumaParseTree& tree, std::vector<SCobolSyntaxError>& errors)
{
    // Each failing sentence is blanked and the text parsed again, as if it
    // had never held the sentence. The blanks make one blank token in place
    // of the sentence's tokens, so the tokens of the blanked text are made
    // from those before, and the automaton alone goes on from its state
    // after the period before the sentence. Only the text without all the
    // failing sentences is parsed with its tree, and its tokens must then be
    // the ones made; else everything is done again from the start, one full
    // parse per error.
    errors.clear();
    // A text without errors is parsed once, as ever.
    parser.SetCheckpointTokens({});
    bool bOk = parser.Parse(text);
    if (bOk)
    {
        parser.TakeParseTree(tree);
        return true;
    }
    const SRecoveryTokens ids = FindRecoveryTokens(parser);
    // Without a blank token no tokens can be made for the blanked text: it
    // is parsed in full after each error.
    if (ids.idBlank < 0)
        return RecoverFromStart(parser, ids.idSql, ids.idSqlEnd, text, name, pMap, tree, errors, true);
    const CStdString original = text;
    // The states of the automaton are kept from the first check on (it
    // starts from the beginning).
    parser.SetCheckpointTokens(ids.aPeriods);
    bool bChecked = false; // the last run had no tree (a check over made tokens)
    while (!bOk)
    {
        const int token = RecordError(parser, name, text, pMap, errors);
        const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
        if (token < 0)
            break;
        int sqlFirst = -1;
        int sqlLast = -1;
        if (FindSqlStatement(stream, ids.idSql, ids.idSqlEnd, token, sqlFirst, sqlLast))
        {
            // After made tokens, the plain way keeps it simple.
            if (bChecked)
            {
                parser.SetCheckpointTokens({});
                return RecoverFromStart(parser, ids.idSql, ids.idSqlEnd, original, name, pMap, tree, errors);
            }
            Blank(text, stream.GetAt(sqlFirst).iOffset, stream.GetAt(sqlLast).iOffset + stream.GetAt(sqlLast).nLength);
            bOk = parser.Parse(text);
            continue;
        }
        int first = -1;
        int last = -1;
        FindSentence(parser, token, first, last);
        const CRumaTokElm* pOld = stream.aTokens.GetData();
        const int count = stream.GetCount();
        const int start = pOld[first].iOffset;
        const int end = pOld[last].iOffset + pOld[last].nLength;
        Blank(text, start, end);
        // The blank token: the sentence and the blanks after it.
        CRumaTokElm blank;
        blank.idToken = ids.idBlank;
        blank.iOffset = start;
        blank.iLine = pOld[first].iLine;
        blank.iColumn = pOld[first].iColumn;
        blank.iEndLine = pOld[last].iEndLine;
        int blankEnd = end;
        int after = last + 1;
        if (after < count && pOld[after].idToken == ids.idBlank && pOld[after].iOffset == end)
        {
            blankEnd = end + pOld[after].nLength;
            blank.iEndLine = pOld[after].iEndLine;
            ++after;
        }
        blank.nLength = blankEnd - start;
        CStdArray<CRumaTokElm> tokens;
        tokens.SetSize(first + 1 + count - after);
        CRumaTokElm* pNew = tokens.GetData();
        std::copy(pOld, pOld + first, pNew);
        pNew[first] = blank;
        std::copy(pOld + after, pOld + count, pNew + first + 1);
        CStdString streamText = text;
        parser.SetTokens(streamText, tokens);
        bOk = parser.CheckFrom(first);
        bChecked = true;
    }
    if (bChecked)
    {
        // The tree, from the tokens of the text itself.
        const bool bChecks = bOk;
        const int iErrorToken = parser.GetErrorToken();
        // The made tokens are swapped out (with their text): the parse
        // scans the text anew.
        CStdString madeText;
        CStdArray<CRumaTokElm> made;
        parser.SetTokens(madeText, made);
        bOk = parser.Parse(text);
        if (bOk != bChecks || parser.GetErrorToken() != iErrorToken ||
            !SameTokens(made, parser.GetTokenizer().GetTokenStream().aTokens))
        {
            parser.SetCheckpointTokens({});
            return RecoverFromStart(parser, ids.idSql, ids.idSqlEnd, original, name, pMap, tree, errors);
        }
    }
    parser.SetCheckpointTokens({});
    if (bOk)
    {
        parser.TakeParseTree(tree);
        return errors.empty();
    }
    parser.GetParseTree(tree);
    return false;
}

void CCobolParser::FindSentence(const CRumaParser& parser, int token, int& first, int& last)
{
    // After the period before the token up to and including the period
    // after it.
    const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
    auto isPeriod = [&](int t) {
        const CStdString tokenText = stream.GetTokenText(t);
        return tokenText.GetLength() >= 1 && tokenText[tokenText.GetLength() - 1] == '.' &&
               parser.GetTokenizer().GetTokenIdKind(stream.GetTokenId(t)) != TD_COMMENT &&
               parser.GetTokenizer().GetTokenIdKind(stream.GetTokenId(t)) != TD_LITERAL;
    };
    first = token;
    while (first > 0 && !isPeriod(first - 1))
        --first;
    last = token;
    while (last < stream.GetCount() - 1 && !isPeriod(last))
        ++last;
}

bool CCobolParser::RecoverFromStart(CRumaParser& parser, int idSql, int idSqlEnd, CStdString text,
                                    const std::string& name, CQuarnIndexMap* pMap, CRumaParseTree& tree,
                                    std::vector<SCobolSyntaxError>& errors, bool bFailed)
{
    errors.clear();
    for (bool bOk = !bFailed && parser.Parse(text); !bOk; bOk = parser.Parse(text))
    {
        const int token = RecordError(parser, name, text, pMap, errors);
        const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
        if (token < 0)
        {
            parser.GetParseTree(tree);
            return false;
        }
        // A failing token inside an EXEC SQL block: only the statement in the
        // block is blanked, so the block stays (an empty exec-sql) and the
        // rest of its sentence is read.
        int sqlFirst = -1;
        int sqlLast = -1;
        if (FindSqlStatement(stream, idSql, idSqlEnd, token, sqlFirst, sqlLast))
        {
            Blank(text, stream.GetAt(sqlFirst).iOffset, stream.GetAt(sqlLast).iOffset + stream.GetAt(sqlLast).nLength);
            continue;
        }
        int first = -1;
        int last = -1;
        FindSentence(parser, token, first, last);
        Blank(text, stream.GetAt(first).iOffset, stream.GetAt(last).iOffset + stream.GetAt(last).nLength);
    }
    parser.TakeParseTree(tree);
    return errors.empty();
}

void CCobolParser::Blank(CStdString& text, int start, int end)
{
    char* p = text.GetBuffer(text.GetLength());
    for (int i = std::max(0, start); i < end && i < text.GetLength(); ++i)
        if (p[i] != '\n' && p[i] != '\r')
            p[i] = ' ';
    text.ReleaseBuffer(text.GetLength());
}

bool CCobolParser::FindSqlStatement(const CRumaTokenStream& stream, int idSql, int idEnd, int token, int& first,
                                    int& last)
{
    if (idSql == -1 || idEnd == -1)
        return false;
    // Back to the SQL keyword of the block, not past the end of another one.
    int begin = -1;
    for (int t = token; t >= 0 && begin == -1; --t)
    {
        const int id = stream.GetTokenId(t);
        if (id == idSql)
            begin = t + 1;
        else if (id == idEnd && t != token)
            return false;
    }
    if (begin == -1)
        return false;
    for (int t = token; t < stream.GetCount(); ++t)
        if (stream.GetTokenId(t) == idEnd)
        {
            // Nothing left to blank: the empty block itself failed.
            if (t <= begin)
                return false;
            first = begin;
            last = t - 1;
            return true;
        }
    return false;
}

int CCobolParser::RecordError(const CRumaParser& parser, const std::string& name, const CStdString& text,
                              CQuarnIndexMap* pMap, std::vector<SCobolSyntaxError>& errors)
{
    SCobolSyntaxError error;
    FillError(parser, name, text, pMap, error);
    errors.push_back(error);
    const int token = parser.GetErrorToken();
    if (token < 0 || token >= parser.GetTokenizer().GetTokenStream().GetCount() ||
        static_cast<int>(errors.size()) >= kMaxErrors)
        return -1;
    return token;
}

void CCobolParser::FillError(const CRumaParser& parser, const std::string& name, const CStdString& text,
                             CQuarnIndexMap* pMap, SCobolSyntaxError& error)
{
    LocateSyntaxError(parser, name, text, pMap, error, &ShownSymbol);
    // A COPY statement kept in the text (its copybook was not found) right
    // before the failing token: the block it stands in holds nothing else
    // (an ELSE, a paragraph's sentence), and the copybook's name tells why.
    const CRumaTokenStream& stream = parser.GetTokenizer().GetTokenStream();
    for (int t = parser.GetErrorToken() - 1; t >= 0 && t < stream.GetCount() && stream.IsComment(t); --t)
    {
        if (stream.GetTokenName(stream.GetTokenId(t)) != kKeptCopyToken)
            continue;
        SCobolKeptCopy copy;
        if (copy.Parse(stream.GetTokenText(t)))
            error.strBefore = "COPY " + copy.strName.Str() + " (its copybook was not found)";
        break;
    }
}

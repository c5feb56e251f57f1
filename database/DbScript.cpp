/*
 * Cuts SQL scripts into batches and named blocks and parses the create and index statements back
 * into table and index definitions. The splitters walk the text line by line, while the parsers
 * pull tokens from a CTokens object that holds one token ahead. The parse functions share that
 * object by reference, so each continues where the one before stopped. They stop at the first
 * mismatch, put the reason into the error text and return false; what was filled in before that
 * stays in the output. GO lines and block marks belong to the splitters, so a script has to be
 * split before its statements are parsed.
 */
#include "database/DbScript.h"

#include <cctype>

namespace {

constexpr const char* BLOCK_BEGIN = "-- Begin";
constexpr const char* BLOCK_END = "-- End";
// "-- Begin " before the name of a block.
constexpr int BLOCK_NAME_START = 9;
constexpr const char* FIELD_PREFIX = "Fld_";
// Must stay equal to the length of FIELD_PREFIX: ParseFieldList cuts this many characters off a
// name.
constexpr int FIELD_PREFIX_LENGTH = 4;

// True when the literal stands in the text at the position.
bool At(const CStdString& text, int nPos, const char* pszLiteral)
{
    // IsFollowedBy takes the position before the literal, hence the -1; for the start of the text
    // it is given -1.
    return text.IsFollowedBy(nPos - 1, pszLiteral);
}

// The carriage return counts as blank so that "GO" is still recognized in a script with CR LF line
// ends, where lines are cut at the line feed alone.
bool IsBlankChar(char c)
{
    return c == ' ' || c == '\t' || c == '\r';
}

// ---- a small tokenizer over the statements this program writes ---------------------------------

enum TokenKind
{
    TOKEN_END,
    TOKEN_WORD, // letters, digits, '_' (a name or a keyword); [name] too
    TOKEN_NUMBER,
    TOKEN_PUNCT // ( ) , = ;
};

struct SToken
{
    TokenKind kind = TOKEN_END;
    CStdString text;
};

// Reads a statement with one token of lookahead: m_token is the next token not yet taken, and
// m_nPos stands right behind it in the text. Accept takes a token if it fits and otherwise changes
// nothing, which is how optional clauses are probed. Expect, Name and Number also leave the token
// in place on failure, but set the error.
class CTokens
{
public:
    // Reads the first token at once, so Peek is valid from the start, also for an empty text,
    // where it shows TOKEN_END.
    explicit CTokens(const CStdString& text) : m_text(text) { Next(); }

    const SToken& Peek() const { return m_token; }
    bool IsWord(const char* pszWord) const
    {
        return m_token.kind == TOKEN_WORD && m_token.text.CompareNoCase(pszWord) == 0;
    }
    bool IsPunct(char c) const { return m_token.kind == TOKEN_PUNCT && m_token.text[0] == c; }
    // Takes the keyword (any case) when it comes next.
    bool Accept(const char* pszWord)
    {
        if (!IsWord(pszWord))
            return false;
        Next();
        return true;
    }
    // The overload for a single punctuation character; '(' selects this one, "MAX" the keyword
    // version.
    bool Accept(char c)
    {
        if (!IsPunct(c))
            return false;
        Next();
        return true;
    }
    bool Expect(const char* pszWord, CStdString& error)
    {
        if (Accept(pszWord))
            return true;
        error.Format("'%s' expected, found '%s'", pszWord, Found().GetString());
        return false;
    }
    bool Expect(char c, CStdString& error)
    {
        if (Accept(c))
            return true;
        error.Format("'%c' expected, found '%s'", c, Found().GetString());
        return false;
    }
    bool Name(CStdString& name, CStdString& error)
    {
        // Keywords are not reserved: a word in the place of a name is taken as the name. A token
        // of digits alone is refused.
        if (m_token.kind != TOKEN_WORD)
        {
            error.Format("a name expected, found '%s'", Found().GetString());
            return false;
        }
        name = m_token.text;
        Next();
        return true;
    }
    bool Number(int& n, CStdString& error)
    {
        // Nine digits at most, so the largest value is 999999999, which fits a 32-bit int. A minus
        // sign is a punctuation token, so negative numbers are refused too.
        if (m_token.kind != TOKEN_NUMBER || m_token.text.GetLength() > 9)
        {
            error.Format("a number expected, found '%s'", Found().GetString());
            return false;
        }
        n = m_token.text.ToInt();
        Next();
        return true;
    }
    void Skip() { Next(); }
    // For error messages: the end has no text of its own, so it is given words.
    CStdString Found() const { return m_token.kind == TOKEN_END ? CStdString("the end") : m_token.text; }

private:
    void SkipBlanksAndComments()
    {
        // Repeats because blanks and further comments may follow a comment. A comment without a
        // line feed runs to the end of the text, as the cut "-- End" line of a block does.
        for (;;)
        {
            // The cast matters: std::isspace and its relatives are undefined for a negative char,
            // which bytes above 127 can be.
            while (m_nPos < m_text.GetLength() && std::isspace(static_cast<unsigned char>(m_text[m_nPos])))
                ++m_nPos;
            if (At(m_text, m_nPos, "--"))
            {
                const int nEnd = m_text.FindChar('\n', m_nPos);
                m_nPos = nEnd < 0 ? m_text.GetLength() : nEnd + 1;
                continue;
            }
            return;
        }
    }

    void Next()
    {
        SkipBlanksAndComments();
        // The fresh token has the kind TOKEN_END, so a call at the end of the text leaves that
        // kind in place however often it is repeated.
        m_token = SToken();
        if (m_nPos >= m_text.GetLength())
            return;
        const unsigned char c = static_cast<unsigned char>(m_text[m_nPos]);
        const int nStart = m_nPos;
        if (c == '[')
        {
            // For "[abc]" the word is Mid(1, 3), "abc", and reading goes on behind the bracket.
            // Blanks inside are kept. Without a closing bracket the rest of the text is the word.
            const int nClose = m_text.FindChar(']', m_nPos);
            const int nEnd = nClose < 0 ? m_text.GetLength() : nClose;
            m_token.kind = TOKEN_WORD;
            m_token.text = m_text.Mid(nStart + 1, nEnd - nStart - 1);
            m_nPos = nClose < 0 ? nEnd : nEnd + 1;
            return;
        }
        if (std::isalnum(c) || c == '_')
        {
            // Stays true while the characters are digits: "100" is a number, "1st" and "_1" are
            // words.
            bool bDigits = true;
            for (; m_nPos < m_text.GetLength() &&
                   (std::isalnum(static_cast<unsigned char>(m_text[m_nPos])) || m_text[m_nPos] == '_');
                 ++m_nPos)
                bDigits = bDigits && std::isdigit(static_cast<unsigned char>(m_text[m_nPos])) != 0;
            m_token.kind = bDigits ? TOKEN_NUMBER : TOKEN_WORD;
            m_token.text = m_text.Mid(nStart, m_nPos - nStart);
            return;
        }
        // Whatever is left becomes a one-character token, also characters the grammar does not
        // use. They are refused later, when a parser expects something else, or passed over inside
        // WITH (...).
        m_token.kind = TOKEN_PUNCT;
        m_token.text = CStdString(static_cast<char>(c));
        ++m_nPos;
    }

    // A reference, not a copy: the text must outlive the tokenizer and stay unchanged while it is
    // read.
    const CStdString& m_text;
    int m_nPos = 0;
    SToken m_token;
};

// "(" name {"," name} ")" of fields "Fld_" + name; the names without prefix.
bool ParseFieldList(CTokens& tokens, CStdString::CStringArray& fields, CStdString& error)
{
    if (!tokens.Expect('(', error))
        return false;
    // The loop body runs before the comma is tested, so an empty list "()" and a trailing comma
    // are both refused for want of a name.
    do
    {
        CStdString name;
        if (!tokens.Name(name, error))
            return false;
        if (!name.StartsWith(FIELD_PREFIX) || name.GetLength() == FIELD_PREFIX_LENGTH)
        {
            error.Format("'%s' is no column of the analysis database", name.GetString());
            return false;
        }
        // CDbIndex holds field names without the prefix; GetCreateText puts it back.
        fields.Add(name.Mid(FIELD_PREFIX_LENGTH));
    } while (tokens.Accept(','));
    return tokens.Expect(')', error);
}

// The type of a column: BIT, INT, FLOAT, CHAR(n), VARCHAR(n), VARCHAR(MAX).
bool ParseColumnType(CTokens& tokens, CDbColumn& column, CStdString& error)
{
    CStdString word;
    if (!tokens.Name(word, error))
        return false;
    // The type words are compared exactly, so the input is brought to upper case first to accept
    // any case.
    word.MakeUpper();
    int nCount = 0;
    const SDbColumnTypeInfo* pTypes = DbGetColumnTypes(nCount);
    for (int i = 0; i < nCount; ++i)
    {
        const SDbColumnTypeInfo& info = pTypes[i];
        // VARCHAR(MAX) is found by its word VARCHAR.
        if (word != info.pszTsql)
            continue;
        // Whichever of the two VARCHAR rows matches, the text in parentheses settles the type, not
        // the row.
        if (info.type == DBCOL_VARCHAR_MAX || info.type == DBCOL_VARCHAR)
        {
            // VARCHAR(n) or VARCHAR(MAX): decided by what stands in parentheses.
            if (!tokens.Expect('(', error))
                return false;
            // MAX has no declared length and gets -1 for size and width; VARCHAR(255) gets 255 for
            // both.
            if (tokens.Accept("MAX"))
            {
                column.nType = DBCOL_VARCHAR_MAX;
                column.nSize = column.nWidth = -1;
            }
            else
            {
                if (!tokens.Number(column.nSize, error))
                    return false;
                column.nType = DBCOL_VARCHAR;
                column.nWidth = column.nSize;
            }
            return tokens.Expect(')', error);
        }
        // Of the remaining types, a sized one takes size and width from its parentheses, and the
        // others take both from the type table.
        column.nType = info.type;
        if (info.bSized)
        {
            if (!tokens.Expect('(', error) || !tokens.Number(column.nSize, error) || !tokens.Expect(')', error))
                return false;
            column.nWidth = column.nSize;
        }
        else
            column.nWidth = column.nSize = info.nWidth;
        return true;
    }
    error.Format("the type '%s' is not one of the analysis database", word.GetString());
    return false;
}

// name type [COLLATE name] [IDENTITY(1,1)] [NOT] NULL [PRIMARY KEY]
bool ParseColumn(CTokens& tokens, CDbColumn& column, CStdString& error)
{
    // The clauses are read in the order in which CDbColumn::GetDefinition writes them; another
    // order is refused.
    if (!tokens.Name(column.strName, error) || !ParseColumnType(tokens, column, error))
        return false;
    // The collation is read to get past it and then dropped, as CDbColumn::GetTypeText writes a
    // fixed one.
    CStdString collation;
    if (tokens.Accept("COLLATE") && !tokens.Name(collation, error))
        return false;
    if (tokens.Accept("IDENTITY"))
    {
        // Seed and step must be numbers but are not kept; the column records just that it is an
        // identity.
        int nSeed = 0, nStep = 0;
        if (!tokens.Expect('(', error) || !tokens.Number(nSeed, error) || !tokens.Expect(',', error) ||
            !tokens.Number(nStep, error) || !tokens.Expect(')', error))
            return false;
        column.bIdentity = true;
    }
    // NOT is optional, NULL is not: a column that does not state its nullability is refused.
    column.bNullable = !tokens.Accept("NOT");
    if (!tokens.Expect("NULL", error))
        return false;
    if (tokens.Accept("PRIMARY"))
    {
        if (!tokens.Expect("KEY", error))
            return false;
        // A key in the column text is an inline key. The other form arrives as an ALTER TABLE
        // statement and is read by ParsePrimaryKey.
        column.bPrimaryKey = column.bInlineKey = true;
    }
    return true;
}

// WITH (options) or WITH FILLFACTOR = n: the SQL Server's storage options.
bool SkipWithOptions(CTokens& tokens, CStdString& error)
{
    // The clause is optional, so its absence is success.
    if (!tokens.Accept("WITH"))
        return true;
    if (!tokens.Accept('('))
    {
        int n = 0;
        CStdString option;
        return tokens.Name(option, error) && tokens.Expect('=', error) && tokens.Number(n, error);
    }
    while (!tokens.Accept(')'))
    {
        // Skip does not move past the end, so without this test an unclosed list would loop
        // forever. Expect cannot succeed here; it is called to set the error.
        if (tokens.Peek().kind == TOKEN_END)
            return tokens.Expect(')', error);
        tokens.Skip();
    }
    return true;
}

bool ExpectEnd(CTokens& tokens, CStdString& error)
{
    // One closing semicolon is allowed. Comments yield no token, so the cut "-- End" line behind a
    // block's statement does not count as more text.
    tokens.Accept(';');
    if (tokens.Peek().kind == TOKEN_END)
        return true;
    error.Format("the statement goes on after its end: '%s'", tokens.Found().GetString());
    return false;
}

// ALTER TABLE t WITH NOCHECK ADD CONSTRAINT name PRIMARY KEY [CLUSTERED] (fields) [WITH ...]
bool ParsePrimaryKey(CTokens& tokens, SDbIndexStatement& out, CStdString& error)
{
    // ALTER has already been taken by ParseIndexStatement, so reading starts at TABLE.
    out.bPrimaryKey = true;
    if (!tokens.Expect("TABLE", error) || !tokens.Name(out.strTable, error))
        return false;
    if (tokens.Accept("WITH") && !tokens.Expect("NOCHECK", error))
        return false;
    if (!tokens.Expect("ADD", error) || !tokens.Expect("CONSTRAINT", error) || !tokens.Name(out.index.strName, error) ||
        !tokens.Expect("PRIMARY", error) || !tokens.Expect("KEY", error))
        return false;
    // Either word is taken and forgotten; the index kind is set to unique below in both cases.
    if (!tokens.Accept("CLUSTERED"))
        tokens.Accept("NONCLUSTERED");
    out.index.nKind = DBINDEX_UNIQUE;
    return ParseFieldList(tokens, out.index.keys, error) && SkipWithOptions(tokens, error) && ExpectEnd(tokens, error);
}

// CREATE [UNIQUE] [CLUSTERED | NONCLUSTERED] INDEX name ON t(fields) [INCLUDE (fields)] [WITH (...)]
bool ParseIndex(CTokens& tokens, SDbIndexStatement& out, CStdString& error)
{
    out.index.nKind = DBINDEX_CLUSTERED;
    if (tokens.Accept("UNIQUE"))
        out.index.nKind = DBINDEX_UNIQUE;
    // Accept stands first so that the word is taken after UNIQUE as well. The kind then stays
    // unique: "UNIQUE NONCLUSTERED" gives DBINDEX_UNIQUE.
    if (tokens.Accept("NONCLUSTERED") && out.index.nKind != DBINDEX_UNIQUE)
        out.index.nKind = DBINDEX_NONCLUSTERED;
    else
        tokens.Accept("CLUSTERED");
    if (!tokens.Expect("INDEX", error) || !tokens.Name(out.index.strName, error) || !tokens.Expect("ON", error) ||
        !tokens.Name(out.strTable, error) || !ParseFieldList(tokens, out.index.keys, error))
        return false;
    if (tokens.Accept("INCLUDE") && !ParseFieldList(tokens, out.index.includes, error))
        return false;
    return SkipWithOptions(tokens, error) && ExpectEnd(tokens, error);
}

} // namespace

namespace NDbScript {

// "  go  -- next" is a separator. "GOTO x" is not, because a T follows the two letters, and
// neither is "GO 5", as a count is not supported.
bool IsBatchSeparator(const CStdString& line)
{
    int i = 0;
    const int n = line.GetLength();
    while (i < n && IsBlankChar(line[i]))
        ++i;
    // The length test comes first and keeps the two character reads inside the line.
    if (i + 2 > n || std::toupper(static_cast<unsigned char>(line[i])) != 'G' ||
        std::toupper(static_cast<unsigned char>(line[i + 1])) != 'O')
        return false;
    i += 2;
    while (i < n && IsBlankChar(line[i]))
        ++i;
    return i == n || At(line, i, "--");
}

void SplitBatches(const CStdString& script, CStdString::CStringArray& batches)
{
    batches.RemoveAll();
    int nBatchStart = 0;
    int nLineStart = 0;
    const int n = script.GetLength();
    while (nLineStart < n)
    {
        int nLineEnd = script.FindChar('\n', nLineStart);
        if (nLineEnd < 0)
            nLineEnd = n;
        // "A\nGO\nB" gives the batches "A\n" and "B": the first ends where the GO line starts, the
        // next begins behind its line feed.
        if (IsBatchSeparator(script.Mid(nLineStart, nLineEnd - nLineStart)))
        {
            // Added without a test for blank text, so two GO lines in a row produce an empty
            // batch.
            batches.Add(script.Mid(nBatchStart, nLineStart - nBatchStart));
            nBatchStart = nLineEnd < n ? nLineEnd + 1 : n;
        }
        // After a last line without a line feed this is n + 1, which ends the loop.
        nLineStart = nLineEnd + 1;
    }
    const CStdString rest = script.Mid(nBatchStart);
    // A rest of blanks and comments alone is dropped, since IsBlank sees no token in it.
    if (!IsBlank(rest))
        batches.Add(rest);
}

CStdString BlockName(const CStdString& firstLine)
{
    // "-- Begin Views --" is cut to "Views --", and trimming blanks and dashes from the right
    // leaves "Views".
    CStdString name = firstLine.Mid(BLOCK_NAME_START);
    name.TrimLeft(' ');
    name.TrimRight(" -");
    return name;
}

void SplitBlocks(const CStdString& script, CStdArray<SDbScriptBlock>& blocks)
{
    blocks.RemoveAll();
    const int n = script.GetLength();
    int nLine = 0;
    int nBegin = -1; // start of the open block's first line
    while (nLine < n)
    {
        int nLineEnd = script.FindChar('\n', nLine);
        if (nLineEnd < 0)
            nLineEnd = n;
        // Blocks do not nest: a "-- Begin" line inside an open block is part of its text, and an
        // "-- End" line outside a block is ignored. A block still open at the end of the script is
        // not reported.
        if (nBegin < 0 && At(script, nLine, BLOCK_BEGIN))
            nBegin = nLine;
        else if (nBegin >= 0 && At(script, nLine, BLOCK_END))
        {
            // The line feed is sure to exist, since the "-- End" line lies on a later line than
            // nBegin. For "-- Begin V\nX\n-- End V" the text becomes "\nX\n-- End ".
            int nFirstEnd = script.FindChar('\n', nBegin);
            SDbScriptBlock block;
            block.strName = BlockName(script.Mid(nBegin, nFirstEnd - nBegin));
            // Up to the last character of the "-- End" line, not including it.
            block.strText = script.Mid(nFirstEnd, nLineEnd - 1 - nFirstEnd);
            blocks.Add(block);
            nBegin = -1;
        }
        nLine = nLineEnd + 1;
    }
}

// Unlike a whole statement, a type alone may not end with a semicolon. The name of the column is
// left untouched.
bool ParseType(const CStdString& text, CDbColumn& column, CStdString& error)
{
    CTokens tokens(text);
    if (!ParseColumnType(tokens, column, error))
        return false;
    if (tokens.Peek().kind == TOKEN_END)
        return true;
    error.Format("the type goes on after its end: '%s'", tokens.Found().GetString());
    return false;
}

bool IsBlank(const CStdString& statement)
{
    // The tokenizer skips blanks and comments before its first token, so an immediate end means
    // there is nothing to execute.
    CTokens tokens(statement);
    return tokens.Peek().kind == TOKEN_END;
}

// Takes one statement without its GO line, as SplitBatches delivers it; a GO left behind the
// closing parenthesis would be refused by ExpectEnd.
bool ParseCreateTable(const CStdString& statement, CDbTable& table, CStdString& error)
{
    CTokens tokens(statement);
    CStdString name;
    if (!tokens.Expect("CREATE", error) || !tokens.Expect("TABLE", error) || !tokens.Name(name, error) ||
        !tokens.Expect('(', error))
        return false;
    // The table is cleared after the head has been accepted, so a statement of another kind leaves
    // it unchanged. An error in a later column leaves the columns read so far.
    table.Reset();
    table.SetName(name);
    do
    {
        CDbColumn column;
        if (!ParseColumn(tokens, column, error))
            return false;
        // AddColumn would put "Fld_" before a name that already has it, so the finished definition
        // is added as it is.
        table.AddColumnDefinition(column);
    } while (tokens.Accept(','));
    return tokens.Expect(')', error) && ExpectEnd(tokens, error);
}

bool ParseIndexStatement(const CStdString& statement, SDbIndexStatement& out, CStdString& error)
{
    // Clears fields left from an earlier statement, since the parsers add to the key and include
    // lists and do not empty them.
    out = SDbIndexStatement();
    CTokens tokens(statement);
    // The first word decides: ALTER leads to a primary key, CREATE to an index.
    if (tokens.Accept("ALTER"))
        return ParsePrimaryKey(tokens, out, error);
    if (!tokens.Expect("CREATE", error))
        return false;
    return ParseIndex(tokens, out, error);
}

} // namespace NDbScript

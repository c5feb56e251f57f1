// FindJavaSqlTexts, MakeParsableSql and CheckJavaSqlText.
#include "tools/JavaSqlTexts.h"

#include "languages/sql/SqlGrammar.h"
#include "parser/RumaParseTree.h"

#include <cctype>
#include <cstring>
#include <string>

namespace {

// How a call takes its SQL text.
enum class ETextPlace
{
    FirstArgument,  // the call's first argument
    SecondArgument, // after the value's class
    Returned,       // the method returns it
};

struct STextCall
{
    const char* name;
    ETextPlace place;
    ESqlTextKind kind;
};

const STextCall kTextCalls[] = {
    {"sql", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"sqlInto", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"setSql", ETextPlace::FirstArgument, ESqlTextKind::CursorQuery},
    {"executeQueryUpdate", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"execSetQuery", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"executeDropVariable", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"dbSelect", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"prepareStatement", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"prepareStatementWithHold", ETextPlace::FirstArgument, ESqlTextKind::Statement},
    {"evalQueryColumnExpression", ETextPlace::SecondArgument, ESqlTextKind::Expression},
    {"evalQueryColumnExpressionFmt", ETextPlace::SecondArgument, ESqlTextKind::Expression},
    {"formatInsertQuery", ETextPlace::Returned, ESqlTextKind::Statement},
};

const STextCall* FindTextCall(const std::string& name)
{
    for (const STextCall& call : kTextCalls)
    {
        if (name == call.name)
            return &call;
    }
    return nullptr;
}

bool IsIdentifierChar(char ch)
{
    return std::isalnum(static_cast<unsigned char>(ch)) != 0 || ch == '_' || ch == '$';
}

// A walk over Java text that steps over comments and literals as one piece
// each and counts lines.
class CJavaCursor
{
public:
    explicit CJavaCursor(const std::string& text) : m_text(text) {}

    bool AtEnd() const { return m_pos >= m_text.size(); }
    char Peek(size_t ahead = 0) const { return m_pos + ahead < m_text.size() ? m_text[m_pos + ahead] : '\0'; }
    int Line() const { return m_line; }
    size_t Position() const { return m_pos; }

    void Advance()
    {
        if (m_text[m_pos] == '\n')
            ++m_line;
        ++m_pos;
    }

    // Steps over blanks and comments.
    void SkipSpace()
    {
        while (!AtEnd())
        {
            if (std::isspace(static_cast<unsigned char>(Peek())) != 0)
                Advance();
            else if (Peek() == '/' && Peek(1) == '/')
            {
                while (!AtEnd() && Peek() != '\n')
                    Advance();
            }
            else if (Peek() == '/' && Peek(1) == '*')
            {
                Advance();
                Advance();
                while (!AtEnd() && !(Peek() == '*' && Peek(1) == '/'))
                    Advance();
                if (!AtEnd())
                {
                    Advance();
                    Advance();
                }
            }
            else
                return;
        }
    }

    // Steps over blanks, comments and whole literals: the character of code
    // at the cursor, '\0' at the end.
    char SkipToCode()
    {
        for (;;)
        {
            SkipSpace();
            const char ch = Peek();
            if (ch != '"' && ch != '\'')
                return ch;
            ReadLiteral();
        }
    }

    // A string or char literal at the cursor: its characters with the escapes
    // resolved; the cursor moves past its closing quote.
    std::string ReadLiteral()
    {
        const char quote = Peek();
        Advance();
        std::string value;
        while (!AtEnd() && Peek() != quote && Peek() != '\n')
        {
            if (Peek() != '\\')
            {
                value += Peek();
                Advance();
                continue;
            }
            Advance();
            value += ReadEscape();
        }
        if (!AtEnd() && Peek() == quote)
            Advance();
        return value;
    }

    std::string ReadIdentifier()
    {
        const size_t start = m_pos;
        while (!AtEnd() && IsIdentifierChar(Peek()))
            Advance();
        return m_text.substr(start, m_pos - start);
    }

private:
    // The character an escape stands for; the cursor is after the backslash.
    char ReadEscape()
    {
        const char ch = Peek();
        Advance();
        switch (ch)
        {
        case 'b':
            return '\b';
        case 't':
            return '\t';
        case 'n':
            return '\n';
        case 'f':
            return '\f';
        case 'r':
            return '\r';
        case 's':
            return ' ';
        case 'u':
            return ReadUnicodeEscape();
        default:
            break;
        }
        if (ch < '0' || ch > '7')
            return ch; // \\, \", \'
        // Octal: up to three digits, the first of three at most 3.
        int value = ch - '0';
        const int most = ch <= '3' ? 2 : 1;
        for (int i = 0; i < most && Peek() >= '0' && Peek() <= '7'; ++i)
        {
            value = value * 8 + (Peek() - '0');
            Advance();
        }
        return static_cast<char>(value);
    }

    char ReadUnicodeEscape()
    {
        while (Peek() == 'u')
            Advance();
        int value = 0;
        for (int i = 0; i < 4 && std::isxdigit(static_cast<unsigned char>(Peek())) != 0; ++i)
        {
            const char digit = static_cast<char>(std::tolower(static_cast<unsigned char>(Peek())));
            value = value * 16 + (digit <= '9' ? digit - '0' : digit - 'a' + 10);
            Advance();
        }
        // A character beyond one byte cannot be SQL syntax; it stands in a
        // literal, where any character serves.
        return value < 256 ? static_cast<char>(value) : '?';
    }

    const std::string& m_text;
    size_t m_pos = 0;
    int m_line = 1;
};

// Reads string literals joined by "+" (in parentheses or not) up to the end
// of the argument: a "," or ")" outside the parentheses read, or a ";".
// False when anything else stands in the argument.
bool ReadStringArgument(CJavaCursor& cursor, std::string& text)
{
    int depth = 0;
    bool bLiteral = false;
    for (;;)
    {
        cursor.SkipSpace();
        const char ch = cursor.Peek();
        if (ch == '"')
        {
            text += cursor.ReadLiteral();
            bLiteral = true;
        }
        else if (ch == '(')
        {
            ++depth;
            cursor.Advance();
        }
        else if (ch == ')' && depth > 0)
        {
            --depth;
            cursor.Advance();
        }
        else if (ch == '+')
            cursor.Advance();
        else if ((ch == ',' || ch == ')' || ch == ';') && depth == 0)
            return bLiteral;
        else
            return false;
    }
}

// Steps over one argument (of any form) up to the "," or ")" that ends it.
void SkipArgument(CJavaCursor& cursor)
{
    int depth = 0;
    while (!cursor.AtEnd())
    {
        const char ch = cursor.SkipToCode();
        if ((ch == ',' || ch == ')') && depth == 0)
            return;
        if (ch == '(')
            ++depth;
        else if (ch == ')')
            --depth;
        cursor.Advance();
    }
}

// The parentheses at the cursor (after "(") are empty or declare a
// parameter ("Type name"): a declaration of a method of that name, or a call
// without a text.
bool IsParameterList(const CJavaCursor& at)
{
    CJavaCursor cursor(at);
    cursor.SkipSpace();
    if (cursor.Peek() == ')')
        return true;
    if (cursor.ReadIdentifier().empty())
        return false;
    while (cursor.Peek() == '.')
    {
        cursor.Advance();
        cursor.ReadIdentifier();
    }
    cursor.SkipSpace();
    return !cursor.ReadIdentifier().empty();
}

// The text of the call at the cursor (after its name); false when the name
// is not a call or a declaration that takes or returns a text.
bool ReadCallText(CJavaCursor& cursor, const STextCall& call, SJavaSqlText& found)
{
    cursor.SkipSpace();
    if (cursor.Peek() != '(')
        return false;
    cursor.Advance();
    std::string text;
    if (call.place == ETextPlace::Returned)
    {
        // The declaration: "name() {" then "return <text>;".
        cursor.SkipSpace();
        if (cursor.Peek() != ')')
            return false;
        cursor.Advance();
        cursor.SkipSpace();
        if (cursor.Peek() != '{')
            return false;
        cursor.Advance();
        cursor.SkipSpace();
        if (cursor.ReadIdentifier() != "return")
            return false;
    }
    else if (IsParameterList(cursor))
        return false;
    else if (call.place == ETextPlace::SecondArgument)
    {
        SkipArgument(cursor);
        if (cursor.Peek() != ',')
            return false;
        cursor.Advance();
    }
    found.strMethod = call.name;
    found.eKind = call.kind;
    found.bConstant = ReadStringArgument(cursor, text);
    found.strText = CStdString(text);
    return true;
}

// The position after the quoted part that starts at i ('...' or "...", a
// doubled quote inside standing for one).
size_t SkipSqlQuoted(const std::string& text, size_t i)
{
    const char quote = text[i];
    for (++i; i < text.size(); ++i)
    {
        if (text[i] != quote)
            continue;
        if (i + 1 < text.size() && text[i + 1] == quote)
            ++i;
        else
            return i + 1;
    }
    return text.size();
}

// The position of the first "--" outside quotes; npos when none.
size_t FindSqlLineComment(const std::string& text)
{
    for (size_t i = 0; i < text.size();)
    {
        if (text[i] == '\'' || text[i] == '"')
            i = SkipSqlQuoted(text, i);
        else if (text.compare(i, 2, "--") == 0)
            return i;
        else
            ++i;
    }
    return std::string::npos;
}

// The host variables ":P<n>" the tree holds.
int CountMarkers(const CRumaParseTree& tree, int node)
{
    int count = 0;
    for (int child = tree.FirstChild(node); child != -1; child = tree.NextSibling(child))
    {
        if (tree.GetNodeName(child) == "variable&")
        {
            const CStdString name = tree.GetLeafText(child);
            if (name.GetLength() > 1 && name[0] == 'P' && std::isdigit(static_cast<unsigned char>(name[1])) != 0)
                ++count;
        }
        count += CountMarkers(tree, child);
    }
    return count;
}

} // namespace

CStdArray<SJavaSqlText> FindJavaSqlTexts(const CStdString& java)
{
    CStdArray<SJavaSqlText> texts;
    const std::string& text = java.Str();
    CJavaCursor cursor(text);
    while (!cursor.AtEnd())
    {
        const char ch = cursor.SkipToCode();
        if (!IsIdentifierChar(ch))
        {
            if (!cursor.AtEnd())
                cursor.Advance();
            continue;
        }
        const int line = cursor.Line();
        const STextCall* call = FindTextCall(cursor.ReadIdentifier());
        SJavaSqlText found;
        found.nLine = line;
        if (call != nullptr && ReadCallText(cursor, *call, found))
            texts.Add(found);
    }
    return texts;
}

CStdString MakeParsableSql(const SJavaSqlText& text, int& markers)
{
    markers = 0;
    const std::string& sql = text.strText.Str();
    std::string out;
    for (size_t i = 0; i < sql.size();)
    {
        if (sql[i] == '\'' || sql[i] == '"')
        {
            const size_t end = SkipSqlQuoted(sql, i);
            out += sql.substr(i, end - i);
            i = end;
        }
        else if (sql[i] == '?')
        {
            out += " :P" + std::to_string(++markers) + " ";
            ++i;
        }
        else
            out += sql[i++];
    }
    switch (text.eKind)
    {
    case ESqlTextKind::CursorQuery:
        return CStdString("DECLARE C CURSOR FOR " + out);
    case ESqlTextKind::Expression:
        return CStdString("VALUES " + out + " INTO :R");
    default:
        return CStdString(out);
    }
}

CStdString CheckJavaSqlText(CSqlGrammar& grammar, const SJavaSqlText& text)
{
    if (!text.bConstant)
        return CStdString();
    if (FindSqlLineComment(text.strText.Str()) != std::string::npos)
        return "a \"--\" comment runs on to the end of the text";
    int markers = 0;
    const CStdString sql = MakeParsableSql(text, markers);
    CRumaParseTree tree;
    CStdArray<CSqlParseError> errors;
    if (!grammar.Parse(sql, "sql", tree, errors))
        return errors.IsEmpty() ? CStdString("not read") : errors[0].Format();
    const int root = tree.GetRoot();
    int statements = 0;
    for (int child = tree.FirstChild(root); child != -1; child = tree.NextSibling(child))
        ++statements;
    if (statements != 1)
        return CStdString::StdFormat("%d statements where one belongs", statements);
    if (CountMarkers(tree, root) != markers)
        return CStdString::StdFormat("%d of %d markers read", CountMarkers(tree, root), markers);
    return CStdString();
}

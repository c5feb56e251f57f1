#include "languages/cobol/CobolReplacement.h"

#include "languages/cobol/CobolText.h"

namespace {

using cobol_text::IsWhite;
using cobol_text::Upper;

bool IsAlnum(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9');
}

bool IsOperator(char c) noexcept
{
    switch (c)
    {
    case '+':
    case '-':
    case '*':
    case '/':
    case '=':
    case '$':
    case '.':
    case '(':
    case ')':
    case '<':
    case '>':
    case ':':
        return true;
    default:
        return false;
    }
}

// The character in front of position i: data[i - 1], or before for i = 0.
char Before(const char* data, int i, char before) noexcept
{
    return i > 0 ? data[i - 1] : before;
}

// What a token that can begin a match holds: its first character and, when
// it has one, its second (upper-cased; 0: none); and the characters a scan
// for such a place stops at (line breaks, quotation marks, the first
// character in either case), looked up.
struct SAnchor
{
    char c0 = 0;
    char c1 = 0;
    bool abStop[256] = {};

    SAnchor(char first, char second) : c0(first), c1(second)
    {
        const char lower = static_cast<char>(first >= 'A' && first <= 'Z' ? first - 'A' + 'a' : first);
        for (const char c : {'\n', '\'', '"', first, lower})
            abStop[static_cast<unsigned char>(c)] = true;
    }
};

SAnchor MakeAnchor(const CStdString& token)
{
    const char first = token.SafeGetAt(0);
    return SAnchor(first, first != '\'' && first != '"' ? token.SafeGetAt(1) : '\0');
}

// Where the token scan at a (a token start) goes on: a itself when the rest
// of its line holds a place where a match could begin (its first one in
// candidate), or else the line break that ends it. Nothing in such a line
// can begin a match: its words and operators end before the break, and
// without a quotation mark no literal starts in it; the break itself lies in
// a separator, which ends at the same place wherever it started. -1 when
// the rest of the text holds no such place.
int NextCandidateLine(const char* data, int length, int a, const SAnchor& anchor, int& candidate)
{
    for (int j = a; j < length; ++j)
    {
        const char c = data[j];
        if (!anchor.abStop[static_cast<unsigned char>(c)])
        {
            if (c == ' ') // the loop goes on after the blanks
                j = static_cast<int>(
                        cobol_text::SkipBlankBlocks(data, static_cast<size_t>(j) + 1, static_cast<size_t>(length))) -
                    1;
            continue;
        }
        if (c == '\n')
            return j;
        if (c == '\'' || c == '"' || anchor.c1 == 0 || (j + 1 < length && Upper(data[j + 1]) == anchor.c1))
        {
            candidate = j;
            return a;
        }
    }
    return -1;
}

// A pseudo-text operand loses its "==" delimiters.
CStdString StripPseudo(const CStdString& text)
{
    const int n = text.GetLength();
    if (n >= 4 && text.Left(2) == "==" && text.Right(2) == "==")
        return text.Mid(2, n - 4);
    return text;
}

} // namespace

void CCobolReplacement::Reset()
{
    strFrom.Empty();
    strTo.Empty();
    astrFromTokens.RemoveAll();
    m_aiFromKinds.RemoveAll();
    m_strPartial.Empty();
    m_iMode = COBOL_MATCH_TOKENS;
}

void CCobolReplacement::Set(const CStdString& from, const CStdString& to)
{
    const int mode = m_iMode;
    Reset();
    m_iMode = mode;
    strFrom = from;
    CStdString operand = StripPseudo(from);
    operand.TrimLeft();
    operand.TrimRight();
    const char* data = operand.GetString();
    const int length = operand.GetLength();
    bool bWhite = false;
    for (int i = 0; i < length; ++i)
        bWhite = bWhite || IsWhite(data[i]);
    if (!bWhite)
    {
        m_strPartial = operand;
        m_strPartial.MakeUpper();
    }
    for (int i = 0; i < length;)
    {
        int n = 0;
        const int kind = ScanToken(data, length, i, '\0', n);
        CStdString token;
        if (kind == COBOL_TOKEN_SEPARATOR)
            token = CStdString(' ', n);
        else
        {
            token.Assign(data + i, n);
            token.MakeUpper();
        }
        astrFromTokens.Add(token);
        m_aiFromKinds.Add(kind);
        i += n;
    }
    const int toLength = to.GetLength();
    if (toLength >= 4 && to.Left(2) == "==" && to.Right(2) == "==")
    {
        strTo = to.Mid(2, toLength - 4);
        strTo.TrimLeft();
    }
    else
        strTo = to;
}

int CCobolReplacement::ScanToken(const char* data, int length, int i, char before, int& tokenLength)
{
    tokenLength = 0;
    if (i < 0 || i >= length)
        return COBOL_TOKEN_NONE;
    const char c = data[i];
    const bool bLineStart = Before(data, i, before) == '\n';
    int j = i;
    if (IsWhite(c) || bLineStart)
    {
        // A run of white space and of whole lines that do not start with
        // white space (comment and indicator lines).
        while (j < length)
        {
            const char d = data[j];
            if (!IsWhite(d) && Before(data, j, before) == '\n')
            {
                while (j < length && data[j] != '\n')
                    ++j;
                continue;
            }
            if (!IsWhite(d))
                break;
            ++j;
        }
        tokenLength = j - i;
        return COBOL_TOKEN_SEPARATOR;
    }
    if (IsOperator(c))
    {
        tokenLength = 1;
        return COBOL_TOKEN_OPERATOR;
    }
    if (c == '"' || c == '\'')
    {
        ++j;
        while (j < length && data[j] != c)
            ++j;
        tokenLength = (j < length ? j + 1 : j) - i;
        return COBOL_TOKEN_LITERAL;
    }
    if (IsAlnum(c))
    {
        while (j < length && (IsAlnum(data[j]) || data[j] == '-'))
            ++j;
        tokenLength = j - i;
        return COBOL_TOKEN_WORD;
    }
    tokenLength = 1;
    return COBOL_TOKEN_OTHER;
}

bool CCobolReplacement::NextToken(const CStdString& text, int position, CStdString& token)
{
    token.Empty();
    int n = 0;
    const int kind = ScanToken(text.GetString(), text.GetLength(), position, '\0', n);
    if (kind == COBOL_TOKEN_NONE)
        return false;
    if (kind == COBOL_TOKEN_SEPARATOR)
        token = CStdString(' ', n);
    else
    {
        token.Assign(text.GetString() + position, n);
        token.MakeUpper();
    }
    return true;
}

bool CCobolReplacement::IsSeparatorStart(const CStdString& text, int position)
{
    const char c = text.SafeGetAt(position);
    return IsWhite(c) || (c != '\0' && text.SafeGetAt(position - 1) == '\n');
}

bool CCobolReplacement::TokenEquals(const char* data, int i, int n, int kind, int k) const
{
    const int fromKind = m_aiFromKinds[k];
    if (kind == COBOL_TOKEN_SEPARATOR || fromKind == COBOL_TOKEN_SEPARATOR)
        return kind == fromKind;
    const CStdString& from = astrFromTokens[k];
    if (from.GetLength() != n)
        return false;
    const char* f = from.GetString();
    for (int j = 0; j < n; ++j)
    {
        if (Upper(data[i + j]) != f[j])
            return false;
    }
    return true;
}

bool CCobolReplacement::Find(const CStdString& text, int start, int& matchPosition, int& matchLength) const
{
    return Find(text.GetString(), text.GetLength(), start, text.SafeGetAt(start - 1), matchPosition, matchLength);
}

bool CCobolReplacement::Find(const char* data, int length, int start, char before, int& matchPosition,
                             int& matchLength) const
{
    matchPosition = -1;
    matchLength = 0;
    const int n = astrFromTokens.GetSize();
    if (n == 0 || start < 0)
        return false;
    if (m_iMode != COBOL_MATCH_TOKENS && !m_strPartial.IsEmpty())
        return FindPartial(data, length, start, before, matchPosition, matchLength);
    // data[start] is read as if data started there, with `before` in front.
    const char* base = data + start;
    const int rest = length - start;
    int a = 0;
    int position = -1;
    int matched = 0;
    // Lines where no match can begin are passed over (first tokens only).
    const bool bSkipLines = m_aiFromKinds[0] != COBOL_TOKEN_SEPARATOR;
    const SAnchor anchor = MakeAnchor(astrFromTokens[0]);
    int candidate = -1;
    for (;;)
    {
        if (matched == n)
        {
            matchPosition = start + position;
            matchLength = a - position;
            return true;
        }
        if (matched == 0 && bSkipLines && a > candidate)
        {
            a = NextCandidateLine(base, rest, a, anchor, candidate);
            if (a < 0)
                break;
        }
        int tokenLength = 0;
        const int kind = ScanToken(base, rest, a, before, tokenLength);
        if (kind == COBOL_TOKEN_NONE)
            break;
        const bool bEqual = TokenEquals(base, a, tokenLength, kind, matched);
        if (bEqual && kind == COBOL_TOKEN_SEPARATOR && matched == n - 1)
            tokenLength = 1;
        if (matched > 0 && !bEqual)
        {
            // The failing token is tried again as a first token.
            matched = 0;
            continue;
        }
        if (matched == 0 && bEqual)
            position = a;
        a += tokenLength;
        if (bEqual)
            ++matched;
    }
    if (matched == n)
    {
        matchPosition = start + position;
        matchLength = a - position;
        return true;
    }
    return false;
}

bool CCobolReplacement::FindPartial(const char* data, int length, int start, char before, int& matchPosition,
                                    int& matchLength) const
{
    const char* base = data + start;
    const int rest = length - start;
    const CStdString& from = m_strPartial;
    const int n = from.GetLength();
    // A word that holds the operand holds its first characters side by side.
    const SAnchor anchor(from.SafeGetAt(0), from.SafeGetAt(1));
    int candidate = -1;
    for (int a = 0; a < rest;)
    {
        if (a > candidate)
        {
            a = NextCandidateLine(base, rest, a, anchor, candidate);
            if (a < 0)
                break;
        }
        int tokenLength = 0;
        const int kind = ScanToken(base, rest, a, before, tokenLength);
        if (kind == COBOL_TOKEN_WORD && tokenLength >= n)
        {
            const int at = m_iMode == COBOL_MATCH_LEADING ? a : a + tokenLength - n;
            bool bEqual = true;
            for (int j = 0; j < n && bEqual; ++j)
                bEqual = Upper(base[at + j]) == from[j];
            if (bEqual)
            {
                matchPosition = start + at;
                matchLength = n;
                return true;
            }
        }
        a += tokenLength;
    }
    return false;
}

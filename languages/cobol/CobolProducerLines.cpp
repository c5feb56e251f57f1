// CCobolProducer::WrapLongLines: code lines that run past column 72 are
// cut between tokens and continued in area B; a literal that does not fit is
// continued on the next line with '-' in the indicator column and a quote
// before the rest.
//
// A line is cut into tokens: runs of blanks, literals (with doubled quotes
// inside, and a one-letter prefix such as X or Z glued to the quote), words
// (a word glued to a parenthesised group such as TABLE(IDX) stays one token
// when it fits on a line), and single other characters. The tokens are put
// on lines greedily. A continuation line starts three columns right of the
// line it continues (area B for a line that starts in area A); a literal
// continues at the same column behind its quote. Every token is written
// whole: a word too long even for a line of its own is written beyond
// column 72 and reported, never cut or dropped.
#include "languages/cobol/CobolProducer.h"

#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaModel.h"

#include <string>
#include <vector>

namespace {

// The header whose continuation starts in area B.
constexpr const char kProcedureDivision[] = "PROCEDURE DIVISION";
// The lead of a continuation when the line starts in the indicator column,
// and the smallest lead that a token glued to its parenthesised group must
// leave room for.
constexpr int kPlainLead = 4;
constexpr int kFallbackLead = 8;

enum ETokenKind : int
{
    TOKEN_BLANK,
    TOKEN_WORD,
    TOKEN_LITERAL,
    TOKEN_OTHER
};

struct SToken
{
    std::string strText;
    int iKind = TOKEN_OTHER;
    char cQuote = 0;     // the quote of a literal
    bool bOpened = true; // the literal still has its opening quote (and prefix)
};

bool IsQuote(char c)
{
    return c == '\'' || c == '"';
}

// The end of a literal that starts with its quote at i (doubled quotes
// inside); the end of the line for one that is not closed.
size_t LiteralEnd(const std::string& line, size_t i)
{
    const char quote = line[i];
    size_t p = i + 1;
    while (p < line.size())
    {
        if (line[p] == quote)
        {
            if (p + 1 < line.size() && line[p + 1] == quote)
            {
                p += 2;
                continue;
            }
            return p + 1;
        }
        ++p;
    }
    return line.size();
}

// A parenthesised group from i (balanced, no quotes inside); its end or npos.
size_t GroupEnd(const std::string& line, size_t i)
{
    int depth = 0;
    for (size_t p = i; p < line.size(); ++p)
    {
        const char c = line[p];
        if (c == '(')
            ++depth;
        else if (c == ')')
        {
            if (--depth == 0)
                return p + 1;
        }
        else if (IsQuote(c) || c == '\n')
            return std::string::npos;
    }
    return std::string::npos;
}

bool IsWordChar(char c)
{
    return c != ' ' && c != '\t' && c != '\n' && c != '(' && c != ')' && c != ':' && !IsQuote(c);
}

std::vector<SToken> Tokenize(const std::string& line, int lineLength)
{
    std::vector<SToken> tokens;
    size_t i = 0;
    while (i < line.size())
    {
        SToken token;
        const char c = line[i];
        size_t end = i + 1;
        if (c == ' ' || c == '\t')
        {
            while (end < line.size() && (line[end] == ' ' || line[end] == '\t'))
                ++end;
            token.iKind = TOKEN_BLANK;
        }
        else if (IsQuote(c) || (std::isalpha(static_cast<unsigned char>(c)) && i + 1 < line.size() &&
                                IsQuote(line[i + 1]) && (i == 0 || !IsWordChar(line[i - 1]))))
        {
            const size_t quote = IsQuote(c) ? i : i + 1;
            end = LiteralEnd(line, quote);
            token.iKind = TOKEN_LITERAL;
            token.cQuote = line[quote];
        }
        else if (IsWordChar(c) || c == ':')
        {
            while (end < line.size() && IsWordChar(line[end]))
                ++end;
            token.iKind = TOKEN_WORD;
            // A subscripted name or a call with its arguments stays together.
            if (end < line.size() && line[end] == '(')
            {
                const size_t group = GroupEnd(line, end);
                if (group != std::string::npos && kFallbackLead + static_cast<int>(group - i) <= lineLength)
                    end = group;
            }
        }
        token.strText = line.substr(i, end - i);
        tokens.push_back(std::move(token));
        i = end;
    }
    return tokens;
}

// Whether the literal can be cut after k characters: a continued literal
// fills its line to the last column (a compiler reads the blanks up to it as
// part of the literal), so the cut lies at the line's end, and it may not
// fall between the two quotes of a doubled quote. At least one character of
// the literal's text goes on the line.
bool CanCutLiteral(const SToken& token, int k)
{
    const std::string& t = token.strText;
    const int opening = token.bOpened ? static_cast<int>(t.find(token.cQuote)) + 1 : 0;
    if (k <= opening || k >= static_cast<int>(t.size()))
        return false;
    int quotes = 0;
    for (int p = k - 1; p >= opening && t[static_cast<size_t>(p)] == token.cQuote; --p)
        ++quotes;
    return quotes % 2 == 0;
}

// The blanks a continuation line starts with.
std::string ContinuationLead(const std::string& line, int unit)
{
    size_t blanks = 0;
    while (blanks < line.size() && line[blanks] == ' ')
        ++blanks;
    std::string lead;
    if (line.compare(blanks, sizeof kProcedureDivision - 1, kProcedureDivision) == 0)
        lead = std::string(blanks + kPlainLead, ' ');
    else if (blanks > 0)
        lead = std::string(blanks + static_cast<size_t>(unit), ' ');
    else
        lead = std::string(kPlainLead, ' ');
    // Continuations stand on the grid of statement levels, which starts at
    // area B.
    const int areaB = CCobolProducer::AREA_B_COLUMN - CCobolProducer::INDICATOR_COLUMN;
    const int excess = (static_cast<int>(lead.size()) - areaB) % unit;
    if (excess > 0)
        lead.resize(lead.size() - static_cast<size_t>(excess));
    return lead;
}

} // namespace

void CCobolProducer::WrapLongLines(CStdString& text)
{
    const int length = GetLayoutValue(LAYOUT_LINE_LENGTH);
    if (text.GetLength() <= length)
        return;
    const std::string& in = text.Str();
    std::string out;
    out.reserve(in.size() + in.size() / 8);
    size_t start = 0;
    while (start < in.size())
    {
        size_t end = in.find('\n', start);
        const bool hasEnd = end != std::string::npos;
        if (!hasEnd)
            end = in.size();
        size_t last = end;
        while (last > start && in[last - 1] == ' ')
            --last;
        const std::string line = in.substr(start, last - start);
        if (static_cast<int>(line.size()) <= length || (!line.empty() && (line[0] == '*' || line[0] == '/')))
            out += line;
        else
            out += WrapLine(line);
        if (hasEnd)
            out += '\n';
        start = end + 1;
    }
    text = CStdString(std::move(out));
}

std::string CCobolProducer::WrapLine(const std::string& line)
{
    const int length = GetLayoutValue(LAYOUT_LINE_LENGTH);
    const std::string lead = ContinuationLead(line, GetLayoutValue(LAYOUT_INDENT_UNIT));
    // The shortest lead: a continuation in area B.
    const std::string areaB(static_cast<size_t>(AREA_B_COLUMN - INDICATOR_COLUMN), ' ');
    std::vector<SToken> tokens = Tokenize(line, length);
    std::string out;
    std::string current;
    bool bFresh = false; // current holds only a lead
    for (size_t i = 0; i < tokens.size();)
    {
        SToken& t = tokens[i];
        const int room = length - static_cast<int>(current.size());
        if (static_cast<int>(t.strText.size()) <= room)
        {
            current += t.strText;
            bFresh = false;
            ++i;
            continue;
        }
        // A literal is cut only when it does not fit on a line of its own.
        if (t.iKind == TOKEN_LITERAL && (bFresh || t.strText.size() + lead.size() > static_cast<size_t>(length)))
        {
            int k = room;
            if (!CanCutLiteral(t, k) && k > 0 && current.back() == (t.bOpened ? ' ' : t.cQuote))
            {
                // The cut would split a doubled quote: the literal starts one
                // column further right.
                current.insert(current.size() - (t.bOpened ? 0 : 1), " ");
                --k;
            }
            if (CanCutLiteral(t, k))
            {
                current += t.strText.substr(0, static_cast<size_t>(k));
                t.strText.erase(0, static_cast<size_t>(k));
                t.bOpened = false;
                out += current + "\n";
                current = "-" + lead.substr(1) + t.cQuote;
                bFresh = true;
                continue;
            }
        }
        if (bFresh)
        {
            if (current.size() > areaB.size() && t.iKind != TOKEN_LITERAL)
            {
                current = areaB;
                continue;
            }
            // Not even a line of its own holds it: written whole, and said.
            ReportLongToken(t.strText);
            current += t.strText;
            bFresh = false;
            ++i;
            continue;
        }
        while (!current.empty() && current.back() == ' ')
            current.pop_back();
        out += current + "\n";
        current = lead;
        bFresh = true;
        while (i < tokens.size() && tokens[i].iKind == TOKEN_BLANK)
            ++i;
    }
    while (!current.empty() && current.back() == ' ')
        current.pop_back();
    out += current;
    return out;
}

void CCobolProducer::ReportLongToken(const std::string& token) const
{
    if (CStdRunTimeInfo::s_pCurrent == nullptr)
        return;
    const CStdString where =
        m_pModel == nullptr ? CStdString() : SourceName() + ": " + m_pModel->GetLineDescription(m_idFormatting) + ": ";
    CStdRunTimeInfo::s_pCurrent->Error("%sthe word '%s' does not fit in a line; it is written whole beyond column %d!",
                                       where.GetString(), token.c_str(), LAST_CODE_COLUMN);
}

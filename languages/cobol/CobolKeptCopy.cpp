// SCobolKeptCopy: the parts of a COPY statement kept in the expanded text.
#include "languages/cobol/CobolKeptCopy.h"

#include "parser/RumaTokenStream.h"

#include <algorithm>
#include <string>

namespace {

// Splits the text of a COPY statement into its name, library and REPLACING pairs, and writes those
// parts back as one normalized line. Parse cuts the text into items with SplitItems and walks them
// left to right with one index; Canonical builds its line from the members Parse filled, so it
// belongs after a Parse that returned true. A separate function finds the tokens of such
// statements in a token stream by the name of their definition.
bool IsSeparator(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// The items of a COPY statement: words, literals and pseudo-text as
// written, up to the period that ends it.
std::vector<std::string> SplitItems(const std::string& text)
{
    std::vector<std::string> items;
    size_t i = 0;
    while (i < text.size())
    {
        if (IsSeparator(text[i]))
        {
            ++i;
            continue;
        }
        const size_t start = i;
        // Pseudo-text is one item with its delimiters, blanks and periods included, so the period
        // in ==A. B== does not end the statement. Without a closing == it takes the rest of the
        // text.
        if (text.compare(i, 2, "==") == 0)
        {
            const size_t end = text.find("==", i + 2);
            i = end == std::string::npos ? text.size() : end + 2;
        }
        else if (text[i] == '\'' || text[i] == '"')
        {
            // A doubled delimiter stands for one inside the literal.
            const char quote = text[i];
            ++i;
            while (i < text.size())
            {
                if (text[i] == quote && (i + 1 >= text.size() || text[i + 1] != quote))
                    break;
                i += text[i] == quote ? 2 : 1;
            }
            // Steps over the closing quote; the minimum keeps the index inside the text when the
            // literal has no end.
            i = std::min(i + 1, text.size());
        }
        else if (text[i] == '.')
            break;
        else
        {
            while (i < text.size() && !IsSeparator(text[i]) && text[i] != '.')
                ++i;
        }
        items.push_back(text.substr(start, i - start));
    }
    return items;
}

bool IsWord(const std::string& item, const char* word)
{
    CStdString upper(item.c_str());
    upper.MakeUpper();
    return upper == word;
}

// Each run of blanks one blank.
CStdString CollapseBlanks(const CStdString& text)
{
    std::string out;
    bool blank = false;
    for (const char c : text.View())
    {
        if (IsSeparator(c))
        {
            blank = true;
            continue;
        }
        if (blank && !out.empty())
            out += ' ';
        blank = false;
        out += c;
    }
    return CStdString(out.c_str());
}

} // namespace

bool SCobolKeptCopy::Parse(const CStdString& text)
{
    strName.Empty();
    strLibrary.Empty();
    aPairs.clear();
    const std::vector<std::string> items = SplitItems(text.Str());
    if (items.size() < 2 || !IsWord(items[0], "COPY"))
        return false;
    strName = CStdString(items[1].c_str());
    size_t i = 2;
    if (i + 1 < items.size() && (IsWord(items[i], "OF") || IsWord(items[i], "IN")))
    {
        strLibrary = CStdString(items[i + 1].c_str());
        i += 2;
    }
    if (i < items.size() && IsWord(items[i], "REPLACING"))
        ++i;
    while (i < items.size())
    {
        SCobolKeptPair pair;
        // The mode word is optional and is stepped over here, so that the index stands on the
        // first operand.
        if (IsWord(items[i], "LEADING") || IsWord(items[i], "TRAILING"))
            pair.strMode = IsWord(items[i++], "LEADING") ? "LEADING" : "TRAILING";
        // A pair needs three items: operand, BY, operand. For COPY REC REPLACING ==A== BY ==B==
        // the index is 3 here, and 3 + 2 = 5 is the last of six items. On false, the name and the
        // pairs read so far stay in the members.
        if (i + 2 >= items.size() || !IsWord(items[i + 1], "BY"))
            return false;
        pair.strFrom = CStdString(items[i].c_str());
        pair.strTo = CStdString(items[i + 2].c_str());
        aPairs.push_back(pair);
        i += 3;
    }
    return true;
}

CStdString SCobolKeptCopy::JoinLines(const CStdString& operand)
{
    // A line end and the character after it become one blank.
    const std::string source = operand.Str();
    std::string text;
    text.reserve(source.size());
    for (size_t i = 0; i < source.size(); ++i)
    {
        if (source[i] != '\n')
            text += source[i];
        else
        {
            text += ' ';
            ++i;
        }
    }
    return CStdString(text.c_str());
}

CStdString SCobolKeptCopy::Canonical() const
{
    CStdString text = "COPY " + strName;
    if (!strLibrary.IsEmpty())
        text += " OF " + strLibrary;
    if (!aPairs.empty())
        text += " REPLACING";
    for (const SCobolKeptPair& pair : aPairs)
    {
        if (!pair.strMode.IsEmpty())
            text += " " + pair.strMode;
        // JoinLines has to run first: it removes the indicator after a line end, which
        // CollapseBlanks would keep when it is not a blank, such as a hyphen.
        text += " " + CollapseBlanks(JoinLines(pair.strFrom)) + " BY " + CollapseBlanks(JoinLines(pair.strTo));
    }
    return text + ".";
}

std::vector<int> FindKeptCopies(const CRumaTokenStream& stream)
{
    std::vector<int> found;
    const CRumaTokenDefTree& defs = stream.tokenDefs;
    int id = -1;
    // Stops at the first definition of that name; -1 means that none was found.
    for (int i = 0; i < defs.GetTokenCount() && id == -1; ++i)
        if (defs.GetTokenName(i) == kKeptCopyToken)
            id = defs.GetTokenDef(i).idToken;
    if (id == -1)
        return found;
    for (int t = 0; t < stream.GetCount(); ++t)
        if (stream.GetAt(t).idToken == id)
            found.push_back(t);
    return found;
}

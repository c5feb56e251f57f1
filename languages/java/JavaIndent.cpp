// The indentation of the Java producer's text.
#include "languages/java/JavaIndent.h"

#include "model/hyper/TorvaProducer.h"

#include <string>

namespace {

// An indentation mark: kIndentMarkOpen, the depth in decimal digits,
// kIndentMarkClose; only at the start of a line.
constexpr char kIndentMarkOpen = '\x01';
constexpr char kIndentMarkClose = '\x02';

// The depth of the mark at s[pos] and the position after it; false when no
// mark starts there.
bool ReadIndentMark(const std::string& s, size_t pos, long long& depth, size_t& after)
{
    if (pos >= s.size() || s[pos] != kIndentMarkOpen)
        return false;
    size_t i = pos + 1;
    long long n = 0;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9' && n < 100000000)
        n = n * 10 + (s[i++] - '0');
    if (i == pos + 1 || i >= s.size() || s[i] != kIndentMarkClose)
        return false;
    depth = n;
    after = i + 1;
    return true;
}

// Drops the blanks and the marks at the end of s, as IndentLines drops
// trailing blanks.
void DropTrailingBlanks(std::string& s)
{
    for (;;)
    {
        while (!s.empty() && s.back() == ' ')
            s.pop_back();
        if (s.empty() || s.back() != kIndentMarkClose)
            return;
        const size_t open = s.rfind(kIndentMarkOpen);
        long long depth = 0;
        size_t after = 0;
        if (open == std::string::npos || !ReadIndentMark(s, open, depth, after) || after != s.size())
            return;
        s.erase(open);
    }
}

// Writers on this thread under a CJavaDeferredIndent.
thread_local int t_nDeferred = 0;

} // namespace

CJavaDeferredIndent::CJavaDeferredIndent() : m_bOutermost(t_nDeferred == 0)
{
    ++t_nDeferred;
}

CJavaDeferredIndent::~CJavaDeferredIndent()
{
    --t_nDeferred;
}

CStdString JavaIndented(const CTorvaProducer& producer, const CStdString& text, int level)
{
    if (t_nDeferred == 0)
        return producer.IndentLines(text, level);
    if (text.IsEmpty() || level <= 0 || producer.GetIndent() == 0)
        return text;
    // As IndentLines: trailing blanks and line feeds dropped, one line feed
    // kept, every line (blank ones too) one level further in.
    std::string s = text.Str();
    DropTrailingBlanks(s);
    const bool bEndsWithLineFeed = !s.empty() && s.back() == '\n';
    while (!s.empty() && s.back() == '\n')
        s.pop_back();
    std::string out;
    out.reserve(s.size() + s.size() / 8 + 8);
    size_t pos = 0;
    for (;;)
    {
        long long depth = 0;
        size_t after = 0;
        if (ReadIndentMark(s, pos, depth, after))
            pos = after;
        out += kIndentMarkOpen;
        out += std::to_string(depth + level);
        out += kIndentMarkClose;
        const size_t lineFeed = s.find('\n', pos);
        if (lineFeed == std::string::npos)
        {
            out.append(s, pos, std::string::npos);
            break;
        }
        out.append(s, pos, lineFeed + 1 - pos);
        pos = lineFeed + 1;
    }
    if (bEndsWithLineFeed)
        out += '\n';
    return CStdString(std::move(out));
}

CStdString ExpandJavaIndentMarks(const CStdString& text, int width)
{
    const std::string& s = text.Str();
    if (s.find(kIndentMarkOpen) == std::string::npos)
        return text;
    std::string out;
    out.reserve(s.size() * 2);
    size_t pos = 0;
    while (pos < s.size())
    {
        // Marks and blanks at the start of a line: a level written as
        // blanks may stand before a mark.
        long long depth = 0;
        size_t after = 0;
        for (;;)
        {
            if (ReadIndentMark(s, pos, depth, after))
            {
                out.append(static_cast<size_t>(depth * width), ' ');
                pos = after;
            }
            else if (pos < s.size() && s[pos] == ' ')
            {
                out += ' ';
                ++pos;
            }
            else
            {
                break;
            }
        }
        const size_t lineFeed = s.find('\n', pos);
        const size_t stop = lineFeed == std::string::npos ? s.size() : lineFeed + 1;
        out.append(s, pos, stop - pos);
        pos = stop;
    }
    return CStdString(std::move(out));
}

/*
 * Compiles wildcard patterns into token lists and uses them to decide which names an include and
 * an exclude list let through. Compiling takes two passes: one resolves escapes into plain
 * characters plus a mask of equal length, the next reads both and cuts the text into literals and
 * wildcards. Matching walks the tokens once, from left to right, over an upper-cased copy of the
 * name. The list functions compile their patterns anew on each call, and the path variants reduce
 * paths to file names before asking for the same verdict.
 */
#include "base/StdWildCard.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// Changes ASCII letters alone, whatever the locale, so bytes from 0x80 up must match exactly.
void UpperAscii(std::string& text)
{
    for (char& ch : text)
    {
        if (ch >= 'a' && ch <= 'z')
            ch = static_cast<char>(ch - 'a' + 'A');
    }
}

} // namespace

void CStdWildCardEx::Clear()
{
    m_strPattern.Empty();
    m_strResolved.Empty();
    m_strEscapeMask.Empty();
    m_tokenKinds.RemoveAll();
    m_tokenTexts.RemoveAll();
}

void CStdWildCardEx::SetPattern(const CStdString& pattern)
{
    Clear();
    m_strPattern = pattern;
    // Has to run before Compile, which reads only the resolved text and the mask.
    ResolveEscapes();
    Compile();
}

// Each step adds one character to both results, so mask[k] describes resolved[k]. For "a\*b*" the
// text is "a*b*" with only its second character marked: the first star is literal, the last a
// wildcard.
void CStdWildCardEx::ResolveEscapes()
{
    const std::string& p = m_strPattern.Str();
    std::string resolved;
    std::string mask;
    size_t i = 0;
    while (i < p.size())
    {
        const char ch = p[i];
        if (ch != '\\')
        {
            resolved += ch;
            mask += ' ';
            ++i;
            continue;
        }
        if (i + 1 >= p.size())
            break; // a backslash at the end is dropped
        const char next = p[i + 1];
        const char* controls = "abfnrtv";
        // strchr also finds the terminating zero of controls, hence the separate test for a NUL
        // character below.
        const char* control = std::strchr(controls, next);
        if (next != '\0' && control != nullptr)
        {
            // In the order of controls: "n" is at position 3 and selects 10.
            static const char values[] = {7, 8, 12, 10, 13, 9, 11};
            resolved += values[control - controls];
            mask += ' ';
            i += 2;
        }
        else if (next >= '0' && next <= '9')
        {
            // At most six characters, shortened until the value fits a byte.
            char digits[7] = {};
            size_t taken = std::min<size_t>(6, p.size() - (i + 1));
            std::memcpy(digits, p.data() + i + 1, taken);
            long value = 0;
            size_t used = 0;
            // "\300" reads 300 first, which is too large, then "30", which gives 30; the last "0"
            // stays in the pattern as ordinary text. A single digit always fits.
            for (;;)
            {
                digits[taken] = '\0';
                char* end = nullptr;
                value = std::strtol(digits, &end, 0);
                used = static_cast<size_t>(end - digits);
                if (value < 256 || taken <= 1)
                    break;
                --taken;
            }
            resolved += static_cast<char>(static_cast<unsigned char>(value));
            mask += '\\';
            // Skips what strtol used, not what was copied: "\65.txt" copies "65.txt", uses two
            // characters and goes on at the dot.
            i += 1 + (used > 0 ? used : 1);
        }
        else
        {
            resolved += next;
            mask += '\\';
            i += 2;
        }
    }
    m_strResolved = CStdString(std::move(resolved));
    m_strEscapeMask = CStdString(std::move(mask));
}

void CStdWildCardEx::Compile()
{
    m_tokenKinds.RemoveAll();
    m_tokenTexts.RemoveAll();
    const std::string& r = m_strResolved.Str();
    const std::string& mask = m_strEscapeMask.Str();
    const size_t length = r.size();
    // The next unescaped occurrence of ch at or after from; length when none.
    auto next = [&](char ch, size_t from) {
        for (size_t k = from; k < length; ++k)
        {
            if (r[k] == ch && mask[k] != '\\')
                return k;
        }
        return length;
    };
    size_t i = 0;
    while (i < length)
    {
        const size_t q = next('?', i);
        const size_t s = next('*', i);
        const size_t m = std::min(q, s);
        if (i < m)
        {
            m_tokenKinds.Add(TOKEN_TEXT);
            m_tokenTexts.Add(CStdString(r.substr(i, m - i)));
            i = m;
        }
        if (m == length)
            break;
        m_tokenKinds.Add(q < s ? TOKEN_ONE : TOKEN_ANY);
        // The empty text keeps both arrays the same size, so one index serves both.
        m_tokenTexts.Add(CStdString());
        i = m + 1;
    }
}

bool CStdWildCardEx::Match(const CStdString& nameText) const
{
    std::string name = nameText.Str();
    UpperAscii(name);
    const size_t length = name.size();
    size_t n = 0;
    int previous = TOKEN_TEXT;
    const int count = m_tokenKinds.GetSize();
    for (int t = 0; t < count; ++t)
    {
        const int kind = m_tokenKinds[t];
        // Once the name is used up only a star can still match, by taking nothing: "a*" matches
        // "a", "a?" does not.
        if (n == length && kind != TOKEN_ANY)
            return false;
        if (kind == TOKEN_ONE)
        {
            ++n;
        }
        else if (kind == TOKEN_TEXT)
        {
            std::string literal = m_tokenTexts[t].Str();
            UpperAscii(literal);
            // A star consumes nothing itself; the literal after it decides where it ends. For
            // "a*c" and "abcd" the "C" is found at 2, n becomes 3, and the character left over
            // makes the result false.
            if (previous == TOKEN_ANY)
            {
                const size_t found = name.find(literal, n);
                if (found == std::string::npos)
                    return false;
                n = found + literal.size();
            }
            else
            {
                // compare stops at the end of the name, so a name that is too short gives a
                // mismatch.
                if (name.compare(n, literal.size(), literal) != 0)
                    return false;
                n += literal.size();
            }
        }
        previous = kind;
    }
    return n >= length || previous == TOKEN_ANY;
}

void CStdWildCardEx::SplitList(const CStdString& list, CStdArray<CStdWildCardEx>& patterns)
{
    patterns.RemoveAll();
    const std::string& text = list.Str();
    if (text.empty())
        return;
    size_t start = 0;
    for (;;)
    {
        const size_t sep = text.find_first_of(";,", start);
        const size_t end = sep == std::string::npos ? text.size() : sep;
        // Empty parts are kept: "*.c;" gives "*.c" and an empty pattern, which matches the empty
        // name alone. Only an empty list gives no patterns.
        patterns.Add(CStdWildCardEx(CStdString(text.substr(start, end - start))));
        if (sep == std::string::npos)
            break;
        start = sep + 1;
    }
}

void CStdWildCardEx::MatchNames(const CStdArray<CStdString>& names, const CStdString& includeList,
                                const CStdString& excludeList, CStdArray<bool>& flags)
{
    const int count = names.GetSize();
    flags.SetSize(count);
    for (int i = 0; i < count; ++i)
        flags[i] = true;
    if ((includeList.IsEmpty() && excludeList.IsEmpty()) || count == 0)
        return;
    CStdArray<CStdWildCardEx> include;
    CStdArray<CStdWildCardEx> exclude;
    SplitList(includeList, include);
    SplitList(excludeList, exclude);
    for (int i = 0; i < count; ++i)
    {
        const CStdString& name = names[i];
        if (!include.IsEmpty())
        {
            bool any = false;
            for (const CStdWildCardEx& pattern : include)
            {
                if (pattern.Match(name))
                {
                    any = true;
                    break;
                }
            }
            if (!any)
            {
                flags[i] = false;
                continue;
            }
        }
        for (const CStdWildCardEx& pattern : exclude)
        {
            if (pattern.Match(name))
            {
                flags[i] = false;
                break;
            }
        }
    }
}

void CStdWildCardEx::MatchPaths(const CStdArray<CStdPath>& paths, const CStdString& includeList,
                                const CStdString& excludeList, CStdArray<bool>& flags)
{
    CStdArray<CStdString> names;
    names.SetSize(paths.GetSize());
    for (int i = 0; i < paths.GetSize(); ++i)
        names[i] = paths[i].GetFileName();
    MatchNames(names, includeList, excludeList, flags);
}

void CStdWildCardEx::FilterPaths(CStdArray<CStdPath>& paths, const CStdString& includeList,
                                 const CStdString& excludeList)
{
    CStdArray<bool> flags;
    MatchPaths(paths, includeList, excludeList, flags);
    // Runs backwards so that a removal shifts only paths already judged and flags[i] still belongs
    // to paths[i].
    for (int i = paths.GetSize() - 1; i >= 0; --i)
    {
        if (!flags[i])
            paths.RemoveAt(i);
    }
}

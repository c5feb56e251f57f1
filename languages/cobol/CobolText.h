// Character and word tests shared by the sources of the COBOL preprocessor.
#pragma once

#include <string>

namespace cobol_text {

inline bool IsBlankOrTab(char c) noexcept
{
    return c == ' ' || c == '\t';
}

inline bool IsWhite(char c) noexcept
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

inline bool IsWordChar(char c) noexcept
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

inline char Upper(char c) noexcept
{
    return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c;
}

// First position at or after start where the upper-case word occurs without
// regard to case, -1 when none.
inline int FindNoCase(const std::string& text, const char* word, size_t start = 0)
{
    const size_t n = std::char_traits<char>::length(word);
    if (n == 0 || text.size() < n)
        return -1;
    // Candidates are found by the word's first character other than a blank
    // (blanks are the commonest character of a program).
    size_t a = 0;
    while (a + 1 < n && word[a] == ' ')
        ++a;
    const char anchor = word[a];
    const char anchorLower = static_cast<char>(anchor >= 'A' && anchor <= 'Z' ? anchor - 'A' + 'a' : anchor);
    for (size_t i = start + a; i + (n - a) <= text.size(); ++i)
    {
        const char c = text[i];
        if (c != anchor && c != anchorLower)
            continue;
        const size_t at = i - a;
        size_t k = 0;
        while (k < n && (k == a || Upper(text[at + k]) == word[k]))
            ++k;
        if (k == n)
            return static_cast<int>(at);
    }
    return -1;
}

// Whether the upper-case word stands in the text as a word of its own.
inline bool ContainsWordNoCase(const std::string& text, const char* word)
{
    const size_t n = std::char_traits<char>::length(word);
    for (int at = FindNoCase(text, word); at != -1; at = FindNoCase(text, word, static_cast<size_t>(at) + 1))
    {
        const size_t end = static_cast<size_t>(at) + n;
        if ((at == 0 || !IsWordChar(text[static_cast<size_t>(at) - 1])) &&
            (end >= text.size() || !IsWordChar(text[end])))
            return true;
    }
    return false;
}

} // namespace cobol_text

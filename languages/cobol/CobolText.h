// Character and word tests shared by the sources of the COBOL preprocessor.
#pragma once

#include <cstdint>
#include <cstring>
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

// The end of the run of blanks from i on, read eight at a time; stops
// before end at the latest, and may stop short of the run's end (the caller
// reads on character by character). Programs are mostly blanks: the fixed
// format pads its lines.
inline size_t SkipBlankBlocks(const char* data, size_t i, size_t end) noexcept
{
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    while (i + 8 <= end)
    {
        std::uint64_t block;
        std::memcpy(&block, data + i, sizeof block);
        if (block != kBlanks)
            break;
        i += 8;
    }
    return i;
}

// Number of line breaks in the text (the library's block search finds each).
inline size_t CountLineBreaks(const std::string& text) noexcept
{
    size_t count = 0;
    const char* p = text.data();
    const char* const end = p + text.size();
    while (p < end && (p = static_cast<const char*>(std::memchr(p, '\n', static_cast<size_t>(end - p)))) != nullptr)
    {
        ++count;
        ++p;
    }
    return count;
}

// Rank of a character as the anchor of a search: letters by how seldom they
// occur in program text (the rarest first), every other character after
// them, blanks last.
inline int AnchorRank(char c) noexcept
{
    static constexpr const char* kRarestFirst = "QZJXKVBYWGPHFUMCDLNRSTIOAE";
    if (c == ' ')
        return 100;
    for (int r = 0; kRarestFirst[r] != '\0'; ++r)
    {
        if (kRarestFirst[r] == c)
            return r;
    }
    return 50;
}

// Calls found(position) for every position at or after start where the
// upper-case word occurs without regard to case, in text order, until found
// returns false. Candidates are found by the word's rarest character (blanks
// are the commonest character of a program, E the commonest letter), each
// case by the library's block search, which reads the text once for all of
// them.
template <typename Found>
void ForEachNoCase(const std::string& text, const char* word, size_t start, Found found)
{
    const size_t n = std::char_traits<char>::length(word);
    if (n == 0 || text.size() < n || start > text.size() - n)
        return;
    size_t a = 0;
    for (size_t k = 1; k < n; ++k)
    {
        if (AnchorRank(word[k]) < AnchorRank(word[a]))
            a = k;
    }
    const char anchor = word[a];
    const char anchorLower = static_cast<char>(anchor >= 'A' && anchor <= 'Z' ? anchor - 'A' + 'a' : anchor);
    const char* data = text.data();
    const char* const last = data + (text.size() - n) + a; // last place of the anchor
    const auto next = [last](const char* from, char c) -> const char* {
        if (from > last)
            return nullptr;
        return static_cast<const char*>(std::memchr(from, c, static_cast<size_t>(last - from) + 1));
    };
    const char* upper = next(data + start + a, anchor);
    const char* lower = anchorLower == anchor ? nullptr : next(data + start + a, anchorLower);
    while (upper != nullptr || lower != nullptr)
    {
        const bool bUpper = lower == nullptr || (upper != nullptr && upper < lower);
        const char* hit = bUpper ? upper : lower;
        const size_t at = static_cast<size_t>(hit - data) - a;
        size_t k = 0;
        while (k < n && (k == a || Upper(data[at + k]) == word[k]))
            ++k;
        if (k == n && !found(at))
            return;
        if (bUpper)
            upper = next(hit + 1, anchor);
        else
            lower = next(hit + 1, anchorLower);
    }
}

// First position at or after start where the upper-case word occurs without
// regard to case, -1 when none.
inline int FindNoCase(const std::string& text, const char* word, size_t start = 0)
{
    int first = -1;
    ForEachNoCase(text, word, start, [&first](size_t at) {
        first = static_cast<int>(at);
        return false;
    });
    return first;
}

// Whether the n characters at `at` stand in the text as a word of their own.
inline bool IsWholeWordAt(const std::string& text, size_t at, size_t n)
{
    const size_t end = at + n;
    return (at == 0 || !IsWordChar(text[at - 1])) && (end >= text.size() || !IsWordChar(text[end]));
}

// Whether the upper-case word stands in the text as a word of its own.
inline bool ContainsWordNoCase(const std::string& text, const char* word)
{
    const size_t n = std::char_traits<char>::length(word);
    bool bFound = false;
    ForEachNoCase(text, word, 0, [&](size_t at) {
        bFound = IsWholeWordAt(text, at, n);
        return !bFound;
    });
    return bFound;
}

} // namespace cobol_text

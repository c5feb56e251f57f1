// CStdWildCardEx: a compiled wildcard pattern with backslash escapes, and the
// include/exclude filter built from lists of such patterns.
//
// '?' stands for one character, '*' for any run of characters (also none).
// A backslash makes the next character literal ("\*", "\\"), names a control
// character ("\t", "\n" ... of "abfnrtv") or starts a number ("\65", "\0x41",
// "\101": C rules of strtol with base 0, at most six characters, shortened
// until the value is below 256). Matching ignores ASCII case and never
// backtracks: a literal that follows a '*' is bound to its first occurrence,
// so "*.cbl" does not match "a.cbl.cbl".
//
// Filter lists are pattern texts separated by ';' or ','. The separators are
// found before escapes are resolved (they cannot be escaped) and blanks are
// part of the patterns.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

class CStdWildCardEx
{
public:
    // Token kinds.
    enum : int
    {
        TOKEN_TEXT = 0,     // literal text
        TOKEN_ONE = 1,      // any single character
        TOKEN_ANY = 2       // any run of characters, also empty
    };

    CStdWildCardEx() = default;
    explicit CStdWildCardEx(const CStdString& pattern) { SetPattern(pattern); }
    CStdWildCardEx(const CStdWildCardEx&) = default;
    CStdWildCardEx& operator=(const CStdWildCardEx&) = default;
    virtual ~CStdWildCardEx() = default;

    void SetPattern(const CStdString& pattern);
    void Clear();
    bool IsEmpty() const noexcept { return m_strPattern.IsEmpty(); }
    bool Match(const CStdString& name) const;

    const CStdString& GetPattern() const noexcept { return m_strPattern; }
    const CStdString& GetResolvedPattern() const noexcept { return m_strResolved; }
    const CStdString& GetEscapeMask() const noexcept { return m_strEscapeMask; }
    const CStdArray<int>& GetTokenKinds() const noexcept { return m_tokenKinds; }
    const CStdArray<CStdString>& GetTokenTexts() const noexcept { return m_tokenTexts; }

    // The filter's verdict for each name (flags gets one entry per name):
    // a name passes when the include list is empty or one of its patterns
    // matches, and no pattern of the exclude list matches.
    static void MatchNames(const CStdArray<CStdString>& names, const CStdString& includeList,
                           const CStdString& excludeList, CStdArray<bool>& flags);
    // The same for paths, judged by their file names.
    static void MatchPaths(const CStdArray<CStdPath>& paths, const CStdString& includeList,
                           const CStdString& excludeList, CStdArray<bool>& flags);
    // Removes every path the filter rejects; the others keep their order.
    static void FilterPaths(CStdArray<CStdPath>& paths, const CStdString& includeList, const CStdString& excludeList);

    // Escape resolution and compilation, as SetPattern runs them.
    void ResolveEscapes();
    void Compile();

private:
    static void SplitList(const CStdString& list, CStdArray<CStdWildCardEx>& patterns);

    CStdString m_strPattern;        // as given
    CStdString m_strResolved;       // escapes replaced by what they stand for
    CStdString m_strEscapeMask;     // per resolved character: '\' literal by escape, ' ' otherwise
    CStdArray<int> m_tokenKinds;
    CStdArray<CStdString> m_tokenTexts;
};

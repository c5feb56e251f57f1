/*
 * Checks how CStdWildCardEx turns a pattern into text, escape mask and tokens, how Match compares
 * a name with it, and how semicolon or comma separated include and exclude lists judge whole
 * arrays. The first two tests build one pattern at a time. The later ones go through the static
 * functions, which fill a flag array parallel to the input or shrink the path array in place.
 */
#include "base/StdWildCard.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct MatchCase
{
    const char* pattern;
    std::string name;
    bool match;
};

TEST(StdWildCard, MatchesWithoutBacktrackingAndIgnoringCase)
{
    // In "a.cbl.cbl" the text .cbl is found at offset 1 and the pattern is then used up with four
    // characters left over, so the match fails. "\\65" is decimal 65, the letter A, which matches
    // "a" because case is ignored. "\\1234" stops at 123, the brace, since 1234 does not fit a
    // byte, and the 4 stays literal.
    const MatchCase cases[] = {
        {"*.cbl", "PROG.CBL", true},
        {"*.cbl", "prog.cbl", true},
        {"*.cbl", "a.cbl.cbl", false}, // the literal binds to its first occurrence
        {"*a", "aba", false},
        {"a*", "abc", true},
        {"a?c", "abc", true},
        {"a?c", "ac", false},
        {"*.*", "a.b", true},
        {"*.*", "noext", false},
        {"*", "", true},
        {"*", "anything", true},
        {"", "", true},
        {"", "a", false},
        {"?", "", false},
        {"?", "ab", false},
        {"?", "x", true},
        {"\\*", "*", true},
        {"\\*", "a", false},
        {"\\?", "?", true},
        {"\\?", "x", false},
        {"\\\\", "\\", true},
        {"\\t", "\t", true},
        {"\\65", "a", true},
        {"\\0x41", "A", true},
        {"\\1234", "{4", true},
        {"abc\\", "abc", true},
        {"a*b*c", "aXXbYYc", true},
        {"a*b*c", "aXXbYYcZ", false},
        {"*x", "x", true},
        {"a**b", "ab", true},
        {"\xE9*", "\xE9t\xE9", true},
        {"\xE9*", "\xC9t\xE9", false}, // case folding is ASCII-only
    };
    for (const MatchCase& c : cases)
    {
        SCOPED_TRACE(std::string(c.pattern) + " ~ " + c.name);
        EXPECT_EQ(c.match, CStdWildCardEx(c.pattern).Match(CStdString(c.name)));
    }
}

TEST(StdWildCard, EscapesAndTokens)
{
    // The mask runs parallel to the resolved text and has a backslash only at offset 1, where the
    // star is literal. That star therefore stays inside the first text token, and the trailing
    // backslash yields nothing.
    CStdWildCardEx pattern("a\\*b?c*\\");
    EXPECT_STREQ("a\\*b?c*\\", pattern.GetPattern());
    EXPECT_STREQ("a*b?c*", pattern.GetResolvedPattern());
    EXPECT_STREQ(" \\    ", pattern.GetEscapeMask());
    ASSERT_EQ(4, pattern.GetTokenKinds().GetSize());
    EXPECT_EQ(CStdWildCardEx::TOKEN_TEXT, pattern.GetTokenKinds()[0]);
    EXPECT_STREQ("a*b", pattern.GetTokenTexts()[0]);
    EXPECT_EQ(CStdWildCardEx::TOKEN_ONE, pattern.GetTokenKinds()[1]);
    EXPECT_STREQ("c", pattern.GetTokenTexts()[2]);
    EXPECT_EQ(CStdWildCardEx::TOKEN_ANY, pattern.GetTokenKinds()[3]);

    // Seven escapes become control characters and leave a blank in the mask. The unknown escape \q
    // gives a plain q that is marked as escaped.
    CStdWildCardEx controls("\\a\\b\\f\\n\\r\\t\\v\\q");
    EXPECT_EQ(std::string("\a\b\f\n\r\t\vq"), controls.GetResolvedPattern().Str());
    EXPECT_STREQ("       \\", controls.GetEscapeMask());

    // 0x7FFF is cut back to 0x7F, leaving FF as text, and octal 077 is 63, the question mark. The
    // expected literal is split in two because C++ would otherwise read FF as part of its own hex
    // escape.
    CStdWildCardEx number("\\0x7FFF\\077x");
    EXPECT_EQ(std::string("\x7F"
                          "FF?x"),
              number.GetResolvedPattern().Str())
        << "shortened until the value fits a byte; octal with a leading 0";

    EXPECT_FALSE(pattern.IsEmpty());
    pattern.Clear();
    EXPECT_TRUE(pattern.IsEmpty());
    EXPECT_EQ(0, pattern.GetTokenKinds().GetSize());
    EXPECT_TRUE(pattern.Match(""));
}

struct FilterCase
{
    const char* include;
    const char* exclude;
    std::vector<bool> verdicts; // for A.CBL, B.CPY, C.TXT, A.BAK, a.bak
};

TEST(StdWildCard, IncludeAndExcludeLists)
{
    CStdArray<CStdString> names;
    for (const char* name : {"A.CBL", "B.CPY", "C.TXT", "A.BAK", "a.bak"})
        names.Add(CStdString(name));
    // Blanks are not trimmed, so "; *.cpy" needs a name starting with a blank. A trailing
    // separator adds no pattern that lets other names in, and A.BAK, matched by both lists in the
    // last case, shows that exclusion wins.
    const FilterCase cases[] = {
        {"", "", {true, true, true, true, true}},
        {"*.cbl;*.cpy", "", {true, true, false, false, false}},
        {"*.cbl,*.cpy", "", {true, true, false, false, false}},
        {"*.cbl; *.cpy", "", {true, false, false, false, false}},
        {"", "*.bak", {true, true, true, false, false}},
        {"*.cbl;", "", {true, false, false, false, false}},
        {"a*", "*.bak", {true, false, false, false, false}},
    };
    for (const FilterCase& c : cases)
    {
        SCOPED_TRACE(std::string("include '") + c.include + "' exclude '" + c.exclude + "'");
        CStdArray<bool> flags;
        CStdWildCardEx::MatchNames(names, c.include, c.exclude, flags);
        ASSERT_EQ(names.GetSize(), flags.GetSize());
        for (int i = 0; i < flags.GetSize(); ++i)
            EXPECT_EQ(c.verdicts[static_cast<size_t>(i)], flags[i]) << names[i].GetString();
    }

    // a\,b splits into a\ (standing for a) and b.
    CStdArray<CStdString> ab;
    for (const char* name : {"a", "b", "a,b", "a\\"})
        ab.Add(CStdString(name));
    CStdArray<bool> flags;
    // The list is cut at the comma before escapes are resolved, so a backslash cannot protect a
    // separator and the name "a,b" stays unmatched.
    CStdWildCardEx::MatchNames(ab, "a\\,b", "", flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_TRUE(flags[1]);
    EXPECT_FALSE(flags[2]);
    EXPECT_FALSE(flags[3]);

    CStdArray<CStdString> none;
    // The flags still hold four entries from the call before, so the array must be resized even
    // when there are no names.
    CStdWildCardEx::MatchNames(none, "*.cbl", "", flags);
    EXPECT_EQ(0, flags.GetSize());
}

TEST(StdWildCard, FilterPathsJudgesFileNamesAndKeepsOrder)
{
    CStdArray<CStdPath> paths;
    for (const char* text : {"C:\\src\\B.CBL", "C:\\src.cbl\\notes.txt", "C:\\src\\a.cbl", "C:\\src\\x.cpy"})
        paths.Add(CStdPath(text));
    CStdArray<bool> flags;
    CStdWildCardEx::MatchPaths(paths, "*.cbl", "", flags);
    EXPECT_TRUE(flags[0]);
    EXPECT_FALSE(flags[1]) << "the directory does not count";

    // B.CBL passes the include list but falls to "b*", again ignoring case.
    CStdWildCardEx::FilterPaths(paths, "*.cbl;*.cpy", "b*");
    ASSERT_EQ(2, paths.GetSize());
    EXPECT_STREQ("C:\\src\\a.cbl", paths[0].GetPath());
    EXPECT_STREQ("C:\\src\\x.cpy", paths[1].GetPath());
}

} // namespace

/*
 * Pins down the observable behaviour of CStdString with googletest, from construction and
 * comparison through editing, searching, number reading and escaping to code page conversion. Many
 * tests walk a local table of inputs and expected results, so a new edge case is usually one more
 * row. Tests share no state: they build their own strings and arrays and can run in any order.
 * Results that come back in a CStdArray are copied into a std::vector first, so that one
 * comparison covers both size and contents. Several inputs are given with an explicit length or as
 * std::string, because zero bytes inside the text are part of what is checked.
 */
#include "base/StdString.h"

#include "base/StdArray.h"
#include "platform/PlatformErrors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

using NStdArrayArray::CStdArray;

namespace {

// Copies through Str(), so googletest can compare the pieces with a vector of std::string and
// print both sides on a mismatch.
std::vector<std::string> Items(const CStdArray<CStdString>& array)
{
    std::vector<std::string> out;
    for (int i = 0; i < array.GetSize(); ++i)
        out.push_back(array[i].Str());
    return out;
}

std::vector<int> Ints(const CStdArray<int>& array)
{
    return std::vector<int>(array.begin(), array.end());
}

} // namespace

// ---- construction, access, comparison ------------------------------------------

TEST(StdString, ConstructionForms)
{
    // The cast is needed to pick an overload, since a bare nullptr would fit both the char and the
    // char16_t constructor.
    EXPECT_TRUE(CStdString(static_cast<const char*>(nullptr)).IsEmpty());
    EXPECT_EQ(CStdString("ab\0cd").GetLength(), 2); // a C text stops at NUL
    EXPECT_EQ(CStdString("abcdef", 3), "abc");
    EXPECT_EQ(CStdString("ab\0cd", 5).GetLength(), 5); // an explicit length keeps NUL bytes
    // A null pointer wins over the given length: the result is empty and four bytes are not read
    // from it.
    EXPECT_TRUE(CStdString(nullptr, 4).IsEmpty());
    EXPECT_EQ(CStdString('x', 3), "xxx");
    EXPECT_TRUE(CStdString('x', 0).IsEmpty());
    // UTF-16 input is stored as Windows-1252, one byte per character here: U+00C4 becomes 0xC4 and
    // U+20AC becomes 0x80.
    EXPECT_EQ(CStdString(u"A\u00C4\u20AC"), "A\xC4\x80");
    EXPECT_EQ(CStdString(u"\u4E2D"), "?"); // not in Windows-1252
    EXPECT_TRUE(CStdString(static_cast<const char16_t*>(nullptr)).IsEmpty());
}

TEST(StdString, ValueSemantics)
{
    // Changes must not leak in either direction: writing to the copy leaves the original alone,
    // and emptying the original leaves the copy at three characters.
    CStdString a("abc");
    CStdString b = a;
    b.SetAt(0, 'X');
    EXPECT_EQ(a, "abc");
    EXPECT_EQ(b, "Xbc");
    a.Empty();
    EXPECT_TRUE(a.IsEmpty());
    EXPECT_EQ(b.GetLength(), 3);
}

TEST(StdString, IndexRules)
{
    const CStdString s("abc");
    EXPECT_EQ(s.GetAt(0), 'a');
    EXPECT_EQ(s[2], 'c');
    EXPECT_EQ(s.GetAt(3), '\0'); // the length yields the terminator
    EXPECT_THROW(s.GetAt(4), CInvalidArgException);
    EXPECT_THROW(s.GetAt(-1), CInvalidArgException);
    EXPECT_THROW(s[-1], CInvalidArgException);

    CStdString t("abc");
    // Writing is stricter than reading. Index 3 of "abc" may be read as the terminator but not
    // written, so SetAt cannot overwrite the terminating NUL.
    EXPECT_THROW(t.SetAt(3, 'x'), CInvalidArgException);
    EXPECT_THROW(t.SetAt(-1, 'x'), CInvalidArgException);
    EXPECT_THROW(t.GetBufferSetLength(-1), CInvalidArgException);

    // The Safe forms report a bad index through their result instead of throwing. A '\0' from
    // SafeGetAt may therefore mean a bad index or a real zero byte; IsValidIndex tells them apart.
    EXPECT_EQ(s.SafeGetAt(3), '\0');
    EXPECT_EQ(s.SafeGetAt(-1), '\0');
    EXPECT_FALSE(t.SafeSetAt(3, 'x'));
    EXPECT_TRUE(t.SafeSetAt(2, 'x'));
    EXPECT_EQ(t, "abx");
    EXPECT_TRUE(s.IsValidIndex(2));
    EXPECT_FALSE(s.IsValidIndex(3));
    EXPECT_TRUE(s.HasLength(3));
}

TEST(StdString, CompareIsUnsignedBytewise)
{
    struct Case
    {
        const char* a;
        const char* b;
        // Compared for equality below, so the result must be exactly -1, 0 or 1 and not just carry
        // the right sign.
        int cmp;
        int cmpNoCase;
    };
    // The last row shows why the folding direction matters. 'A' (0x41) is below '_' (0x5F), giving
    // -1, but folded to 'a' (0x61) it is above it, giving 1. Folding to upper case would keep -1.
    const Case cases[] = {
        {"abc", "abc", 0, 0},
        {"abc", "abd", -1, -1},
        {"abc", "ab", 1, 1},
        {"", "", 0, 0},
        {"ABC", "abc", -1, 0},
        {"z", "\xE4", -1, -1},      // 0xE4 sorts above every ASCII byte
        {"\xC4", "\xE4", -1, -1},   // bytes from 0x80 are never folded
        {"A", "_", -1, 1},          // no-case folds letters to lower case
    };
    for (const Case& c : cases)
    {
        const CStdString a(c.a);
        EXPECT_EQ(a.Compare(c.b), c.cmp) << c.a << " vs " << c.b;
        EXPECT_EQ(a.CompareNoCase(c.b), c.cmpNoCase) << c.a << " vs " << c.b;
        // The operators must agree with the sign of Compare, also with the C text on the left,
        // where c.b > a means the same as a < c.b.
        EXPECT_EQ(a < CStdString(c.b), c.cmp < 0);
        EXPECT_EQ(a == c.b, c.cmp == 0);
        EXPECT_EQ(c.b == a, c.cmp == 0);
        EXPECT_EQ(c.b > a, c.cmp < 0);
        EXPECT_EQ(a >= c.b, c.cmp >= 0);
        EXPECT_EQ(a != CStdString(c.b), c.cmp != 0);
    }
    EXPECT_EQ(CStdString("a").Compare(nullptr), 1);
}

TEST(StdString, Concatenation)
{
    const CStdString a("ab");
    const CStdString b("cd");
    EXPECT_EQ(a + b, "abcd");
    EXPECT_EQ(a + "x", "abx");
    EXPECT_EQ("x" + a, "xab");
    EXPECT_EQ(a + 'z', "abz");
    EXPECT_EQ('z' + a, "zab");
    // The five sums above built new strings, so the operand still holds its own text.
    EXPECT_EQ(a, "ab");
    CStdString c(a);
    c += b;
    c += "e";
    c += 'f';
    c.Append("gh");
    c.AppendChar('i');
    // The count limits what is taken from the text: only "jk" is appended.
    c.Append("jkl", 2);
    EXPECT_EQ(c, "abcdefghijk");
    const char* raw = c; // implicit C text
    EXPECT_STREQ(raw, "abcdefghijk");
}

// ---- platform-string editing ------------------------------------------------------

TEST(StdString, FindReplaceDeleteInsert)
{
    const CStdString s("abcabc");
    EXPECT_EQ(s.Find("bc"), 1);
    // Starting at 2 skips the match at 1, and the result is still counted from the beginning of
    // the string.
    EXPECT_EQ(s.Find("bc", 2), 4);
    EXPECT_EQ(s.Find("", 6), 6);  // empty text found at start
    EXPECT_EQ(s.Find("", 7), -1); // start > length
    // A negative start finds nothing here; it is not moved up to 0 as Delete, Insert and Mid do
    // with a negative index.
    EXPECT_EQ(s.Find("a", -1), -1);
    EXPECT_EQ(s.Find('c', 3), 5);
    EXPECT_EQ(s.ReverseFind('a'), 3);

    struct ReplaceCase
    {
        const char* in;
        const char* from;
        const char* to;
        int count;
        const char* out;
    };
    // Matches are taken from left to right without overlap: in "aaa" the first two characters
    // become "b" and the single 'a' left over stays, giving "ba". Empty search text replaces
    // nothing, while an empty replacement deletes the match.
    const ReplaceCase replaces[] = {
        {"aaaa", "aa", "b", 2, "bb"},
        {"aaa", "aa", "b", 1, "ba"},
        {"abc", "", "x", 0, "abc"},
        {"a.b.c", ".", "::", 2, "a::b::c"},
        {"abc", "b", "", 1, "ac"},
        {"", "a", "b", 0, ""},
    };
    for (const ReplaceCase& c : replaces)
    {
        CStdString t(c.in);
        EXPECT_EQ(t.Replace(c.from, c.to), c.count) << c.in;
        EXPECT_EQ(t, c.out) << c.in;
    }
    CStdString r("a-b-c");
    EXPECT_EQ(r.Replace('-', '+'), 2);
    EXPECT_EQ(r, "a+b+c");

    struct DeleteCase
    {
        int index;
        int count;
        // The value Delete returns, which is the length left afterwards and not the number of
        // characters removed.
        int length;
        const char* out;
    };
    // A negative index is moved to 0 without shortening the count, so {-3, 2} still removes two
    // characters. A count past the end stops at the end, and a negative count or an index past the
    // end changes nothing.
    const DeleteCase deletes[] = {
        {1, 2, 3, "ade"}, {-3, 2, 3, "cde"}, {3, 10, 3, "abc"}, {1, -1, 5, "abcde"}, {9, 1, 5, "abcde"},
    };
    for (const DeleteCase& c : deletes)
    {
        CStdString t("abcde");
        EXPECT_EQ(t.Delete(c.index, c.count), c.length);
        EXPECT_EQ(t, c.out);
    }

    CStdString ins("ac");
    // Insert returns the new length. An index outside the text is moved to the nearer end, so -5
    // puts '<' in front and 99 puts '>' at the back.
    EXPECT_EQ(ins.Insert(1, "b"), 3);
    EXPECT_EQ(ins.Insert(-5, '<'), 4);
    EXPECT_EQ(ins.Insert(99, ">"), 5);
    EXPECT_EQ(ins, "<abc>");
}

TEST(StdString, TrimForms)
{
    CStdString s(" \t\n\v\f\rab c\r\n \xA0");
    s.TrimLeft();
    EXPECT_EQ(s, "ab c\r\n \xA0"); // 0xA0 is not white space
    // The order matters. 0xA0 is the last byte and stops a plain TrimRight, so it has to be
    // removed by name before the "\r\n " in front of it can go.
    s.TrimRight("\xA0");
    s.TrimRight();
    EXPECT_EQ(s, "ab c");

    CStdString runs("xxaxbxx");
    // Only the runs at both ends go; the 'x' between 'a' and 'b' stays.
    runs.TrimChar('x');
    EXPECT_EQ(runs, "axb");

    CStdString set("-+a+b+-");
    set.TrimChars("+-");
    EXPECT_EQ(set, "a+b");
    set.TrimChars("");
    EXPECT_EQ(set, "a+b");

    CStdString all("  \t ");
    all.Trim();
    EXPECT_TRUE(all.IsEmpty());
}

TEST(StdString, CaseMappingIsAscii)
{
    // The two bytes above 0x7F are a lower and an upper case letter in Windows-1252, yet both must
    // pass unchanged through either mapping.
    CStdString s("aZ\xE4\xC4 1");
    s.MakeUpper();
    EXPECT_EQ(s, "AZ\xE4\xC4 1");
    s.MakeLower();
    EXPECT_EQ(s, "az\xE4\xC4 1");
}

TEST(StdString, Extraction)
{
    const CStdString s("abcdef");
    struct Case
    {
        int first;
        int count;
        const char* mid;
    };
    // A negative first is moved to 0 and the count is kept whole: {-2, 3} gives "abc", not the
    // single "a" that lies in the range -2 to 0. A count past the end is cut, and zero or less
    // gives an empty string.
    const Case cases[] = {
        {-2, 3, "abc"}, {4, 10, "ef"}, {7, 1, ""}, {6, 1, ""}, {1, 0, ""}, {1, -1, ""}, {0, 6, "abcdef"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(s.Mid(c.first, c.count), c.mid) << c.first << "," << c.count;

    EXPECT_EQ(s.MidToEnd(-1), "abcdef");
    EXPECT_EQ(s.MidToEnd(4), "ef");
    EXPECT_EQ(s.MidToEnd(6), "");
    EXPECT_EQ(s.Mid(2), "cdef");
    EXPECT_EQ(s.Left(2), "ab");
    EXPECT_EQ(s.Left(10), "abcdef");
    EXPECT_EQ(s.Left(-1), "");
    EXPECT_EQ(s.Right(2), "ef");
    EXPECT_EQ(s.Right(10), "abcdef");
    EXPECT_EQ(s.Right(0), "");
}

TEST(StdString, DeleteLeftRightTruncate)
{
    struct Case
    {
        int n;
        int left;
        const char* leftOut;
        int right;
        const char* rightOut;
    };
    // Both calls return the length left. Asking for more than there is empties the string, and
    // zero or a negative number leaves it unchanged.
    const Case cases[] = {
        {10, 0, "", 0, ""}, {-1, 3, "abc", 3, "abc"}, {0, 3, "abc", 3, "abc"}, {1, 2, "bc", 2, "ab"},
        {3, 0, "", 0, ""},
    };
    for (const Case& c : cases)
    {
        CStdString l("abc");
        CStdString r("abc");
        EXPECT_EQ(l.DeleteLeft(c.n), c.left);
        EXPECT_EQ(l, c.leftOut);
        EXPECT_EQ(r.DeleteRight(c.n), c.right);
        EXPECT_EQ(r, c.rightOut);
    }

    CStdString t("abcdef");
    t.Truncate(10);
    EXPECT_EQ(t, "abcdef");
    t.Truncate(3);
    EXPECT_EQ(t, "abc");
    CStdString withNul("ab\0cd", 5);
    // Cutting to 4 leaves "ab\0c", and the length is then counted up to the first NUL, which gives
    // 2 rather than 4.
    withNul.Truncate(4);
    EXPECT_EQ(withNul.GetLength(), 2); // ends at its first NUL
}

TEST(StdString, FormatHasNoLengthLimitAndAccepts64BitPrefix)
{
    CStdString s;
    s.Format("%s-%d", "x", 42);
    EXPECT_EQ(s, "x-42");

    // Long enough to outgrow a typical fixed format buffer; the two brackets bring the length to
    // 5002.
    const std::string longText(5000, 'q');
    s.Format("[%s]", longText.c_str());
    EXPECT_EQ(s.GetLength(), 5002);
    EXPECT_EQ(s.Mid(1, 5000).Str(), longText);

    // Width 5 with zero fill turns 2.5 into "002.5", and "%%" gives one percent sign. The "]" in
    // the check shows that the earlier text was kept.
    s.AppendFormat("%05.1f|%%", 2.5);
    EXPECT_TRUE(s.EndsWith("]002.5|%"));

    // The 64-bit prefix of the program's format texts. The compiler reads "I"
    // as a flag of the host library, so its format check is switched off here.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wformat"
#pragma GCC diagnostic ignored "-Wformat-extra-args"
    s.Format("%I64d/%I64u/%I64x/%5I64d", static_cast<int64_t>(-9000000000LL), static_cast<uint64_t>(18000000000ULL),
             static_cast<uint64_t>(0xABCDEF012ULL), static_cast<int64_t>(7));
#pragma GCC diagnostic pop
    // The first three values need more than 32 bits, so dropping the upper half of an argument
    // would show. In the last one the width 5 stands before the prefix and pads "7" with four
    // spaces.
    EXPECT_EQ(s, "-9000000000/18000000000/abcdef012/    7");

    EXPECT_EQ(CStdString::StdFormat("%c%3s%-3d|", 'a', "b", 5), "a  b5  |");
    EXPECT_EQ(CStdString::StdFormat("%s", ""), "");
}

TEST(StdString, BufferAccess)
{
    CStdString s("abc");
    // Asking for 10 characters leaves room for the terminator as well, hence the size 11 in the
    // write below.
    char* p = s.GetBuffer(10);
    std::snprintf(p, 11, "%s", "hello");
    // Without a length, ReleaseBuffer counts up to the NUL just written. Until it is called, the
    // string's length need not match what was written through the pointer.
    s.ReleaseBuffer();
    EXPECT_EQ(s, "hello");

    // The pointer is fetched again, because a buffer call may move the text. Setting the length to
    // 3 keeps "hel", and the explicit length in the release needs no NUL to be found.
    p = s.GetBufferSetLength(3);
    p[0] = 'H';
    s.ReleaseBuffer(3);
    EXPECT_EQ(s, "Hel");

    s.GetBuffer()[1] = '\0';
    // -1 asks for the same counting as no argument: the NUL at index 1 leaves only "H".
    s.ReleaseBuffer(-1);
    EXPECT_EQ(s, "H");

    // These two calls may change the reserved room but not the text.
    s.Preallocate(100);
    s.FreeExtra();
    EXPECT_EQ(s, "H");
}

// Assign takes exactly the given bytes, zero bytes included, and keeps the
// block it already has.
TEST(StdString, AssignTakesExactBytes)
{
    CStdString s("a text long enough to live outside the string object");
    // Kept to show by address that the shorter text assigned below goes into the same block. Only
    // the address is compared after Assign; the old text is not read through it.
    const char* block = s.GetString();
    s.Assign("ab\0cd", 5);
    EXPECT_EQ(5, s.GetLength());
    EXPECT_EQ(std::string("ab\0cd", 5), s.Str());
    EXPECT_EQ(block, s.GetString());
    s.Assign("xyz", 2);
    EXPECT_EQ(s, "xy");
    s.Assign("xyz", 0);
    EXPECT_TRUE(s.IsEmpty());
    // A null source or a negative count empties the string instead of failing, whatever the other
    // argument says.
    s.Assign(nullptr, 3);
    EXPECT_TRUE(s.IsEmpty());
    s.Assign("q", -1);
    EXPECT_TRUE(s.IsEmpty());
}

TEST(StdString, NoStringResources)
{
    CStdString s("keep");
    // No resource is found, and the two forms report this differently: LoadString by returning
    // false, LoadResourceString by an empty string.
    EXPECT_FALSE(s.LoadString(1));
    EXPECT_TRUE(CStdString::LoadResourceString(1).IsEmpty());
}

// ---- search helpers ------------------------------------------------------------------

TEST(StdString, ForwardSearches)
{
    const CStdString s("abcABCabc");
    EXPECT_EQ(s.FindChar('c', 3), 8);
    EXPECT_EQ(s.FindChar('c', -1), -1);
    EXPECT_EQ(s.FindChar('z'), -1);
    // The earliest position in the string wins, not the order of the set: 'B' at 4 comes before
    // 'C' at 5.
    EXPECT_EQ(s.FindOneOf("CB", 0), 4);
    EXPECT_EQ(s.FindOneOf("", 0), -1);
    EXPECT_EQ(s.FindOneOf("a", -1), -1);
    EXPECT_EQ(s.FindOneOf("a", 99), -1);

    struct Case
    {
        const char* in;
        const char* text;
        int start;
        bool cs;
        int pos;
    };
    // Unlike Find, FindString does not find empty text. Without case, "cab" matches across the
    // change of case: from start 1 it is "cAB" at 2, from start 3 it is "Cab" at 5.
    const Case cases[] = {
        {"abc", "", 0, true, -1},
        {"abc", "b", 3, true, -1},
        {"abc", "b", -1, true, -1},
        {"abcABCabc", "ABC", 0, true, 3},
        {"abcABCabc", "ABC", 0, false, 0},
        {"abcABCabc", "cab", 1, false, 2},
        {"abcABCabc", "cab", 3, false, 5},
        {"abc", "bcd", 0, false, -1}, // the match would run past the end
        {"x\xE4y", "\xC4", 0, false, -1}, // no folding above ASCII
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStdString(c.in).FindString(c.text, c.start, c.cs), c.pos) << c.in << "/" << c.text;
}

TEST(StdString, ReverseSearches)
{
    struct Case
    {
        const char* in;
        const char* text;
        // Limit that the whole match must lie in front of, with -1 standing for the end of the
        // string. In "abcabc" the match at 3 covers 3 to 5, so limit 6 allows it and limit 5 falls
        // back to the match at 0.
        int before;
        bool cs;
        int pos;
    };
    const Case cases[] = {
        {"abc", "abc", -1, true, 0},
        {"xabc", "abc", -1, true, 1},
        {"abcabc", "abc", -1, true, 3},
        {"abcabc", "abc", 5, true, 0},
        {"abcabc", "abc", 6, true, 3},
        {"abcabc", "abc", 99, true, 3},
        {"abcabc", "abc", 2, true, -1},
        {"abcabc", "abc", -2, true, -1},
        {"abcabc", "", -1, true, -1},
        {"abcABC", "abc", -1, false, 3},
        {"abcABC", "abc", -1, true, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStdString(c.in).ReverseFindString(c.text, c.before, c.cs), c.pos)
            << c.in << "/" << c.text << " before " << c.before;

    const CStdString abc("abca");
    EXPECT_EQ(abc.ReverseFindChar('a', 0), -1);
    EXPECT_EQ(abc.ReverseFindChar('c', 3), 2);
    EXPECT_EQ(abc.ReverseFindChar('a', -1), 3);
    // The limit itself is excluded: the 'a' at index 3 does not count, so the one at 0 is found.
    EXPECT_EQ(abc.ReverseFindChar('a', 3), 0);
    EXPECT_EQ(abc.ReverseFindChar('a', 50), 3);
    EXPECT_EQ(abc.ReverseFindChar('a', -3), -1);
    EXPECT_EQ(abc.ReverseFindChar('z'), -1);
}

TEST(StdString, CountAndFindAll)
{
    EXPECT_EQ(CStdString("aaaa").CountOf("aa", 0), 2);
    // Counting goes on behind each match. From index 1 four characters remain, which hold two
    // separate "aa", not three overlapping ones.
    EXPECT_EQ(CStdString("aaaaa").CountOf("aa", 1), 2);
    EXPECT_EQ(CStdString("abc").CountOf("", 0), 0);
    EXPECT_EQ(CStdString("abc").CountOf("a", 3), 0);
    EXPECT_EQ(CStdString("abc").CountOf("a", -1), 0);

    CStdArray<int> positions;
    // Stale entry that FindAll has to remove. In "xaaxaaa" the matches are at 1 and 4; the one at
    // 5 overlaps the one at 4 and is left out.
    positions.Add(99);
    EXPECT_TRUE(CStdString("xaaxaaa").FindAll("aa", 0, positions));
    EXPECT_EQ(Ints(positions), (std::vector<int>{1, 4}));
    EXPECT_FALSE(CStdString("xaaxaaa").FindAll("b", 0, positions));
    EXPECT_EQ(positions.GetSize(), 0); // emptied first

    // The order of the characters does not matter, and an empty set is always contained.
    EXPECT_TRUE(CStdString("hello").ContainsAllOf("oleh"));
    EXPECT_TRUE(CStdString("hello").ContainsAllOf(""));
    EXPECT_FALSE(CStdString("hello").ContainsAllOf("hx"));
}

// ---- tests ------------------------------------------------------------------------------

TEST(StdString, PrefixSuffixAndNeighbours)
{
    for (const char* in : {"", "abc"})
    {
        for (bool cs : {true, false})
        {
            EXPECT_TRUE(CStdString(in).StartsWith("", cs));
            EXPECT_TRUE(CStdString(in).EndsWith("", cs));
        }
    }
    const CStdString s("Hello.World");
    EXPECT_TRUE(s.StartsWith("Hell"));
    EXPECT_FALSE(s.StartsWith("hell"));
    EXPECT_TRUE(s.StartsWith("hell", false));
    EXPECT_TRUE(s.EndsWith("WORLD", false));
    // The suffix is one character longer than the string, so it must be refused before the bytes
    // are compared.
    EXPECT_FALSE(s.EndsWith("xHello.World"));

    // The text has to start right behind the index, here at 6. That makes -1 a useful index,
    // meaning the very beginning, while -2 is refused.
    EXPECT_TRUE(s.IsFollowedBy(5, "World"));
    EXPECT_TRUE(s.IsFollowedBy(5, "world", false));
    EXPECT_FALSE(s.IsFollowedBy(5, "world"));
    EXPECT_FALSE(s.IsFollowedBy(6, "World")); // would run past the end
    EXPECT_TRUE(s.IsFollowedBy(-1, "Hello"));
    EXPECT_FALSE(s.IsFollowedBy(-2, "Hello"));

    // The text has to end right before the index, so the length (11) is allowed and tests the end
    // of the string. Index 4 leaves no room for five characters.
    EXPECT_TRUE(s.IsPrecededBy(5, "Hello"));
    EXPECT_TRUE(s.IsPrecededBy(11, "World"));
    EXPECT_FALSE(s.IsPrecededBy(12, "orld"));
    EXPECT_FALSE(s.IsPrecededBy(4, "Hello"));

    EXPECT_TRUE(s.IsNextChar(4, '.'));
    EXPECT_TRUE(s.IsNextChar(5, 'w', false));
    EXPECT_FALSE(s.IsNextChar(5, 'w'));
    // Index 10 is the last character and has no next one, so the answer is false even though it is
    // a 'd' itself.
    EXPECT_FALSE(s.IsNextChar(10, 'd'));
    EXPECT_TRUE(s.IsPrevChar(1, 'h', false));
    EXPECT_FALSE(s.IsPrevChar(0, 'H'));
    EXPECT_TRUE(s.IsPrevChar(11, 'd'));
}

TEST(StdString, BlankAndCaseTests)
{
    struct Case
    {
        const char* in;
        bool blank;
        bool lower;
        bool upper;
    };
    // Lower and upper only ask that no ASCII letter of the other case occurs, so text without such
    // letters counts as both. Blank is narrower than the white space of Trim: "\v" and "\f" are
    // trimmed but not blank.
    const Case cases[] = {
        {"", true, true, true},
        {" \t\r\n", true, true, true},
        {"\v", false, true, true},
        {"\f", false, true, true},
        {"abc1", false, true, false},
        {"ABC1", false, false, true},
        {"aB", false, false, false},
        {"\xE4\xC4", false, true, true},
    };
    for (const Case& c : cases)
    {
        const CStdString s(c.in);
        EXPECT_EQ(s.IsBlank(), c.blank) << c.in;
        EXPECT_EQ(s.IsLowerCase(), c.lower) << c.in;
        EXPECT_EQ(s.IsUpperCase(), c.upper) << c.in;
    }
    // The zero byte is looked at like the others and is not blank, so the test does not stop at
    // the first NUL.
    EXPECT_FALSE(CStdString(" \0 ", 3).IsBlank());
}

// ---- numbers ---------------------------------------------------------------------------------

TEST(StdString, NumberReaders)
{
    struct Case
    {
        const char* in;
        int toInt;
        uint32_t toUnsigned;
        uint32_t hex;
        uint32_t bin;
    };
    // Reading skips leading spaces and stops at the first character that is no digit of the base.
    // ToInt stops at the limits of its range. The unsigned readers turn "-7" into 2^32 - 7 =
    // 0xFFFFFFF9, but give 0xFFFFFFFF once the digits alone exceed 32 bits, even behind a minus
    // sign.
    const Case cases[] = {
        {"", 0, 0, 0, 0},
        {"  42abc", 42, 42, 0x42ABC, 0},
        {"-7", -7, 0xFFFFFFF9u, 0xFFFFFFF9u, 0},
        {"101", 101, 101, 0x101, 5},
        {"0x1F", 0, 0, 0x1F, 0},
        {"abc", 0, 0, 0xABC, 0},
        {"4294967295", INT32_MAX, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"4294967296", INT32_MAX, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"-4294967297", INT32_MIN, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
        {"99999999999999999999999", INT32_MAX, 0xFFFFFFFFu, 0xFFFFFFFFu, 0},
    };
    for (const Case& c : cases)
    {
        const CStdString s(c.in);
        EXPECT_EQ(s.ToInt(), c.toInt) << c.in;
        EXPECT_EQ(s.ToUnsigned(), c.toUnsigned) << c.in;
        EXPECT_EQ(s.HexToUnsigned(), c.hex) << c.in;
        EXPECT_EQ(s.BinaryToUnsigned(), c.bin) << c.in;
    }
    EXPECT_DOUBLE_EQ(CStdString(" 2.5e2x").ToDouble(), 250.0);
    EXPECT_DOUBLE_EQ(CStdString("x").ToDouble(), 0.0);
}

TEST(StdString, ParseAtPosition)
{
    const CStdString s("ab 0x1Fz 017 9");
    struct Case
    {
        int pos;
        int base;
        uint32_t value;
        // Characters consumed, counted from pos and including skipped spaces and prefix: at 2, one
        // space and "0x1F" make 5. Zero is what separates "no number here" from a number that is
        // 0.
        int used;
    };
    const Case cases[] = {
        {2, 0, 0x1F, 5},   // leading space and prefix consumed
        {3, 16, 0x1F, 4},
        {9, 0, 017, 3},    // leading 0: octal
        {9, 10, 17, 3},
        {0, 10, 0, 0},     // no number at 'a'
        {13, 10, 9, 1},
        {14, 10, 0, 0},    // not a valid index
        {-1, 10, 0, 0},
        {3, 1, 0, 0},      // no such base
    };
    for (const Case& c : cases)
    {
        // Starts at a value the call cannot return, so a path that forgets to set it is noticed.
        int used = -5;
        EXPECT_EQ(s.ParseUnsigned(c.pos, used, c.base), c.value) << c.pos;
        EXPECT_EQ(used, c.used) << c.pos;
    }
    int used = -5;
    EXPECT_DOUBLE_EQ(CStdString("x=1.5e1;").ParseDouble(2, used), 15.0);
    EXPECT_EQ(used, 5);
    EXPECT_DOUBLE_EQ(CStdString("x=;").ParseDouble(2, used), 0.0);
    EXPECT_EQ(used, 0);
    EXPECT_DOUBLE_EQ(CStdString("x").ParseDouble(1, used), 0.0);
    EXPECT_EQ(used, 0);
}

// ---- building ----------------------------------------------------------------------------------

TEST(StdString, RepeatReversedSplit)
{
    EXPECT_EQ(CStdString::Repeat('-', 4), "----");
    EXPECT_TRUE(CStdString::Repeat('-', 0).IsEmpty());
    EXPECT_TRUE(CStdString::Repeat('-', -3).IsEmpty());
    EXPECT_EQ(CStdString("abc").Reversed(), "cba");
    EXPECT_EQ(CStdString("").Reversed(), "");

    struct Case
    {
        const char* in;
        std::vector<std::string> pieces;
    };
    // An empty piece counts when a separator follows it, but nothing is added behind a final
    // separator: "a," gives one piece and "," gives one empty piece. Spaces around a piece are
    // kept.
    const Case cases[] = {
        {"a,,b", {"a", "", "b"}},
        {",a", {"", "a"}},
        {"a,", {"a"}},
        {",", {""}},
        {"", {}},
        {" a , b ", {" a ", " b "}},
        {"abc", {"abc"}},
    };
    // Shared by all rows and filled beforehand, so Split has to clear the old contents on every
    // call, also for the empty string that adds none.
    CStdArray<CStdString> items;
    items.Add(CStdString("stale"));
    for (const Case& c : cases)
    {
        CStdString(c.in).Split(',', items);
        EXPECT_EQ(Items(items), c.pieces) << c.in;
    }
}

// ---- escaping ------------------------------------------------------------------------------------

TEST(StdString, EscapeForms)
{
    struct Case
    {
        std::string in;
        const char* out;
    };
    // The result is put in double quotes. Control bytes without a short name are written as "\0x"
    // and exactly two hex digits. Bytes from 0x7F up stay as they are.
    const Case cases[] = {
        {"", "\"\""},
        {"\t", "\"\\t\""},
        {"\x01", "\"\\0x01\""},
        {std::string("\0", 1), "\"\\0x00\""},
        {"a\\b\"c", "\"a\\\\b\\\"c\""},
        {"\a\b\f\n\r\v\x1F", "\"\\a\\b\\f\\n\\r\\v\\0x1f\""},
        {"\x7F\xE4 ~", "\"\x7F\xE4 ~\""},
    };
    for (const Case& c : cases)
    {
        CStdString s(c.in);
        s.Escape();
        EXPECT_EQ(s, c.out);
    }
}

TEST(StdString, UnescapeForms)
{
    struct Case
    {
        std::string in;
        std::string out;
    };
    // A quote at either end is dropped even without its partner, and an unknown escape such as
    // "\q" loses only its backslash. Numbers are decimal unless they start with 0 (octal) or 0x
    // (hex): 0101 is 65, 'A'. For 999, taking off 3 * 256 leaves 231, which is 0xE7.
    const Case cases[] = {
        {"\"", "\""}, // one double quote stays
        {"\"\"", ""},
        {"x", "x"},
        {"\"abc", "abc"},
        {"abc\"", "abc"},
        {"\"\\n\\t\\q\\\\\\\"\"", "\n\tq\\\""},
        {"\\\"", "\\"},        // the end quote goes first, the backslash is then last
        {"\\101\\0101x", "eAx"},    // decimal 101, octal 0101
        {"\\0x41\\0x4142", "AA42"},   // at most two hex digits
        {"\\0x", std::string("\0x", 2)}, // "0x" without a digit reads the 0
        {"\\999", "\xE7"},           // low 8 bits of 999
        {"\\\\n", "\\n"},            // an escaped backslash starts nothing
        {"ab\\", "ab\\"},            // a trailing backslash stays
    };
    for (const Case& c : cases)
    {
        CStdString s(c.in);
        s.Unescape();
        EXPECT_EQ(s.Str(), c.out) << c.in;
    }
}

// The round trip holds because the writer gives two hex digits and the reader takes no more than
// two: byte 1 followed by "ff" is written as "\0x01ff" and the "ff" stays text. The sample
// literals are split because the compiler would otherwise read the following digits into the
// escape.
TEST(StdString, EscapeUnescapeRoundTrip)
{
    // Control bytes followed by hex digits come back unchanged.
    std::vector<std::string> samples = {"",
                                        "\x01"
                                        "a",
                                        "\x01"
                                        "ff",
                                        "\x1F"
                                        "0",
                                        std::string("\0"
                                                    "1",
                                                    2),
                                        "\"",
                                        "\\",
                                        "\\0x41",
                                        "\"\"",
                                        "\x7F\x80\xFF"};
    // The fixed seed gives the same 500 samples on every run, so a failure can be repeated.
    // Lengths run from 0 to 23.
    std::mt19937 rng(20240601);
    for (int n = 0; n < 500; ++n)
    {
        std::string s(rng() % 24, '\0');
        for (char& c : s)
            c = static_cast<char>(rng() & 0xFF);
        samples.push_back(s);
    }
    std::string all;
    for (int b = 0; b < 256; ++b)
        all += static_cast<char>(b);
    samples.push_back(all);

    for (const std::string& sample : samples)
    {
        CStdString s(sample);
        s.Escape();
        s.Unescape();
        // Samples may hold zero and control bytes, so the message shows the printable form.
        EXPECT_EQ(s.Str(), sample) << CStdString(sample).GetPrintable().Str();
    }
}

TEST(StdString, PrintableForm)
{
    struct Case
    {
        std::string in;
        const char* out;
    };
    // This form differs from Escape: no quotes are added, a double quote stays bare, and hex
    // digits are upper case without padding. A byte above 0x7F is widened with its sign, so 0xE4
    // (-28) prints as FFFFFFE4.
    const Case cases[] = {
        {std::string("\0", 1), "\\0"},
        {"\a\b\t\n\v\f\r", "\\a\\b\\t\\n\\v\\f\\r"},
        {"a\\\"~", "a\\\\\"~"},
        {"\x7F", "\\x7F"},
        {"\x01", "\\x1"},
        {"\xE4", "\\xFFFFFFE4"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CStdString(c.in).GetPrintable(), c.out);
}

// ---- code pages ------------------------------------------------------------------------------------

TEST(StdString, Windows1252ToUtf8)
{
    // Covers one, two and three byte results. 0x81 has no character in Windows-1252 and goes
    // through as U+0081, which lets it come back unchanged.
    CStdString s("A\xE4\x80\x9F\x81\xFF");
    ASSERT_TRUE(s.ChangeCodePage(1252, 65001));
    EXPECT_EQ(s, "A\xC3\xA4\xE2\x82\xAC\xC5\xB8\xC2\x81\xC3\xBF");
    ASSERT_TRUE(s.ChangeCodePage(65001, 1252));
    EXPECT_EQ(s, "A\xE4\x80\x9F\x81\xFF");

    // Every byte survives the trip through UTF-8.
    std::string all;
    // Starts at 1, so the zero byte is not part of this check.
    for (int b = 1; b < 256; ++b)
        all += static_cast<char>(b);
    bool ok = false;
    const CStdString utf8 = CStdString(all).ConvertCodePage(1252, 65001, &ok);
    ASSERT_TRUE(ok);
    EXPECT_EQ(utf8.ConvertCodePage(65001, 1252, &ok).Str(), all);
    EXPECT_TRUE(ok);

    CStdString empty;
    EXPECT_TRUE(empty.ChangeCodePage(1252, 65001));
    EXPECT_TRUE(empty.IsEmpty());
}

TEST(StdString, FailedConversionLeavesString)
{
    // In order: a cut two-byte sequence, an overlong zero, a surrogate (U+D800), a value above
    // U+10FFFF, a continuation byte without a lead, and a cut three-byte sequence.
    const char* invalid[] = {"\xC3", "\xC0\x80", "\xED\xA0\x80", "\xF4\x90\x80\x80", "a\x80", "\xE2\x82"};
    for (const char* in : invalid)
    {
        CStdString s(in);
        EXPECT_FALSE(s.ChangeCodePage(65001, 1252)) << CStdString(in).GetPrintable().Str();
        EXPECT_EQ(s, in);
        // Set to the opposite of the expected result, so the check below proves that the call
        // wrote it.
        bool ok = true;
        EXPECT_TRUE(CStdString::ToWide(65001, CStdString(in), &ok).empty());
        EXPECT_FALSE(ok);
    }
    CStdString s("abc");
    // An unsupported page on either side makes the call fail, even for plain ASCII text that would
    // need no change.
    EXPECT_FALSE(s.ChangeCodePage(437, 65001));
    EXPECT_FALSE(s.ChangeCodePage(1252, 850));
    EXPECT_EQ(s, "abc");
    bool ok = true;
    EXPECT_TRUE(s.ConvertCodePage(1252, 850, &ok).IsEmpty());
    EXPECT_FALSE(ok);
}

TEST(StdString, WideForms)
{
    bool ok = false;
    EXPECT_EQ(CStdString::ToWide(1252, CStdString("a\x80"), &ok), u"a\u20AC");
    EXPECT_TRUE(ok);
    EXPECT_EQ(CStdString::ToWide(65001, CStdString("\xF0\x9F\x98\x80")), u"\U0001F600");
    EXPECT_EQ(CStdString::FromWide(65001, u"\U0001F600\u00E4", &ok), "\xF0\x9F\x98\x80\xC3\xA4");
    EXPECT_TRUE(ok);
    // The surrogate pair is one character and gives one '?', not two.
    EXPECT_EQ(CStdString::FromWide(1252, u"\U0001F600x"), "?x");
    // A lone surrogate is not an error but becomes U+FFFD. The string is built from a number
    // because a literal may not name a surrogate.
    EXPECT_EQ(CStdString::FromWide(65001, std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");

    CStdArray<int> units;
    units.Add(7);
    EXPECT_TRUE(CStdString("A\x80").ToCodeUnits(1252, units));
    EXPECT_EQ(Ints(units), (std::vector<int>{0x41, 0x20AC}));
    EXPECT_TRUE(CStdString("\xF0\x9F\x98\x80").ToCodeUnits(65001, units));
    EXPECT_EQ(Ints(units), (std::vector<int>{0xD83D, 0xDE00}));
    // On failure the array is emptied, so the two units of the previous call do not remain.
    EXPECT_FALSE(CStdString("\xFF").ToCodeUnits(65001, units));
    EXPECT_EQ(units.GetSize(), 0);
}

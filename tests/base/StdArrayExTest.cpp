/*
 * Checks the sorted arrays, which keep values in aElements in the order they were added and list
 * their positions in sorted order in aiIndex. Most checks therefore look at both: a position is an
 * index into aElements, a rank an index into aiIndex. The tests go from searching and adding
 * through merging and copying to the string arrays with their two case modes. The stream tests at
 * the end compare saved files byte by byte with contents built by Int32 and Str, and feed damaged
 * files back to the loader.
 */
#include "base/StdArrayEx.h"

#include "tests/common/FileTestUtil.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

namespace {

using migrix_test::ReadBytes;
using migrix_test::TempDir;
using migrix_test::WriteBytes;

std::vector<int> ToVector(const CStdArray<int>& a)
{
    return std::vector<int>(a.begin(), a.end());
}

// Goes through std::string so that a failed comparison prints readable texts.
std::vector<std::string> ToStrings(const CStdArray<CStdString>& a)
{
    std::vector<std::string> out;
    for (const CStdString& s : a)
        out.push_back(s.Str());
    return out;
}

// Builds the stored form of an int, four bytes with the lowest first: 2 gives 02 00 00 00. The
// cast to unsigned keeps the shifts well defined for negative values, so -1 gives four FF bytes.
std::string Int32(int v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; ++i)
        s[static_cast<size_t>(i)] = static_cast<char>((static_cast<unsigned>(v) >> (8 * i)) & 0xFF);
    return s;
}

// Builds the stored form of a string: its length as an Int32, then the bytes without a closing
// zero.
std::string Str(const std::string& text)
{
    return Int32(static_cast<int>(text.size())) + text;
}

// Holds a sorted int array as the root object of a file.
class CIntArrayExFile : public CStdSerializableObject
{
public:
    // The compare pair is not part of the stream, so a test that wants another order sets it here
    // before loading.
    CStdArrayEx<int, int> array;
    bool Load(CStdSerializer& s) override { return s.ReadIntArrayEx(array); }
    bool Save(CStdSerializer& s) const override { return s.WriteIntArrayEx(array); }
};

// Orders larger values first: Reverse(5, 3) is -7, which puts 5 before 3.
int Reverse(const int& a, const int& b)
{
    // Deliberately not clamped: the search must go by the sign alone.
    return b < a ? -7 : (a == b ? 0 : 9);
}

// The sort passes pointers to entries that are themselves pointers to the values, hence the double
// dereference. It must order as Reverse does, or searches would not fit the sorted index.
int ReverseSort(const void* a, const void* b)
{
    return Reverse(**static_cast<const int* const*>(a), **static_cast<const int* const*>(b));
}

// ---- binary search --------------------------------------------------------------

TEST(StdArrayExTest, FindSortedHitsAndInsertionPoints)
{
    // A miss returns the complement of the rank where the key belongs. It is negative even for
    // rank 0, since ~0 is -1, and so cannot be confused with a hit.
    CStdArrayEx<int, int> a;
    EXPECT_EQ(a.FindSorted(5), -1) << "empty array: complement of 0";

    // Added out of order so that ranks and positions differ: aiIndex becomes {1, 2, 0, 3}.
    for (int v : {30, 10, 20, 40})
        a.AddSorted(v);
    struct Case
    {
        int key;
        int expected;
    };
    // The keys cover a hit on each value and a miss before, between and after them. For 25 the
    // result is ~2, as it belongs between 20 at rank 1 and 30 at rank 2.
    const Case cases[] = {
        {5, ~0}, {10, 0}, {15, ~1}, {20, 1}, {25, ~2}, {30, 2}, {35, ~3}, {40, 3}, {45, ~4},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(a.FindSorted(c.key), c.expected) << c.key;
        // The free function gets the same elements, index and compare function and must agree with
        // the method.
        EXPECT_EQ(FindSorted(a.aElements, c.key, a.aiIndex, a.pfnFind), c.expected) << c.key;
    }
    // Find returns the position, not the rank: 20 has rank 1 but was added third, at position 2. A
    // miss is plain -1 here, without an insertion point.
    EXPECT_EQ(a.Find(20), 2);
    EXPECT_EQ(a.Find(21), -1);
}

TEST(StdArrayExTest, CompareResultsBeyondOneStillSearch)
{
    CStdArrayEx<int, int> a;
    // Set while the array is empty, so each AddSorted already places its value in descending
    // order.
    a.SetCompare(&Reverse, &ReverseSort);
    for (int v : {1, 5, 3, 9, 7})
        a.AddSorted(v);
    std::vector<int> sorted;
    for (int i = 0; i < a.GetSize(); ++i)
        sorted.push_back(a.GetSortedAt(i));
    EXPECT_EQ(sorted, (std::vector<int>{9, 7, 5, 3, 1}));
    // 3 was added third, so its position is 2. The missing 4 belongs between 5 at rank 2 and 3 at
    // rank 3, which gives ~3.
    EXPECT_EQ(a.Find(3), 2);
    EXPECT_EQ(a.FindSorted(4), ~3);
}

// ---- adding ---------------------------------------------------------------------

TEST(StdArrayExTest, AddSortedKeepsPositionsAndPutsEqualValuesTogether)
{
    CStdArrayEx<CStdString, CStdString&> a;
    // AddSorted returns the position of the new value, the end of aElements, wherever the value
    // lands in the order.
    EXPECT_EQ(a.AddSorted("b"), 0);
    EXPECT_EQ(a.AddSorted("a"), 1);
    EXPECT_EQ(a.AddSorted("b"), 2);
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{1, 2, 0})) << "the new b goes before the b the search hit";
    EXPECT_EQ(ToStrings(a.aElements), (std::vector<std::string>{"b", "a", "b"}));
}

TEST(StdArrayExTest, FindOrAddOfPresentValueChangesNothing)
{
    CStdArrayEx<int, int> a;
    EXPECT_EQ(a.FindOrAdd(7), 0);
    EXPECT_EQ(a.FindOrAdd(3), 1);
    // The index is copied before the repeated call, so the comparison below shows that finding 7
    // leaves the order alone.
    const std::vector<int> index = ToVector(a.aiIndex);
    EXPECT_EQ(a.FindOrAdd(7), 0);
    EXPECT_EQ(a.GetSize(), 2);
    EXPECT_EQ(ToVector(a.aiIndex), index);
}

TEST(StdArrayExTest, SetSizeDropsLastValuesAndAddsDefaults)
{
    CStdArrayEx<int, int> a;
    for (int v : {5, 1, 4, 2})
        a.AddSorted(v);
    // Cuts by position, not by rank: 4 and 2 were added last and go, although 5 is the largest.
    // The index {1, 3, 2, 0} loses the entries 3 and 2 and keeps the rest in order.
    a.SetSize(2);
    EXPECT_EQ(ToVector(a.aElements), (std::vector<int>{5, 1}));
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{1, 0}));
    // The added default 0 stands at position 2 but sorts first, so the index starts with 2.
    a.SetSize(3);
    EXPECT_EQ(ToVector(a.aElements), (std::vector<int>{5, 1, 0}));
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{2, 1, 0}));
}

// ---- merging --------------------------------------------------------------------

TEST(StdArrayExTest, MergeAddsMissingValuesAndMapsPositions)
{
    // The map has one entry for each position of the other array: the position its value has in
    // this array after the merge.
    struct Case
    {
        std::vector<std::string> mine, other;
        std::vector<std::string> elements;
        std::vector<int> index, map;
    };
    // Missing values are appended in the other array's sorted order, not in its element order.
    // Merging {y, x} into an empty array gives {x, y} and the map {1, 0}, because y, the other's
    // first element, ends up second.
    const Case cases[] = {
        {{"b"}, {"a", "c"}, {"b", "a", "c"}, {1, 0, 2}, {1, 2}},
        {{}, {"y", "x"}, {"x", "y"}, {0, 1}, {1, 0}},
        {{"a", "b"}, {}, {"a", "b"}, {0, 1}, {}},
        {{"m", "a"}, {"m", "a", "z"}, {"m", "a", "z"}, {1, 0, 2}, {0, 1, 2}},
        // repeats in the other array map to one value, also past this order's end
        {{"m"}, {"z", "a", "z", "a"}, {"m", "a", "z"}, {1, 0, 2}, {2, 1, 2, 1}},
    };
    for (const Case& c : cases)
    {
        CStdArrayEx<CStdString, CStdString&> mine, other;
        for (const std::string& s : c.mine)
            mine.AddSorted(CStdString(s));
        for (const std::string& s : c.other)
            other.AddSorted(CStdString(s));
        CStdArray<int> map;
        mine.Merge(other, map);
        EXPECT_EQ(ToStrings(mine.aElements), c.elements);
        EXPECT_EQ(ToVector(mine.aiIndex), c.index);
        EXPECT_EQ(ToVector(map), c.map);
    }
}

// A merge gives what adding the other's values one by one in its sorted
// order gives, whatever the sizes (a few values into many, many into few,
// values before, between and after this array's, repeats on either side).
TEST(StdArrayExTest, MergeMatchesAddingEachValueInOrder)
{
    struct Case
    {
        int mine, other, range;
    };
    const Case cases[] = {{2000, 5, 4000}, {2000, 40, 100}, {5, 2000, 4000}, {300, 300, 400},
                          {1, 50, 60},     {50, 1, 60},     {0, 30, 20},     {700, 700, 50}};
    // The fixed seed gives the same values in each run, so a failure can be repeated.
    std::mt19937 random(7);
    for (const Case& c : cases)
    {
        // The range decides how many repeats there are: 700 draws out of 50 values must repeat,
        // while 5 draws out of 4000 rarely do.
        std::uniform_int_distribution<int> value(0, c.range - 1);
        CStdArrayEx<CStdString, CStdString&> mine, other;
        // FindOrAdd leaves repeats out, so this array can end up smaller than c.mine. The number
        // is padded with zeros, which makes the text order the numeric order.
        for (int k = 0; k < c.mine; ++k)
            mine.FindOrAdd(CStdString::StdFormat("v%05d", value(random)));
        for (int k = 0; k < c.other; ++k)
            other.AddSorted(CStdString::StdFormat("v%05d", value(random))); // keeps repeats
        // Copied before the merge, so both ways start from the same array.
        CStdArrayEx<CStdString, CStdString&> expected(mine);
        std::vector<int> expectedMap(other.GetSize());
        // Walks the other array by rank, since the order of the FindOrAdd calls decides the
        // positions of new values. The map entry is still stored under the element position.
        for (int r = 0; r < other.aiIndex.GetSize(); ++r)
        {
            const int pos = other.aiIndex[r];
            expectedMap[pos] = expected.FindOrAdd(other.aElements[pos]);
        }
        CStdArray<int> map;
        mine.Merge(other, map);
        SCOPED_TRACE(testing::Message() << c.mine << " + " << c.other << " of " << c.range);
        EXPECT_EQ(ToStrings(mine.aElements), ToStrings(expected.aElements));
        EXPECT_EQ(ToVector(mine.aiIndex), ToVector(expected.aiIndex));
        EXPECT_EQ(ToVector(map), expectedMap);
    }
}

// Source and target are the same object here. The map goes by position and is {0, 1, 2}, not the
// sorted order {1, 2, 0}.
TEST(StdArrayExTest, MergeWithItselfMapsEachPositionToItself)
{
    CStdArrayEx<int, int> a;
    for (int v : {3, 1, 2})
        a.AddSorted(v);
    CStdArray<int> map;
    a.Merge(a, map);
    EXPECT_EQ(ToVector(map), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(a.GetSize(), 3);
}

TEST(StdArrayExTest, AssignmentCopiesValuesButNotTheComparePair)
{
    CStdArrayEx<int, int> custom;
    custom.SetCompare(&Reverse, &ReverseSort);
    CStdArrayEx<int, int> plain;
    for (int v : {2, 1, 3})
        plain.AddSorted(v);
    // The index is taken over as it stands, ascending {1, 0, 2}, and is not rebuilt with the pair
    // that custom keeps.
    custom = plain;
    EXPECT_EQ(custom.pfnFind, &Reverse);
    EXPECT_EQ(ToVector(custom.aiIndex), ToVector(plain.aiIndex));
    // Self-assignment must not clear the values before copying them.
    custom = custom;
    EXPECT_EQ(custom.GetSize(), 3);

    // Arrays of sorted arrays move their elements with their pair.
    CStdArray<CStdArrayEx<int, int>> many;
    many.SetSize(1);
    many[0].SetCompare(&Reverse, &ReverseSort);
    many.SetSize(100);
    EXPECT_EQ(many[0].pfnFind, &Reverse);
}

// ---- string arrays ----------------------------------------------------------------

TEST(StdStringArrayExTest, CaseModesFindAndResort)
{
    CStdStringArrayEx a;
    a.SetCaseSensitive(false);
    a.AddSorted("abc");
    a.AddSorted("Abd");
    EXPECT_EQ(a.Find("ABC"), 0);
    // Changing the mode sorts again by itself; the test makes no Sort call. Without case abc comes
    // before Abd, with case the capital goes first.
    a.SetCaseSensitive(true);
    EXPECT_EQ(a.Find("ABC"), -1);
    EXPECT_EQ(a.Find("abc"), 0);
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{1, 0})) << "re-sorted: 'A' sorts before 'a'";
}

// Unlike Reverse above, these functions return exactly -1, 0 or 1, which the table compares
// literally.
TEST(StdStringArrayExTest, CompareFunctionsClampAndFold)
{
    struct Case
    {
        const char* a;
        const char* b;
        int caseSensitive;
        int noCase;
    };
    // The underscore is 0x5F, between A (0x41) and a (0x61). Against A it is therefore greater
    // with case, but smaller once A is folded to a.
    const Case cases[] = {
        {"", "", 0, 0},
        {"a", "b", -1, -1},
        {"b", "a", 1, 1},
        {"ABC", "abc", -1, 0},
        {"abc", "abcd", -1, -1},
        {"_", "a", -1, -1},     // folding goes to lower case: '_' stays below letters
        {"_", "A", 1, -1},
        {"\xE9", "\xC9", 1, 1}, // bytes above 127 are never folded, compared unsigned
        {"\x80", "z", 1, 1},
    };
    for (const Case& c : cases)
    {
        EXPECT_EQ(CStdStringArrayEx::CompareCase(c.a, c.b), c.caseSensitive) << c.a << " " << c.b;
        EXPECT_EQ(CStdStringArrayEx::CompareNoCase(c.a, c.b), c.noCase) << c.a << " " << c.b;
    }
    // Texts that differ behind an embedded zero byte are different values.
    const CStdString x(std::string("a\0b", 3));
    // The length 3 is given because a plain character pointer would end at the zero byte and make
    // both texts equal.
    const CStdString y(std::string("a\0c", 3));
    EXPECT_EQ(CStdStringArrayEx::CompareCase(x, y), -1);
}

TEST(StdStringArrayExTest, BuildingAndRemoveAllReturnToCaseSensitive)
{
    CStdArray<CStdString> strings;
    // The values tell the modes apart: with case the order is C, a, b and the index {1, 2, 0};
    // without case it would be a, b, C and {2, 0, 1}.
    strings.SetValues(3, CStdString("b"), CStdString("C"), CStdString("a"));
    CStdStringArrayEx built(strings);
    EXPECT_TRUE(built.IsCaseSensitive());
    EXPECT_EQ(ToVector(built.aiIndex), (std::vector<int>{1, 2, 0}));

    CStdStringArrayEx a;
    a.SetCaseSensitive(false);
    // Replacing the elements resets the mode as well as the index, so a caller that wants case
    // ignored has to set it again afterwards.
    a.SetElements(strings);
    EXPECT_TRUE(a.IsCaseSensitive());
    EXPECT_EQ(a.pfnFind, &CStdStringArrayEx::CompareCase);
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{1, 2, 0}));

    a.SetCaseSensitive(false);
    a.RemoveAll();
    EXPECT_TRUE(a.IsCaseSensitive());
    EXPECT_TRUE(a.IsEmpty());
}

// The case-sensitive sort orders by the leading bytes as one number first:
// its order must be that of a stable sort by the whole bytes, for texts
// that differ beyond eight bytes, behind a zero byte, in bytes above 127,
// and for repeats.
TEST(StdStringArrayExTest, CaseSensitiveSortIsTheStableByteOrder)
{
    std::mt19937 random(77);
    // The length 7 keeps the zero byte and what follows it in the alphabet.
    const std::string alphabet("aAz\0\x7f\x80\xff", 7);
    CStdStringArrayEx a;
    for (int i = 0; i < 3000; ++i)
    {
        // Lengths run from 0 to 11: some texts go beyond eight bytes, and the shortest ones are
        // bound to repeat among 3000.
        std::string text(random() % 12, 'a');
        for (char& c : text)
            c = alphabet[random() % alphabet.size()];
        // Adds to the elements directly and so leaves the index behind; the Sort below has to
        // build it in one go.
        a.aElements.Add(CStdString(text));
    }
    a.Sort();
    // Starts with the positions in rising order, so the stable sort leaves equal texts in the
    // order they were added.
    std::vector<int> expected(static_cast<size_t>(a.GetSize()));
    for (int i = 0; i < a.GetSize(); ++i)
        expected[static_cast<size_t>(i)] = i;
    std::stable_sort(expected.begin(), expected.end(),
                     [&a](int x, int y) { return CStdStringArrayEx::CompareCase(a.aElements[x], a.aElements[y]) < 0; });
    EXPECT_EQ(ToVector(a.aiIndex), expected);
    // Compares texts instead of positions, because Find may hit another copy of a repeated text.
    // Every 37th element is enough of a sample.
    for (int i = 0; i < a.GetSize(); i += 37)
        EXPECT_EQ(a.aElements[a.Find(a.aElements[i])], a.aElements[i]) << i;
}

TEST(StdStringArrayExTest, CopyAndAssignmentTakeOverCaseMode)
{
    CStdStringArrayEx src;
    src.SetCaseSensitive(false);
    for (const char* s : {"b", "C", "a"})
        src.AddSorted(s);
    CStdStringArrayEx copy(src);
    EXPECT_FALSE(copy.IsCaseSensitive());
    // The lower-case c finds C at position 1, which works only if the copy took over the mode
    // along with the values.
    EXPECT_EQ(copy.Find("c"), 1);
    EXPECT_EQ(ToVector(copy.aiIndex), (std::vector<int>{2, 0, 1}));

    CStdStringArrayEx assigned;
    // Gives the target a value and the other case mode, so the checks show that both are replaced.
    assigned.AddSorted("zzz");
    assigned = src;
    EXPECT_FALSE(assigned.IsCaseSensitive());
    EXPECT_EQ(ToStrings(assigned.aElements), (std::vector<std::string>{"b", "C", "a"}));
    EXPECT_EQ(assigned.Find("A"), 2);
}

TEST(StdStringArrayExTest, SetAtMovesTheEntryAndIndexesGrownGaps)
{
    CStdStringArrayEx a;
    for (const char* s : {"m", "c", "x"})
        a.AddSorted(s);
    // The value keeps position 1 but changes rank: c was first, z is last, and the index goes from
    // {1, 0, 2} to {0, 2, 1}.
    a.SetAt(1, "z");
    EXPECT_EQ(ToStrings(a.aElements), (std::vector<std::string>{"m", "z", "x"}));
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{0, 2, 1}));

    // Position 5 lies past the three values, so the array grows to six, with empty strings at 3
    // and 4. These sort first, and Find may return either, hence the check for 3 or more.
    a.SetAt(5, "a");
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_TRUE(a.HasValidIndex());
    EXPECT_EQ(a.GetSortedAt(0), "");
    EXPECT_EQ(a.GetSortedAt(1), "");
    EXPECT_EQ(a.GetSortedAt(2), "a");
    EXPECT_GE(a.Find(""), 3);

    // A negative position is ignored: nothing is added or changed.
    a.SetAt(-1, "q");
    EXPECT_EQ(a.GetSize(), 6);
    EXPECT_EQ(a.Find("q"), -1);
}

TEST(StdSetTest, UnorderedIntSet)
{
    CStdSet<int> s;
    // Add returns true only for a new value and Remove only for one that was there.
    EXPECT_TRUE(s.Add(4));
    EXPECT_FALSE(s.Add(4));
    EXPECT_TRUE(s.Add(-1));
    EXPECT_TRUE(s.Contains(-1));
    EXPECT_EQ(s.GetCount(), 2);
    EXPECT_TRUE(s.Remove(4));
    EXPECT_FALSE(s.Remove(4));
    CStdArray<CStdSet<int>> sets;
    sets.SetSize(2);
    sets[1] = s;
    // Growing the outer array from 2 to 50 must carry the contents of the sets along.
    sets.SetSize(50);
    EXPECT_TRUE(sets[1].Contains(-1));
    s.RemoveAll();
    EXPECT_TRUE(s.IsEmpty());
}

// ---- object stream --------------------------------------------------------------------

TEST(StdStringArrayExStreamTest, StoredLayout)
{
    TempDir dir;
    CStdStringArrayEx a;
    a.SetCaseSensitive(false);
    a.AddSorted("b");
    a.AddSorted("A");
    CStdSerializer s;
    ASSERT_TRUE(s.Save(a, dir.File("a.bin"))) << s.GetError().Str();
    // The layout is a byte for the case mode, the index with its count, then the strings with
    // theirs. The strings stay in the order added; A sorts first without case, so the index is 1,
    // 0.
    const std::string expected = std::string(1, '\0') + Int32(2) + Int32(1) + Int32(0) + Int32(2) + Str("b") + Str("A");
    EXPECT_EQ(ReadBytes(dir.File("a.bin")), expected);
}

TEST(StdStringArrayExStreamTest, LoadedIndexIsKeptUnsorted)
{
    TempDir dir;
    WriteBytes(dir.File("u.bin"),
               std::string(1, '\1') + Int32(2) + Int32(0) + Int32(1) + Int32(2) + Str("z") + Str("a"));
    CStdStringArrayEx a;
    CStdSerializer s;
    ASSERT_TRUE(s.Load(a, dir.File("u.bin"))) << s.GetError().Str();
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{0, 1}));
    a.Sort();
    EXPECT_EQ(ToVector(a.aiIndex), (std::vector<int>{1, 0}));
}

TEST(StdStringArrayExStreamTest, CraftedIndexIsRefused)
{
    TempDir dir;
    // Two strings with their count; an index that fits them holds 0 and 1 once each.
    const std::string body2 = Int32(2) + Str("z") + Str("a");
    struct Case
    {
        const char* what;
        std::string bytes;
    };
    // The first four cases break the match between index and strings, the last three state a count
    // or length far beyond the bytes that follow.
    const Case cases[] = {
        {"entry past the strings", std::string(1, '\1') + Int32(2) + Int32(0) + Int32(2) + body2},
        {"negative entry", std::string(1, '\1') + Int32(2) + Int32(-1) + Int32(0) + body2},
        {"entry twice", std::string(1, '\1') + Int32(2) + Int32(1) + Int32(1) + body2},
        {"index shorter than strings", std::string(1, '\1') + Int32(1) + Int32(0) + body2},
        {"huge index count", std::string(1, '\1') + Int32(0x7FFFFFFF) + Int32(0) + body2},
        {"huge string count", std::string(1, '\1') + Int32(0) + Int32(0x7FFFFFFF) + Str("a")},
        {"huge string length", std::string(1, '\1') + Int32(1) + Int32(0) + Int32(1) + Int32(0x7FFFFFF0) + "ab"},
    };
    for (const Case& c : cases)
    {
        WriteBytes(dir.File("bad.bin"), c.bytes);
        CStdStringArrayEx a;
        // Filled beforehand so that the checks for emptiness show that a refused load drops the
        // old contents too.
        a.AddSorted("keep me not");
        CStdSerializer s;
        EXPECT_FALSE(s.Load(a, dir.File("bad.bin"))) << c.what;
        EXPECT_FALSE(s.GetError().IsEmpty()) << c.what;
        EXPECT_TRUE(a.IsEmpty()) << c.what;
        EXPECT_TRUE(a.aiIndex.IsEmpty()) << c.what;
    }
}

TEST(StdArrayExStreamTest, IntArrayExLayoutAndCraftedIndex)
{
    TempDir dir;
    CIntArrayExFile f;
    f.array.SetCompare(&Reverse, &ReverseSort);
    for (int v : {4, 8})
        f.array.AddSorted(v);
    CStdSerializer s;
    ASSERT_TRUE(s.Save(f, dir.File("i.bin"))) << s.GetError().Str();
    // The int array has no mode byte. Reverse puts 8 before 4, so the index is 1, 0 while the
    // values stay as added.
    EXPECT_EQ(ReadBytes(dir.File("i.bin")), Int32(2) + Int32(1) + Int32(0) + Int32(2) + Int32(4) + Int32(8));

    CIntArrayExFile g;
    g.array.SetCompare(&Reverse, &ReverseSort);
    ASSERT_TRUE(s.Load(g, dir.File("i.bin"))) << s.GetError().Str();
    EXPECT_EQ(g.array.pfnFind, &Reverse) << "the loaded array keeps its compare pair";
    EXPECT_EQ(g.array.Find(4), 0);

    // Entry 5 points past the two values. The array still holds 4 and 8 from the load above, so
    // the checks show that the refusal empties it.
    WriteBytes(dir.File("bad.bin"), Int32(2) + Int32(1) + Int32(5) + Int32(2) + Int32(4) + Int32(8));
    EXPECT_FALSE(s.Load(g, dir.File("bad.bin")));
    EXPECT_FALSE(s.GetError().IsEmpty());
    EXPECT_TRUE(g.array.IsEmpty());
    EXPECT_TRUE(g.array.aiIndex.IsEmpty());
}

// Random arrays survive a save and load unchanged, and every cut of their
// file is refused with an error text and leaves the array empty.
TEST(StdArrayExStreamTest, RoundTripAndEveryTruncationIsRefused)
{
    TempDir dir;
    std::mt19937 rng(20240611);
    for (int round = 0; round < 12; ++round)
    {
        CStdStringArrayEx strings;
        strings.SetCaseSensitive(rng() % 2 == 0);
        CIntArrayExFile ints;
        // Between 0 and 11 values, so empty arrays can occur too.
        const int n = static_cast<int>(rng() % 12);
        for (int i = 0; i < n; ++i)
        {
            std::string text;
            const int len = static_cast<int>(rng() % 5);
            for (int k = 0; k < len; ++k)
                text += static_cast<char>("aAbB_\xE9z"[rng() % 7]);
            // AddSorted keeps repeated texts, which short lengths make likely, while FindOrAdd
            // below drops repeated ints; the two arrays can differ in size.
            strings.AddSorted(CStdString(text));
            ints.array.FindOrAdd(static_cast<int>(rng() % 20) - 10);
        }

        CStdSerializer s;
        ASSERT_TRUE(s.Save(strings, dir.File("s.bin"))) << s.GetError().Str();
        ASSERT_TRUE(s.Save(ints, dir.File("i.bin"))) << s.GetError().Str();

        CStdStringArrayEx strings2;
        ASSERT_TRUE(s.Load(strings2, dir.File("s.bin"))) << s.GetError().Str();
        EXPECT_EQ(strings2.bCaseSensitive, strings.bCaseSensitive);
        EXPECT_EQ(ToStrings(strings2.aElements), ToStrings(strings.aElements));
        EXPECT_EQ(ToVector(strings2.aiIndex), ToVector(strings.aiIndex));
        CIntArrayExFile ints2;
        ASSERT_TRUE(s.Load(ints2, dir.File("i.bin"))) << s.GetError().Str();
        EXPECT_EQ(ToVector(ints2.array.aElements), ToVector(ints.array.aElements));
        EXPECT_EQ(ToVector(ints2.array.aiIndex), ToVector(ints.array.aiIndex));

        for (const char* name : {"s.bin", "i.bin"})
        {
            const std::string bytes = ReadBytes(dir.File(name));
            // Tries each proper prefix, from the empty file to the one lacking just the last byte.
            for (size_t cut = 0; cut < bytes.size(); ++cut)
            {
                WriteBytes(dir.File("cut.bin"), bytes.substr(0, cut));
                CStdStringArrayEx sa;
                sa.AddSorted("old");
                CIntArrayExFile ia;
                ia.array.AddSorted(1);
                const bool loaded = name[0] == 's' ? s.Load(sa, dir.File("cut.bin")) : s.Load(ia, dir.File("cut.bin"));
                EXPECT_FALSE(loaded) << name << " cut at " << cut;
                EXPECT_FALSE(s.GetError().IsEmpty()) << name << " cut at " << cut;
                // Only the array that this file was loaded into is checked; the other still holds
                // the value it was given above.
                EXPECT_TRUE(sa.IsEmpty() || name[0] != 's') << cut;
                EXPECT_TRUE(ia.array.IsEmpty() || name[0] != 'i') << cut;
            }
        }
    }
}

} // namespace

// The sort-and-merge join: the matched pairs of each kind, with records of
// two types compared by their leading ints.
#include "database/SortedMergeJoin.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <utility>
#include <vector>

namespace {

// Runs SortedMergeJoin on small arrays and checks which positions it pairs. The join fills two int
// lists of equal length: entry k joins the left element at l[k] with the right element at r[k],
// and a negative position marks a side without a partner. Array builds the inputs, the comparators
// define when two elements are equal, and Matches drops the unmatched entries and sorts the rest,
// so that the tests don't depend on the order of the output.
struct SPair
{
    int nKey;
    int nSecond;
};

struct STriple
{
    int nKey;
    int nSecond;
    int nThird;
};

// The arguments point to pointers to the elements, hence the double dereference. Comparing instead
// of subtracting keeps the sign right for ints far apart, where a difference would overflow.
int CompareInt(const void* a, const void* b)
{
    const int x = **static_cast<const int* const*>(a);
    const int y = **static_cast<const int* const*>(b);
    return x < y ? -1 : x > y ? 1 : 0;
}

// Both record types start with the same two ints.
int ComparePair(const void* a, const void* b)
{
    // The record is read as a plain int array, so nKey and nSecond must stay the first two members
    // of both structs, in this order.
    const int* x = *static_cast<const int* const*>(a);
    const int* y = *static_cast<const int* const*>(b);
    for (int i = 0; i < 2; ++i)
        if (x[i] != y[i])
            return x[i] < y[i] ? -1 : 1;
    return 0;
}

template <class T>
CStdArray<T> Array(std::initializer_list<T> values)
{
    CStdArray<T> array;
    for (const T& value : values)
        array.Add(value);
    return array;
}

// The matched pairs, sorted, and the number of entries.
std::vector<std::pair<int, int>> Matches(const CStdArray<int>& l, const CStdArray<int>& r, int* pEntries = nullptr)
{
    // An EXPECT, because an ASSERT returns without a value and can't be used in a function that
    // returns a vector.
    EXPECT_EQ(l.GetSize(), r.GetSize());
    std::vector<std::pair<int, int>> pairs;
    for (int k = 0; k < l.GetSize(); ++k)
        if (l[k] >= 0 && r[k] >= 0)
            pairs.emplace_back(l[k], r[k]);
    std::sort(pairs.begin(), pairs.end());
    // Counts the unmatched entries too, which the returned pairs no longer show.
    if (pEntries != nullptr)
        *pEntries = l.GetSize();
    return pairs;
}

using Pairs = std::vector<std::pair<int, int>>;

TEST(SortedMergeJoin, EachKindPairsTheKeysItPromises)
{
    struct SCase
    {
        const char* pszName;
        std::initializer_list<int> left;
        std::initializer_list<int> right;
        // Indexed by the SMJ_ constant itself, so the order must be one-to-one, lookup, all pairs.
        Pairs expected[3]; // per kind
    };
    const SCase cases[] = {
        // Positions, not keys: left 1,3,5 and right 2,3,3,6 meet at the 3s.
        {"one common key", {5, 3, 1}, {6, 3, 2, 3}, {{{1, 1}}, {{1, 1}, {1, 3}}, {{1, 1}, {1, 3}}}},
        {"two on each side", {5, 5}, {5, 5}, {{{0, 0}, {1, 1}}, {{0, 0}, {0, 1}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}}},
        {"a lone key on the right", {5}, {4, 5, 5}, {{{0, 1}}, {{0, 1}, {0, 2}}, {{0, 1}, {0, 2}}}},
        {"empty left", {}, {1, 2}, {{}, {}, {}}},
        {"empty right", {1, 2}, {}, {{}, {}, {}}},
    };
    for (const SCase& c : cases)
    {
        const CStdArray<int> left = Array<int>(c.left);
        const CStdArray<int> right = Array<int>(c.right);
        for (int nKind : {SMJ_ONE_TO_ONE, SMJ_LOOKUP, SMJ_ALL_PAIRS})
        {
            CStdArray<int> l, r;
            SortedMergeJoin(left, right, l, r, CompareInt, nKind);
            Pairs expected = c.expected[nKind];
            // With two equal keys on each side one-to-one may pair either way.
            if (nKind == SMJ_ONE_TO_ONE && expected.size() == 2 && left.GetSize() == 2)
            {
                const Pairs got = Matches(l, r);
                ASSERT_EQ(got.size(), 2u) << c.pszName;
                // Different positions on both sides prove that no element was used twice.
                EXPECT_NE(got[0].first, got[1].first);
                EXPECT_NE(got[0].second, got[1].second);
                continue;
            }
            if (nKind == SMJ_LOOKUP && expected.size() == 2 && left.GetSize() == 2)
            {
                // Both right 5s take the same left 5, whichever sorted first.
                const Pairs got = Matches(l, r);
                ASSERT_EQ(got.size(), 2u) << c.pszName;
                EXPECT_EQ(got[0].first, got[1].first);
                continue;
            }
            EXPECT_EQ(Matches(l, r), expected) << c.pszName << ", kind " << nKind;
        }
    }
}

TEST(SortedMergeJoin, UnmatchedElementsGetEntriesOfTheirOwn)
{
    const CStdArray<int> none;
    const CStdArray<int> two = Array<int>({2, 1});
    CStdArray<int> l, r;
    int nEntries = 0;
    SortedMergeJoin(none, two, l, r, CompareInt, SMJ_ONE_TO_ONE);
    EXPECT_TRUE(Matches(l, r, &nEntries).empty());
    EXPECT_EQ(nEntries, 2) << "one (-1, right) entry per right element";
    for (int nKind : {SMJ_ONE_TO_ONE, SMJ_LOOKUP, SMJ_ALL_PAIRS})
    {
        // The lists still hold the entries of the previous call; the exact counts below show that
        // they are replaced, not extended.
        SortedMergeJoin(two, none, l, r, CompareInt, nKind);
        Matches(l, r, &nEntries);
        // An unmatched left element gets an entry of its own except with SMJ_ALL_PAIRS, which
        // leaves it out.
        EXPECT_EQ(nEntries, nKind == SMJ_ALL_PAIRS ? 0 : 2) << nKind;
        EXPECT_EQ(l.GetCapacity(), l.GetSize()) << "the lists are shrunk to their length";
    }
}

TEST(SortedMergeJoin, RecordsOfTwoTypesJoinOnTheirCommonKey)
{
    const CStdArray<SPair> decls = Array<SPair>({{7, 1}, {3, 2}, {7, 2}});
    const CStdArray<STriple> refs = Array<STriple>({{7, 2, 100}, {3, 2, 101}, {7, 2, 102}, {9, 9, 103}});
    CStdArray<int> l, r;
    // The first two ints must both agree: the left {7, 1} finds no partner, while {7, 2} at
    // position 2 meets the right positions 0 and 2.
    SortedMergeJoin(decls, refs, l, r, ComparePair, SMJ_ALL_PAIRS);
    EXPECT_EQ(Matches(l, r), (Pairs{{1, 1}, {2, 0}, {2, 2}}));
    EXPECT_EQ(decls[0].nKey, 7) << "the inputs stay as they are";
    EXPECT_EQ(refs[3].nThird, 103);
}

} // namespace

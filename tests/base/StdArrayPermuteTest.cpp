/*
 * Checks Permute, which rebuilds an array from a list of positions: element i of the result is the
 * old element at the i-th position. The list may repeat or omit positions, and its length becomes
 * the array's.
 */
#include "base/StdArray.h"
#include "base/StdString.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

template <class T>
std::vector<T> ToVector(const CStdArray<T>& a)
{
    return std::vector<T>(a.begin(), a.end());
}

TEST(StdArrayPermute, ReordersByPositions)
{
    CStdArray<CStdString> names;
    names.SetValues(4, CStdString("a"), CStdString("b"), CStdString("c"), CStdString("d"));
    CStdArray<int> order;
    // Position 2 comes first, so c leads, followed by a, d and b.
    order.SetValues(4, 2, 0, 3, 1);
    ASSERT_TRUE(names.Permute(order));
    EXPECT_EQ(ToVector(names), (std::vector<CStdString>{"c", "a", "d", "b"}));
}

TEST(StdArrayPermute, RepeatsDropsAndSelfPermutation)
{
    CStdArray<int> a;
    a.SetValues(3, 10, 20, 30);
    CStdArray<int> picks;
    picks.SetValues(4, 2, 2, 0, 2);
    ASSERT_TRUE(a.Permute(picks));
    EXPECT_EQ(ToVector(a), (std::vector<int>{30, 30, 10, 30}));

    // An int array permuted by itself: positions are read before it changes.
    CStdArray<int> self;
    // Reading while writing would end in {2, 0, 2}, as the last step needs the old first value 1.
    self.SetValues(3, 1, 2, 0);
    ASSERT_TRUE(self.Permute(self));
    EXPECT_EQ(ToVector(self), (std::vector<int>{2, 0, 1}));

    CStdArray<int> none;
    ASSERT_TRUE(a.Permute(none));
    EXPECT_TRUE(a.IsEmpty());
}

TEST(StdArrayPermute, BadPositionRaisesAndKeepsArray)
{
    CStdArray<int> a;
    a.SetValues(2, 7, 8);
    CStdArray<int> bad;
    // Position 1 is valid, 2 is one past the end; the valid one must not be applied first.
    bad.SetValues(2, 1, 2);
    EXPECT_THROW(a.Permute(bad), CInvalidArgException);
    bad.SetValues(1, -1);
    EXPECT_THROW(a.Permute(bad), CInvalidArgException);
    EXPECT_EQ(ToVector(a), (std::vector<int>{7, 8}));
}

} // namespace

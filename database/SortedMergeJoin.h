// SortedMergeJoin: the sort-and-merge join of two record arrays.
//
// The loaders connect records that they collected apart (DD statements with
// the programs of the steps, file declarations with DD statements, formal
// with actual parameters) by a key that both record types carry. Both inputs
// are sorted through position lists with one compare callback (the inputs
// stay as they are) and merged into two parallel lists of positions: entry k
// is a pair (left position or -1, right position or -1), positions into the
// unsorted inputs. Pairs with both positions set are the matches; callers
// pass over the others.
//
// The compare callback receives, for each operand, a pointer to a pointer to
// an element (of either type) and returns -1, 0 or 1; it orders left
// elements among themselves, right elements among themselves and left
// against right, so it reads the same key from both types.
//
// Matches per kind:
//  - SMJ_ONE_TO_ONE: within a run of equal keys the k-th left element (in
//    sorted order) is paired with the k-th right one; surplus ones stay
//    unmatched;
//  - SMJ_LOOKUP: every right element is paired with the first left element
//    of its key; further left elements of that key get no pair (callers use
//    it with unique left keys);
//  - SMJ_ALL_PAIRS: every left element with every right element of its key,
//    left-major.
// SMJ_ALL_PAIRS also emits (left, -1) for left elements that were matched
// and (-1, right) for the last group of right elements, and SMJ_LOOKUP emits
// (left, -1) for matched left elements when the right side runs out: such
// entries carry no meaning.
//
// Cost: O(n log n + m log m) for the sorts, the merge linear in n + m plus
// the pairs (all pairs rescans a group of equal right keys once per left
// element of that key). The lists are reserved once for n + m entries and
// shrunk to their length at the end.
#pragma once

#include "base/StdArray.h"

#include <utility>

// Join kinds.
enum : int
{
    SMJ_ONE_TO_ONE = 0,
    SMJ_LOOKUP = 1,
    SMJ_ALL_PAIRS = 2
};

namespace NSortedMergeJoin {

// Shrinks a list to its length: a copy's first block holds exactly its count.
inline void Shrink(CStdArray<int>& list)
{
    CStdArray<int> exact(list);
    list = std::move(exact);
}

} // namespace NSortedMergeJoin

template <class A, class B>
void SortedMergeJoin(const CStdArray<A>& left, const CStdArray<B>& right, CStdArray<int>& leftOut,
                     CStdArray<int>& rightOut, int (*pfnCompare)(const void*, const void*), int nKind)
{
    leftOut.RemoveAll();
    rightOut.RemoveAll();
    const int n = left.GetSize();
    const int m = right.GetSize();
    if (n + m > 0)
    {
        const int nGrowBy = n < m ? n : m;
        leftOut.SetSize(0, nGrowBy > 0 ? nGrowBy : -1);
        rightOut.SetSize(0, nGrowBy > 0 ? nGrowBy : -1);
        leftOut.AddCapacity(n + m);
        rightOut.AddCapacity(n + m);
    }
    CStdArray<int> l;
    CStdArray<int> r;
    left.Sort(l, pfnCompare);
    right.Sort(r, pfnCompare);
    auto emit = [&](int iLeft, int iRight) {
        leftOut.Add(iLeft);
        rightOut.Add(iRight);
    };
    auto compare = [&](int iLeft, int iRight) {
        const void* const operands[2] = {left.GetData() + l[iLeft], right.GetData() + r[iRight]};
        return pfnCompare(&operands[0], &operands[1]);
    };

    int i = 0;
    int b = 0;
    int a = 0; // the start of the current group of equal right keys
    while (i < n)
    {
        if (b == m)
        {
            if (nKind == SMJ_ALL_PAIRS)
            {
                b = a;
                ++i;
                continue;
            }
            for (; i < n; ++i)
                emit(l[i], -1);
            break;
        }
        const int c = compare(i, b);
        if (c < 0)
        {
            if (nKind != SMJ_LOOKUP || b == a)
                emit(l[i], -1);
            if (nKind == SMJ_LOOKUP)
                a = b;
            else if (nKind == SMJ_ALL_PAIRS)
                b = a;
            ++i;
        }
        else if (c == 0)
        {
            emit(l[i], r[b]);
            ++b;
            if (nKind == SMJ_ONE_TO_ONE)
                ++i;
        }
        else
        {
            if (nKind != SMJ_LOOKUP || a < b)
                emit(-1, r[b]);
            ++b;
            if (nKind != SMJ_ONE_TO_ONE)
                a = b;
        }
    }
    for (; b < m; ++b)
        emit(-1, r[b]);
    NSortedMergeJoin::Shrink(leftOut);
    NSortedMergeJoin::Shrink(rightOut);
}

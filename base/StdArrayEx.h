// Sorted arrays: CStdArrayEx, CStdStringArrayEx and CStdSet.
//
// A sorted array keeps its values in the order in which they were added, so
// that a value's position is a stable id that other objects may store, and a
// second array of positions (the order index) that lists the values in sorted
// order for binary search. Values are never moved or removed one by one: a
// position stays valid until the array is emptied or assigned.
//
// Compare functions return exactly -1, 0 or 1. A binary search returns the
// position in the order index of an equal value, or the ones' complement of
// the place where the key would be inserted (always negative).
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"

#include <cstdlib>
#include <cstring>
#include <unordered_set>
#include <utility>

namespace NStdArrayArray {

// Binary search of `key` through the order index `index` of `elements`.
// pfnFind is called as (element, key). Returns the position in `index` of an
// equal element, or the ones' complement of the insertion position. Index
// entries are read through the checked accessors, so an entry outside
// `elements` raises CInvalidArgException. A compare result other than -1, 0
// or 1 is taken by its sign, so a sloppy compare function cannot stall the
// search.
template <class TYPE, class A, class KEY>
int FindSorted(const CStdArray<TYPE, A>& elements, const KEY& key, const CStdArray<int>& index,
               int (*pfnFind)(const TYPE&, const KEY&))
{
    int lo = 0;
    int hi = index.GetSize() - 1;
    while (hi >= lo)
    {
        const int mid = lo + (hi - lo) / 2;
        const int r = pfnFind(elements[index[mid]], key);
        if (r < 0)
            lo = mid + 1;
        else if (r == 0)
            return mid;
        else
            hi = mid - 1;
    }
    return ~lo;
}

} // namespace NStdArrayArray

using NStdArrayArray::FindSorted;

// Default compare pair of a sorted array: the element type's < and ==.
template <class TYPE>
int StdCompareDefault(const TYPE& a, const TYPE& b)
{
    if (a < b)
        return -1;
    return a == b ? 0 : 1;
}

template <class TYPE>
int StdSortDefault(const void* a, const void* b)
{
    return StdCompareDefault(**static_cast<const TYPE* const*>(a), **static_cast<const TYPE* const*>(b));
}

// CStdArrayEx: values in insertion order plus an order index.
//
// TYPE is the element type; ARG_TYPE only names the instance (the elements
// live in a CStdArray<TYPE>, so they mix with every other array of TYPE).
// The members are public: callers search with FindSorted(aElements, key,
// aiIndex, pfnFind) and read aiIndex at a result of 0 or more.
template <class TYPE, class ARG_TYPE = const TYPE&>
class CStdArrayEx
{
public:
    // (element, key) -> -1, 0, 1
    using PFNFIND = int (*)(const TYPE&, const TYPE&);
    // (pointer to element pointer, pointer to element pointer) -> -1, 0, 1:
    // the form the C run-time quick sort passes.
    using PFNSORT = int (*)(const void*, const void*);

    CStdArray<int> aiIndex;    // element positions in ascending element order
    CStdArray<TYPE> aElements; // the values in the order they were added
    PFNFIND pfnFind = &StdCompareDefault<TYPE>;
    PFNSORT pfnSort = &StdSortDefault<TYPE>;

    CStdArrayEx() = default;

    // A copy starts with the default compare pair, as assignment never copies
    // the pair.
    CStdArrayEx(const CStdArrayEx& src) : aiIndex(src.aiIndex), aElements(src.aElements) {}

    // Moving keeps everything, compare pair included: arrays of sorted arrays
    // move their elements when they grow.
    CStdArrayEx(CStdArrayEx&& src) noexcept
        : aiIndex(std::move(src.aiIndex)), aElements(std::move(src.aElements)), pfnFind(src.pfnFind),
          pfnSort(src.pfnSort)
    {
    }

    virtual ~CStdArrayEx() = default;

    // Copies elements and order index; the compare pair stays this array's.
    // The elements go through a temporary copy, so self-assignment and
    // overlapping sources are safe.
    CStdArrayEx& operator=(const CStdArrayEx& src)
    {
        if (&src == this)
            return *this;
        CStdArray<TYPE> elements(src.aElements);
        CStdArray<int> index(src.aiIndex);
        aElements = std::move(elements);
        aiIndex = std::move(index);
        return *this;
    }

    CStdArrayEx& operator=(CStdArrayEx&& src) noexcept
    {
        if (&src != this)
        {
            aElements = std::move(src.aElements);
            aiIndex = std::move(src.aiIndex);
        }
        return *this;
    }

    // Empties both arrays and selects the default compare pair again.
    virtual void RemoveAll()
    {
        aElements.RemoveAll();
        aiIndex.RemoveAll();
        SetDefaultCompare();
    }

    // Keeps the first count elements; their index entries keep their order,
    // so the index stays sorted without a sort.
    void Truncate(int count)
    {
        if (count < 0 || count >= aElements.GetSize())
            return;
        aElements.SetSize(count);
        int kept = 0;
        for (int position : aiIndex)
        {
            if (position < count)
                aiIndex[kept++] = position;
        }
        aiIndex.SetSize(kept);
    }

    // Rebuilds the order index from the elements with pfnSort.
    virtual void Sort() { aElements.Sort(aiIndex, pfnSort); }

    // RemoveAll (virtual), the values copied in, Sort (virtual).
    template <class A>
    void SetElements(const CStdArray<TYPE, A>& values)
    {
        // values may be aElements itself: copy before emptying.
        CStdArray<TYPE> copy;
        copy.SetSize(values.GetSize());
        for (int i = 0; i < values.GetSize(); ++i)
            copy[i] = values[i];
        RemoveAll();
        aElements = std::move(copy);
        Sort();
    }

    // Sets the compare pair and sorts with it.
    void SetCompare(PFNFIND find, PFNSORT sort)
    {
        pfnFind = find;
        pfnSort = sort;
        Sort();
    }

    // ---- reading ------------------------------------------------------------

    int GetSize() const noexcept { return aElements.GetSize(); }
    int GetCount() const noexcept { return aElements.GetSize(); }
    bool IsEmpty() const noexcept { return aElements.IsEmpty(); }
    // The value at an element position (checked).
    const TYPE& GetAt(int nPosition) const { return aElements[nPosition]; }
    const TYPE& operator[](int nPosition) const { return aElements[nPosition]; }
    // The element position at place i of the sorted order (checked).
    int GetSortedPosition(int i) const { return aiIndex[i]; }
    // The value at place i of the sorted order (checked).
    const TYPE& GetSortedAt(int i) const { return aElements[aiIndex[i]]; }

    // Binary search: place in the order index of an equal value, or the
    // ones' complement of the insertion place.
    int FindSorted(const TYPE& key) const { return NStdArrayArray::FindSorted(aElements, key, aiIndex, pfnFind); }

    // Element position of an equal value, -1 when there is none.
    int Find(const TYPE& key) const
    {
        const int r = FindSorted(key);
        return r >= 0 ? aiIndex[r] : -1;
    }

    // True when the order index names every element position exactly once
    // (in any order). A loaded index is checked with it before it is used.
    bool HasValidIndex() const { return IsPermutation(aiIndex, aElements.GetSize()); }

    static bool IsPermutation(const CStdArray<int>& index, int nCount)
    {
        if (index.GetSize() != nCount)
            return false;
        CStdArray<bool> seen;
        if (nCount > 0 && seen.SetSize(nCount) != NStdArrayArray::STDARRAY_OK)
            return false;
        for (int i = 0; i < nCount; ++i)
        {
            const int p = index.GetData()[i];
            if (p < 0 || p >= nCount || seen.GetData()[p])
                return false;
            seen.GetData()[p] = true;
        }
        return true;
    }

    // ---- adding -------------------------------------------------------------

    // Appends the value and inserts its position at its sorted place (before
    // an equal value the search hit). Returns the new element position, -1
    // when the array could not grow.
    int AddSorted(const TYPE& value)
    {
        int r = FindSorted(value);
        if (r < 0)
            r = ~r;
        return Append(value, r);
    }

    // Appends every value of the array and inserts each position at its
    // sorted place, as AddSorted does (equal values are kept). Returns
    // false when the array could not grow.
    template <class A>
    bool AddAll(const CStdArray<TYPE, A>& values)
    {
        for (const TYPE& value : values)
        {
            if (AddSorted(value) < 0)
                return false;
        }
        return true;
    }

    // Element position of an equal value; when there is none the value is
    // added as by AddSorted.
    int FindOrAdd(const TYPE& value)
    {
        const int r = FindSorted(value);
        if (r >= 0)
            return aiIndex[r];
        return Append(value, ~r);
    }

    // Adds the values of `other` that this array lacks and fills `map` with,
    // for every element position of `other`, the position of the equal value
    // here. Added values get positions from the old count upward, in the
    // other's sorted order. One pass over both orders, compared with this
    // array's pfnFind; the order index then takes every new position in one
    // backward pass, so that merging many values into a large array moves
    // its index once, not once per value.
    void Merge(const CStdArrayEx& other, CStdArray<int>& map)
    {
        const int nOther = other.aElements.GetSize();
        map.SetSize(nOther);
        if (&other == this)
        {
            for (int k = 0; k < nOther; ++k)
                map[k] = k;
            return;
        }
        const int nOld = aiIndex.GetSize();
        const int nOldElements = aElements.GetSize();
        // Each new value: its place in the old order (it goes before the
        // value there) and its element position.
        CStdArray<std::pair<int, int>> added;
        int i = 0;
        for (int j = 0; j < other.aiIndex.GetSize(); ++j)
        {
            const int oPos = other.aiIndex[j];
            const TYPE& oValue = other.aElements[oPos];
            // First place from i on whose value is not less than the
            // other's: a galloping search, so that merging a few values into
            // a large array costs their count times its logarithm, not its
            // size.
            i = LowerBoundFrom(i, oValue);
            if (i < nOld && pfnFind(aElements[aiIndex[i]], oValue) == 0)
            {
                map[oPos] = aiIndex[i];
                continue;
            }
            // A repeat of the value added last maps to it instead of being
            // added again.
            if (!added.IsEmpty() && pfnFind(aElements[added[added.GetSize() - 1].second], oValue) == 0)
            {
                map[oPos] = added[added.GetSize() - 1].second;
                continue;
            }
            const int nPos = aElements.Add(oValue);
            map[oPos] = nPos;
            if (nPos < 0)
                continue;
            added.Add(std::make_pair(i, nPos));
        }
        const int nAdded = added.GetSize();
        if (nAdded == 0)
            return;
        if (aiIndex.SetSize(nOld + nAdded) != NStdArrayArray::STDARRAY_OK)
        {
            // The index could not grow: take the values back so that index
            // and elements still match.
            aElements.SetSize(nOldElements);
            for (int k = 0; k < nOther; ++k)
            {
                if (map[k] >= nOldElements)
                    map[k] = -1;
            }
            return;
        }
        int* index = aiIndex.GetData();
        int end = nOld; // old places [0, end) are still where they were
        for (int k = nAdded - 1; k >= 0; --k)
        {
            const int at = added[k].first;
            std::memmove(index + at + k + 1, index + at, static_cast<std::size_t>(end - at) * sizeof(int));
            index[at + k] = added[k].second;
            end = at;
        }
    }

    // Sets the element count: fewer drops the last values (and their index
    // entries), more adds default values at their sorted places.
    void SetSize(int nCount)
    {
        if (nCount < 0)
            return;
        const int nOld = aElements.GetSize();
        if (nCount < nOld)
        {
            int w = 0;
            for (int r = 0; r < aiIndex.GetSize(); ++r)
            {
                const int p = aiIndex.GetData()[r];
                if (p < nCount)
                    aiIndex.GetData()[w++] = p;
            }
            aiIndex.SetSize(w);
            aElements.SetSize(nCount);
            return;
        }
        for (int i = nOld; i < nCount; ++i)
        {
            if (AddSorted(TYPE()) < 0)
                return;
        }
    }

protected:
    // First place of the order index at or after `from` whose value compares
    // not less than the key (the size when there is none). Steps of doubling
    // length, then a binary search inside the last step.
    int LowerBoundFrom(int from, const TYPE& key) const
    {
        const int n = aiIndex.GetSize();
        const int* index = aiIndex.GetData();
        int lo = from; // every place before lo is less than the key
        int step = 1;
        int hi = from;
        while (hi < n && pfnFind(aElements[index[hi]], key) < 0)
        {
            lo = hi + 1;
            hi = lo + step - 1 < n ? lo + step - 1 : n;
            step *= 2;
        }
        // Places before lo are less; hi is n or not less.
        while (lo < hi)
        {
            const int mid = lo + (hi - lo) / 2;
            if (pfnFind(aElements[index[mid]], key) < 0)
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    void SetDefaultCompare()
    {
        pfnFind = &StdCompareDefault<TYPE>;
        pfnSort = &StdSortDefault<TYPE>;
    }

    // Appends the value and inserts its new position at place `at` of the
    // order index. Returns the position, -1 when the array could not grow.
    int Append(const TYPE& value, int at)
    {
        const int nPos = aElements.Add(value);
        if (nPos < 0)
            return -1;
        aiIndex.InsertAt(at, nPos);
        if (aiIndex.GetSize() <= at || aiIndex[at] != nPos)
        {
            // The index could not grow: take the value back so that index
            // and elements still match.
            aElements.SetSize(nPos);
            return -1;
        }
        return nPos;
    }
};

// CStdStringArrayEx: sorted string array, case-sensitive (the default) or
// case-insensitive, with a layout on the object stream:
//   byte case flag, int32 N + N int32 order-index entries, int32 M + M strings.
class CStdStringArrayEx : public CStdArrayEx<CStdString, CStdString&>, public CStdSerializableObject
{
public:
    using CBase = CStdArrayEx<CStdString, CStdString&>;

    bool bCaseSensitive = true;

    CStdStringArrayEx();
    // Case-sensitive, the strings copied and sorted.
    template <class A>
    explicit CStdStringArrayEx(const CStdArray<CStdString, A>& strings)
    {
        SetElements(strings);
    }
    CStdStringArrayEx(const CStdStringArrayEx& src);
    CStdStringArrayEx& operator=(const CStdStringArrayEx& src);
    ~CStdStringArrayEx() override;

    // Also back to case-sensitive; then sorts (the empty index).
    void RemoveAll() override;
    // Sorts with the sort function of the pair that bCaseSensitive selects.
    void Sort() override;

    // Replaces the string at an element position and moves its index entry
    // to the new sorted place. A position past the end grows the array; the
    // empty strings in between are indexed too. A negative position does
    // nothing.
    void SetAt(int nPosition, const CStdString& text);
    // Selects the compare pair; re-sorts when the search function changes.
    void SetCaseSensitive(bool bCase);
    bool IsCaseSensitive() const noexcept { return bCaseSensitive; }

    // Object stream. Load keeps the stored order index as it is (no sort),
    // after checking that it names every string once; on failure the array
    // is left empty.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

    // The two compare pairs. Case-sensitive: bytes as unsigned characters
    // over the whole length. Case-insensitive: the same with ASCII letters
    // folded to lower case.
    static int CompareCase(const CStdString& a, const CStdString& b);
    static int CompareNoCase(const CStdString& a, const CStdString& b);
    static int SortCase(const void* a, const void* b);
    static int SortNoCase(const void* a, const void* b);

private:
    void SelectPair();
};

// CStdSet: an unordered set (no order, no duplicates), kept in a hash set.
template <class TYPE>
class CStdSet : public std::unordered_set<TYPE>
{
public:
    using std::unordered_set<TYPE>::unordered_set;

    // True when the value was not yet in the set.
    bool Add(const TYPE& value) { return this->insert(value).second; }
    // True when the value was in the set.
    bool Remove(const TYPE& value) { return this->erase(value) != 0; }
    bool Contains(const TYPE& value) const { return this->find(value) != this->end(); }
    int GetCount() const noexcept { return static_cast<int>(this->size()); }
    bool IsEmpty() const noexcept { return this->empty(); }
    void RemoveAll() noexcept { this->clear(); }
};

// CStdArray: the program's growable array.
//
// One block of `capacity` elements, of which the first `count` are live.
// Counts, indexes and capacities are 32-bit signed. The first block holds
// exactly the requested count; a full block grows by half the count (at least
// 4 elements, or the grow-by when that is larger), so appending one element
// at a time stays amortised constant at any size. Resizing and reserving
// report failure by a result code; an element index outside the array is a
// fault of the caller and raises CInvalidArgException.
//
// Element life:
//  - a new element is value-initialised (numbers 0, false, null pointers,
//    empty strings and arrays);
//  - a removed element is destroyed;
//  - when the block is replaced or elements shift, trivially copyable
//    elements move by one byte copy, all others by their move constructor
//    followed by the destructor of the moved-from element. Element moves are
//    expected not to throw.
#pragma once

#include "platform/PlatformErrors.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <memory>
#include <new>
#include <type_traits>
#include <utility>

namespace NStdArrayArray {

// Result codes of SetSize and AddCapacity.
enum : int
{
    STDARRAY_OK = 0,            // done
    STDARRAY_LIMIT = 1,         // the capacity would exceed the element limit
    STDARRAY_NO_MEMORY = 2,     // the allocation gave no memory
    STDARRAY_BAD_COUNT = 3      // negative count, or a reserve of n <= 0
};

template <class TYPE, class ARG_TYPE = const TYPE&>
class CStdArray
{
public:
    using value_type = TYPE;
    using BASE_TYPE = TYPE;
    using BASE_ARG_TYPE = ARG_TYPE;
    using iterator = TYPE*;
    using const_iterator = const TYPE*;

    // Compare function of Sort: both arguments point to a `const TYPE*`.
    using PFNCOMPARE = int (*)(const void*, const void*);

    // The largest capacity a resize gives: 2147483647 divided by the element
    // size, so that a block never spans more than 2 GB.
    static constexpr int ElementLimit() noexcept { return static_cast<int>(2147483647u / sizeof(TYPE)); }

    CStdArray() noexcept = default;

    CStdArray(const CStdArray& src) { *this = src; }

    // Takes over the other array's block; the other array is left empty.
    CStdArray(CStdArray&& src) noexcept
        : m_pData(src.m_pData), m_nSize(src.m_nSize), m_nMaxSize(src.m_nMaxSize), m_nGrowBy(src.m_nGrowBy)
    {
        src.m_pData = nullptr;
        src.m_nSize = 0;
        src.m_nMaxSize = 0;
    }

    virtual ~CStdArray()
    {
        if (m_pData != nullptr)
        {
            DestroyRange(m_pData, m_nSize);
            Release(m_pData);
        }
    }

    // ---- size and storage -------------------------------------------------

    int GetSize() const noexcept { return m_nSize; }
    int GetCount() const noexcept { return m_nSize; }
    int GetUpperBound() const noexcept { return m_nSize - 1; }
    bool IsEmpty() const noexcept { return m_nSize == 0; }
    int GetCapacity() const noexcept { return m_nMaxSize; }
    int GetGrowBy() const noexcept { return m_nGrowBy; }

    // The block; null when the array has none. No index test.
    TYPE* GetData() noexcept { return m_pData; }
    const TYPE* GetData() const noexcept { return m_pData; }

    TYPE* begin() noexcept { return m_pData; }
    TYPE* end() noexcept { return m_pData + m_nSize; }
    const TYPE* begin() const noexcept { return m_pData; }
    const TYPE* end() const noexcept { return m_pData + m_nSize; }

    // ---- element access (index tested) ------------------------------------

    const TYPE& GetAt(std::ptrdiff_t nIndex) const { return m_pData[CheckIndex(nIndex)]; }
    TYPE& GetAt(std::ptrdiff_t nIndex) { return m_pData[CheckIndex(nIndex)]; }
    TYPE& ElementAt(std::ptrdiff_t nIndex) { return m_pData[CheckIndex(nIndex)]; }
    const TYPE& ElementAt(std::ptrdiff_t nIndex) const { return m_pData[CheckIndex(nIndex)]; }
    TYPE& operator[](std::ptrdiff_t nIndex) { return m_pData[CheckIndex(nIndex)]; }
    const TYPE& operator[](std::ptrdiff_t nIndex) const { return m_pData[CheckIndex(nIndex)]; }

    void SetAt(std::ptrdiff_t nIndex, const TYPE& newElement) { m_pData[CheckIndex(nIndex)] = newElement; }

    // ---- resize and reserve -------------------------------------------------

    // Sets the count to nNewSize. nGrowBy -1 keeps the grow-by, any other
    // value becomes the grow-by (0 = automatic step). Returns 0 done,
    // 1 capacity above the element limit, 2 the first allocation gave no
    // memory, 3 negative count. Growth of an existing block that finds no
    // memory raises std::bad_alloc and leaves the array unchanged.
    int SetSize(int nNewSize, int nGrowBy = -1)
    {
        // The common case stays inline: a count change inside the block.
        if (nNewSize > 0 && nNewSize <= m_nMaxSize)
        {
            if (nGrowBy != -1)
                m_nGrowBy = nGrowBy;
            if (nNewSize > m_nSize)
                ConstructRange(m_pData + m_nSize, nNewSize - m_nSize);
            else if (nNewSize < m_nSize)
                DestroyRange(m_pData + nNewSize, m_nSize - nNewSize);
            m_nSize = nNewSize;
            return STDARRAY_OK;
        }
        return Resize(nNewSize, nGrowBy);
    }

    // Destroys every element and releases the block; the grow-by stays.
    int RemoveAll() { return SetSize(0); }

    // Adds n slots to the capacity; the count does not change. Returns 3 when
    // n <= 0, 2 when the allocation gave no memory (or the capacity would no
    // longer fit in 32 bits), 0 done.
    int AddCapacity(int n)
    {
        if (n <= 0)
            return STDARRAY_BAD_COUNT;
        const std::int64_t nNewMax = static_cast<std::int64_t>(m_nMaxSize) + n;
        if (nNewMax > 2147483647)
            return STDARRAY_NO_MEMORY;
        TYPE* pNew = Allocate(static_cast<int>(nNewMax), false);
        if (pNew == nullptr)
            return STDARRAY_NO_MEMORY;
        if (m_pData != nullptr)
        {
            Relocate(pNew, m_pData, m_nSize);
            std::memset(static_cast<void*>(pNew + m_nSize), 0,
                        static_cast<std::size_t>(nNewMax - m_nSize) * sizeof(TYPE));
            Release(m_pData);
        }
        m_pData = pNew;
        m_nMaxSize = static_cast<int>(nNewMax);
        return STDARRAY_OK;
    }

    // Gives back the capacity beyond the count: the elements move into a
    // block of exactly their number, so no second copy of what they own is
    // made. Returns 2 when no such block could be had (the array stays as
    // it was), 0 done.
    int FreeExtra()
    {
        if (m_nMaxSize == m_nSize)
            return STDARRAY_OK;
        TYPE* pNew = nullptr;
        if (m_nSize > 0)
        {
            pNew = Allocate(m_nSize, false);
            if (pNew == nullptr)
                return STDARRAY_NO_MEMORY;
            Relocate(pNew, m_pData, m_nSize);
        }
        Release(m_pData);
        m_pData = pNew;
        m_nMaxSize = m_nSize;
        return STDARRAY_OK;
    }

    // ---- growing, inserting, removing ------------------------------------

    // Assigns the value at nIndex, growing the array to nIndex + 1 first when
    // needed. A negative index does nothing; so does a refused resize.
    void SetAtGrow(int nIndex, const TYPE& newElement) { StoreAt(nIndex, newElement); }

    // Appends the value and returns its index (the count before the call);
    // -1 when the array could not grow.
    int Add(const TYPE& newElement)
    {
        const int nIndex = m_nSize;
        if (nIndex < m_nMaxSize)
        {
            // Room in the block: nothing moves, so the value may even live
            // in this array. A copy is what a new element plus the assignment
            // would give.
            ::new (static_cast<void*>(m_pData + nIndex)) TYPE(newElement);
            m_nSize = nIndex + 1;
            return nIndex;
        }
        return AddBeyondCapacity(newElement);
    }

    // Appends every element of src in ascending order.
    void Append(const CStdArray& src)
    {
        const int nCount = src.m_nSize;
        AddCapacity(nCount);
        // src may be this array: its count is taken before it grows.
        for (int i = 0; i < nCount; ++i)
            Add(src.m_pData[i]);
    }

    // Inserts nCount copies of the value at nIndex. An index at or past the
    // count first grows the array to nIndex + nCount (the elements in between
    // are new elements).
    void InsertAt(int nIndex, const TYPE& newElement, int nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0)
            return;
        // The value may live in this array's block, which may move or shift.
        if (PointsIntoBlock(&newElement))
        {
            const TYPE copy(newElement);
            InsertAt(nIndex, copy, nCount);
            return;
        }
        if (nIndex >= m_nSize)
        {
            const std::int64_t nWanted = static_cast<std::int64_t>(nIndex) + nCount;
            if (nWanted > 2147483647)
                return;
            SetSize(static_cast<int>(nWanted));
            if (m_nSize < nWanted)
                return;
        }
        else
        {
            const int nOld = m_nSize;
            const std::int64_t nWanted = static_cast<std::int64_t>(nOld) + nCount;
            if (nWanted > 2147483647)
                return;
            SetSize(static_cast<int>(nWanted));
            if (m_nSize < nWanted)
                return;
            // Drop the elements the resize made at the end, shift the tail up
            // and make fresh elements in the gap.
            DestroyRange(m_pData + nOld, nCount);
            RelocateUp(m_pData + nIndex, nOld - nIndex, nCount);
            ConstructRange(m_pData + nIndex, nCount);
        }
        for (int i = nIndex; i < nIndex + nCount; ++i)
            m_pData[i] = newElement;
    }

    // Removes nCount elements from nIndex on. A negative index, a count of 0
    // or less, or a range past the end does nothing. The capacity stays.
    void RemoveAt(int nIndex, int nCount = 1)
    {
        if (nIndex < 0 || nCount <= 0 || static_cast<std::int64_t>(nIndex) + nCount > m_nSize)
            return;
        DestroyRange(m_pData + nIndex, nCount);
        RelocateDown(m_pData + nIndex, m_pData + nIndex + nCount, m_nSize - nIndex - nCount);
        m_nSize -= nCount;
    }

    // Resizes to nCount and assigns the values to elements 0 .. nCount-1 in
    // order. Values beyond nCount are ignored; elements without a value stay
    // new elements.
    template <class... ARGS>
    void SetValues(int nCount, const ARGS&... values)
    {
        SetSize(nCount);
        int nIndex = 0;
        [[maybe_unused]] const auto assign = [&](const TYPE& value) {
            if (nIndex < nCount)
                SetAtGrow(nIndex, value);
            ++nIndex;
        };
        (assign(values), ...);
    }

    // Index of the first element equal to the value; when there is none the
    // value is appended and its index returned.
    int FindOrAdd(const TYPE& value)
    {
        for (int i = 0; i < m_nSize; ++i)
        {
            if (m_pData[i] == value)
                return i;
        }
        return Add(value);
    }

    // Fills index with the positions of the elements in the order given by
    // the compare function, which receives two pointers, each to a
    // `const TYPE*`. The array itself is not changed; equal elements come in
    // no fixed order. An empty array gives an empty index without a block.
    void Sort(CStdArray<int>& index, PFNCOMPARE pfnCompare) const
    {
        if (m_nSize == 0)
        {
            index.SetSize(0);
            return;
        }
        std::unique_ptr<const TYPE*[]> pointers(new const TYPE*[static_cast<std::size_t>(m_nSize)]);
        for (int i = 0; i < m_nSize; ++i)
            pointers[i] = m_pData + i;
        std::qsort(pointers.get(), static_cast<std::size_t>(m_nSize), sizeof(const TYPE*), pfnCompare);
        // index may be this very array (an int array sorting itself): the
        // positions come from the pointers alone, so resizing it is harmless.
        index.SetSize(m_nSize);
        const int nFill = index.GetSize() < m_nSize ? index.GetSize() : m_nSize;
        int* pOut = index.GetData();
        for (int j = 0; j < nFill; ++j)
            pOut[j] = static_cast<int>(pointers[j] - m_pData);
    }

    // Replaces the elements by copies of those at the given positions, in the
    // order of the positions; the count becomes the number of positions (a
    // position may repeat or be left out). `positions` may be this very array.
    // A position outside the array raises CInvalidArgException before
    // anything changes. False, and nothing changed, when no block could be
    // had for the result.
    bool Permute(const CStdArray<int>& positions)
    {
        const int nCount = positions.GetSize();
        for (int i = 0; i < nCount; ++i)
            CheckIndex(positions.GetData()[i]);
        CStdArray result;
        result.m_nGrowBy = m_nGrowBy;
        if (nCount > 0 && result.SetSize(nCount) != STDARRAY_OK)
            return false;
        for (int i = 0; i < nCount; ++i)
            result.m_pData[i] = m_pData[positions.GetData()[i]];
        std::swap(m_pData, result.m_pData);
        std::swap(m_nSize, result.m_nSize);
        std::swap(m_nMaxSize, result.m_nMaxSize);
        return true;
    }

    // Copies the grow-by and every element of src. Raises CInvalidArgException
    // when the array cannot take src's count.
    CStdArray& operator=(const CStdArray& src)
    {
        m_nGrowBy = src.m_nGrowBy;
        if (&src == this)
            return *this;
        SetSize(src.m_nSize);
        if (src.m_nSize != 0 && (m_pData == nullptr || src.m_pData == nullptr || m_nSize != src.m_nSize))
            throw CInvalidArgException();
        for (int i = 0; i < m_nSize; ++i)
            m_pData[i] = src.m_pData[i];
        return *this;
    }

    // Takes over src's block and grow-by; this array's own elements are
    // destroyed and src is left empty (its grow-by stays).
    CStdArray& operator=(CStdArray&& src) noexcept
    {
        if (&src == this)
            return *this;
        if (m_pData != nullptr)
        {
            DestroyRange(m_pData, m_nSize);
            Release(m_pData);
        }
        m_pData = src.m_pData;
        m_nSize = src.m_nSize;
        m_nMaxSize = src.m_nMaxSize;
        m_nGrowBy = src.m_nGrowBy;
        src.m_pData = nullptr;
        src.m_nSize = 0;
        src.m_nMaxSize = 0;
        return *this;
    }

    // Exchanges blocks, counts and grow-bys with the other array.
    void Swap(CStdArray& other) noexcept
    {
        std::swap(m_pData, other.m_pData);
        std::swap(m_nSize, other.m_nSize);
        std::swap(m_nMaxSize, other.m_nMaxSize);
        std::swap(m_nGrowBy, other.m_nGrowBy);
    }

private:
    // SetSize beyond the inline case: release, first block, growth. Kept out
    // of line, so that every resize call stays small.
    [[gnu::noinline]] int Resize(int nNewSize, int nGrowBy)
    {
        if (nNewSize < 0)
            return STDARRAY_BAD_COUNT;
        if (nGrowBy != -1)
            m_nGrowBy = nGrowBy;

        if (nNewSize == 0)
        {
            if (m_pData != nullptr)
            {
                DestroyRange(m_pData, m_nSize);
                Release(m_pData);
                m_pData = nullptr;
            }
            m_nSize = 0;
            m_nMaxSize = 0;
            return STDARRAY_OK;
        }

        if (m_pData == nullptr)
        {
            // The first block holds exactly the requested count.
            if (nNewSize > ElementLimit())
                return STDARRAY_LIMIT;
            TYPE* pNew = Allocate(nNewSize, false);
            if (pNew == nullptr)
                return STDARRAY_NO_MEMORY;
            try
            {
                ConstructRange(pNew, nNewSize);
            }
            catch (...)
            {
                Release(pNew);
                throw;
            }
            m_pData = pNew;
            m_nSize = nNewSize;
            m_nMaxSize = nNewSize;
            return STDARRAY_OK;
        }

        if (nNewSize <= m_nMaxSize)
        {
            if (nNewSize > m_nSize)
                ConstructRange(m_pData + m_nSize, nNewSize - m_nSize);
            else if (nNewSize < m_nSize)
                DestroyRange(m_pData + nNewSize, m_nSize - nNewSize);
            m_nSize = nNewSize;
            return STDARRAY_OK;
        }

        // Growth: the capacity grows by the caller's grow-by or by the
        // automatic step, whichever is larger, unless the request reaches
        // further; a negative grow-by gives exactly the request.
        std::int64_t nNewMax = nNewSize;
        if (m_nGrowBy > 0)
        {
            const std::int64_t nStepped = static_cast<std::int64_t>(m_nMaxSize) + m_nGrowBy;
            if (nStepped > nNewMax)
                nNewMax = nStepped;
        }
        if (nNewMax > ElementLimit())
            return STDARRAY_LIMIT;
        if (m_nGrowBy >= 0)
        {
            // The automatic step is spare room only: near the element limit
            // it shrinks to what is left.
            std::int64_t nStepped = static_cast<std::int64_t>(m_nMaxSize) + AutomaticStep(m_nSize);
            if (nStepped > ElementLimit())
                nStepped = ElementLimit();
            if (nStepped > nNewMax)
                nNewMax = nStepped;
        }

        TYPE* pNew = Allocate(static_cast<int>(nNewMax), true);
        try
        {
            ConstructRange(pNew + m_nSize, nNewSize - m_nSize);
        }
        catch (...)
        {
            Release(pNew);
            throw;
        }
        Relocate(pNew, m_pData, m_nSize);
        Release(m_pData);
        m_pData = pNew;
        m_nSize = nNewSize;
        m_nMaxSize = static_cast<int>(nNewMax);
        return STDARRAY_OK;
    }

    // The automatic growth step: half the current count, at least
    // kMinAutomaticStep. Growing by a fixed fraction keeps appending one
    // element at a time amortised constant (each element is moved about
    // twice over the life of the array) at the price of at most half the
    // count in spare capacity.
    static constexpr int kMinAutomaticStep = 4;
    static constexpr std::int64_t AutomaticStep(int nCount) noexcept
    {
        const std::int64_t nHalf = nCount / 2;
        return nHalf < kMinAutomaticStep ? kMinAutomaticStep : nHalf;
    }

    static constexpr bool kZeroIsNew = std::is_trivially_default_constructible_v<TYPE> &&
                                       std::is_trivially_destructible_v<TYPE> && !std::is_member_pointer_v<TYPE>;
    static constexpr bool kOverAligned = alignof(TYPE) > __STDCPP_DEFAULT_NEW_ALIGNMENT__;

    std::ptrdiff_t CheckIndex(std::ptrdiff_t nIndex) const
    {
        if (nIndex < 0 || nIndex >= m_nSize)
            throw CInvalidArgException();
        return nIndex;
    }

    bool PointsIntoBlock(const TYPE* p) const noexcept
    {
        if (m_pData == nullptr)
            return false;
        std::less<const TYPE*> less;
        return !less(p, m_pData) && less(p, m_pData + m_nMaxSize);
    }

    // Add when the block is full: kept out of line, so that the common
    // append stays a few instructions in the caller's loop.
    [[gnu::noinline]] int AddBeyondCapacity(const TYPE& newElement)
    {
        const int nIndex = m_nSize;
        return StoreAt(nIndex, newElement) ? nIndex : -1;
    }

    bool StoreAt(int nIndex, const TYPE& newElement)
    {
        if (nIndex < 0)
            return false;
        if (nIndex >= m_nSize)
        {
            // Growing may move the block the value lives in.
            if (PointsIntoBlock(&newElement))
            {
                const TYPE copy(newElement);
                return StoreAt(nIndex, copy);
            }
            if (nIndex == 2147483647)
                return false;
            SetSize(nIndex + 1);
            if (nIndex >= m_nSize)
                return false;
        }
        m_pData[nIndex] = newElement;
        return true;
    }

    static TYPE* Allocate(int nCount, bool bThrow)
    {
        const std::size_t nBytes = static_cast<std::size_t>(nCount) * sizeof(TYPE);
        void* p;
        if constexpr (kOverAligned)
        {
            const std::align_val_t align{alignof(TYPE)};
            p = bThrow ? ::operator new(nBytes, align) : ::operator new(nBytes, align, std::nothrow);
        }
        else
        {
            p = bThrow ? ::operator new(nBytes) : ::operator new(nBytes, std::nothrow);
        }
        return static_cast<TYPE*>(p);
    }

    static void Release(TYPE* p) noexcept
    {
        if constexpr (kOverAligned)
            ::operator delete (static_cast<void*>(p), std::align_val_t{alignof(TYPE)});
        else
            ::operator delete(static_cast<void*>(p));
    }

    // Makes nCount new elements at p; on an exception the ones already made
    // are destroyed again.
    static void ConstructRange(TYPE* p, std::ptrdiff_t nCount)
    {
        if (nCount <= 0)
            return;
        if constexpr (kZeroIsNew)
        {
            // One element (the usual append) is a plain store.
            if (nCount == 1)
                std::memset(static_cast<void*>(p), 0, sizeof(TYPE));
            else
                std::memset(static_cast<void*>(p), 0, static_cast<std::size_t>(nCount) * sizeof(TYPE));
        }
        else
        {
            std::ptrdiff_t i = 0;
            try
            {
                for (; i < nCount; ++i)
                    ::new (static_cast<void*>(p + i)) TYPE();
            }
            catch (...)
            {
                DestroyRange(p, i);
                throw;
            }
        }
    }

    static void DestroyRange(TYPE* p, std::ptrdiff_t nCount) noexcept
    {
        if constexpr (!std::is_trivially_destructible_v<TYPE>)
        {
            for (std::ptrdiff_t i = 0; i < nCount; ++i)
                p[i].~TYPE();
        }
        else
        {
            (void)p;
            (void)nCount;
        }
    }

    // Moves nCount live elements from src to the dead slots at dst (distinct
    // blocks); src is left without live elements.
    static void Relocate(TYPE* dst, TYPE* src, std::ptrdiff_t nCount) noexcept
    {
        if (nCount <= 0)
            return;
        if constexpr (std::is_trivially_copyable_v<TYPE>)
        {
            std::memcpy(static_cast<void*>(dst), static_cast<const void*>(src),
                        static_cast<std::size_t>(nCount) * sizeof(TYPE));
        }
        else
        {
            for (std::ptrdiff_t i = 0; i < nCount; ++i)
            {
                ::new (static_cast<void*>(dst + i)) TYPE(std::move(src[i]));
                src[i].~TYPE();
            }
        }
    }

    // Moves nCount live elements at p up by nShift slots within the block;
    // the target slots beyond them are dead, the vacated ones end dead.
    static void RelocateUp(TYPE* p, std::ptrdiff_t nCount, std::ptrdiff_t nShift) noexcept
    {
        if (nCount <= 0)
            return;
        if constexpr (std::is_trivially_copyable_v<TYPE>)
        {
            std::memmove(static_cast<void*>(p + nShift), static_cast<const void*>(p),
                         static_cast<std::size_t>(nCount) * sizeof(TYPE));
        }
        else
        {
            for (std::ptrdiff_t i = nCount - 1; i >= 0; --i)
            {
                ::new (static_cast<void*>(p + i + nShift)) TYPE(std::move(p[i]));
                p[i].~TYPE();
            }
        }
    }

    // Moves nCount live elements at src down to the dead slots at dst < src.
    static void RelocateDown(TYPE* dst, TYPE* src, std::ptrdiff_t nCount) noexcept
    {
        if (nCount <= 0)
            return;
        if constexpr (std::is_trivially_copyable_v<TYPE>)
        {
            std::memmove(static_cast<void*>(dst), static_cast<const void*>(src),
                         static_cast<std::size_t>(nCount) * sizeof(TYPE));
        }
        else
        {
            for (std::ptrdiff_t i = 0; i < nCount; ++i)
            {
                ::new (static_cast<void*>(dst + i)) TYPE(std::move(src[i]));
                src[i].~TYPE();
            }
        }
    }

    TYPE* m_pData = nullptr; // block of m_nMaxSize slots; null when there is none
    int m_nSize = 0;         // live elements 0 .. m_nSize-1
    int m_nMaxSize = 0;      // capacity
    int m_nGrowBy = 0;       // 0: automatic step
};

} // namespace NStdArrayArray

using NStdArrayArray::CStdArray;

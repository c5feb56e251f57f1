/*
 * Builds a new block for each row count, moves the surviving values into it and rebuilds the row
 * pointers, or puts the values back when the pointer array cannot be resized.
 */
#include "database/DbFieldPtrArray.h"

#include <cstdlib>
#include <new>

CDbFieldPtrArray::~CDbFieldPtrArray()
{
    Clear();
}

void CDbFieldPtrArray::Clear()
{
    RemoveAll();
    delete[] m_pBlock;
    m_pBlock = nullptr;
    m_nCapacity = 0;
    m_nValues = 0;
}

int CDbFieldPtrArray::Allocate(int nRows, int nValues)
{
    Clear();
    if (nRows < 0 || nValues < 0)
        return NStdArrayArray::STDARRAY_BAD_COUNT;
    // Set before Resize, which works out the block size from it.
    m_nValues = nValues;
    return Resize(nRows);
}

int CDbFieldPtrArray::Resize(int nRows)
{
    if (nRows < 0)
        return NStdArrayArray::STDARRAY_BAD_COUNT;
    // The product is taken in 64 bits: 100000 rows of 50000 values are 5000000000 fields, more
    // than a 32-bit int could carry to the limit check.
    const long long nFields = static_cast<long long>(nRows) * m_nValues;
    if (nFields > ElementLimit() || nRows > ElementLimit())
        return NStdArrayArray::STDARRAY_LIMIT;
    CDbField* pBlock = nFields > 0 ? new (std::nothrow) CDbField[static_cast<size_t>(nFields)] : nullptr;
    if (nFields > 0 && pBlock == nullptr)
        return NStdArrayArray::STDARRAY_NO_MEMORY;
    // When shrinking, from 10 rows to 4 say, only 4 rows move; the other fields are freed with the
    // old block.
    const int nKeep = nRows < GetSize() ? nRows : GetSize();
    for (long long i = 0; i < static_cast<long long>(nKeep) * m_nValues; ++i)
        pBlock[i].MoveFrom(m_pBlock[i]);
    // The old block is still in place here, so a failure can be undone.
    const int nResult = SetSize(nRows);
    if (nResult != NStdArrayArray::STDARRAY_OK)
    {
        // The values go back where they were.
        for (long long i = 0; i < static_cast<long long>(nKeep) * m_nValues; ++i)
            m_pBlock[i].MoveFrom(pBlock[i]);
        delete[] pBlock;
        return nResult;
    }
    delete[] m_pBlock;
    m_pBlock = pBlock;
    m_nCapacity = nRows;
    for (int i = 0; i < nRows; ++i)
        GetData()[i] = m_pBlock + static_cast<long long>(i) * m_nValues;
    return NStdArrayArray::STDARRAY_OK;
}

void CDbFieldPtrArray::SortOrder(CStdArray<int>& order, PFNROWCOMPARE pfnCompare) const
{
    order.RemoveAll();
    const int nRows = GetSize();
    if (nRows == 0)
        return;
    // Sort hands the compare function pointers to the row pointers.
    Sort(order, pfnCompare);
}

// CDbFieldPtrArray: the rows of a table file read back, as a matrix of
// field values.
//
// One block of row capacity x values-per-row fields, owned by the matrix,
// and one row pointer per row into it (row i points at the i-th slice), so a
// row is an array of CDbField. Growing reallocates the block, moves the
// values over and recomputes every row pointer: row pointers taken before a
// Resize are stale after it.
#pragma once

#include "base/StdArray.h"
#include "database/DbField.h"

class CDbFieldPtrArray : public CStdArray<CDbField*>
{
public:
    // A compare function of SortOrder: each argument points to a pointer
    // to a row slot; RowOf gives the row's fields.
    using PFNROWCOMPARE = int (*)(const void*, const void*);
    static const CDbField* RowOf(const void* pArgument) { return **static_cast<CDbField* const* const*>(pArgument); }

    CDbFieldPtrArray() = default;
    CDbFieldPtrArray(const CDbFieldPtrArray&) = delete;
    CDbFieldPtrArray& operator=(const CDbFieldPtrArray&) = delete;
    ~CDbFieldPtrArray() override;

    // nRows x nValues empty fields: 0, 2 when memory is short (the array
    // contract of CStdArray::SetSize for the codes).
    int Allocate(int nRows, int nValues);
    // Changes the row count keeping the values: 0 done, 1 count too large,
    // 2 memory short, 3 negative count.
    int Resize(int nRows);
    // Frees every field and the block; no rows.
    void Clear();

    int GetRowCount() const noexcept { return GetSize(); }
    int GetValuesPerRow() const noexcept { return m_nValues; }
    CDbField* GetRow(int i) { return GetAt(i); }
    const CDbField* GetRow(int i) const { return GetAt(i); }

    // The row indexes in the order of the compare function (the C run-time
    // quick sort: rows that compare equal come in no fixed order); the rows
    // do not move.
    void SortOrder(CStdArray<int>& order, PFNROWCOMPARE pfnCompare) const;

private:
    int m_nValues = 0;
    int m_nCapacity = 0;
    CDbField* m_pBlock = nullptr;
};

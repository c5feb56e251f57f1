// CStdPropValueTable: a small dictionary from property names to text values.
//
// A property's number is the position of its name in insertion order; it
// stays fixed while values are read or set and changes only when a property
// in front of it is removed (everything behind moves down by one). Lookups
// are binary searches through the names' order index. Names are
// case-sensitive unless SetCaseSensitive(false) was called.
//
// Stored form (body only, no header of its own): the names as a
// CStdStringArrayEx, then int32 number of values and each value as a string.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdStream.h"
#include "base/StdString.h"

class CStdPropValueTable : public CStdSerializableObject
{
public:
    using CStringArray = CStdArray<CStdString>;

    CStdPropValueTable() = default;
    CStdPropValueTable(const CStdPropValueTable&) = default;
    CStdPropValueTable& operator=(const CStdPropValueTable&) = default;
    ~CStdPropValueTable() override;

    // --- changing -------------------------------------------------------------
    // Sets the value, adding the property when it is new; its number.
    int SetValue(const CStdString& name, const CStdString& value);
    // SetValue for each name with the value of the same index (empty when
    // `values` is shorter).
    void SetValues(const CStringArray& names, const CStringArray& values);
    // SetValue for each property of `other`, in its property order.
    void Merge(const CStdPropValueTable& other);
    // Changes the value of an existing property only; false when absent.
    bool SetExistingValue(const CStdString& name, const CStdString& value);
    // SetExistingValue for each name with the value of the same index; the
    // number changed. `values` must be at least as long as `names` (a shorter
    // one raises CInvalidArgException).
    int SetExistingValues(const CStringArray& names, const CStringArray& values);
    bool Remove(const CStdString& name);
    int RemoveProperties(const CStringArray& names);
    bool RemoveAt(int nProperty);
    // Remove every property; the case setting stays.
    void Clear();
    void RemoveAll() { Clear(); }
    void SetCaseSensitive(bool bCaseSensitive) { m_aNames.SetCaseSensitive(bCaseSensitive); }
    bool IsCaseSensitive() const noexcept { return m_aNames.IsCaseSensitive(); }

    // --- reading --------------------------------------------------------------
    int GetCount() const noexcept { return m_aNames.GetCount(); }
    // Property number, -1 when absent.
    int Find(const CStdString& name) const;
    // The outputs are emptied first; false when absent or out of range.
    bool GetValue(const CStdString& name, CStdString& value) const;
    bool GetValueAt(int nProperty, CStdString& value) const;
    bool GetAt(int nProperty, CStdString& name, CStdString& value) const;
    // Sizes `values` to the number of names and gives each name's value
    // (empty when absent); returns how many names were found.
    int GetValues(const CStringArray& names, CStringArray& values) const;
    // The names in property order, with their order index.
    const CStdStringArrayEx& GetProperties() const noexcept { return m_aNames; }

    // --- object stream --------------------------------------------------------
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    void RemoveProperty(int nProperty);

    CStdStringArrayEx m_aNames; // names in property order, with order index
    CStringArray m_aValues;     // value p belongs to name p
};

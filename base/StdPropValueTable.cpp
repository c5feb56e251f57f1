/*
 * Maps names to text values with two parallel arrays, joined by the property number, and an order
 * index over the names that holds property numbers in sorted order. Reading and changing by name
 * first turn the name into a number through that index and then work on the value array. Adding
 * and removing must keep names, index and values in step; RemoveProperty does so for the removing
 * methods.
 */
#include "base/StdPropValueTable.h"

CStdPropValueTable::~CStdPropValueTable() = default;

int CStdPropValueTable::SetValue(const CStdString& name, const CStdString& value)
{
    // FindSorted gives a place in the order index, not a property number; for an absent name it
    // gives the complement of the place where the name belongs. Setting b and then a in an empty
    // table stores them as properties 0 and 1; a gets r = ~0, so its number goes in front and the
    // index becomes 1, 0.
    const int r = m_aNames.FindSorted(name);
    int nProperty;
    if (r >= 0)
    {
        nProperty = m_aNames.aiIndex[r];
    }
    else
    {
        nProperty = m_aNames.aElements.Add(name);
        if (nProperty < 0)
            return -1;
        m_aNames.aiIndex.InsertAt(~r, nProperty);
    }
    m_aValues.SetAtGrow(nProperty, value);
    return nProperty;
}

void CStdPropValueTable::SetValues(const CStringArray& names, const CStringArray& values)
{
    const CStdString empty;
    for (int i = 0; i < names.GetSize(); ++i)
        SetValue(names[i], i < values.GetSize() ? values[i] : empty);
}

void CStdPropValueTable::Merge(const CStdPropValueTable& other)
{
    if (&other == this)
        return; // every property is already there with the same value
    const CStdString empty;
    for (int p = 0; p < other.GetCount(); ++p)
        SetValue(other.m_aNames.aElements[p], p < other.m_aValues.GetSize() ? other.m_aValues[p] : empty);
}

bool CStdPropValueTable::SetExistingValue(const CStdString& name, const CStdString& value)
{
    const int nProperty = Find(name);
    if (nProperty < 0)
        return false;
    m_aValues.SetAtGrow(nProperty, value);
    return true;
}

int CStdPropValueTable::SetExistingValues(const CStringArray& names, const CStringArray& values)
{
    int nChanged = 0;
    for (int i = 0; i < names.GetSize(); ++i)
    {
        // When values is the shorter array, values[i] raises at the first missing index; the
        // changes made up to then stay.
        if (SetExistingValue(names[i], values[i]))
            ++nChanged;
    }
    return nChanged;
}

// Needs a valid number; the callers check it. The index is compacted in place and numbers behind
// the removed one drop by one: removing property 0 from the index 1, 0, 2 leaves 0, 1. The
// relative order is kept, so no new sort is needed.
void CStdPropValueTable::RemoveProperty(int nProperty)
{
    CStdArray<int>& index = m_aNames.aiIndex;
    int w = 0;
    for (int r = 0; r < index.GetSize(); ++r)
    {
        const int p = index.GetData()[r];
        if (p != nProperty)
            index.GetData()[w++] = p > nProperty ? p - 1 : p;
    }
    index.SetSize(w);
    m_aNames.aElements.RemoveAt(nProperty);
    if (nProperty < m_aValues.GetSize())
        m_aValues.RemoveAt(nProperty);
}

bool CStdPropValueTable::Remove(const CStdString& name)
{
    const int nProperty = Find(name);
    if (nProperty < 0)
        return false;
    RemoveProperty(nProperty);
    return true;
}

int CStdPropValueTable::RemoveProperties(const CStringArray& names)
{
    int nRemoved = 0;
    for (const CStdString& name : names)
    {
        if (Remove(name))
            ++nRemoved;
    }
    return nRemoved;
}

bool CStdPropValueTable::RemoveAt(int nProperty)
{
    if (nProperty < 0 || nProperty >= GetCount())
        return false;
    RemoveProperty(nProperty);
    return true;
}

void CStdPropValueTable::Clear()
{
    // Not m_aNames.RemoveAll(): that would also reset the case setting.
    m_aNames.aElements.RemoveAll();
    m_aNames.aiIndex.RemoveAll();
    m_aValues.RemoveAll();
}

int CStdPropValueTable::Find(const CStdString& name) const
{
    return m_aNames.Find(name);
}

bool CStdPropValueTable::GetValue(const CStdString& name, CStdString& value) const
{
    value.Empty();
    return GetValueAt(Find(name), value);
}

bool CStdPropValueTable::GetValueAt(int nProperty, CStdString& value) const
{
    value.Empty();
    if (nProperty < 0 || nProperty >= GetCount())
        return false;
    // A loaded table may hold fewer values than names: the rest are empty.
    if (nProperty < m_aValues.GetSize())
        value = m_aValues[nProperty];
    return true;
}

bool CStdPropValueTable::GetAt(int nProperty, CStdString& name, CStdString& value) const
{
    name.Empty();
    if (!GetValueAt(nProperty, value))
        return false;
    name = m_aNames.aElements[nProperty];
    return true;
}

int CStdPropValueTable::GetValues(const CStringArray& names, CStringArray& values) const
{
    // The outputs are emptied while names are still being read, so a shared array needs a copy of
    // the names.
    if (&names == &values)
    {
        const CStringArray copy(names);
        return GetValues(copy, values);
    }
    values.SetSize(names.GetSize());
    int nFound = 0;
    for (int i = 0; i < names.GetSize() && i < values.GetSize(); ++i)
    {
        if (GetValue(names[i], values[i]))
            ++nFound;
    }
    return nFound;
}

bool CStdPropValueTable::Save(CStdSerializer& serializer) const
{
    return serializer.SaveObject(m_aNames) && serializer.WriteArray(m_aValues);
}

bool CStdPropValueTable::Load(CStdSerializer& serializer)
{
    Clear();
    if (!serializer.LoadObject(m_aNames))
        return false;
    return serializer.ReadArray(m_aValues);
}

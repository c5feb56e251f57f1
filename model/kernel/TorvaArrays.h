// Appending to and removing from the long id lists of a model (its object
// array, the user lists of symbols and values, the result lists of walks and
// searches), and reading and writing the entry arrays of its symbol and value
// tables.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"

// Drops the first occurrence of value from the list.
template <class T>
inline void TorvaRemoveFirst(CStdArray<T>& a, const T& value)
{
    const T* p = a.GetData();
    for (int i = 0, n = a.GetSize(); i < n; ++i)
    {
        if (p[i] == value)
        {
            a.RemoveAt(i);
            return;
        }
    }
}

// Reads a table's entries: their count, then each entry. minEntryBytes is the
// least one entry takes in the stream, so that a damaged count is refused
// before memory is taken for it.
template <class T>
bool TorvaLoadEntries(CStdSerializer& serializer, CStdArray<T>& entries, long long minEntryBytes)
{
    int nCount = 0;
    if (!serializer.ReadInt32(nCount))
        return false;
    if (nCount < 0 || (serializer.GetRemaining() >= 0 && serializer.GetRemaining() < minEntryBytes * nCount))
        return serializer.SetError("Could not read data!");
    if (nCount > 0 && entries.SetSize(nCount) != NStdArrayArray::STDARRAY_OK)
        return serializer.SetError("Could not allocate memory!");
    for (int i = 0; i < nCount; ++i)
    {
        if (!entries[i].Load(serializer))
            return false;
    }
    return true;
}

template <class T>
bool TorvaSaveEntries(CStdSerializer& serializer, const CStdArray<T>& entries)
{
    if (!serializer.WriteInt32(entries.GetSize()))
        return false;
    for (const T& entry : entries)
    {
        if (!entry.Save(serializer))
            return false;
    }
    return true;
}

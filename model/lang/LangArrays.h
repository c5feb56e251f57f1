// Small list helpers of the language layer's views.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"

// Removes the first element equal to the value; false when there is none.
inline bool LangRemoveFirst(CStdArray<int>& list, int value)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetData()[i] == value)
        {
            list.RemoveAt(i);
            return true;
        }
    return false;
}

// Position of the first element equal to the value; -1.
inline int LangFind(const CStdArray<int>& list, int value)
{
    for (int i = 0; i < list.GetSize(); ++i)
        if (list.GetData()[i] == value)
            return i;
    return -1;
}

// Inserts at the position when it lies inside the list, else appends.
inline void LangInsertOrAppend(CStdArray<int>& list, int position, int value)
{
    if (position >= 0 && position < list.GetSize())
        list.InsertAt(position, value);
    else
        list.Add(value);
}

// Reads a view's element list: the count, then each element. A count of zero
// or less leaves the list empty. minElementBytes is the least one element
// takes in the stream: a count that the bytes left cannot hold is refused
// before the list is sized by it, so a damaged count costs no memory.
template <class T>
bool LangLoadList(CStdSerializer& serializer, CStdArray<T>& list, long long minElementBytes)
{
    int n = 0;
    if (!serializer.ReadInt32(n))
        return false;
    if (n <= 0)
        return true;
    const long long remaining = serializer.GetRemaining();
    if (remaining >= 0 && minElementBytes * n > remaining)
        return serializer.SetError("Could not read data!");
    if (list.SetSize(n) != 0)
        return serializer.SetError("Could not allocate memory!");
    for (T& element : list)
        if (!element.Load(serializer))
            return false;
    return true;
}

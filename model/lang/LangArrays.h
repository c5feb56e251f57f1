// Small list helpers of the language layer's views.
#pragma once

#include "base/StdArray.h"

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

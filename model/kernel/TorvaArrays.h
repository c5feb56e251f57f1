// Appending to the long id lists of a model (its object array, the user lists
// of symbols and values, the result lists of walks and searches).
//
// The array's own growth step is at most 1024 elements, which turns filling a
// list of a million ids into a quadratic copy; these lists grow by doubling
// instead, so appending stays amortised constant.
#pragma once

#include "base/StdArray.h"

template <class T>
inline int TorvaAppend(CStdArray<T>& a, const T& value)
{
    const int n = a.GetSize();
    if (n == a.GetCapacity() && n >= 64)
        a.AddCapacity(n);
    return a.Add(value);
}

#include "base/StdArrayEx.h"

#include <algorithm>
#include <cstdint>
#include <utility>
#include <vector>

namespace {

const char kBadIndex[] = "Invalid order index!";

inline int Clamp(int r) noexcept
{
    return r < 0 ? -1 : (r > 0 ? 1 : 0);
}

inline unsigned char FoldAscii(unsigned char c) noexcept
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + ('a' - 'A')) : c;
}

template <bool FOLD>
int CompareBytes(const CStdString& a, const CStdString& b) noexcept
{
    // Whole length, not up to the first zero byte: two texts that differ
    // only behind an embedded NUL are different values.
    const std::string& x = a.Str();
    const std::string& y = b.Str();
    // std::string orders as unsigned bytes, then by length, as the loop
    // below does.
    if constexpr (!FOLD)
        return Clamp(x.compare(y));
    const std::size_t n = x.size() < y.size() ? x.size() : y.size();
    for (std::size_t i = 0; i < n; ++i)
    {
        const unsigned char cx = FoldAscii(static_cast<unsigned char>(x[i]));
        const unsigned char cy = FoldAscii(static_cast<unsigned char>(y[i]));
        if (cx != cy)
            return cx < cy ? -1 : 1;
    }
    return Clamp(static_cast<int>(x.size() > y.size()) - static_cast<int>(x.size() < y.size()));
}

} // namespace

// ---- CStdStringArrayEx -------------------------------------------------------

int CStdStringArrayEx::CompareCase(const CStdString& a, const CStdString& b)
{
    return CompareBytes<false>(a, b);
}

int CStdStringArrayEx::CompareNoCase(const CStdString& a, const CStdString& b)
{
    return CompareBytes<true>(a, b);
}

int CStdStringArrayEx::SortCase(const void* a, const void* b)
{
    return CompareBytes<false>(**static_cast<const CStdString* const*>(a), **static_cast<const CStdString* const*>(b));
}

int CStdStringArrayEx::SortNoCase(const void* a, const void* b)
{
    return CompareBytes<true>(**static_cast<const CStdString* const*>(a), **static_cast<const CStdString* const*>(b));
}

CStdStringArrayEx::CStdStringArrayEx()
{
    SelectPair();
}

CStdStringArrayEx::CStdStringArrayEx(const CStdStringArrayEx& src)
    : CBase(src), CStdSerializableObject(src), bCaseSensitive(src.bCaseSensitive)
{
    // A new object starts with the default pair of the string instance, so
    // the copy always sorts with the pair it takes over.
    SelectPair();
    Sort();
}

CStdStringArrayEx& CStdStringArrayEx::operator=(const CStdStringArrayEx& src)
{
    if (&src == this)
        return *this;
    CBase::operator=(src);
    CStdSerializableObject::operator=(src);
    const PFNFIND oldFind = pfnFind;
    bCaseSensitive = src.bCaseSensitive;
    SelectPair();
    if (pfnFind != oldFind)
        Sort();
    return *this;
}

CStdStringArrayEx::~CStdStringArrayEx() = default;

void CStdStringArrayEx::SelectPair()
{
    if (bCaseSensitive)
    {
        pfnFind = &CompareCase;
        pfnSort = &SortCase;
    }
    else
    {
        pfnFind = &CompareNoCase;
        pfnSort = &SortNoCase;
    }
}

void CStdStringArrayEx::RemoveAll()
{
    CBase::RemoveAll();
    bCaseSensitive = true;
    SelectPair();
    Sort();
}

void CStdStringArrayEx::Sort()
{
    if (!bCaseSensitive)
    {
        aElements.Sort(aiIndex, &SortNoCase);
        return;
    }
    // Sorted by the first eight bytes as one number (zeros after the end),
    // by the whole texts only where those are equal, and equal texts by
    // position: the order of a stable sort with SortCase, reached mostly by
    // comparing numbers, which counts for the large pools of a workspace.
    const CStdString* texts = aElements.GetData();
    const int n = aElements.GetSize();
    std::vector<std::pair<uint64_t, int>> order(static_cast<size_t>(n));
    for (int pos = 0; pos < n; ++pos)
    {
        const std::string& text = texts[pos].Str();
        uint64_t key = 0;
        for (size_t k = 0; k < 8; ++k)
            key = (key << 8) | (k < text.size() ? static_cast<unsigned char>(text[k]) : 0u);
        order[static_cast<size_t>(pos)] = {key, pos};
    }
    std::sort(order.begin(), order.end(), [texts](const auto& a, const auto& b) {
        if (a.first != b.first)
            return a.first < b.first;
        const int r = CompareCase(texts[a.second], texts[b.second]);
        return r != 0 ? r < 0 : a.second < b.second;
    });
    aiIndex.SetSize(n);
    const int nFill = aiIndex.GetSize() < n ? aiIndex.GetSize() : n;
    int* out = aiIndex.GetData();
    for (int j = 0; j < nFill; ++j)
        out[j] = order[static_cast<size_t>(j)].second;
}

void CStdStringArrayEx::SetCaseSensitive(bool bCase)
{
    const PFNFIND oldFind = pfnFind;
    bCaseSensitive = bCase;
    SelectPair();
    if (pfnFind != oldFind)
        Sort();
}

void CStdStringArrayEx::SetAt(int nPosition, const CStdString& text)
{
    if (nPosition < 0)
        return;
    // text may be one of our own elements, which a growing array moves.
    const CStdString value(text);

    for (int i = 0; i < aiIndex.GetSize(); ++i)
    {
        if (aiIndex.GetData()[i] == nPosition)
        {
            aiIndex.RemoveAt(i);
            break;
        }
    }

    const int nOld = aElements.GetSize();
    if (nPosition >= nOld)
    {
        aElements.SetSize(nPosition + 1);
        if (aElements.GetSize() <= nPosition)
            return;
        // The empty strings between the old end and the position are values
        // like any other: they get their index entries, so that every
        // element stays findable.
        const CStdString empty;
        for (int p = nOld; p < nPosition; ++p)
        {
            int r = FindSorted(empty);
            if (r < 0)
                r = ~r;
            aiIndex.InsertAt(r, p);
        }
    }

    int r = FindSorted(value);
    if (r < 0)
        r = ~r;
    aElements[nPosition] = value;
    aiIndex.InsertAt(r, nPosition);
}

bool CStdStringArrayEx::Save(CStdSerializer& serializer) const
{
    return serializer.WriteChar(bCaseSensitive) && serializer.WriteIntArray(aiIndex) &&
           serializer.WriteArray(aElements);
}

bool CStdStringArrayEx::Load(CStdSerializer& serializer)
{
    RemoveAll();
    bool bCase = true;
    if (!serializer.ReadChar(bCase))
        return false;
    bCaseSensitive = bCase;
    SelectPair();
    if (serializer.ReadIntArray(aiIndex) && serializer.ReadArray(aElements))
    {
        // The stored index is used as it is, but it must name every string
        // exactly once: a lookup through a bad entry would fault.
        if (HasValidIndex())
            return true;
        serializer.SetError(kBadIndex);
    }
    // What was read is not a usable array: leave it empty.
    RemoveAll();
    return false;
}

// ---- sorted int arrays on the object stream ------------------------------------

bool CStdSerializer::WriteIntArrayEx(const CStdArrayEx<int, int>& array)
{
    return WriteIntArray(array.aiIndex) && WriteIntArray(array.aElements);
}

bool CStdSerializer::ReadIntArrayEx(CStdArrayEx<int, int>& array)
{
    // The compare pair is not stored: the array keeps the one it has.
    if (ReadIntArray(array.aiIndex) && ReadIntArray(array.aElements))
    {
        if (array.HasValidIndex())
            return true;
        SetError(kBadIndex);
    }
    array.aiIndex.RemoveAll();
    array.aElements.RemoveAll();
    return false;
}

#include "model/kernel/TorvaUserList.h"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Free slots a list keeps at its front before it gives them back at all.
constexpr int kFreeSlotsKept = 32;

// The position of the first id equal to `id` among `size` ids, or -1; sixteen
// ids are compared at a time.
int FindFrom(const int* data, int size, int id) noexcept
{
    int pos = 0;
#if defined(__SSE2__)
    const __m128i key = _mm_set1_epi32(id);
    auto equal = [&](int at) {
        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), key);
    };
    for (; pos + 16 <= size; pos += 16)
    {
        const __m128i any =
            _mm_or_si128(_mm_or_si128(equal(pos), equal(pos + 4)), _mm_or_si128(equal(pos + 8), equal(pos + 12)));
        if (_mm_movemask_epi8(any) != 0)
            break; // among these sixteen: the loop below finds the first
    }
#endif
    for (; pos < size; ++pos)
    {
        if (data[pos] == id)
            return pos;
    }
    return -1;
}

} // namespace

void CTorvaUserList::RemoveAll()
{
    m_items.RemoveAll();
    m_nFree = 0;
    m_order = EOrder::Ascending;
}

int CTorvaUserList::FindFirst(int id)
{
    const int* data = GetData();
    const int size = GetSize();
    if (m_order == EOrder::Unknown)
        m_order = std::is_sorted(data, data + size) ? EOrder::Ascending : EOrder::Mixed;
    if (m_order == EOrder::Ascending)
    {
        // Equal ids stand together; the first of them is the first occurrence.
        const int* found = std::lower_bound(data, data + size, id);
        return found != data + size && *found == id ? static_cast<int>(found - data) : -1;
    }
    return FindFrom(data, size, id);
}

void CTorvaUserList::RemoveFirst(int id)
{
    const int pos = FindFirst(id);
    if (pos < 0)
        return;
    int* data = m_items.GetData() + m_nFree;
    const int size = GetSize();
    if (pos < size / 2)
    {
        // The users before it move up into its slot.
        std::memmove(data + 1, data, static_cast<size_t>(pos) * sizeof(int));
        ++m_nFree;
        if (m_nFree > kFreeSlotsKept && m_nFree > GetSize())
            GiveBackFreeSlots();
    }
    else
    {
        m_items.RemoveAt(m_nFree + pos);
    }
}

void CTorvaUserList::GiveBackFreeSlots()
{
    if (m_nFree == 0)
        return;
    m_items.RemoveAt(0, m_nFree);
    m_nFree = 0;
}

CStdArray<int> CTorvaUserList::ToArray() const
{
    if (m_nFree == 0)
        return m_items;
    CStdArray<int> users;
    users.SetSize(GetSize());
    if (GetSize() > 0)
        std::memcpy(users.GetData(), GetData(), static_cast<size_t>(GetSize()) * sizeof(int));
    return users;
}

CStdArray<int>& CTorvaUserList::Array()
{
    GiveBackFreeSlots();
    m_order = EOrder::Unknown;
    return m_items;
}

bool CTorvaUserList::Write(CStdSerializer& serializer) const
{
    return m_nFree == 0 ? serializer.WriteIntArray(m_items) : serializer.WriteIntArray(ToArray());
}

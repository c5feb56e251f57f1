#include "model/kernel/TorvaUserList.h"

#include <cstring>

namespace {

// Free slots a list keeps at its front before it gives them back at all.
constexpr int kFreeSlotsKept = 32;

} // namespace

void CTorvaUserList::RemoveAll()
{
    m_items.RemoveAll();
    m_nFree = 0;
}

void CTorvaUserList::RemoveFirst(int id)
{
    int* data = m_items.GetData() + m_nFree;
    const int size = GetSize();
    int pos = 0;
    while (pos < size && data[pos] != id)
        ++pos;
    if (pos == size)
        return;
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
    return m_items;
}

bool CTorvaUserList::Write(CStdSerializer& serializer) const
{
    return m_nFree == 0 ? serializer.WriteIntArray(m_items) : serializer.WriteIntArray(ToArray());
}

// CTorvaUserList: the objects that carry a symbol or a value, in the order
// they took it.
//
// A conversion takes users out in about the order they came (statement
// after statement of a paragraph), so taking one out shifts the shorter
// side of the list: a user near the front moves the users before it up
// one slot and leaves a free slot at the front. The free slots are given
// back when they outnumber the users, so a list never holds much more than
// twice its users, and taking out every user front to back is linear.
// Readers see the users only.
//
// Taking out a user first finds its first occurrence. Where the list knows
// that its ids ascend (users that came in the order of their ids, as a
// conversion's new objects do), that is found by halving; else by a search
// from the front, sixteen ids at a time.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"

class CTorvaUserList
{
public:
    int GetSize() const noexcept { return m_items.GetSize() - m_nFree; }
    bool IsEmpty() const noexcept { return GetSize() == 0; }
    const int* GetData() const noexcept { return m_items.GetData() + m_nFree; }
    int operator[](int i) const noexcept { return GetData()[i]; }
    const int* begin() const noexcept { return GetData(); }
    const int* end() const noexcept { return GetData() + GetSize(); }

    void Add(int id)
    {
        if (m_order == EOrder::Ascending && GetSize() > 0 && id < m_items[m_items.GetSize() - 1])
            m_order = EOrder::Mixed;
        m_items.Add(id);
    }
    void RemoveAll();
    // Takes out the first occurrence of the id; nothing when it is not in
    // the list.
    void RemoveFirst(int id);

    // The users as an array of their own (a copy).
    CStdArray<int> ToArray() const;
    // The users as the list's own array, for an edit in place (its free
    // slots given back first); the order of the ids is found again when it
    // is next needed.
    CStdArray<int>& Array();
    // The users as an int list.
    bool Write(CStdSerializer& serializer) const;

private:
    enum class EOrder : unsigned char
    {
        Ascending, // every id at least the one before it
        Mixed,
        Unknown, // edited in place since it was last known
    };

    void GiveBackFreeSlots();
    // The position of the first occurrence of the id among the users, or -1.
    int FindFirst(int id);

    CStdArray<int> m_items; // m_nFree free slots, then the users
    int m_nFree = 0;
    EOrder m_order = EOrder::Ascending;
};

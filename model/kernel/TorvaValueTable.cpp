#include "model/kernel/TorvaValueTable.h"

#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaObject.h"

namespace {

const CStdString s_strEmpty;

// Gives back the unused capacity of an array: a fresh copy holds exactly its
// count.
template <class T>
void Shrink(CStdArray<T>& a)
{
    if (a.GetCapacity() == a.GetSize())
        return;
    CStdArray<T> copy(a);
    a.RemoveAll();
    a = copy;
}

} // namespace

CTorvaValueTable::CTorvaValueTable(const CTorvaValueTable& other)
    : CStdSerializableObject(), m_aPool(other.m_aPool), m_aEntries(other.m_aEntries)
{
}

CTorvaValueTable& CTorvaValueTable::operator=(const CTorvaValueTable& other)
{
    if (this != &other)
    {
        m_aPool = other.m_aPool;
        m_aEntries = other.m_aEntries;
    }
    return *this;
}

CTorvaValueTable::~CTorvaValueTable() = default;

int CTorvaValueTable::FindOrAddValue(const CStdString& text)
{
    if (text.IsEmpty())
        return -1;
    const int nOld = m_aPool.GetSize();
    const int id = m_aPool.FindOrAdd(text);
    if (id >= nOld)
    {
        CTorvaValue entry;
        entry.Init(id);
        m_aEntries.Add(entry);
    }
    return id;
}

int CTorvaValueTable::FindValue(const CStdString& text) const
{
    return text.IsEmpty() ? -1 : m_aPool.Find(text);
}

int CTorvaValueTable::FindValues(const CStringArray& texts, CStdArray<int>& ids) const
{
    int misses = 0;
    for (const CStdString& text : texts)
    {
        const int id = FindValue(text);
        if (id < 0)
            ++misses;
        ids.Add(id);
    }
    return misses;
}

CStdString CTorvaValueTable::GetValueText(int id) const
{
    return GetValueTextRef(id);
}

const CStdString& CTorvaValueTable::GetValueTextRef(int id) const
{
    return id >= 0 && id < m_aPool.GetSize() ? m_aPool.aElements.GetData()[id] : s_strEmpty;
}

CTorvaValue& CTorvaValueTable::GetValue(int id)
{
    if (IsValidId(id))
        return m_aEntries[id];
    m_scratch.Clear();
    return m_scratch;
}

CTorvaValue& CTorvaValueTable::GetValueByText(const CStdString& text)
{
    return GetValue(FindValue(text));
}

const CTorvaValue& CTorvaValueTable::GetValueConst(int id) const
{
    return IsValidId(id) ? m_aEntries[id] : m_scratch;
}

const CTorvaValue& CTorvaValueTable::GetValueByTextConst(const CStdString& text) const
{
    return GetValueConst(FindValue(text));
}

CStdArray<int> CTorvaValueTable::GetUsers(int id) const
{
    return IsValidId(id) ? m_aEntries[id].aiUsers : CStdArray<int>();
}

CStdArray<int> CTorvaValueTable::GetUsersByText(const CStdString& text) const
{
    return GetUsers(FindValue(text));
}

void CTorvaValueTable::SetObjectValue(CTorvaObject& object, int id)
{
    if (object.GetObjectId() == -1 || object.GetValueId() == id)
        return;
    if (object.GetValueId() != -1)
    {
        if (IsValidId(object.GetValueId()))
            m_aEntries[object.GetValueId()].RemoveUser(object);
        object.SetValueId(-1);
    }
    // Ids are not checked against the table by contract; one that names no
    // entry is refused here rather than written past the array.
    if (IsValidId(id))
        m_aEntries[id].AddUser(object);
}

void CTorvaValueTable::SetObjectValueText(CTorvaObject& object, const CStdString& text)
{
    SetObjectValue(object, FindOrAddValue(text));
}

void CTorvaValueTable::RemoveObjectValue(CTorvaObject& object)
{
    if (object.GetObjectId() == -1 || object.GetValueId() == -1)
        return;
    if (IsValidId(object.GetValueId()))
        m_aEntries[object.GetValueId()].RemoveUser(object);
    object.SetValueId(-1);
}

void CTorvaValueTable::SetValueNames(const CStringArray& texts)
{
    RemoveAll();
    for (const CStdString& text : texts)
        FindOrAddValue(text);
}

void CTorvaValueTable::Merge(const CTorvaValueTable& other, CStdArray<int>& map)
{
    if (&other == this)
    {
        map.SetSize(m_aEntries.GetSize());
        for (int i = 0; i < map.GetSize(); ++i)
            map[i] = i;
        return;
    }
    if (m_aEntries.IsEmpty())
    {
        *this = other;
        map.SetSize(m_aEntries.GetSize());
        for (int i = 0; i < map.GetSize(); ++i)
            map[i] = i;
        return;
    }
    const int nOld = m_aPool.GetSize();
    m_aPool.Merge(other.m_aPool, map);
    for (int id = nOld; id < m_aPool.GetSize(); ++id)
    {
        CTorvaValue entry;
        entry.Init(id);
        m_aEntries.Add(entry);
    }
}

void CTorvaValueTable::Reserve(int n)
{
    if (n <= 0)
        return;
    m_aEntries.AddCapacity(n);
    m_aPool.aElements.AddCapacity(n);
    m_aPool.aiIndex.AddCapacity(n);
}

void CTorvaValueTable::FreeExtra()
{
    Shrink(m_aEntries);
    Shrink(m_aPool.aElements);
    Shrink(m_aPool.aiIndex);
}

void CTorvaValueTable::RemoveAll()
{
    m_aPool.RemoveAll();
    m_aEntries.RemoveAll();
}

CStdString CTorvaValueTable::Dump() const
{
    CStdString text;
    text.Preallocate(50 * m_aEntries.GetSize() + 16);
    text = "Value table:\n";
    for (const CTorvaValue& entry : m_aEntries)
    {
        text.AppendFormat("%05d = %s [", entry.idValue, GetValueTextRef(entry.idValue).GetString());
        for (int i = 0; i < entry.aiUsers.GetSize(); ++i)
        {
            if (i > 0)
                text += ",";
            text.AppendFormat("%d", entry.aiUsers[i]);
        }
        text += "]\n";
    }
    text.FreeExtra();
    return text;
}

bool CTorvaValueTable::Load(CStdSerializer& serializer)
{
    RemoveAll();
    // An entry takes at least 13 bytes in the stream.
    return m_aPool.Load(serializer) && TorvaLoadEntries(serializer, m_aEntries, 13);
}

bool CTorvaValueTable::Save(CStdSerializer& serializer) const
{
    return m_aPool.Save(serializer) && TorvaSaveEntries(serializer, m_aEntries);
}

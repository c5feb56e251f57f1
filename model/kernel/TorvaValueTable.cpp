/*
 * Interns texts into a pool and keeps one entry beside each, so that pool position, entry position
 * and value id are the same number. Lookups search the pool's sorted order index or, when hashing
 * is on, probe a table of ids. A hashed append leaves the order index behind and marks it, and
 * SortIndex catches up before the index is read. Code that changes the pool has to keep the
 * entries, the hash and that mark in line with it. Objects change value through the entries, which
 * update both sides.
 */
#include "model/kernel/TorvaValueTable.h"

#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaObject.h"

#include <functional>
#include <string>
#include <string_view>

namespace {

// GetValueTextRef hands out a reference, so an unknown id needs a string that outlives the call.
const CStdString s_strEmpty;

} // namespace

// The comma expression sorts the other's index before the pool is copied from it. The copy
// therefore starts with a current index, which is what the default false of m_bUnsorted says.
CTorvaValueTable::CTorvaValueTable(const CTorvaValueTable& other)
    : CStdSerializableObject(), m_aPool((other.SortIndex(), other.m_aPool)), m_aEntries(other.m_aEntries),
      m_bHashed(other.m_bHashed), m_aHash(other.m_aHash)
{
}

// A table keeps its own choice of hashing: a copy of another table is hashed
// when this one is.
CTorvaValueTable& CTorvaValueTable::operator=(const CTorvaValueTable& other)
{
    if (this != &other)
    {
        other.SortIndex();
        m_aPool = other.m_aPool;
        m_aEntries = other.m_aEntries;
        m_bUnsorted = false;
        // The other's hash can be taken over because ids and texts are now identical. Otherwise
        // Rehash builds one or leaves it empty, as this table's own flag says.
        if (m_bHashed && other.m_bHashed)
            m_aHash = other.m_aHash;
        else
            Rehash();
    }
    return *this;
}

void CTorvaValueTable::SetHashed(bool bHashed)
{
    // Without the hash, lookups rely on the order index, so appends still waiting are sorted in
    // before the mode changes.
    SortIndex();
    m_bHashed = bHashed;
    Rehash();
}

int CTorvaValueTable::AppendHashed(const CStdString& text)
{
    const int id = m_aPool.aElements.Add(text);
    if (id < 0)
        return -1;
    m_bUnsorted = true;
    CTorvaValue entry;
    entry.Init(id);
    m_aEntries.Add(entry);
    // The text is already in the pool, so this enters just the one id, or all of them when the
    // hash has to grow.
    AddHashed(id);
    return id;
}

void CTorvaValueTable::SortIndex() const
{
    if (!m_bUnsorted)
        return;
    const_cast<CStdStringArrayEx&>(m_aPool).Sort();
    m_bUnsorted = false;
}

namespace {

// The hash of a text as the pool compares it: with ASCII letters folded to
// lower case when the pool ignores case (a pool read from a stream keeps the
// case flag stored there), so that texts the pool calls equal meet in one
// chain.
size_t HashOf(const CStdString& text, bool bCaseSensitive)
{
    const std::string& bytes = text.Str();
    if (bCaseSensitive)
        return std::hash<std::string_view>()(bytes);
    // With case ignored, "Foo" and "FOO" both hash as "foo" and start at the same slot; the
    // compare in FindHashed then decides.
    std::string folded(bytes);
    for (char& c : folded)
    {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c + ('a' - 'A'));
    }
    return std::hash<std::string_view>()(folded);
}

} // namespace

int CTorvaValueTable::FindHashed(const CStdString& text) const
{
    // With no slots the mask below would wrap round to the largest size_t and the first probe
    // would read past the vector.
    if (m_aHash.empty())
        return -1;
    const size_t mask = m_aHash.size() - 1;
    const CStdString* texts = m_aPool.aElements.GetData();
    const bool bCase = m_aPool.IsCaseSensitive();
    const auto compare = bCase ? &CStdStringArrayEx::CompareCase : &CStdStringArrayEx::CompareNoCase;
    // Linear probing, wrapping at the end. The loop needs a free slot to stop on a miss, and
    // AddHashed guarantees one by keeping at least half of them free.
    for (size_t slot = HashOf(text, bCase) & mask;; slot = (slot + 1) & mask)
    {
        const int id = m_aHash[slot];
        if (id < 0)
            return -1;
        if (compare(texts[id], text) == 0)
            return id;
    }
}

void CTorvaValueTable::AddHashed(int from)
{
    const int n = m_aPool.GetSize();
    // For example, the 33rd value finds 64 slots: 66 exceeds 64, so the size doubles from 64 until
    // it reaches at least 132, giving 256. The next growth comes with the 129th value.
    if (2 * static_cast<size_t>(n) > m_aHash.size())
    {
        // Grown to four slots a value, and every value entered anew.
        size_t size = 64;
        while (size < 4 * static_cast<size_t>(n))
            size *= 2;
        m_aHash.assign(size, -1);
        from = 0;
    }
    const size_t mask = m_aHash.size() - 1;
    const CStdString* texts = m_aPool.aElements.GetData();
    const bool bCase = m_aPool.IsCaseSensitive();
    for (int id = from; id < n; ++id)
    {
        size_t slot = HashOf(texts[id], bCase) & mask;
        while (m_aHash[slot] >= 0)
            slot = (slot + 1) & mask;
        m_aHash[slot] = id;
    }
}

void CTorvaValueTable::Rehash()
{
    m_aHash.clear();
    if (m_bHashed)
        AddHashed(0);
}

CTorvaValueTable::~CTorvaValueTable() = default;

int CTorvaValueTable::FindOrAddValue(const CStdString& text)
{
    if (text.IsEmpty())
        return -1;
    if (m_bHashed)
    {
        const int known = FindHashed(text);
        return known >= 0 ? known : AppendHashed(text);
    }
    const int nOld = m_aPool.GetSize();
    const int id = m_aPool.FindOrAdd(text);
    // The pool gives a new text the next position, so an id at or above the old size means it was
    // added and needs its entry. A known text returns a lower id and adds nothing.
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
    if (text.IsEmpty())
        return -1;
    return m_bHashed ? FindHashed(text) : m_aPool.Find(text);
}

int CTorvaValueTable::FindValues(const CStringArray& texts, CStdArray<int>& ids) const
{
    int misses = 0;
    for (const CStdString& text : texts)
    {
        // A miss is stored as -1 rather than left out, so the ids appended here line up with the
        // texts one to one.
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
    // The reference points into the pool's own storage; hold it only while the pool stays
    // unchanged.
    return id >= 0 && id < m_aPool.GetSize() ? m_aPool.aElements.GetData()[id] : s_strEmpty;
}

CTorvaValue& CTorvaValueTable::GetValue(int id)
{
    if (IsValidId(id))
        return m_aEntries[id];
    // All misses share this one entry. Clearing it drops what a caller wrote to it after an
    // earlier miss, and a reference from that miss now shows the cleared state too.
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
    return IsValidId(id) ? m_aEntries[id].aiUsers.ToArray() : CStdArray<int>();
}

CStdArray<int> CTorvaValueTable::GetUsersByText(const CStdString& text) const
{
    return GetUsers(FindValue(text));
}

void CTorvaValueTable::SetObjectValue(CTorvaObject& object, int id)
{
    // Without the test for an equal id the object would be removed and appended again, which would
    // move it to the end of the user list.
    if (object.GetObjectId() == -1 || object.GetValueId() == id)
        return;
    if (object.GetValueId() != -1)
    {
        // The old id may name no entry any more, since Truncate cuts entries without touching the
        // objects. The reset below covers that case, where RemoveUser is not called.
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
    // Merging a table with itself adds nothing, so each id maps to itself.
    if (&other == this)
    {
        map.SetSize(m_aEntries.GetSize());
        for (int i = 0; i < map.GetSize(); ++i)
            map[i] = i;
        return;
    }
    // Both ways below read the other's order.
    other.SortIndex();
    if (m_aEntries.IsEmpty())
    {
        *this = other;
        map.SetSize(m_aEntries.GetSize());
        for (int i = 0; i < map.GetSize(); ++i)
            map[i] = i;
        return;
    }
    if (m_bHashed)
    {
        // New texts get ids from the count upward in the other's sorted
        // order, as the merge of two sorted pools gives them.
        const int nOther = other.m_aPool.GetSize();
        map.SetSize(nOther);
        const CStdString* texts = other.m_aPool.aElements.GetData();
        // If this table holds "a" as 0 and the other holds "b" as 0 and "a" as 1, the sorted walk
        // takes "a" first: map[1] becomes 0, then "b" is appended as 1 and map[0] becomes 1.
        for (const int oPos : other.m_aPool.aiIndex)
        {
            const int id = FindHashed(texts[oPos]);
            map[oPos] = id >= 0 ? id : AppendHashed(texts[oPos]);
        }
        return;
    }
    const int nOld = m_aPool.GetSize();
    m_aPool.Merge(other.m_aPool, map);
    // The pool merge added texts only; each new one gets its entry here, so that both arrays have
    // equal length again.
    for (int id = nOld; id < m_aPool.GetSize(); ++id)
    {
        CTorvaValue entry;
        entry.Init(id);
        m_aEntries.Add(entry);
    }
}

void CTorvaValueTable::Truncate(int count)
{
    if (count < 0 || count >= GetCount())
        return;
    // The order index names every text before it is cut.
    SortIndex();
    m_aPool.Truncate(count);
    m_aEntries.SetSize(count);
    // Clearing single slots would break probe chains that run across them, so the hash is built
    // anew from the texts that remain.
    Rehash();
}

void CTorvaValueTable::Reserve(int n)
{
    if (n <= 0)
        return;
    // The hash is not sized here; it grows in AddHashed as values arrive.
    m_aEntries.AddCapacity(n);
    m_aPool.aElements.AddCapacity(n);
    m_aPool.aiIndex.AddCapacity(n);
}

void CTorvaValueTable::FreeExtra()
{
    // The entries and texts move into blocks of their size: the texts of a
    // large model are never held twice.
    m_aEntries.FreeExtra();
    m_aPool.aElements.FreeExtra();
    m_aPool.aiIndex.FreeExtra();
}

void CTorvaValueTable::RemoveAll()
{
    m_aPool.RemoveAll();
    m_aEntries.RemoveAll();
    // The choice of hashing itself survives; the next append builds the slots again.
    m_aHash.clear();
    m_bUnsorted = false;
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
    const bool ok = m_aPool.Load(serializer) && TorvaLoadEntries(serializer, m_aEntries, 13);
    // Done after a failed read too, so that the hash matches whatever the pool holds. It also has
    // to follow the pool's case flag, which may have changed with the load.
    Rehash();
    return ok;
}

bool CTorvaValueTable::Save(CStdSerializer& serializer) const
{
    // The stored pool includes its order index, so appends still waiting are sorted in first. This
    // is why a const call can change the table's mutable state.
    SortIndex();
    return m_aPool.Save(serializer) && TorvaSaveEntries(serializer, m_aEntries);
}

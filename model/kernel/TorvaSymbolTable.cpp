/*
 * Turns names into entry ids and back, and moves objects between the entries' user lists. A lookup
 * first finds the pool ids of its texts, then searches for that pair of ids, by scanning or
 * through a hash index in m_aSlots. FindOrAddSymbol brings the index up to date once the table is
 * large enough; const lookups use it only when it covers every entry. Code here that changes a
 * pair or drops entries must call ForgetPlaces, or the slots would lead to wrong entries. Entries
 * are appended or cut off at the end, so an id stays the entry's position.
 */
#include "model/kernel/TorvaSymbolTable.h"

#include "model/kernel/TorvaArrays.h"
#include "model/kernel/TorvaObject.h"

#include <cstdint>

namespace {

// The pair a name and sub-name stand for: an empty sub-name with a name that
// holds "::" is the whole symbol text.
void NormalizePair(const CStdString& name, const CStdString& subname, CStdString& outName, CStdString& outSub)
{
    // With a sub-name given, the name stays whole: ("a::b", "c") is kept as exactly that pair.
    if (subname.IsEmpty() && name.FindString("::") >= 0)
    {
        CTorvaSymbolTable::SplitSymbolText(name, outName, outSub);
        return;
    }
    outName = name;
    outSub = subname;
}

} // namespace

// m_scratch is not copied; the new table starts with a cleared one.
CTorvaSymbolTable::CTorvaSymbolTable(const CTorvaSymbolTable& other)
    : CStdSerializableObject(), m_aPool(other.m_aPool), m_aEntries(other.m_aEntries), m_aSlots(other.m_aSlots),
      m_nPlaced(other.m_nPlaced)
{
}

CTorvaSymbolTable& CTorvaSymbolTable::operator=(const CTorvaSymbolTable& other)
{
    if (this != &other)
    {
        m_aPool = other.m_aPool;
        m_aEntries = other.m_aEntries;
        m_aSlots = other.m_aSlots;
        m_nPlaced = other.m_nPlaced;
    }
    return *this;
}

CTorvaSymbolTable::~CTorvaSymbolTable() = default;

void CTorvaSymbolTable::SplitSymbolText(const CStdString& text, CStdString& name, CStdString& subname)
{
    const int pos = text.FindString("::");
    if (pos < 0)
    {
        // The name is set before the sub-name is emptied, so a sub-name output that aliases the
        // text is still read in time.
        name = text;
        subname.Empty();
        return;
    }
    // Copy first: the outputs may alias the text.
    const CStdString whole(text);
    name = whole.Left(pos);
    // Skips the two colons: "a::b::c" has pos 1, which gives the name "a" and the sub-name "b::c".
    subname = whole.MidToEnd(pos + 2);
}

namespace {

// Below this many entries a search scans the entries.
constexpr int kPlacedFrom = 32;

std::uint32_t HashPair(int nameId, int subnameId) noexcept
{
    std::uint32_t h = static_cast<std::uint32_t>(nameId) * 0x9E3779B1u;
    // Adding 1 turns the -1 of a missing sub-name into 0, so such a pair hashes on its name alone.
    h ^= static_cast<std::uint32_t>(subnameId + 1) * 0x85EBCA6Bu;
    // Slots are picked by the low bits, so the high bits are folded into them.
    return h ^ (h >> 15);
}

} // namespace

void CTorvaSymbolTable::ForgetPlaces() noexcept
{
    m_aSlots.clear();
    m_nPlaced = 0;
}

void CTorvaSymbolTable::PlaceEntries()
{
    const int n = m_aEntries.GetSize();
    // Slots filled for more entries than now exist could hold positions past the end.
    if (m_nPlaced > n)
        ForgetPlaces();
    // A rebuild makes at least four slots per entry and is next due when the entries have more
    // than doubled: 32 entries get 128 slots, and the 65th entry forces a rebuild with 512.
    if (m_aSlots.size() < 2 * static_cast<size_t>(n))
    {
        // At most half the slots in use: probes stay short.
        size_t size = 64;
        while (size < 4 * static_cast<size_t>(n))
            size *= 2;
        m_aSlots.assign(size, -1);
        m_nPlaced = 0;
    }
    const size_t mask = m_aSlots.size() - 1;
    const CTorvaSymbol* p = m_aEntries.GetData();
    // Only entries appended since the last call are hashed, unless a rebuild has set m_nPlaced
    // back to 0.
    for (int i = m_nPlaced; i < n; ++i)
    {
        size_t at = HashPair(p[i].idName, p[i].idSubname) & mask;
        // A pair held twice keeps its first entry, as a scan finds it.
        for (; m_aSlots[at] != -1; at = (at + 1) & mask)
        {
            const CTorvaSymbol& held = p[m_aSlots[at]];
            if (held.idName == p[i].idName && held.idSubname == p[i].idSubname)
                break;
        }
        if (m_aSlots[at] == -1)
            m_aSlots[at] = i;
    }
    m_nPlaced = n;
}

int CTorvaSymbolTable::FindPlaced(int nameId, int subnameId) const noexcept
{
    // Needs a slot array that is not empty and has a free slot: the mask would wrap on size 0, and
    // the loop ends only at a match or a free slot. Both callers see to the first, PlaceEntries to
    // the second.
    const size_t mask = m_aSlots.size() - 1;
    const CTorvaSymbol* p = m_aEntries.GetData();
    // A free slot proves the pair absent, because colliding pairs fill the next slots in turn and
    // no slot is ever freed on its own.
    for (size_t at = HashPair(nameId, subnameId) & mask; m_aSlots[at] != -1; at = (at + 1) & mask)
    {
        const CTorvaSymbol& held = p[m_aSlots[at]];
        if (held.idName == nameId && held.idSubname == subnameId)
            return m_aSlots[at];
    }
    return -1;
}

int CTorvaSymbolTable::FindPairPlacing(int nameId, int subnameId)
{
    if (m_aEntries.GetSize() < kPlacedFrom)
        return FindPair(nameId, subnameId);
    PlaceEntries();
    return FindPlaced(nameId, subnameId);
}

int CTorvaSymbolTable::FindPair(int nameId, int subnameId) const noexcept
{
    // After an append the counts differ, for example 33 entries with 32 placed, and this const
    // search must scan because it cannot fill slots.
    if (m_nPlaced == m_aEntries.GetSize() && !m_aSlots.empty())
        return FindPlaced(nameId, subnameId);
    const CTorvaSymbol* p = m_aEntries.GetData();
    for (int i = 0, n = m_aEntries.GetSize(); i < n; ++i)
    {
        if (p[i].idName == nameId && p[i].idSubname == subnameId)
            return i;
    }
    return -1;
}

int CTorvaSymbolTable::FindOrAddSymbol(const CStdString& name, const CStdString& subname)
{
    CStdString n, s;
    NormalizePair(name, subname, n, s);
    const int nameId = m_aPool.FindOrAdd(n);
    // An empty sub-name is stored as -1 and never enters the pool here.
    const int subId = s.IsEmpty() ? -1 : m_aPool.FindOrAdd(s);
    const int found = FindPairPlacing(nameId, subId);
    if (found >= 0)
        return found;
    CTorvaSymbol entry;
    entry.Init(nameId, subId);
    // The size before the append is the position the entry takes.
    entry.idSymbol = m_aEntries.GetSize();
    return m_aEntries.Add(entry);
}

int CTorvaSymbolTable::FindSymbol(const CStdString& name, const CStdString& subname) const
{
    CStdString n, s;
    NormalizePair(name, subname, n, s);
    // A text such as "::b" also ends here, since splitting leaves its name empty.
    if (n.IsEmpty())
        return -1;
    const int nameId = m_aPool.Find(n);
    if (nameId < 0)
        return -1;
    int subId = -1;
    if (!s.IsEmpty())
    {
        subId = m_aPool.Find(s);
        // A text the pool does not hold cannot be part of any pair, so no search is needed.
        if (subId < 0)
            return -1;
    }
    return FindPair(nameId, subId);
}

int CTorvaSymbolTable::FindSymbols(const CStringArray& texts, CStdArray<int>& ids) const
{
    int misses = 0;
    CStdString name, sub;
    for (const CStdString& text : texts)
    {
        SplitSymbolText(text, name, sub);
        const int id = FindSymbol(name, sub);
        if (id < 0)
            ++misses;
        ids.Add(id);
    }
    return misses;
}

int CTorvaSymbolTable::FindSymbolPairs(const CStringArray& names, const CStringArray& subnames,
                                       CStdArray<int>& ids) const
{
    int misses = 0;
    for (int i = 0; i < names.GetSize(); ++i)
    {
        // When the sub-name list is shorter than the name list, the remaining names count as
        // having no sub-name.
        const CStdString sub = i < subnames.GetSize() ? subnames[i] : CStdString();
        int id = -1;
        // Pairs are taken as they are: a name holding "::" is not split.
        if (!names[i].IsEmpty())
        {
            const int nameId = m_aPool.Find(names[i]);
            const int subId = sub.IsEmpty() ? -1 : m_aPool.Find(sub);
            // A sub-name missing from the pool and no sub-name at all both give -1. Without this
            // test, "a" with an unknown sub-name would find the plain symbol "a".
            if (nameId >= 0 && (sub.IsEmpty() || subId >= 0))
                id = FindPair(nameId, subId);
        }
        if (id < 0)
            ++misses;
        ids.Add(id);
    }
    return misses;
}

int CTorvaSymbolTable::FindSymbolsByName(const CStdString& name, CStdArray<int>& ids) const
{
    // Emptied here too, because an unknown name returns before FindSymbolsByNameId runs.
    ids.RemoveAll();
    const int nameId = m_aPool.Find(name);
    return nameId < 0 ? 0 : FindSymbolsByNameId(nameId, ids);
}

int CTorvaSymbolTable::FindSymbolsByNameId(int nameId, CStdArray<int>& ids) const
{
    ids.RemoveAll();
    // A cleared entry has -1 as its name id and would otherwise match.
    if (nameId == -1)
        return 0;
    for (const CTorvaSymbol& entry : m_aEntries)
    {
        if (entry.idName == nameId)
            ids.Add(entry.idSymbol);
    }
    return ids.GetSize();
}

CStdString CTorvaSymbolTable::GetName(int id) const
{
    if (!IsValidId(id))
        return CStdString();
    const int nameId = m_aEntries[id].idName;
    // The stored id is checked against the pool because entries are also filled from a stream or
    // through GetSymbol, and may name a position the pool lacks.
    return nameId >= 0 && nameId < m_aPool.GetSize() ? m_aPool[nameId] : CStdString();
}

CStdString CTorvaSymbolTable::GetSubname(int id) const
{
    if (!IsValidId(id))
        return CStdString();
    const int subId = m_aEntries[id].idSubname;
    return subId >= 0 && subId < m_aPool.GetSize() ? m_aPool[subId] : CStdString();
}

CStdString CTorvaSymbolTable::GetSymbolText(int id) const
{
    CStdString text = GetName(id);
    const CStdString sub = GetSubname(id);
    if (!sub.IsEmpty())
    {
        text += "::";
        text += sub;
    }
    return text;
}

CTorvaSymbol& CTorvaSymbolTable::GetSymbol(int id)
{
    // The caller may change the entry's pair.
    ForgetPlaces();
    // The places are forgotten at this call, not when the caller writes. A changed pair must
    // therefore be written before the next FindOrAddSymbol, which may fill the slots again.
    if (IsValidId(id))
        return m_aEntries[id];
    m_scratch.Clear();
    return m_scratch;
}

const CTorvaSymbol& CTorvaSymbolTable::GetSymbolConst(int id) const
{
    return IsValidId(id) ? m_aEntries[id] : m_scratch;
}

CStdArray<int> CTorvaSymbolTable::GetUsers(int id) const
{
    return IsValidId(id) ? m_aEntries[id].aiUsers.ToArray() : m_scratch.aiUsers.ToArray();
}

void CTorvaSymbolTable::SetObjectSymbol(CTorvaObject& object, int id)
{
    if (object.GetObjectId() == -1 || object.GetSymbolId() == id)
        return;
    if (IsValidId(object.GetSymbolId()))
        m_aEntries[object.GetSymbolId()].RemoveUser(object);
    // RemoveUser has already done this for a valid old id. The line covers an old id outside the
    // table, so that an invalid new id still leaves the object without a symbol.
    object.SetSymbolId(-1);
    if (IsValidId(id))
        m_aEntries[id].AddUser(object);
}

void CTorvaSymbolTable::RemoveObjectSymbol(CTorvaObject& object)
{
    if (object.GetObjectId() != -1 && IsValidId(object.GetSymbolId()))
        m_aEntries[object.GetSymbolId()].RemoveUser(object);
}

bool CTorvaSymbolTable::RenameSymbol(int id, const CStdString& name, const CStdString& subname)
{
    if (!IsValidId(id))
        return false;
    CStdString n, s;
    NormalizePair(name, subname, n, s);
    const CTorvaSymbol& entry = m_aEntries[id];
    // Look the pair up before interning so that a refused rename adds no text.
    int nameId = m_aPool.Find(n);
    // Whether there is a sub-name never changes: renaming "a" to "b::c" gives "b", and renaming
    // "a::x" to "b" gives "b::x".
    int subId = entry.idSubname;
    if (!s.IsEmpty() && entry.idSubname != -1)
        subId = m_aPool.Find(s);
    // If a needed text is not in the pool yet, no entry can hold the new pair, and the clash test
    // is skipped.
    const bool bNewTexts = nameId < 0 || (!s.IsEmpty() && entry.idSubname != -1 && subId < 0);
    if (!bNewTexts)
    {
        const int other = FindPair(nameId, subId);
        if (other >= 0 && other != id)
            return false;
    }
    nameId = m_aPool.FindOrAdd(n);
    if (!s.IsEmpty() && entry.idSubname != -1)
        subId = m_aPool.FindOrAdd(s);
    // The id stays the same, so users need no update. The old texts remain in the pool.
    m_aEntries[id].idName = nameId;
    m_aEntries[id].idSubname = subId;
    ForgetPlaces();
    return true;
}

void CTorvaSymbolTable::SetSymbolNames(const CStringArray& texts)
{
    RemoveAll();
    CStdString name, sub;
    for (const CStdString& text : texts)
    {
        SplitSymbolText(text, name, sub);
        // A repeated text adds no entry, and later ones move up: in "a", "b", "a", "c" the last
        // gets id 2, not its list position 3.
        FindOrAddSymbol(name, sub);
    }
}

void CTorvaSymbolTable::RemoveAll()
{
    // Objects are not visited, so they keep symbol ids that no longer stand for the entries they
    // were given.
    m_aPool.RemoveAll();
    m_aEntries.RemoveAll();
    ForgetPlaces();
}

void CTorvaSymbolTable::Truncate(int entries, int texts)
{
    // A negative count, or one not below the current size, leaves the entries alone.
    if (entries >= 0 && entries < m_aEntries.GetSize())
        m_aEntries.SetSize(entries);
    m_aPool.Truncate(texts);
    ForgetPlaces();
}

CStdString CTorvaSymbolTable::Dump() const
{
    CStdString text;
    text.Preallocate(50 * m_aEntries.GetSize() + 16);
    text = "Symbol table:\n";
    for (const CTorvaSymbol& entry : m_aEntries)
    {
        // The text is looked up by the stored idSymbol rather than the loop position, so the two
        // must agree for a line to show its own name.
        text.AppendFormat("%05d = %s (%d", entry.idSymbol, GetSymbolText(entry.idSymbol).GetString(), entry.idName);
        if (entry.idSubname != -1)
            text.AppendFormat("::%d", entry.idSubname);
        text += ") [";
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

int CTorvaSymbolTable::FindInvalidSymbolChar(const CStdString& text)
{
    const int n = text.GetLength();
    for (int i = 0; i < n; ++i)
    {
        const char c = text.GetString()[i];
        if (c >= 'a' && c <= 'z')
            continue;
        if (c >= '0' && c <= '9' && i > 0)
            continue;
        // "a-b" passes, "-a" gives 0 and "a-" gives 1. An empty text gives -1, which lets a
        // missing sub-name pass.
        if (c == '-' && i > 0 && i < n - 1)
            continue;
        return i;
    }
    return -1;
}

CStdString CTorvaSymbolTable::CheckSymbol(const CStdString& name, const CStdString& subname)
{
    // The shown form is built only for a finding: the model check asks this
    // of every symbol in use after every conversion rule.
    const auto display = [&]() {
        return subname.IsEmpty() ? name : CStdString::StdFormat("%s::%s", name.GetString(), subname.GetString());
    };
    if (name.IsEmpty())
        return CStdString::StdFormat("Not a valid symbol: '%s'", display().GetString());
    const int nLength = name.GetLength() + subname.GetLength();
    // Exactly 30 characters pass. The message spells the limit out, so it has to change together
    // with MAX_SYMBOL_LENGTH.
    if (nLength > MAX_SYMBOL_LENGTH)
        return CStdString::StdFormat("Symbol must be at most 30 characters, not %d: '%s' (excluding ::)", nLength,
                                     display().GetString());
    for (const CStdString* part : {&name, &subname})
    {
        // Nothing is split here: a name passed as "a::b" is reported for its ':' (0x3A).
        const int pos = FindInvalidSymbolChar(*part);
        if (pos < 0)
            continue;
        const char c = part->GetString()[pos];
        const unsigned char u = static_cast<unsigned char>(c);
        const char shown = u >= 0x20 && u < 0x7F ? c : ' ';
        // The byte is sign-extended, so 0xE4 is shown as 0xFFFFFFE4, while 'A' stays 0x41.
        const unsigned int code = static_cast<unsigned int>(static_cast<int>(static_cast<signed char>(c)));
        return CStdString::StdFormat("Symbol contains deprecated character '%c' (0x%X): '%s'", shown, code,
                                     display().GetString());
    }
    return CStdString();
}

bool CTorvaSymbolTable::Load(CStdSerializer& serializer)
{
    // The old content is gone even if a read then fails. The slots are emptied with it and filled
    // again from the loaded entries when needed.
    RemoveAll();
    // An entry takes at least 20 bytes in the stream.
    return m_aPool.Load(serializer) && TorvaLoadEntries(serializer, m_aEntries, 20);
}

bool CTorvaSymbolTable::Save(CStdSerializer& serializer) const
{
    // The pool goes first, as Load expects. The slots are not stored because they can be rebuilt
    // from the entries.
    return m_aPool.Save(serializer) && TorvaSaveEntries(serializer, m_aEntries);
}

int CTorvaSymbolTable::FindNameId(const CStdString& text) const
{
    // The text is taken whole, so "a::b" is not split before the search.
    return m_aPool.Find(text);
}

/*
 * Keeps records in a table that can be sorted, indexed, searched by key and exchanged with
 * separated text files. The table owns its records: those passed in are cloned, and the clones
 * take the table's case mode. Sorting and searching share one Compare, which reads the list of key
 * fields from the records themselves, so an index writes its keys into every record before it
 * sorts, while a search brings its keys along in the key record. Indexes hold record positions, so
 * whatever changes the records must rebuild or drop them; the methods here do one or the other.
 */
#include "base/StdRecord.h"

#include "base/StdRunTimeInfo.h"
#include "base/StdTextFile.h"

#include <algorithm>
#include <memory>
#include <string_view>
#include <vector>

namespace {

// Only A to Z change: Q (81) becomes q (113). Other bytes, those of multi-byte characters
// included, are compared as they are.
unsigned char FoldAscii(unsigned char ch)
{
    return (ch >= 'A' && ch <= 'Z') ? static_cast<unsigned char>(ch + ('a' - 'A')) : ch;
}

// -1, 0 or 1; bytes as unsigned, ASCII letters folded to lower case unless
// case-sensitive.
int CompareTexts(std::string_view a, std::string_view b, bool bCaseSensitive)
{
    // The common length is compared first; if it is equal, the shorter text comes first, so ab
    // sorts before abc.
    const size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i)
    {
        unsigned char ca = static_cast<unsigned char>(a[i]);
        unsigned char cb = static_cast<unsigned char>(b[i]);
        if (!bCaseSensitive)
        {
            ca = FoldAscii(ca);
            cb = FoldAscii(cb);
        }
        if (ca != cb)
            return ca < cb ? -1 : 1;
    }
    if (a.size() == b.size())
        return 0;
    return a.size() < b.size() ? -1 : 1;
}

// Undoes the coding of SetKeys: a descending key is stored as the complement of its field number,
// so -3 stands for field 2.
int KeyField(int nKey)
{
    return nKey < 0 ? ~nKey : nKey;
}

CStdString JoinFields(const CStdString::CStringArray& fields, char cSeparator)
{
    CStdString line;
    for (int i = 0; i < fields.GetSize(); ++i)
    {
        if (i > 0)
            line += cSeparator;
        line += fields[i];
    }
    return line;
}

} // namespace

// ---------------------------------------------------------------------------
// CStdRecord
// ---------------------------------------------------------------------------

CStdRecord::CStdRecord(const CStdRecord& src) : bOwnKeys(src.bOwnKeys), aiKeys(src.aiKeys) {}

CStdRecord& CStdRecord::operator=(const CStdRecord& src)
{
    if (this != &src)
    {
        bOwnKeys = src.bOwnKeys;
        aiKeys = src.aiKeys;
    }
    return *this;
}

void CStdRecord::Reset()
{
    aiKeys.RemoveAll();
    bOwnKeys = 0;
}

void CStdRecord::Init(int nFieldCount)
{
    aiKeys.RemoveAll();
    SetFieldCount(nFieldCount);
}

// The base class holds no fields and no case mode, so these two do nothing unless a derived class
// overrides them.
void CStdRecord::SetFieldCount(int) {}

void CStdRecord::SetCaseSensitive(bool) {}

// The key list comes from this record if it owns its keys, else from the other one. Table records
// do not own keys, so record.Compare(key) follows the search key's list. The first differing field
// decides, with its sign turned for a descending key. An empty key list makes any two records
// equal. The case mode is that of the left-hand record, so keep the table record on the left.
int CStdRecord::Compare(const CStdRecord& other) const
{
    const CIntArray& keys = bOwnKeys != 0 ? aiKeys : other.aiKeys;
    for (int i = 0; i < keys.GetSize(); ++i)
    {
        const int nKey = keys[i];
        const int r = CompareField(other, KeyField(nKey));
        if (r != 0)
            return nKey < 0 ? -r : r;
    }
    return 0;
}

// Directions missing from a shorter array count as ascending. The complement is used instead of a
// minus sign because field 0 must be markable too: descending, it is stored as -1.
void CStdRecord::SetKeys(const CIntArray& fields, const CBoolArray& ascending)
{
    aiKeys.SetSize(fields.GetSize());
    for (int i = 0; i < fields.GetSize(); ++i)
    {
        const bool bAscending = i < ascending.GetSize() ? ascending[i] : true;
        aiKeys[i] = bAscending ? fields[i] : ~fields[i];
    }
}

// ---------------------------------------------------------------------------
// CStdRecordString
// ---------------------------------------------------------------------------

CStdRecordString::CStdRecordString(const CStdRecordString& src)
    : CStdRecord(src), bCaseSensitive(src.bCaseSensitive), astrFields(src.astrFields)
{
}

CStdRecordString& CStdRecordString::operator=(const CStdRecordString& src)
{
    if (this != &src)
    {
        CStdRecord::operator=(src);
        bCaseSensitive = src.bCaseSensitive;
        astrFields = src.astrFields;
    }
    return *this;
}

void CStdRecordString::Reset()
{
    CStdRecord::Reset();
    bCaseSensitive = 0;
    astrFields.RemoveAll();
}

CStdRecord* CStdRecordString::Clone() const
{
    return new CStdRecordString(*this);
}

void CStdRecordString::SetFieldCount(int n)
{
    astrFields.SetSize(n < 0 ? 0 : n);
}

void CStdRecordString::SetFields(const CStringArray& fields)
{
    SetFieldCount(fields.GetSize());
    for (int i = 0; i < fields.GetSize(); ++i)
        astrFields[i] = fields[i];
}

int CStdRecordString::CompareField(const CStdRecord& other, int nField) const
{
    // Records of different kinds cannot be compared. The exception passes through the sort or
    // search that asked for the comparison.
    const auto* pOther = dynamic_cast<const CStdRecordString*>(&other);
    if (pOther == nullptr)
        throw CInvalidArgException();
    return CompareTexts(astrFields[nField].View(), pOther->astrFields[nField].View(), bCaseSensitive != 0);
}

// Turns this record into a search key: owning its keys makes its list count in Compare. The field
// array grows to reach nField, and only the listed field takes part in comparisons.
void CStdRecordString::SetKeyValue(int nField, const CStdString& text)
{
    bOwnKeys = 1;
    astrFields.SetAtGrow(nField, text);
    aiKeys.RemoveAll();
    aiKeys.Add(nField);
}

void CStdRecordString::SetKeyValues(const CIntArray& fields, const CStringArray& texts)
{
    bOwnKeys = 1;
    aiKeys.RemoveAll();
    // Surplus fields or texts without a partner are ignored.
    const int n = std::min(fields.GetSize(), texts.GetSize());
    for (int i = 0; i < n; ++i)
    {
        astrFields.SetAtGrow(fields[i], texts[i]);
        aiKeys.Add(fields[i]);
    }
}

// ---------------------------------------------------------------------------
// CStdIndex
// ---------------------------------------------------------------------------

void CStdIndex::AddKey(int nField, bool bAscending)
{
    aiFields.Add(nField);
    abAscending.Add(bAscending);
}

void CStdIndex::SetKey(int nField, bool bAscending)
{
    Clear();
    AddKey(nField, bAscending);
}

void CStdIndex::SetFields(const CIntArray& fields)
{
    aiFields = fields;
    abAscending.SetSize(fields.GetSize());
    for (int i = 0; i < abAscending.GetSize(); ++i)
        abAscending[i] = true;
}

void CStdIndex::SetFieldsAndDirections(const CIntArray& fields, const CBoolArray& ascending)
{
    // Arrays of unequal length leave the index as it was, since each field needs its direction.
    if (fields.GetSize() != ascending.GetSize())
        return;
    aiFields = fields;
    abAscending = ascending;
}

void CStdIndex::Clear()
{
    abAscending.RemoveAll();
    aiFields.RemoveAll();
    aiOrder.RemoveAll();
}

// ---------------------------------------------------------------------------
// CStdRecordTable
// ---------------------------------------------------------------------------

CStdRecordTable::CStdRecordTable() : pPrototype(new CStdRecordString) {}

CStdRecordTable::CStdRecordTable(const CStdRecordTable& src)
{
    CopyFrom(src);
}

CStdRecordTable& CStdRecordTable::operator=(const CStdRecordTable& src)
{
    if (this != &src)
        CopyFrom(src);
    return *this;
}

CStdRecordTable::~CStdRecordTable()
{
    DeleteRecords();
    delete pPrototype;
}

void CStdRecordTable::CopyFrom(const CStdRecordTable& src)
{
    // Clone first: src stays intact should a clone fail.
    std::vector<std::unique_ptr<CStdRecord>> clones;
    clones.reserve(static_cast<size_t>(src.apRecords.GetSize()));
    for (int i = 0; i < src.apRecords.GetSize(); ++i)
        clones.emplace_back(src.apRecords[i]->Clone());
    std::unique_ptr<CStdRecord> prototype(src.pPrototype != nullptr ? src.pPrototype->Clone() : nullptr);

    // Nothing of this table has been touched up to here; the clones now replace the old records.
    // strError and strWarning are not taken over.
    DeleteRecords();
    apRecords.RemoveAll();
    for (auto& pClone : clones)
        apRecords.Add(pClone.release());
    delete pPrototype;
    pPrototype = prototype.release();
    aIndexes = src.aIndexes;
    astrColumns = src.astrColumns;
    idxNone = src.idxNone;
    bCaseSensitive = src.bCaseSensitive;
}

void CStdRecordTable::DeleteRecords()
{
    for (int i = 0; i < apRecords.GetSize(); ++i)
    {
        CStdRecord* pRecord = apRecords[i];
        // The slot is emptied before the record is deleted, so the array holds no pointer to a
        // dead record at any time.
        apRecords[i] = nullptr;
        if (pRecord != nullptr)
        {
            pRecord->Reset();
            delete pRecord;
        }
    }
    apRecords.RemoveAll();
}

void CStdRecordTable::Clear()
{
    // The prototype and the case mode survive, so a cleared table takes up records of the same
    // kind again.
    aIndexes.RemoveAll();
    astrColumns.RemoveAll();
    DeleteRecords();
    strError.Empty();
    strWarning.Empty();
}

// Reset also wipes the case mode of a CStdRecordString, so the table's mode must be set again
// after it.
CStdRecord& CStdRecordTable::ResetPrototype()
{
    if (pPrototype == nullptr)
        pPrototype = new CStdRecordString;
    pPrototype->Reset();
    pPrototype->SetCaseSensitive(bCaseSensitive != 0);
    return *pPrototype;
}

// Outside the table the caller gets the blank prototype instead of an error. It is shared: the
// next such call resets it, and anything written into it can show up in records cloned from it by
// NewRecord.
CStdRecord& CStdRecordTable::GetRecord(int nPosition)
{
    if (nPosition >= 0 && nPosition < apRecords.GetSize())
        return *apRecords[nPosition];
    return ResetPrototype();
}

// Column names decide first, then the first record, then the blank prototype. The last case resets
// the prototype, which is why this method is not const.
int CStdRecordTable::GetFieldCount()
{
    if (!astrColumns.IsEmpty())
        return astrColumns.GetSize();
    if (!apRecords.IsEmpty())
        return apRecords[0]->GetFieldCount();
    return ResetPrototype().GetFieldCount();
}

CStdString CStdRecordTable::GetColumnName(int n) const
{
    if (n < 0 || n >= astrColumns.GetSize())
        return CStdString();
    return astrColumns[n];
}

void CStdRecordTable::SetColumnNames(const CStdString& text, char cSeparator)
{
    text.Split(cSeparator, astrColumns);
}

void CStdRecordTable::SetPrototype(const CStdRecord& prototype)
{
    // The argument may be the prototype itself: clone before deleting.
    CStdRecord* pClone = prototype.Clone();
    delete pPrototype;
    pPrototype = pClone;
}

// The caller gets a clone that the table does not keep, or null without a prototype.
CStdRecord* CStdRecordTable::NewRecord() const
{
    return pPrototype != nullptr ? pPrototype->Clone() : nullptr;
}

// An empty table takes a record of any width. After that a new record must have the width
// GetFieldCount gives, because indexes reach into the same fields of every record.
bool CStdRecordTable::HasMatchingWidth(const CStdRecord& record)
{
    return apRecords.IsEmpty() || record.GetFieldCount() == GetFieldCount();
}

// A table record is a clone that follows the table's case mode and is no
// search key, so that every record of the table sorts and compares alike.
static CStdRecord* AdoptClone(const CStdRecord& record, bool bCaseSensitive)
{
    CStdRecord* pClone = record.Clone();
    pClone->bOwnKeys = 0;
    pClone->SetCaseSensitive(bCaseSensitive);
    return pClone;
}

int CStdRecordTable::AddRecord(const CStdRecord& record)
{
    if (!HasMatchingWidth(record))
        return -1;
    const int nPosition = apRecords.Add(AdoptClone(record, bCaseSensitive != 0));
    // The new record has to appear in each index, and with InsertRecord and RemoveRecord the
    // positions behind it move as well.
    RebuildIndexes();
    return nPosition;
}

bool CStdRecordTable::InsertRecord(int nPosition, const CStdRecord& record)
{
    if (!HasMatchingWidth(record))
        return false;
    if (nPosition < 0 || nPosition > apRecords.GetSize())
        return false;
    apRecords.InsertAt(nPosition, AdoptClone(record, bCaseSensitive != 0));
    RebuildIndexes();
    return true;
}

bool CStdRecordTable::ReplaceRecord(int nPosition, const CStdRecord& record)
{
    if (!HasMatchingWidth(record))
        return false;
    CStdRecord*& pSlot = apRecords[nPosition]; // raises outside the table
    // The clone is made before the old record is deleted, as the argument may be that very record.
    // The slot reference stays valid because the array is not resized in between.
    CStdRecord* pClone = AdoptClone(record, bCaseSensitive != 0);
    pSlot->Reset();
    delete pSlot;
    pSlot = pClone;
    RebuildIndexes();
    return true;
}

void CStdRecordTable::RemoveRecord(int nPosition)
{
    if (nPosition < 0 || nPosition >= apRecords.GetSize())
        return;
    CStdRecord* pRecord = apRecords[nPosition];
    // The pointer leaves the array before the record is deleted, and the rebuild comes last, as it
    // visits every record left.
    apRecords.RemoveAt(nPosition);
    pRecord->Reset();
    delete pRecord;
    RebuildIndexes();
}

bool CStdRecordTable::AppendTable(const CStdRecordTable& other)
{
    CIntArray positions;
    positions.SetSize(other.apRecords.GetSize());
    for (int i = 0; i < positions.GetSize(); ++i)
        positions[i] = i;
    // AppendRecords clones before it adds, so a table can be appended to itself.
    return AppendRecords(other, positions);
}

bool CStdRecordTable::AppendRecords(const CStdRecordTable& other, const CIntArray& positions)
{
    // Clone everything first (other may be this table), then check that the
    // new records fit the table's width: a table of mixed widths could not
    // be indexed.
    std::vector<std::unique_ptr<CStdRecord>> clones;
    clones.reserve(static_cast<size_t>(positions.GetSize()));
    for (int i = 0; i < positions.GetSize(); ++i)
    {
        const int nPos = positions[i];
        if (nPos >= 0 && nPos < other.apRecords.GetSize())
            clones.emplace_back(AdoptClone(*other.apRecords[nPos], bCaseSensitive != 0));
        else
        {
            std::unique_ptr<CStdRecord> pEmpty(other.pPrototype != nullptr ? other.pPrototype->Clone()
                                                                           : new CStdRecordString);
            pEmpty->Reset();
            pEmpty->SetCaseSensitive(bCaseSensitive != 0);
            clones.push_back(std::move(pEmpty));
        }
    }
    if (!clones.empty())
    {
        // An empty table takes its width from the first clone. One record of another width refuses
        // the whole call; nothing has been added by then, and the clones are freed on return.
        const int nWidth = apRecords.IsEmpty() ? clones.front()->GetFieldCount() : GetFieldCount();
        for (const auto& pClone : clones)
        {
            if (pClone->GetFieldCount() != nWidth)
                return false;
        }
    }
    for (auto& pClone : clones)
        apRecords.Add(pClone.release());
    RebuildIndexes();
    return true;
}

// ---- indexes ----------------------------------------------------------------

int CStdRecordTable::AddIndex(const CStdIndex& index)
{
    const int n = aIndexes.Add(index);
    try
    {
        RebuildIndex(n);
    }
    catch (...)
    {
        // An index on a field the records lack is not kept.
        aIndexes.RemoveAt(n);
        // The caller still learns of the failure, but the indexes that existed before keep their
        // numbers.
        throw;
    }
    return n;
}

int CStdRecordTable::AddIndex(int nField, bool bAscending)
{
    CStdIndex index;
    index.SetKey(nField, bAscending);
    return AddIndex(index);
}

// Indexes behind the removed one move down by one number; an unknown number is ignored.
void CStdRecordTable::RemoveIndex(int n)
{
    if (n >= 0 && n < aIndexes.GetSize())
        aIndexes.RemoveAt(n);
}

// Writes the index's keys into every record and then sorts positions, not records. Afterwards the
// records still carry these keys, so the next sort must set its own. The result is built in a
// local vector: if a comparison raises, the index keeps its former order. For field values c, a, b
// the order becomes 1, 2, 0.
void CStdRecordTable::RebuildIndex(int n)
{
    CStdIndex& index = GetIndex(n);
    for (int i = 0; i < apRecords.GetSize(); ++i)
        apRecords[i]->SetKeys(index.aiFields, index.abAscending);
    if (apRecords.IsEmpty())
    {
        index.aiOrder.RemoveAll();
        return;
    }
    // Equal records keep their table order, so lookups and saves in index
    // order are reproducible.
    std::vector<int> order(static_cast<size_t>(apRecords.GetSize()));
    for (size_t i = 0; i < order.size(); ++i)
        order[i] = static_cast<int>(i);
    CStdRecord* const* pRecords = apRecords.GetData();
    std::stable_sort(order.begin(), order.end(),
                     [pRecords](int a, int b) { return pRecords[a]->Compare(*pRecords[b]) < 0; });
    index.aiOrder.SetSize(static_cast<int>(order.size()));
    for (size_t i = 0; i < order.size(); ++i)
        index.aiOrder[static_cast<int>(i)] = order[i];
}

void CStdRecordTable::RebuildIndexes()
{
    for (int n = 0; n < aIndexes.GetSize(); ++n)
        RebuildIndex(n);
}

CStdIndex& CStdRecordTable::GetIndex(int n)
{
    if (n >= 0 && n < aIndexes.GetSize())
        return aIndexes[n];
    return idxNone;
}

// Finds the first index whose leading fields are the given ones, in that order. An index on fields
// 2, 5, 1 serves a request for 2 or for 2, 5, but not for 5 alone. Directions are not looked at; a
// caller that depends on them must check. Without a match it returns idxNone, a shared object.
CStdIndex& CStdRecordTable::FindIndex(const CIntArray& fields)
{
    for (int n = 0; n < aIndexes.GetSize(); ++n)
    {
        CStdIndex& index = aIndexes[n];
        if (index.aiFields.GetSize() < fields.GetSize())
            continue;
        bool bMatch = true;
        for (int i = 0; bMatch && i < fields.GetSize(); ++i)
            bMatch = index.aiFields[i] == fields[i];
        if (bMatch)
            return index;
    }
    return idxNone;
}

CStdIndex& CStdRecordTable::FindIndex(int nField)
{
    CIntArray fields;
    fields.Add(nField);
    return FindIndex(fields);
}

// Reorders the records themselves, unlike an index, which leaves them in place. Equal records keep
// their former order, so sorting by a minor field first and a major one second gives a combined
// order.
void CStdRecordTable::SortBy(const CIntArray& fields, const CBoolArray& ascending)
{
    CBoolArray directions;
    directions.SetSize(fields.GetSize());
    for (int i = 0; i < directions.GetSize(); ++i)
        directions[i] = i < ascending.GetSize() ? ascending[i] : true;

    for (int i = 0; i < apRecords.GetSize(); ++i)
        apRecords[i]->SetKeys(fields, directions);
    if (apRecords.GetSize() > 1)
    {
        // Sorted in a copy: a comparison that raises leaves the table whole.
        std::vector<CStdRecord*> sorted(apRecords.begin(), apRecords.end());
        std::stable_sort(sorted.begin(), sorted.end(),
                         [](const CStdRecord* a, const CStdRecord* b) { return a->Compare(*b) < 0; });
        for (size_t i = 0; i < sorted.size(); ++i)
            apRecords[static_cast<int>(i)] = sorted[i];
    }
    // The records have moved, so the positions held by existing indexes no longer fit.
    RebuildIndexes();

    const CStdIndex& existing = FindIndex(fields);
    // FindIndex also accepts a longer index; comparing the number of directions rules that out.
    // Only an index with the same fields and directions spares adding a new one.
    if (existing.aiOrder.GetSize() > 0 && existing.abAscending.GetSize() == directions.GetSize())
    {
        bool bSame = true;
        for (int i = 0; bSame && i < directions.GetSize(); ++i)
            bSame = existing.abAscending[i] == directions[i];
        if (bSame)
            return;
    }
    CStdIndex index;
    index.SetFieldsAndDirections(fields, directions);
    AddIndex(index);
}

void CStdRecordTable::SortBy(int nField, bool bAscending)
{
    CIntArray fields;
    fields.Add(nField);
    CBoolArray directions;
    directions.Add(bAscending);
    SortBy(fields, directions);
}

// ---- lookups ------------------------------------------------------------------

void CStdRecordTable::Find(const CStdRecord& key, bool bAny, CIntArray& positions)
{
    // Positions come out in ascending table order. With bAny at most one is given: the first match
    // when scanning, but whichever match the binary search meets when an index is used. A key that
    // names no fields matches every record.
    positions.RemoveAll();
    const int nCount = apRecords.GetSize();
    if (nCount == 0)
        return;

    CIntArray fields;
    for (int i = 0; i < key.aiKeys.GetSize(); ++i)
        fields.Add(KeyField(key.aiKeys[i]));
    const CStdIndex& index = FindIndex(fields);

    // The binary search relies on an order that covers every record; otherwise the scan below does
    // the work.
    if (index.GetFieldCount() > 0 && index.aiOrder.GetSize() == nCount)
    {
        // The key compares by the leading keys of the index, in its
        // directions; fields of the index that the key does not name take no
        // part (the order of the leading keys alone is sorted as well).
        std::unique_ptr<CStdRecord> pKey(key.Clone());
        // The clone takes the index's directions, since the binary search must compare in the
        // sense in which the index was sorted. If the index holds field 2 descending, the clone's
        // key is ~2 = -3, even if the caller's key was ascending.
        pKey->bOwnKeys = 1;
        pKey->aiKeys.SetSize(fields.GetSize());
        for (int i = 0; i < fields.GetSize(); ++i)
            pKey->aiKeys[i] = index.abAscending[i] ? index.aiFields[i] : ~index.aiFields[i];

        const int* pOrder = index.aiOrder.GetData();
        int lo = 0;
        int hi = nCount - 1;
        int nHit = -1;
        while (lo <= hi)
        {
            const int mid = lo + (hi - lo) / 2;
            // A negative result means that the record lies before the key in index order, so the
            // search goes on in the upper half.
            const int r = apRecords[pOrder[mid]]->Compare(*pKey);
            if (r < 0)
                lo = mid + 1;
            else if (r > 0)
                hi = mid - 1;
            else
            {
                nHit = mid;
                break;
            }
        }
        if (nHit < 0)
            return;
        if (bAny)
        {
            positions.Add(pOrder[nHit]);
            return;
        }
        // The binary search may land anywhere inside a run of equal records, so the run is
        // followed both ways. With matches at index places 3 to 6 and a hit at 5, the first loop
        // takes 5, 4, 3 and the second takes 6. The final sort turns index order into table order.
        for (int i = nHit; i >= 0 && apRecords[pOrder[i]]->Compare(*pKey) == 0; --i)
            positions.Add(pOrder[i]);
        for (int i = nHit + 1; i < nCount && apRecords[pOrder[i]]->Compare(*pKey) == 0; ++i)
            positions.Add(pOrder[i]);
        std::sort(positions.begin(), positions.end());
        return;
    }

    for (int i = 0; i < nCount; ++i)
    {
        if (apRecords[i]->Compare(key) == 0)
        {
            positions.Add(i);
            if (bAny)
                return;
        }
    }
}

// With bFirst all matches are collected and the lowest position is returned, because an index can
// hit any of them; without it the search stops at one match. The result is -1 when there is none.
int CStdRecordTable::FindRecord(const CStdRecord& key, bool bFirst)
{
    CIntArray positions;
    Find(key, !bFirst, positions);
    return positions.IsEmpty() ? -1 : positions[0];
}

int CStdRecordTable::FindRecord(const CIntArray& fields, const CStringArray& texts, bool bFirst)
{
    CStdRecordString key;
    key.SetKeyValues(fields, texts);
    return FindRecord(key, bFirst);
}

int CStdRecordTable::FindRecord(int nField, const CStdString& text, bool bFirst)
{
    CStdRecordString key;
    key.SetKeyValue(nField, text);
    return FindRecord(key, bFirst);
}

bool CStdRecordTable::FindRecords(const CStdRecord& key, CIntArray& positions)
{
    Find(key, false, positions);
    return !positions.IsEmpty();
}

bool CStdRecordTable::FindRecords(const CIntArray& fields, const CStringArray& texts, CIntArray& positions)
{
    CStdRecordString key;
    key.SetKeyValues(fields, texts);
    return FindRecords(key, positions);
}

bool CStdRecordTable::FindRecords(int nField, const CStdString& text, CIntArray& positions)
{
    CStdRecordString key;
    key.SetKeyValue(nField, text);
    return FindRecords(key, positions);
}

bool CStdRecordTable::Select(const CStdRecord& key, CStdRecordTable& out)
{
    if (&out == this)
    {
        // Selecting into itself: collect into a table of the same kind, then
        // hand its records over.
        CStdRecordTable result;
        result.bCaseSensitive = bCaseSensitive;
        if (pPrototype != nullptr)
            result.SetPrototype(*pPrototype);
        const bool bFound = Select(key, result);
        // The matches are already cloned into result, so the old records, indexes and column names
        // can go.
        Clear();
        for (int i = 0; i < result.apRecords.GetSize(); ++i)
            apRecords.Add(result.apRecords[i]);
        // The records now belong to this table; emptying the array keeps the destructor of result
        // from deleting them.
        result.apRecords.RemoveAll();
        return bFound;
    }
    out.Clear();
    CIntArray positions;
    // All matches are copied in table order. The cleared target has no column names and no
    // indexes, and neither is copied.
    Find(key, false, positions);
    for (int i = 0; i < positions.GetSize(); ++i)
        out.apRecords.Add(AdoptClone(*apRecords[positions[i]], out.bCaseSensitive != 0));
    return !positions.IsEmpty();
}

bool CStdRecordTable::Select(const CIntArray& fields, const CStringArray& texts, CStdRecordTable& out)
{
    CStdRecordString key;
    key.SetKeyValues(fields, texts);
    return Select(key, out);
}

bool CStdRecordTable::Select(int nField, const CStdString& text, CStdRecordTable& out)
{
    CStdRecordString key;
    key.SetKeyValue(nField, text);
    return Select(key, out);
}

// The case mode changes the order, not just equality: B (66) sorts before a (97) when case counts,
// but after it once folded to b (98). Therefore every index is rebuilt after the records have
// switched.
void CStdRecordTable::SetCaseSensitive(bool bSensitive)
{
    const unsigned char bNew = bSensitive ? 1 : 0;
    if (bNew == bCaseSensitive)
        return;
    bCaseSensitive = bNew;
    for (int i = 0; i < apRecords.GetSize(); ++i)
        apRecords[i]->SetCaseSensitive(bSensitive);
    if (pPrototype != nullptr)
        pPrototype->SetCaseSensitive(bSensitive);
    RebuildIndexes();
}

// ---- files ---------------------------------------------------------------------

void CStdRecordTable::AddWarning(const CStdString& text)
{
    if (!strWarning.IsEmpty())
        strWarning += '\n';
    strWarning += text;
    // The text goes through %s because it can hold a file name, whose percent signs must not be
    // read as format codes.
    CStdRunTimeInfo::Current().Warning("%s", text.GetString());
}

bool CStdRecordTable::LoadTextFile(const CStdPath& path, char cSeparator, bool bHeader)
{
    // The old content goes before the file is read, so a failed load leaves an empty table with
    // only strError set.
    Clear();
    CStdTextFile file;
    if (!file.Read(path, false, true))
    {
        strError = file.GetError();
        return false;
    }
    const CStdString& text = file.GetText();
    const CStdString name = path.GetPath();

    std::vector<CStdString> warnings;
    if (text.IsEmpty())
        warnings.push_back(CStdString::StdFormat("File '%s' is empty: no records were loaded", name.GetString()));
    else if (CStdTextFile::HasBom(text))
        warnings.push_back(CStdString::StdFormat(
            "File '%s' starts with a byte-order mark: line 1 keeps it in its first field", name.GetString()));

    // Lines end at line feeds; a final line feed starts no further line. A
    // carriage return before the line feed is no part of the line.
    const std::string_view all = text.View();
    int nWidth = 0;
    int nExpected = -1; // the header's width, else the first record's
    int nLineNr = 0;
    int nFirstOdd = 0; // first line whose width differs from nExpected
    int nFirstOddWidth = 0;
    int nOddLines = 0;
    CStringArray fields;
    size_t begin = 0;
    while (begin < all.size())
    {
        size_t end = all.find('\n', begin);
        if (end == std::string_view::npos)
            end = all.size();
        size_t stop = end;
        // Only one carriage return is dropped, and only at the line's end; further ones stay in
        // the last field.
        if (stop > begin && all[stop - 1] == '\r')
            --stop;
        ++nLineNr;
        CStdString(std::string(all.substr(begin, stop - begin))).Split(cSeparator, fields);
        // For a last line without a line feed, end is the text's size, so begin passes it and the
        // loop ends.
        begin = end + 1;

        const int nFields = fields.GetSize();
        if (bHeader && nLineNr == 1)
        {
            astrColumns = fields;
            nWidth = nFields;
            nExpected = nFields;
            continue;
        }
        CStdRecord* pRecord = pPrototype != nullptr ? pPrototype->Clone() : new CStdRecordString;
        pRecord->bOwnKeys = 0;
        pRecord->SetFields(fields);
        apRecords.Add(pRecord);
        nWidth = std::max(nWidth, nFields);
        if (nExpected < 0)
            nExpected = nFields;
        else if (nFields != nExpected)
        {
            if (nOddLines++ == 0)
            {
                nFirstOdd = nLineNr;
                nFirstOddWidth = nFields;
            }
        }
    }

    if (bHeader)
        astrColumns.SetSize(nWidth);
    // The final width is known only after the last line, so all records are brought to it here.
    // Equal widths are what later indexes need.
    for (int i = 0; i < apRecords.GetSize(); ++i)
        apRecords[i]->SetFieldCount(nWidth);

    if (nWidth == 0)
        Clear();
    if (nOddLines > 0)
        warnings.push_back(CStdString::StdFormat(
            "Line %d of file '%s' has %d fields instead of %d (%d such lines): records are padded to %d fields",
            nFirstOdd, name.GetString(), nFirstOddWidth, nExpected, nOddLines, nWidth));
    // Clear empties strWarning, so the warnings are held in a local list until no further Clear
    // can follow.
    for (const CStdString& warning : warnings)
        AddWarning(warning);
    return true;
}

// Positions decide which records are written and in what order; one named twice is written twice.
// With column names nCount equals nColumns and a header line goes out first. Without them nCount
// is the first record's width, say 3 against 0 columns, and no header is written. Fields are
// written as they are, without quoting.
bool CStdRecordTable::SaveLines(const CStdPath& path, const CIntArray& positions, char cSeparator)
{
    const int nColumns = astrColumns.GetSize();
    const int nCount = nColumns > 0 ? nColumns : (apRecords.IsEmpty() ? 0 : apRecords[0]->GetFieldCount());

    CStdString text;
    if (nCount == nColumns)
    {
        text += JoinFields(astrColumns, cSeparator);
        text += '\n';
    }
    CStringArray fields;
    for (int i = 0; i < positions.GetSize(); ++i)
    {
        GetRecord(positions[i]).GetFields(fields);
        text += JoinFields(fields, cSeparator);
        text += '\n';
    }

    CStdTextFile file;
    file.SetText(text);
    if (!file.Write(path, false, false, false))
    {
        strError = file.GetError();
        return false;
    }
    return true;
}

bool CStdRecordTable::SaveTextFile(const CStdPath& path, char cSeparator)
{
    CIntArray positions;
    positions.SetSize(apRecords.GetSize());
    for (int i = 0; i < positions.GetSize(); ++i)
        positions[i] = i;
    return SaveLines(path, positions, cSeparator);
}

bool CStdRecordTable::SaveTextFile(const CStdPath& path, int nIndex, char cSeparator)
{
    // Writes the records in the index's order while the table itself keeps its own.
    const CIntArray order = GetIndex(nIndex).aiOrder;
    return SaveLines(path, order, cSeparator);
}

bool CStdRecordTable::SaveTextFile(const CStdPath& path, const CIntArray& positions, char cSeparator)
{
    return SaveLines(path, positions, cSeparator);
}

// Records and record tables: in-memory tables of text records read from and
// written to separated text files.
//
// CStdRecord is the abstract record: it carries the sort keys by which two
// records compare, a derived class supplies the fields and the comparison of
// one field. CStdRecordString is the record of texts. CStdRecordTable keeps
// its records in file order (a position is a record's id) and answers
// lookups by field values, through one of its sorted indexes (CStdIndex)
// when one fits the key's fields, else by a scan.
//
// Sort keys: a field number for ascending order, its ones' complement
// (-field - 1) for descending order, most significant first.
//
// Loaded files are cut at the separator exactly: no quoting, escaping or
// trimming, so a separator inside a field always splits it.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

class CStdRecord
{
public:
    using CIntArray = CStdArray<int>;
    using CBoolArray = CStdArray<bool>;
    using CStringArray = CStdString::CStringArray;

    CStdRecord() = default;
    CStdRecord(const CStdRecord& src);
    CStdRecord& operator=(const CStdRecord& src);
    // Records are deleted through base pointers by their table.
    virtual ~CStdRecord() = default;

    // Empties the keys and clears bOwnKeys; a derived record also empties
    // its fields and its case flag.
    virtual void Reset();
    // Empties the keys, then sets the field count.
    virtual void Init(int nFieldCount);
    // A new heap copy of this record (same most-derived class); the caller
    // owns it.
    virtual CStdRecord* Clone() const = 0;
    // The field count becomes n (new fields empty); the base keeps no fields.
    virtual void SetFieldCount(int n);
    virtual int GetFieldCount() const = 0;
    virtual void GetFields(CStringArray& fields) const = 0;
    // The field count becomes the array's count, then the fields are set.
    virtual void SetFields(const CStringArray& fields) = 0;
    // -1, 0 or 1: this record's field against the other's, by this record's
    // rules. A field either record lacks raises CInvalidArgException.
    virtual int CompareField(const CStdRecord& other, int nField) const = 0;
    // The comparison mode of the fields; the base has none.
    virtual void SetCaseSensitive(bool bCaseSensitive);

    // -1, 0 or 1 by the keys of this record when it owns its keys (a search
    // key), else by the keys of the other.
    int Compare(const CStdRecord& other) const;

    // One key per field: the field number, or its complement where the
    // direction is false (descending). Missing directions count as ascending.
    void SetKeys(const CIntArray& fields, const CBoolArray& ascending);
    void GetKeys(CIntArray& keys) const { keys = aiKeys; }
    const CIntArray& GetKeyArray() const noexcept { return aiKeys; }
    bool HasOwnKeys() const noexcept { return bOwnKeys != 0; }

    unsigned char bOwnKeys = 0; // 1: the record is a search key carrying its own keys
    CIntArray aiKeys;
};

class CStdRecordString : public CStdRecord
{
public:
    CStdRecordString() = default;
    CStdRecordString(const CStdRecordString& src);
    CStdRecordString& operator=(const CStdRecordString& src);
    ~CStdRecordString() override = default;

    void Reset() override;
    CStdRecord* Clone() const override;
    void SetFieldCount(int n) override;
    int GetFieldCount() const override { return astrFields.GetSize(); }
    void GetFields(CStringArray& fields) const override { fields = astrFields; }
    void SetFields(const CStringArray& fields) override;
    // Byte-wise (unsigned) when this record is case-sensitive, else with
    // ASCII letters folded to lower case.
    int CompareField(const CStdRecord& other, int nField) const override;
    void SetCaseSensitive(bool bCase) override { bCaseSensitive = bCase ? 1 : 0; }
    bool IsCaseSensitive() const noexcept { return bCaseSensitive != 0; }

    // Field n; raises CInvalidArgException outside the fields.
    CStdString& GetField(int n) { return astrFields[n]; }
    const CStdString& GetField(int n) const { return astrFields[n]; }
    CStdString& FieldAt(int n) { return astrFields[n]; }
    const CStdString& FieldAt(int n) const { return astrFields[n]; }
    void SetField(int n, const CStdString& text) { astrFields[n] = text; }

    // Makes the record a one-field search key: the field is set (the fields
    // grow to reach it) and becomes the only key.
    void SetKeyValue(int nField, const CStdString& text);
    // A search key over several fields, all ascending: field fields[i] is
    // texts[i]. Pairs past the shorter array are ignored.
    void SetKeyValues(const CIntArray& fields, const CStringArray& texts);

    unsigned char bCaseSensitive = 0;
    CStringArray astrFields;
};

// One sorted view of a table: the key fields with their directions and the
// record positions in key order.
class CStdIndex
{
public:
    using CIntArray = CStdArray<int>;
    using CBoolArray = CStdArray<bool>;

    CStdIndex() = default;
    CStdIndex(const CStdIndex& src) = default;
    CStdIndex& operator=(const CStdIndex& src) = default;

    void AddKey(int nField, bool bAscending);
    // Empties the index, then AddKey.
    void SetKey(int nField, bool bAscending);
    // The fields, every one ascending.
    void SetFields(const CIntArray& fields);
    // Both arrays, only when their counts are equal (else nothing).
    void SetFieldsAndDirections(const CIntArray& fields, const CBoolArray& ascending);
    void Clear();

    int GetFieldCount() const noexcept { return aiFields.GetSize(); }
    const CBoolArray& GetDirections() const noexcept { return abAscending; }
    const CIntArray& GetFields() const noexcept { return aiFields; }
    const CIntArray& GetOrder() const noexcept { return aiOrder; }

    CBoolArray abAscending;
    CIntArray aiFields;
    CIntArray aiOrder;
};

class CStdRecordTable
{
public:
    using CIntArray = CStdArray<int>;
    using CBoolArray = CStdArray<bool>;
    using CStringArray = CStdString::CStringArray;

    CStdRecordTable();
    CStdRecordTable(const CStdRecordTable& src);
    CStdRecordTable& operator=(const CStdRecordTable& src);
    ~CStdRecordTable();

    // ---- files -------------------------------------------------------------
    // Replaces the contents with the file: one record per line, cut at the
    // separator; with bHeader the first line gives the column names. Every
    // record is padded with empty fields to the widest line (the header
    // included). A file without any field and without header leaves the
    // table empty. No index is built. False (table empty, GetError says why)
    // when the file cannot be read.
    // Loads that succeed but are suspect - lines of differing width, an
    // empty file, a byte-order mark - keep a message naming the file and
    // the line in GetWarning and pass it to the run-time message store.
    bool LoadTextFile(const CStdPath& path, char cSeparator, bool bHeader);
    // Writes the column names (when there are any) and all records in table
    // order, fields joined by the separator, one line each.
    bool SaveTextFile(const CStdPath& path, char cSeparator);
    // The same in the order of index n.
    bool SaveTextFile(const CStdPath& path, int nIndex, char cSeparator);
    // The same with the records at the given positions, in that order.
    bool SaveTextFile(const CStdPath& path, const CIntArray& positions, char cSeparator);

    const CStdString& GetError() const noexcept { return strError; }
    const CStdString& GetWarning() const noexcept { return strWarning; }

    // ---- records -------------------------------------------------------------
    // Removes indexes, column names and records; prototype and case mode stay.
    void Clear();
    int GetRecordCount() const noexcept { return apRecords.GetSize(); }
    // The record at the position; outside the table the (reset) prototype.
    CStdRecord& GetRecord(int nPosition);
    // The column names' count when there are any, else the first record's
    // field count, else 0.
    int GetFieldCount();
    int GetColumnCount() { return GetFieldCount(); }
    CStdString GetColumnName(int n) const;
    void SetColumnNames(const CStdString& text, char cSeparator);
    const CStringArray& GetColumnNames() const noexcept { return astrColumns; }

    void SetPrototype(const CStdRecord& prototype);
    // A new record (a clone of the prototype) that the caller owns. Kept for
    // the class's interface; the program itself does not call it.
    CStdRecord* NewRecord() const;

    // -1 (nothing changed) when the table has records and the record's width
    // differs from GetFieldCount; else the position of the appended clone.
    int AddRecord(const CStdRecord& record);
    // The width test as AddRecord; the position must lie from 0 to the
    // record count (false otherwise).
    bool InsertRecord(int nPosition, const CStdRecord& record);
    // The width test; raises CInvalidArgException for a position outside.
    bool ReplaceRecord(int nPosition, const CStdRecord& record);
    // Nothing for a position outside the table.
    void RemoveRecord(int nPosition);
    bool AppendTable(const CStdRecordTable& other);
    // The other's records at the positions (its reset prototype for one
    // outside it).
    bool AppendRecords(const CStdRecordTable& other, const CIntArray& positions);

    // ---- indexes ---------------------------------------------------------------
    int AddIndex(const CStdIndex& index);
    int AddIndex(int nField, bool bAscending);
    void RemoveIndex(int n);
    void RebuildIndex(int n);
    void RebuildIndexes();
    CStdIndex& GetIndex(int n);
    int GetIndexCount() const noexcept { return aIndexes.GetSize(); }
    // The first index whose fields begin with the given ones; idxNone (no
    // fields) when none does.
    CStdIndex& FindIndex(const CIntArray& fields);
    CStdIndex& FindIndex(int nField);

    // Sorts the records themselves by the fields (positions change) and makes
    // sure an index with these keys exists. An empty direction array means
    // all ascending.
    void SortBy(const CIntArray& fields, const CBoolArray& ascending);
    void SortBy(int nField, bool bAscending);

    // ---- lookups ---------------------------------------------------------------
    // The key is a search key record (CStdRecordString::SetKeyValue(s)). With
    // bFirst the smallest matching position, else any match; -1 for none.
    int FindRecord(const CStdRecord& key, bool bFirst);
    int FindRecord(const CIntArray& fields, const CStringArray& texts, bool bFirst);
    int FindRecord(int nField, const CStdString& text, bool bFirst);
    // Every matching position, ascending; true when there is one.
    bool FindRecords(const CStdRecord& key, CIntArray& positions);
    bool FindRecords(const CIntArray& fields, const CStringArray& texts, CIntArray& positions);
    bool FindRecords(int nField, const CStdString& text, CIntArray& positions);
    // Clears out, then appends clones of the matching records in position
    // order; true when there is one.
    bool Select(const CStdRecord& key, CStdRecordTable& out);
    bool Select(const CIntArray& fields, const CStringArray& texts, CStdRecordTable& out);
    bool Select(int nField, const CStdString& text, CStdRecordTable& out);

    // Sets the mode on the table, every record and the prototype, and
    // rebuilds the indexes (nothing when unchanged).
    void SetCaseSensitive(bool bCaseSensitive);
    bool IsCaseSensitive() const noexcept { return bCaseSensitive != 0; }

private:
    void DeleteRecords();
    void CopyFrom(const CStdRecordTable& src);
    // The prototype after Reset, keeping the table's case mode.
    CStdRecord& ResetPrototype();
    bool HasMatchingWidth(const CStdRecord& record);
    // All matches of the key (ascending), or with bAny only the first found.
    void Find(const CStdRecord& key, bool bAny, CIntArray& positions);
    bool SaveLines(const CStdPath& path, const CIntArray& positions, char cSeparator);
    void AddWarning(const CStdString& text);

public:
    CStdString strError;
    CStdString strWarning;
    CStringArray astrColumns;
    CStdArray<CStdIndex> aIndexes;
    CStdIndex idxNone;
    CStdRecord* pPrototype = nullptr;
    CStdArray<CStdRecord*> apRecords;
    unsigned char bCaseSensitive = 0;
};

// CTorvaValueTable: the value texts of a model.
//
// A value is the text an object carries besides its symbol: the name a
// definition declares or a reference refers to, a literal, an operator. The
// table interns each distinct text once; its value id is its position in the
// text pool, and entry i keeps the objects that carry value i (its users), so
// finding every object that refers to a name is one lookup. The empty text is
// never a value. Texts compare case-sensitively; models of case-insensitive
// languages fold their texts before they store them. A pool read from a
// stream keeps the case flag stored with it, and every lookup, hashed or
// not, compares as that flag says.
#pragma once

#include "base/StdArray.h"
#include "base/StdArrayEx.h"
#include "base/StdStream.h"
#include "base/StdString.h"
#include "model/kernel/TorvaValue.h"

#include <vector>

class CTorvaObject;

class CTorvaValueTable : public CStdSerializableObject
{
public:
    using CStringArray = CStdArray<CStdString>;

    CTorvaValueTable() = default;
    CTorvaValueTable(const CTorvaValueTable& other);
    CTorvaValueTable& operator=(const CTorvaValueTable& other);
    ~CTorvaValueTable() override;

    // ---- interning and lookup ---------------------------------------------------
    // Id of the text, added when new; -1 for the empty text.
    int FindOrAddValue(const CStdString& text);
    // Id of the text or -1, adding nothing.
    int FindValue(const CStdString& text) const;
    // Appends FindValue of each text; returns the number of misses.
    int FindValues(const CStringArray& texts, CStdArray<int>& ids) const;
    // The text; empty for an id outside the pool.
    CStdString GetValueText(int id) const;
    const CStdString& GetValueTextRef(int id) const;

    // ---- entries and users -------------------------------------------------------------
    int GetCount() const noexcept { return m_aEntries.GetSize(); }
    bool IsValidId(int id) const noexcept { return id >= 0 && id < m_aEntries.GetSize(); }
    // The entry; for an unknown id or text the scratch entry, cleared first.
    CTorvaValue& GetValue(int id);
    CTorvaValue& GetValueByText(const CStdString& text);
    // The entry; for an unknown id or text the scratch entry as it is.
    const CTorvaValue& GetValueConst(int id) const;
    // The same by text. Kept for the class's interface; the program itself
    // does not call it.
    const CTorvaValue& GetValueByTextConst(const CStdString& text) const;
    CStdArray<int> GetUsers(int id) const;
    CStdArray<int> GetUsersByText(const CStdString& text) const;
    bool HasUsers(int id) const noexcept { return IsValidId(id) && m_aEntries[id].IsUsed(); }
    bool HasUsersByText(const CStdString& text) const { return HasUsers(FindValue(text)); }

    // Gives the object the value (clearing its "val_empty" bit), moving it
    // between the entries' user lists. Nothing for an object without id or
    // for an unchanged value; -1 (or an id that names no entry) leaves the
    // object without value.
    void SetObjectValue(CTorvaObject& object, int id);
    // FindOrAddValue, then SetObjectValue; the empty text removes the value.
    void SetObjectValueText(CTorvaObject& object, const CStdString& text);
    void RemoveObjectValue(CTorvaObject& object);

    // ---- whole table ---------------------------------------------------------------------
    // Empties the table, then interns the texts in order (empty ones skipped,
    // a repeat keeps its first id).
    void SetValueNames(const CStringArray& texts);
    // Folds the other table's texts into this one; map receives, for every
    // value id of the other table, its id here. Into an empty table the other
    // is copied whole (users included); otherwise new texts get new entries
    // without users.
    void Merge(const CTorvaValueTable& other, CStdArray<int>& map);
    // Keeps a hash of the texts, so that finding a text, and merging another
    // table in, looks each text up directly instead of searching the sorted
    // pool, and the pool's order index is brought up to date only when it
    // is read (saved, copied, merged elsewhere): for a large table that many
    // lookups and merges go to, such as the workspace's. Ids, texts and the
    // stored form are the same either way. Not for tables that threads read
    // side by side while one saves or copies it.
    void SetHashed(bool bHashed);
    bool IsHashed() const noexcept { return m_bHashed; }
    // Room for n more values; FreeExtra gives unused room back.
    void Reserve(int n);
    void FreeExtra();
    // Empties pool (back to case-sensitive) and entries.
    void RemoveAll();
    // Keeps the first count values (texts and entries): the table as it was
    // when it held that many.
    void Truncate(int count);
    // "Value table:\n", then "%05d = %s [users]\n" per entry.
    CStdString Dump() const;

    // Object stream: the pool, int32 count, each entry.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    // The id of the text from the hash, -1 when absent.
    int FindHashed(const CStdString& text) const;
    // Enters the pool's values from id `from` to its end into the hash
    // (grown when half full).
    void AddHashed(int from);
    // The hash of every value of the pool anew (none when not hashed).
    void Rehash();
    // Appends a text that is not in the pool yet with its entry (hashed
    // tables only; the order index is left for SortIndex).
    int AppendHashed(const CStdString& text);
    // Brings the pool's order index up to date after appends.
    void SortIndex() const;

    CStdStringArrayEx m_aPool;
    CStdArray<CTorvaValue> m_aEntries;
    mutable CTorvaValue m_scratch;
    bool m_bHashed = false;
    mutable bool m_bUnsorted = false; // values appended that the order index lacks
    std::vector<int> m_aHash;         // open addressing: value ids, -1 free; a power of two long
};

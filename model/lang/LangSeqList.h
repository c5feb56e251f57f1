// CLangDataTransfer, CLangSeqStatement and CLangSeqList: two small record
// families of the language model.
//
// A data transfer records one flow of data from a source object to a target
// object that a statement causes (a move, an arithmetic statement, a read
// into a record area). The model collects them per statement and numbers
// them; they are derived data and the model file does not keep them.
//
// The sequence list orders the statements (code view) and data carriers
// (data view) of a model in object-tree order, as a tree of entries under a
// root entry 0; the language's control-flow pass adds dead-code marks and
// the entries that follow each entry. It is stored after the data view:
// int32 count, then per entry one byte (dead code), six int32 (hash code,
// kind, object, own index, base, statement or carrier number) and the two
// int lists (sub-entries, following entries).
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"

class CLangModel;
class CTorvaHyperPath;

class CLangDataTransfer : public CStdSerializableObject
{
public:
    int iType = -1;           // transfer type chosen by the language model
    int idTransfer = -1;      // index in the model's transfer list
    int idStat = -1;          // the statement object that causes the transfer
    int idModelFrom = -1;
    int idObjFrom = -1;
    int iReservedFrom1 = -1; // written by no one; kept -1
    int iReservedFrom2 = -1;
    int idModelTo = -1;
    int idObjTo = -1;
    int iReservedTo1 = -1;
    int iReservedTo2 = -1;

    CLangDataTransfer() = default;
    CLangDataTransfer(const CLangDataTransfer&) = default;
    CLangDataTransfer& operator=(const CLangDataTransfer&) = default;
    ~CLangDataTransfer() override;

    void Clear();
    void Reset() { Clear(); }
    bool operator==(const CLangDataTransfer& other) const;

    // The eleven int32 in declaration order; Load clears first.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

// Kinds of a sequence entry.
enum : int
{
    LANG_SEQ_ROOT = -1,
    LANG_SEQ_STATEMENT = 0,
    LANG_SEQ_CARRIER = 1
};

class CLangSeqStatement : public CStdSerializableObject
{
public:
    bool bDeadCode = false; // the statement cannot be reached
    int nHashCode = 0;      // kept, copied and saved
    int iType = LANG_SEQ_ROOT;
    int idObj = -1;
    int idSeq = -1;           // own index; 0 for the root
    int idSeqBase = -1;       // base entry; -1 for the root and unlinked entries
    int idStat = -1;          // statement id (kind 0) or carrier id (kind 1)
    CStdArray<int> aidSubs;   // sub-entries in order
    CStdArray<int> aidNext;   // entries that follow in the control flow; -1 = none

    // The least an entry takes in the model file: the dead-code byte, six
    // ints and two empty lists.
    static constexpr long long MIN_STORED_BYTES = 33;

    CLangSeqStatement() = default;
    CLangSeqStatement(const CLangSeqStatement&) = default;
    CLangSeqStatement& operator=(const CLangSeqStatement&) = default;
    ~CLangSeqStatement() override;

    void Clear();
    void Reset() { Clear(); }
    void InitId(int id);
    int GetSubCount() const noexcept { return aidSubs.GetSize(); }

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CLangSeqList : public CStdSerializableObject
{
public:
    CLangSeqList() = default;
    CLangSeqList(const CLangSeqList& other);
    CLangSeqList& operator=(const CLangSeqList& other);
    ~CLangSeqList() override;

    // Only the root entry 0 is left.
    void Reset();
    // No entry at all.
    void Clear();
    // A new entry at the end, linked under the base (appended).
    int AddEntry(int idSeqBase, int idObj, int iType, int idStat);
    // Moves the entry under the base (-1: unlinked); nothing for entry 0.
    void LinkEntry(int index, int idSeqBase);
    void UnlinkEntry(int index);
    // The entry, or for an invalid index the scratch entry, reset first (a
    // write through an invalid index is lost, never seen by a later reader).
    CLangSeqStatement& GetStatement(int index);
    const CLangSeqStatement& GetStatementConst(int index) const;
    bool IsValidIndex(int index) const noexcept { return index >= 0 && index < m_aEntries.GetSize(); }
    int GetCount() const noexcept { return m_aEntries.GetSize(); }
    // Entries below the entry, recursively.
    int CountSubEntries(int index) const;
    // Order 1 pre-order, 2 after the subtree of the first sub-entry (an entry
    // without sub-entries is not listed), 3 post-order; others list nothing.
    void CollectEntries(int index, int iOrder, CStdArray<int>& out, bool bClear) const;
    // The nearest entry from the index upwards that is a carrier entry or a
    // statement entry of a scope declaration; -1.
    int FindScopeEntry(int index, CLangModel& model) const;
    // The entry indexes from the topmost base down to the entry.
    void GetPath(int index, CTorvaHyperPath& path) const;

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    CStdArray<CLangSeqStatement> m_aEntries;
    mutable CLangSeqStatement m_scratch;
};

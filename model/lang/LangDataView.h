// CLangDataCarrier and CLangDataView: the storage picture of one model.
//
// One data carrier per data item declaration, arranged as a tree of base
// carriers and sub-carriers under a root carrier 0, each with its storage
// attributes (type code, absolute and relative address, alignment, array
// size, decimals, storage and logical length) and an optional redefinition
// link to the carrier whose storage it shares. The view does not interpret
// type codes or units; it only adds and multiplies addresses and lengths.
//
// A carrier's id is its index; removal clears the slot in place, so ids
// never shift. A carrier is attached when it is the root or has a base;
// a detached carrier (MoveCarrier under -1) keeps its content and can be
// attached again, but the lookups do not find it.
//
// Two lookups (index lists sorted by address and length, and by model and
// object id) are built lazily at the first search after a change that can
// move keys; building them never changes a carrier.
//
// The tree is kept a tree: a move that would put a carrier under itself or
// under any of its descendants is refused, however deep the tree, and
// removing a carrier removes its sub-carriers with it.
//
// Stored form (after the code view in the model file): int32 count, then per
// carrier its redefiners and sub-carriers (int lists) and fourteen int32:
// mark, type, absolute and relative address, model, object, own id, base,
// redefined, alignment, array size, decimals, logical and storage length.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"

class CTorvaModel;
class CTorvaObject;

// Walk orders of the tree views' collect operations.
enum : int
{
    LANG_WALK_PRE = 0,      // the node before its sub-nodes
    LANG_WALK_IN = 1,       // the node after the subtree of its first sub-node
    LANG_WALK_POST = 2      // the node after all its sub-nodes
};

class CLangDataCarrier : public CStdSerializableObject
{
public:
    int iMark = 0;
    int iType = -1;         // data type code of the language
    int iAddrAbs = -1;      // start in the model's data storage; -1 = not placed
    int iAddrRel = -1;      // offset within the top-level carrier
    int nAlignment = 1;     // boundary multiple
    int nArraySize = 1;     // occurrences
    int nDecimals = 0;
    int nLength = 0;        // storage length
    int nLengthLog = 0;     // logical length
    int idCarrier = -1;     // own id; 0 for the root
    int idBase = -1;        // base carrier; -1 for the root and detached carriers
    int idRedef = -1;       // the carrier this one redefines
    int idModel = -1;       // model id of the declaration object
    int idObj = -1;         // object id of the declaration object
    CStdArray<int> aidRedefs;   // carriers whose idRedef is this one
    CStdArray<int> aidSubs;     // sub-carriers in order

    // The least a carrier takes in the model file: two empty lists and
    // fourteen ints.
    static constexpr long long MIN_STORED_BYTES = 64;

    CLangDataCarrier() = default;
    CLangDataCarrier(const CLangDataCarrier&) = default;
    CLangDataCarrier& operator=(const CLangDataCarrier&) = default;
    ~CLangDataCarrier() override;

    void Clear();
    void Init(int id, int base, int model, int object);
    void InitId(int id);
    bool IsElementary() const noexcept { return aidSubs.IsEmpty(); }
    bool IsGroup() const noexcept { return !aidSubs.IsEmpty(); }
    bool IsAttached() const noexcept { return idCarrier == 0 || (idCarrier != -1 && idBase != -1); }
    bool IsMarked() const noexcept { return iMark != 0; }
    void SetMark() noexcept { iMark = 1; }
    void ClearMark() noexcept { iMark = 0; }

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CLangDataView : public CStdSerializableObject
{
public:
    // The message of a refused move (moved carrier, new base).
    static constexpr const char* MOVE_CYCLE_MESSAGE = "Can't move a base datacarrier (%d) to a sub-datacarrier (%d)!";

    CLangDataView() = default;
    // Carriers and lookups; the scratch carrier is not copied.
    CLangDataView(const CLangDataView& other);
    CLangDataView& operator=(const CLangDataView& other);
    ~CLangDataView() override;

    // Only the root carrier 0 is left.
    void Reset();
    // No carrier at all.
    void Clear();
    // Empties both lookups; callers changing keys of carriers directly call it.
    void ClearLookup();

    // A new carrier for the object under the base at the position (-1
    // appends); returns its id.
    int AddCarrier(const CTorvaObject& obj, int idBase, int iPos);
    int AddCarrierById(int idModel, int idObj, int idBase, int iPos);
    // Moves the carrier under the base at the position; base -1 detaches.
    // Refused, with an error message, when the new base is the carrier
    // itself or lies below it; refused silently for the root and for ids
    // outside the view. False when refused.
    bool MoveCarrier(int id, int idBase, int iPos);
    void DetachCarrier(int id);
    // Clears the carrier and every carrier below it, unhooking redefinitions
    // on both sides; the slots stay. -1 clears the scratch carrier.
    void RemoveCarrier(int id);
    // The sub-carriers take the group's place in its base; then the group
    // goes. Nothing for the root.
    void DissolveGroup(int id);

    // The carrier; the scratch carrier for -1 and ids past the end. An id
    // below -1 raises CInvalidArgException.
    CLangDataCarrier& GetCarrier(int id);
    const CLangDataCarrier& GetCarrierConst(int id) const;
    int GetCarrierCount() const noexcept { return m_aCarriers.GetSize(); }
    bool IsEmpty() const noexcept { return m_aCarriers.IsEmpty(); }
    bool IsValidCarrier(int id) const noexcept { return id >= 0 && id < m_aCarriers.GetSize(); }

    // The attached carrier standing for the object; -1. Model id -1 means
    // the model of the first attached carrier from id 1 on.
    int FindCarrier(int idObj, int idModel);
    // Attached carriers at the address (and of the length, unless -1), in
    // address-lookup order; returns how many were appended.
    int FindCarriersAtAddress(int iAddr, CStdArray<int>& out, int nLength);
    // The outermost carrier that starts at the address; -1.
    int FindCarrierAtAddress(int iAddr, int nLength);
    void CollectCarriers(int id, int iOrder, CStdArray<int>& out, bool bClear) const;
    void CollectSubCarriers(int id, CStdArray<int>& out, bool bClear) const;
    int GetNextSibling(int id) const;
    int GetPrevSibling(int id) const;
    bool IsAncestor(int idAncestor, int id) const;
    // The largest end (address plus storage length) of any carrier; 0 when
    // none ends above 0. The storage length of a laid-out array counts all
    // its occurrences, so it is not multiplied by the array size again.
    int GetDataEnd() const;
    CStdString Dump(const CTorvaModel& model) const;

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    void BuildAddressLookup();
    void BuildObjectLookup();
    // True when the candidate base is the carrier or lies below it (also
    // when the base chain above the candidate is itself damaged).
    bool WouldMakeCycle(int id, int idBase) const;
    void ClearOne(int id);

    CStdArray<int> m_aidByAddress;
    CStdArray<int> m_aidByObject;
    mutable CLangDataCarrier m_scratch;
    CStdArray<CLangDataCarrier> m_aCarriers;
};

// CLangDataCarrier and CLangDataView.
#include "model/lang/LangDataView.h"

#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaModel.h"
#include "model/kernel/TorvaObject.h"
#include "model/kernel/TorvaArrays.h"
#include "model/lang/LangArrays.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <vector>

// ============================================================================
// CLangDataCarrier
// ============================================================================

CLangDataCarrier::~CLangDataCarrier() = default;

// Resets to neutral values: -1 stands for no type, address or link, while alignment and array size
// go back to 1, the value of a plain single item. RemoveCarrier leaves a slot in this state, so an
// idCarrier of -1 marks a freed slot.
void CLangDataCarrier::Clear()
{
    iMark = 0;
    iType = iAddrAbs = iAddrRel = -1;
    nAlignment = nArraySize = 1;
    nDecimals = nLength = nLengthLog = 0;
    idCarrier = idBase = idRedef = idModel = idObj = -1;
    aidRedefs.RemoveAll();
    aidSubs.RemoveAll();
}

// The base is recorded here but not entered in the base's aidSubs. AddCarrierById therefore passes
// -1 and lets MoveCarrier make both ends of the link.
void CLangDataCarrier::Init(int id, int base, int model, int object)
{
    Clear();
    idCarrier = id;
    idBase = base;
    idModel = model;
    idObj = object;
}

void CLangDataCarrier::InitId(int id)
{
    Clear();
    idCarrier = id;
}

// Reads the two lists first, then the fourteen ints, in exactly the order Save writes them;
// nLengthLog comes before nLength. A failed read returns false and leaves the fields read so far
// filled.
bool CLangDataCarrier::Load(CStdSerializer& serializer)
{
    Clear();
    if (!serializer.ReadIntArray(aidRedefs) || !serializer.ReadIntArray(aidSubs))
        return false;
    for (int* p : {&iMark, &iType, &iAddrAbs, &iAddrRel, &idModel, &idObj, &idCarrier, &idBase, &idRedef, &nAlignment,
                   &nArraySize, &nDecimals, &nLengthLog, &nLength})
        if (!serializer.ReadInt32(*p))
            return false;
    return true;
}

// Any change to this order or to the number of values must be made in Load too, since nothing in
// the stream names the fields.
bool CLangDataCarrier::Save(CStdSerializer& serializer) const
{
    if (!serializer.WriteIntArray(aidRedefs) || !serializer.WriteIntArray(aidSubs))
        return false;
    for (int v : {iMark, iType, iAddrAbs, iAddrRel, idModel, idObj, idCarrier, idBase, idRedef, nAlignment, nArraySize,
                  nDecimals, nLengthLog, nLength})
        if (!serializer.WriteInt32(v))
            return false;
    return true;
}

// ============================================================================
// CLangDataView: construction and the tree
// ============================================================================

CLangDataView::CLangDataView(const CLangDataView& other)
    : CStdSerializableObject(), m_aidByAddress(other.m_aidByAddress), m_aidByObject(other.m_aidByObject),
      m_aCarriers(other.m_aCarriers)
{
}

// The scratch carrier is not copied: it holds nothing that outlives a call.
CLangDataView& CLangDataView::operator=(const CLangDataView& other)
{
    if (this != &other)
    {
        m_aidByAddress = other.m_aidByAddress;
        m_aidByObject = other.m_aidByObject;
        m_aCarriers = other.m_aCarriers;
    }
    return *this;
}

CLangDataView::~CLangDataView() = default;

// Leaves one carrier, the root, at slot 0. Ids double as indexes into m_aCarriers, so the root has
// to be added first, before AddCarrierById hands out 1, 2 and so on.
void CLangDataView::Reset()
{
    Clear();
    CLangDataCarrier root;
    root.InitId(0);
    m_aCarriers.Add(root);
}

void CLangDataView::Clear()
{
    m_aCarriers.RemoveAll();
    ClearLookup();
}

// An empty list means "not built": the next find makes it again. Changing a carrier's address,
// length, model or object has to be followed by this, because the lists keep an order sorted by
// those values and are searched by bisection.
void CLangDataView::ClearLookup()
{
    m_aidByAddress.RemoveAll();
    m_aidByObject.RemoveAll();
}

// Ids below -1 raise; -1 and ids past the end get the scratch carrier. The reference points into
// m_aCarriers, so it must not be held across an Add, which may move the elements.
CLangDataCarrier& CLangDataView::GetCarrier(int id)
{
    if (id < -1)
        throw CInvalidArgException();
    if (IsValidCarrier(id))
        return m_aCarriers.GetData()[id];
    // Reset on every hand-out: a write through an unknown id is never seen
    // by a later reader.
    m_scratch.Clear();
    return m_scratch;
}

// Clears the shared scratch carrier even though the method is const, so a reference obtained for
// one unknown id is emptied by the next such call.
const CLangDataCarrier& CLangDataView::GetCarrierConst(int id) const
{
    if (id < -1)
        throw CInvalidArgException();
    if (IsValidCarrier(id))
        return m_aCarriers.GetData()[id];
    m_scratch.Clear();
    return m_scratch;
}

int CLangDataView::AddCarrier(const CTorvaObject& obj, int idBase, int iPos)
{
    return AddCarrierById(obj.GetModelId(), obj.GetObjectId(), idBase, iPos);
}

// The new id is the current size, so it equals the slot index. The carrier starts without a base,
// and if MoveCarrier refuses the base it stays that way; the id is returned all the same.
int CLangDataView::AddCarrierById(int idModel, int idObj, int idBase, int iPos)
{
    const int id = m_aCarriers.GetSize();
    CLangDataCarrier c;
    c.Init(id, -1, idModel, idObj);
    m_aCarriers.Add(c);
    MoveCarrier(id, idBase, iPos);
    ClearLookup();
    return id;
}

// True when id lies on the path from idBase up to the root, idBase itself included. With 5 under 2
// and 2 under the root, moving 2 below 5 visits 5, then 2, and is refused. A base of -1 or 0
// cannot close a loop, as the root never moves.
bool CLangDataView::WouldMakeCycle(int id, int idBase) const
{
    if (idBase <= 0)
        return false;
    // Walk up from the new base to the root. A tree has no path longer than
    // the number of carriers, so a longer walk means the chain above the new
    // base is already damaged: refuse rather than make it worse.
    int steps = m_aCarriers.GetSize() + 1;
    for (int cur = idBase; cur > 0; cur = GetCarrierConst(cur).idBase)
    {
        if (cur == id || --steps < 0)
            return true;
        if (!IsValidCarrier(cur))
            return false;
    }
    return false;
}

// Relinks both ends, the carrier's idBase and the base's aidSubs; its own sub-carriers travel with
// it. A base of -1 just detaches.
bool CLangDataView::MoveCarrier(int id, int idBase, int iPos)
{
    // The root never moves; a carrier or base outside the view is no move.
    if (id <= 0 || !IsValidCarrier(id) || (idBase != -1 && !IsValidCarrier(idBase)))
        return false;
    if (WouldMakeCycle(id, idBase))
    {
        CStdRunTimeInfo::Current().Error(MOVE_CYCLE_MESSAGE, id, idBase);
        return false;
    }
    CLangDataCarrier& c = GetCarrier(id);
    // A move within the same base only reorders. The id is taken out first, so iPos counts in the
    // list without it: moving 4 to position 2 in [4, 6, 9] gives [6, 9, 4]. If the base does not
    // list the id, the full relink below restores the entry.
    if (idBase != -1 && c.idBase == idBase)
    {
        CStdArray<int>& subs = GetCarrier(idBase).aidSubs;
        if (LangRemoveFirst(subs, id))
        {
            LangInsertOrAppend(subs, iPos, id);
            return true;
        }
    }
    DetachCarrier(id);
    if (idBase == -1)
        return true;
    GetCarrier(id).idBase = idBase;
    LangInsertOrAppend(GetCarrier(idBase).aidSubs, iPos, id);
    return true;
}

// Cuts the carrier from its base but keeps its aidSubs, so the subtree stays whole and can be
// attached elsewhere by MoveCarrier.
void CLangDataView::DetachCarrier(int id)
{
    CLangDataCarrier& c = GetCarrier(id);
    if (!c.IsAttached() || c.idBase == -1)
        return;
    LangRemoveFirst(GetCarrier(c.idBase).aidSubs, id);
    GetCarrier(id).idBase = -1;
}

// Undoes the redefinition links in both directions before emptying the slot, so no other carrier
// keeps pointing at it. The link from the base is left to the caller: RemoveCarrier detaches the
// top carrier and clears the rest together with their bases.
void CLangDataView::ClearOne(int id)
{
    CLangDataCarrier& c = GetCarrier(id);
    if (c.idRedef != -1)
    {
        const int redef = c.idRedef;
        LangRemoveFirst(GetCarrier(redef).aidRedefs, id);
        GetCarrier(id).idRedef = -1;
    }
    // Copy: the list is emptied while its carriers are told.
    const CStdArray<int> redefiners = GetCarrier(id).aidRedefs;
    for (int r : redefiners)
        if (r != id)
            GetCarrier(r).idRedef = -1;
    GetCarrier(id).Clear();
}

// Slots are emptied, not erased, because erasing one would shift the ids of the carriers behind
// it. For -1 just the scratch carrier and the lookups are reset.
void CLangDataView::RemoveCarrier(int id)
{
    if (id == -1)
    {
        m_scratch.Clear();
        ClearLookup();
        return;
    }
    if (id < -1)
        throw CInvalidArgException();
    // The sub-carriers go with their base: a carrier whose base slot was
    // cleared would be an orphan that no walk reaches and no lookup finds.
    CStdArray<int> subtree;
    // Must run before the clearing, which empties the aidSubs lists the walk follows.
    CollectSubCarriers(id, subtree, true);
    DetachCarrier(id);
    ClearOne(id);
    for (int s : subtree)
        if (s != id)
            ClearOne(s);
    ClearLookup();
}

// Removes a group but keeps its sub-carriers, which take its place in the base. With base list [4,
// 7, 9] and 7 holding [10, 11], the list becomes [4, 10, 11, 7, 9] and, once 7 is removed, [4, 10,
// 11, 9].
void CLangDataView::DissolveGroup(int id)
{
    if (id <= 0)
        return;
    const CLangDataCarrier& c = GetCarrierConst(id);
    if (!c.IsAttached())
        return;
    const int base = c.idBase;
    if (base == -1 || !GetCarrierConst(base).IsAttached() || c.aidSubs.IsEmpty())
    {
        RemoveCarrier(id);
        return;
    }
    const CStdArray<int> subs = c.aidSubs;
    CStdArray<int>& baseSubs = GetCarrier(base).aidSubs;
    int pos = LangFind(baseSubs, id);
    if (pos < 0)
        pos = baseSubs.GetSize();
    for (int s : subs)
    {
        baseSubs.InsertAt(pos++, s);
        GetCarrier(s).idBase = base;
    }
    // Without this RemoveCarrier would collect the sub-carriers just moved to the base and clear
    // them as well.
    GetCarrier(id).aidSubs.RemoveAll();
    RemoveCarrier(id);
}

// ============================================================================
// Lookups
// ============================================================================

namespace {

int Sign(long long d)
{
    return d < 0 ? -1 : (d > 0 ? 1 : 0);
}

} // namespace

void CLangDataView::BuildAddressLookup()
{
    // Only attached carriers take part; detached and cleared slots are left
    // as they are (a detached carrier may be attached again later).
    m_aidByAddress.RemoveAll();
    for (int i = 0; i < m_aCarriers.GetSize(); ++i)
        if (m_aCarriers.GetData()[i].IsAttached())
            m_aidByAddress.Add(i);
    std::stable_sort(m_aidByAddress.begin(), m_aidByAddress.end(), [this](int a, int b) {
        const CLangDataCarrier& x = m_aCarriers.GetData()[a];
        const CLangDataCarrier& y = m_aCarriers.GetData()[b];
        // Subtracting in 64 bits keeps the order right for addresses far apart: 2000000000 minus
        // -2000000000 does not fit an int.
        const int d = Sign(static_cast<long long>(x.iAddrAbs) - y.iAddrAbs);
        return d != 0 ? d < 0 : x.nLength < y.nLength;
    });
}

// Sorts by model, then object; the stable sort keeps equal keys in id order, so FindCarrier
// returns the lowest id among duplicates.
void CLangDataView::BuildObjectLookup()
{
    m_aidByObject.RemoveAll();
    for (int i = 0; i < m_aCarriers.GetSize(); ++i)
        if (m_aCarriers.GetData()[i].IsAttached())
            m_aidByObject.Add(i);
    std::stable_sort(m_aidByObject.begin(), m_aidByObject.end(), [this](int a, int b) {
        const CLangDataCarrier& x = m_aCarriers.GetData()[a];
        const CLangDataCarrier& y = m_aCarriers.GetData()[b];
        return x.idModel != y.idModel ? x.idModel < y.idModel : x.idObj < y.idObj;
    });
}

int CLangDataView::FindCarrier(int idObj, int idModel)
{
    if (idObj == -1)
        return -1;
    if (m_aidByObject.IsEmpty())
        BuildObjectLookup();
    // Without a model, the model of the first attached carrier after the root is used; carriers of
    // other models are then not found.
    if (idModel == -1)
        for (int i = 1; i < m_aCarriers.GetSize(); ++i)
            if (m_aCarriers.GetData()[i].IsAttached())
            {
                idModel = m_aCarriers.GetData()[i].idModel;
                break;
            }
    const int* first = m_aidByObject.begin();
    const int* last = m_aidByObject.end();
    // The searched value 0 is a dummy: the comparison takes its key from the captured idModel and
    // idObj.
    const int* it = std::lower_bound(first, last, 0, [&](int c, int) {
        const CLangDataCarrier& x = m_aCarriers.GetData()[c];
        return x.idModel != idModel ? x.idModel < idModel : x.idObj < idObj;
    });
    if (it != last)
    {
        const CLangDataCarrier& x = m_aCarriers.GetData()[*it];
        if (x.idModel == idModel && x.idObj == idObj)
            return *it;
    }
    return -1;
}

// Appends to out without emptying it and returns the number added by this call. With lengths 2, 4
// and 4 at one address, nLength 4 adds two carriers and -1 adds all three.
int CLangDataView::FindCarriersAtAddress(int iAddr, CStdArray<int>& out, int nLength)
{
    if (m_aidByAddress.IsEmpty())
        BuildAddressLookup();
    const int* first = m_aidByAddress.begin();
    const int* last = m_aidByAddress.end();
    const int wanted = nLength == -1 ? -1 : nLength;
    // A wanted length of -1 sorts before any length of 0 or more, so the search lands on the first
    // carrier at the address.
    const int* it = std::lower_bound(first, last, 0, [&](int c, int) {
        const CLangDataCarrier& x = m_aCarriers.GetData()[c];
        return x.iAddrAbs != iAddr ? x.iAddrAbs < iAddr : x.nLength < wanted;
    });
    int n = 0;
    for (; it != last; ++it)
    {
        const CLangDataCarrier& x = m_aCarriers.GetData()[*it];
        if (x.iAddrAbs != iAddr || (nLength != -1 && x.nLength != nLength))
            break;
        out.Add(*it);
        ++n;
    }
    return n;
}

// Picks the outermost match, the first whose base is not among the matches. If group 3 (length 6)
// and its sub-carrier 5 (length 2) both start at 8, the matches are 5, 3; 5 is skipped for its
// base and 3 is returned.
int CLangDataView::FindCarrierAtAddress(int iAddr, int nLength)
{
    CStdArray<int> found;
    FindCarriersAtAddress(iAddr, found, nLength);
    for (int id : found)
        if (LangFind(found, GetCarrierConst(id).idBase) < 0)
            return id;
    return -1;
}

// ============================================================================
// Walks and queries
// ============================================================================

void CLangDataView::CollectCarriers(int id, int iOrder, CStdArray<int>& out, bool bClear) const
{
    if (bClear)
        out.RemoveAll();
    if (!IsValidCarrier(id))
        return;
    // A detached or cleared carrier lists nothing; the root has no base either and is let through.
    if (id != 0 && GetCarrierConst(id).idBase == -1)
        return;
    struct SFrame
    {
        int id;
        // Index of the sub-carrier to enter next, and so also the number already dealt with.
        int next;
    };
    std::vector<SFrame> stack{{id, 0}};
    // Limits the steps down to the number of carriers, so that a loop in damaged links still ends.
    long long budget = m_aCarriers.GetSize();
    if (iOrder == LANG_WALK_PRE)
        out.Add(id);
    while (!stack.empty())
    {
        SFrame& f = stack.back();
        const CLangDataCarrier& c = GetCarrierConst(f.id);
        // For group 1 with sub-carriers 2, 3, 4 this gives 2, 1, 3, 4; pre-order gives 1, 2, 3, 4
        // and post-order 2, 3, 4, 1.
        if (iOrder == LANG_WALK_IN && f.next == (c.aidSubs.IsEmpty() ? 0 : 1))
        {
            // A leaf is listed at once; a group after its first sub-tree.
            if (c.aidSubs.IsEmpty() || f.next == 1)
                out.Add(f.id);
        }
        if (f.next < c.aidSubs.GetSize())
        {
            const int sub = c.aidSubs.GetData()[f.next++];
            if (!IsValidCarrier(sub) || --budget < 0)
                continue;
            if (iOrder == LANG_WALK_PRE)
                out.Add(sub);
            // May reallocate the stack and leave f dangling, hence the continue right after it.
            stack.push_back(SFrame{sub, 0});
            continue;
        }
        const int done = f.id;
        stack.pop_back();
        if (iOrder == LANG_WALK_POST)
            out.Add(done);
    }
}

// Lists the carriers below id in pre-order, without id itself. Unlike CollectCarriers it accepts a
// detached start, which lets RemoveCarrier clear a detached subtree too.
void CLangDataView::CollectSubCarriers(int id, CStdArray<int>& out, bool bClear) const
{
    if (bClear)
        out.RemoveAll();
    if (!IsValidCarrier(id))
        return;
    std::vector<std::pair<int, int>> stack{{id, 0}};
    long long budget = m_aCarriers.GetSize();
    while (!stack.empty())
    {
        auto& [cur, next] = stack.back();
        const CLangDataCarrier& c = GetCarrierConst(cur);
        if (next >= c.aidSubs.GetSize())
        {
            stack.pop_back();
            continue;
        }
        const int sub = c.aidSubs.GetData()[next++];
        if (!IsValidCarrier(sub) || --budget < 0)
            continue;
        out.Add(sub);
        stack.emplace_back(sub, 0);
    }
}

int CLangDataView::GetNextSibling(int id) const
{
    const CLangDataCarrier& c = GetCarrierConst(id);
    if (id <= 0 || c.idBase == -1)
        return -1;
    const CStdArray<int>& subs = GetCarrierConst(c.idBase).aidSubs;
    const int pos = LangFind(subs, id);
    // The position is -1 when the base does not list the id; without the first test, -1 + 1 would
    // return the base's first sub-carrier.
    return pos >= 0 && pos + 1 < subs.GetSize() ? subs.GetData()[pos + 1] : -1;
}

int CLangDataView::GetPrevSibling(int id) const
{
    const CLangDataCarrier& c = GetCarrierConst(id);
    if (id <= 0 || c.idBase == -1)
        return -1;
    const CStdArray<int>& subs = GetCarrierConst(c.idBase).aidSubs;
    const int pos = LangFind(subs, id);
    // Covers both the first sub-carrier (0) and an id missing from the list (-1).
    return pos > 0 ? subs.GetData()[pos - 1] : -1;
}

// Starts at the base of id, so a carrier is not its own ancestor. The step limit ends the walk if
// the chain loops.
bool CLangDataView::IsAncestor(int idAncestor, int id) const
{
    if (!IsValidCarrier(idAncestor) || !IsValidCarrier(id))
        return false;
    if (!GetCarrierConst(idAncestor).IsAttached() || !GetCarrierConst(id).IsAttached())
        return false;
    int steps = m_aCarriers.GetSize() + 1;
    for (int cur = GetCarrierConst(id).idBase; IsValidCarrier(cur) && steps-- > 0; cur = GetCarrierConst(cur).idBase)
        if (cur == idAncestor)
            return true;
    return false;
}

// The highest address plus length, one past the last byte: address 8 with length 6 gives 14. A
// cleared slot yields -1 + 0 and cannot raise the starting 0, which is also the result for an
// empty view.
int CLangDataView::GetDataEnd() const
{
    long long best = 0;
    for (const CLangDataCarrier& c : m_aCarriers)
    {
        // A laid-out length already counts every occurrence of an array.
        const long long end = static_cast<long long>(c.iAddrAbs) + c.nLength;
        if (end > best)
            best = end;
    }
    return static_cast<int>(best);
}

CStdString CLangDataView::Dump(const CTorvaModel& model) const
{
    CStdArray<int> order;
    order.Add(0);
    for (int sub : GetCarrierConst(0).aidSubs)
        CollectCarriers(sub, LANG_WALK_PRE, order, false);
    CStdString text;
    text.Preallocate(70 * order.GetSize());
    for (int id : order)
    {
        const CLangDataCarrier& c = GetCarrierConst(id);
        // An object id means something only within its own model, so for a carrier of another
        // model the names are asked for with -1; the raw idObj is still printed.
        const int object = c.idModel == model.GetModelId() ? c.idObj : -1;
        int depth = 0;
        int steps = m_aCarriers.GetSize() + 1;
        // A base below -1 (a damaged file) ends the chain as -1 does.
        for (int b = c.idBase; b >= 0 && steps-- > 0; b = GetCarrierConst(b).idBase)
            ++depth;
        CStdString indent;
        for (int i = 0; i < depth; ++i)
            indent += "   ";
        text.AppendFormat("%s%s [%s] (%d, %d, %d, %d), (%d, %d, %d, %d, %d, %d, %d) [", indent.GetString(),
                          model.GetSymbolText(object).GetString(), model.GetValueText(object).GetString(), c.idObj,
                          c.idCarrier, c.idBase, c.idRedef, c.iType, c.nAlignment, c.nLength, c.nLengthLog,
                          c.nArraySize, c.iAddrAbs, c.iAddrRel);
        for (int i = 0; i < c.aidSubs.GetSize(); ++i)
            text.AppendFormat("%s%d", i == 0 ? "" : ", ", c.aidSubs.GetData()[i]);
        text += "]\n";
    }
    return text;
}

// Clear also drops the lookups, which would otherwise keep ids of the replaced carriers.
bool CLangDataView::Load(CStdSerializer& serializer)
{
    Clear();
    return LangLoadList(serializer, m_aCarriers, CLangDataCarrier::MIN_STORED_BYTES);
}

// The lookups are not stored, as the finds rebuild them from the carriers.
bool CLangDataView::Save(CStdSerializer& serializer) const
{
    return TorvaSaveEntries(serializer, m_aCarriers);
}

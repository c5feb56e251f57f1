// CLangDataTransfer, CLangSeqStatement and CLangSeqList.
#include "model/lang/LangSeqList.h"

#include "model/kernel/TorvaHyperPath.h"
#include "model/lang/LangArrays.h"
#include "model/lang/LangModel.h"

#include <vector>

// ============================================================================
// CLangDataTransfer
// ============================================================================

CLangDataTransfer::~CLangDataTransfer() = default;

void CLangDataTransfer::Clear()
{
    *this = CLangDataTransfer();
}

bool CLangDataTransfer::operator==(const CLangDataTransfer& o) const
{
    return iType == o.iType && idTransfer == o.idTransfer && idStat == o.idStat && idModelFrom == o.idModelFrom &&
           idObjFrom == o.idObjFrom && iReservedFrom1 == o.iReservedFrom1 && iReservedFrom2 == o.iReservedFrom2 &&
           idModelTo == o.idModelTo && idObjTo == o.idObjTo && iReservedTo1 == o.iReservedTo1 &&
           iReservedTo2 == o.iReservedTo2;
}

bool CLangDataTransfer::Load(CStdSerializer& serializer)
{
    Clear();
    // The order of this list is the stored order and must stay the same as in Save. After a failed
    // read the remaining fields keep the -1 set by Clear.
    for (int* p : {&iType, &idTransfer, &idStat, &idModelFrom, &idObjFrom, &iReservedFrom1, &iReservedFrom2, &idModelTo,
                   &idObjTo, &iReservedTo1, &iReservedTo2})
    {
        int v = -1;
        if (!serializer.ReadInt32(v))
            return false;
        *p = v;
    }
    return true;
}

bool CLangDataTransfer::Save(CStdSerializer& serializer) const
{
    for (int v : {iType, idTransfer, idStat, idModelFrom, idObjFrom, iReservedFrom1, iReservedFrom2, idModelTo, idObjTo,
                  iReservedTo1, iReservedTo2})
        if (!serializer.WriteInt32(v))
            return false;
    return true;
}

// ============================================================================
// CLangSeqStatement
// ============================================================================

CLangSeqStatement::~CLangSeqStatement() = default;

void CLangSeqStatement::Clear()
{
    bDeadCode = false;
    nHashCode = 0;
    iType = LANG_SEQ_ROOT;
    idObj = idSeq = idSeqBase = idStat = -1;
    aidSubs.RemoveAll();
    aidNext.RemoveAll();
}

void CLangSeqStatement::InitId(int id)
{
    Clear();
    idSeq = id;
}

bool CLangSeqStatement::Load(CStdSerializer& serializer)
{
    Clear();
    return serializer.ReadChar(bDeadCode) && serializer.ReadInt32(nHashCode) && serializer.ReadInt32(iType) &&
           serializer.ReadInt32(idObj) && serializer.ReadInt32(idSeq) && serializer.ReadInt32(idSeqBase) &&
           serializer.ReadInt32(idStat) && serializer.ReadIntArray(aidSubs) && serializer.ReadIntArray(aidNext);
}

bool CLangSeqStatement::Save(CStdSerializer& serializer) const
{
    return serializer.WriteChar(bDeadCode) && serializer.WriteInt32(nHashCode) && serializer.WriteInt32(iType) &&
           serializer.WriteInt32(idObj) && serializer.WriteInt32(idSeq) && serializer.WriteInt32(idSeqBase) &&
           serializer.WriteInt32(idStat) && serializer.WriteIntArray(aidSubs) && serializer.WriteIntArray(aidNext);
}

// ============================================================================
// CLangSeqList
// ============================================================================

CLangSeqList::CLangSeqList(const CLangSeqList& other) : CStdSerializableObject(), m_aEntries(other.m_aEntries) {}

CLangSeqList& CLangSeqList::operator=(const CLangSeqList& other)
{
    // The scratch entry is not copied, as it holds nothing that belongs to the list.
    if (this != &other)
        m_aEntries = other.m_aEntries;
    return *this;
}

CLangSeqList::~CLangSeqList() = default;

void CLangSeqList::Reset()
{
    m_aEntries.RemoveAll();
    CLangSeqStatement root;
    // The root takes index 0, so the first entry added after a reset gets index 1.
    root.InitId(0);
    m_aEntries.Add(root);
}

void CLangSeqList::Clear()
{
    m_aEntries.RemoveAll();
}

// Call Reset first: in a list emptied by Clear, the new entry would take index 0, which LinkEntry
// never links. With an invalid base the entry is still added and its index returned, but it stays
// unlinked.
int CLangSeqList::AddEntry(int idSeqBase, int idObj, int iType, int idStat)
{
    const int index = m_aEntries.Add(CLangSeqStatement());
    CLangSeqStatement& e = m_aEntries[index];
    e.idObj = idObj;
    e.idSeq = index;
    e.iType = iType;
    e.idStat = idStat;
    LinkEntry(index, idSeqBase);
    return index;
}

void CLangSeqList::UnlinkEntry(int index)
{
    if (index == 0)
        return;
    // An invalid index yields the scratch entry, whose base is -1, so nothing is removed from any
    // list.
    CLangSeqStatement& e = GetStatement(index);
    if (e.idSeqBase != -1)
        LangRemoveFirst(GetStatement(e.idSeqBase).aidSubs, index);
    GetStatement(index).idSeqBase = -1;
}

void CLangSeqList::LinkEntry(int index, int idSeqBase)
{
    // An index or base outside the list is linked nowhere: no sub-entry list
    // may name an entry that does not exist.
    if (index == 0 || !IsValidIndex(index))
        return;
    // Unlinking comes before the base is checked, so a base of -1 or an invalid one detaches the
    // entry. Moving entry 4 from base 1 to base 2 takes 4 out of the sub-entries of 1 and appends
    // it to those of 2.
    UnlinkEntry(index);
    if (idSeqBase == -1 || !IsValidIndex(idSeqBase))
        return;
    GetStatement(index).idSeqBase = idSeqBase;
    GetStatement(idSeqBase).aidSubs.Add(index);
}

// The scratch entry is reset every time it is handed out: a write through an
// invalid index must not show up in the next reader's entry.
CLangSeqStatement& CLangSeqList::GetStatement(int index)
{
    if (IsValidIndex(index))
        return m_aEntries.GetData()[index];
    m_scratch.Clear();
    return m_scratch;
}

const CLangSeqStatement& CLangSeqList::GetStatementConst(int index) const
{
    if (IsValidIndex(index))
        return m_aEntries.GetData()[index];
    // The scratch entry is mutable so that this const method can reset it. Its reference is good
    // only until the next request with an invalid index.
    m_scratch.Clear();
    return m_scratch;
}

int CLangSeqList::CountSubEntries(int index) const
{
    CStdArray<int> below;
    CollectEntries(index, 1, below, true);
    // Pre-order lists the entry itself first, hence the minus one; an invalid index lists nothing
    // and counts as 0.
    return below.IsEmpty() ? 0 : below.GetSize() - 1;
}

void CLangSeqList::CollectEntries(int index, int iOrder, CStdArray<int>& out, bool bClear) const
{
    if (bClear)
        out.RemoveAll();
    if (m_aEntries.IsEmpty() || !IsValidIndex(index) || iOrder < 1 || iOrder > 3)
        return;
    // Iterative walk, at most one visit per entry: damaged sub-entry lists
    // (an entry listed twice, a cycle) cannot make it run on.
    struct SFrame
    {
        int index;
        int next;
    };
    // Example with entry 0 over 1 and 2, and 1 over 3: order 1 gives 0, 1, 3, 2; order 2 gives 1,
    // 0; order 3 gives 3, 1, 2, 0.
    std::vector<SFrame> stack{{index, 0}};
    long long budget = m_aEntries.GetSize();
    if (iOrder == 1)
        out.Add(index);
    while (!stack.empty())
    {
        SFrame& f = stack.back();
        const CLangSeqStatement& e = GetStatementConst(f.index);
        // next is 1 just after the first sub-entry has been dealt with. An entry without
        // sub-entries never gets there, so order 2 leaves it out.
        if (iOrder == 2 && f.next == 1)
            out.Add(f.index);
        if (f.next < e.aidSubs.GetSize())
        {
            // next is advanced before the push below, which may move the frames and leave f
            // dangling.
            const int sub = e.aidSubs.GetData()[f.next++];
            // Each descent uses up one unit. An intact tree of 5 entries needs 4, so the limit
            // does not cut it short; once it is spent, further sub-entries are skipped and the
            // open frames just finish.
            if (!IsValidIndex(sub) || --budget < 0)
                continue;
            if (iOrder == 1)
                out.Add(sub);
            stack.push_back(SFrame{sub, 0});
            continue;
        }
        // Copied out because pop_back destroys the frame that f refers to.
        const int done = f.index;
        stack.pop_back();
        if (iOrder == 3)
            out.Add(done);
    }
}

int CLangSeqList::FindScopeEntry(int index, CLangModel& model) const
{
    int steps = m_aEntries.GetSize() + 1;
    // The entry itself is tested first, then its bases. The root entry is of neither kind and has
    // base -1, so reaching it ends the search with -1.
    for (int i = index; IsValidIndex(i) && steps-- > 0; i = GetStatementConst(i).idSeqBase)
    {
        const CLangSeqStatement& e = GetStatementConst(i);
        if (e.iType == LANG_SEQ_CARRIER)
            return i;
        if (e.iType == LANG_SEQ_STATEMENT)
        {
            const CTorvaObject& o = model.GetObjectConst(e.idObj);
            if (o.IsDeclaration() && (o.GetFlags() & 0x100) != 0)
                return i;
        }
    }
    return -1;
}

void CLangSeqList::GetPath(int index, CTorvaHyperPath& path) const
{
    CStdArray<int> chain;
    int steps = m_aEntries.GetSize() + 1;
    for (int i = index; i != -1 && steps-- > 0; i = GetStatementConst(i).idSeqBase)
    {
        // Inserting at the front turns the upward walk into a top-down path: entry 7 under 3 under
        // 0 gives 0, 3, 7. An index of -1 gives an empty path.
        chain.InsertAt(0, i);
        if (!IsValidIndex(i))
            break;
    }
    path.SetPath(chain);
}

bool CLangSeqList::Load(CStdSerializer& serializer)
{
    m_aEntries.RemoveAll();
    // The minimum of 33 bytes is 1 for the dead-code mark, 24 for six int32 and 8 for the two
    // empty lists.
    return LangLoadList(serializer, m_aEntries, CLangSeqStatement::MIN_STORED_BYTES);
}

bool CLangSeqList::Save(CStdSerializer& serializer) const
{
    if (!serializer.WriteInt32(m_aEntries.GetSize()))
        return false;
    // Entries are written in index order, since bases and sub-entry lists refer to them by
    // position.
    for (const CLangSeqStatement& e : m_aEntries)
        if (!e.Save(serializer))
            return false;
    return true;
}

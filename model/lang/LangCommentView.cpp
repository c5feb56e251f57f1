// CLangTokenRange, CLangCommentString, CLangComment and CLangCommentView:
// records, rows, strings, transfers, queries, dump and stored form. The
// comment pass is in LangCommentBuild.cpp.
#include "model/lang/LangCommentView.h"

#include "model/lang/LangArrays.h"
#include "model/lang/LangModel.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <utility>
#include <vector>

// ============================================================================
// Records
// ============================================================================

CLangTokenRange::~CLangTokenRange() = default;

// Clears first, so a read that fails part way leaves the later fields unset instead of holding an
// old range.
bool CLangTokenRange::Load(CStdSerializer& serializer)
{
    Clear();
    return serializer.ReadInt32(iZoneBegin) && serializer.ReadInt32(iZoneEnd) && serializer.ReadInt32(iObjBegin) &&
           serializer.ReadInt32(iObjEnd);
}

bool CLangTokenRange::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(iZoneBegin) && serializer.WriteInt32(iZoneEnd) && serializer.WriteInt32(iObjBegin) &&
           serializer.WriteInt32(iObjEnd);
}

CLangCommentString::~CLangCommentString() = default;

void CLangCommentString::Clear()
{
    iKind = iColumn = iCompound = iOffset = -1;
    strText.Empty();
}

// The position between sub-rows is kept only for the three mid kinds; for any other kind iCompound
// becomes -1, whatever the caller passed. A comment between sub-rows 2 and 3 is thus stored with
// 2, while one in the begin zone gets -1.
void CLangCommentString::Set(int kind, CStdString text, int compound, int column, int offset)
{
    iKind = kind;
    strText = std::move(text);
    iCompound = kind >= LANG_COMMENT_BEFORE_COMPOUND_MID && kind <= LANG_COMMENT_AFTER_COMPOUND_MID ? compound : -1;
    iColumn = column;
    iOffset = offset;
}

// Both tables come from the same .def list, included once per column, and are indexed by the kind
// itself. The order of the entries there must therefore match the values of the kinds.
CStdString CLangCommentString::GetKindText(int kind, bool bShort)
{
    static const char* const kShort[] = {
#define LANG_COMMENT_KIND(id, shortText, longText) shortText,
#include "model/lang/LangCommentKinds.def"
#undef LANG_COMMENT_KIND
    };
    static const char* const kLong[] = {
#define LANG_COMMENT_KIND(id, shortText, longText) longText,
#include "model/lang/LangCommentKinds.def"
#undef LANG_COMMENT_KIND
    };
    // LANG_COMMENT_EMPTY_LINE counts as the last kind here: a kind added after it would be
    // reported as unknown until this bound is moved.
    if (kind < 0 || kind > LANG_COMMENT_EMPTY_LINE)
        return CStdString(bShort ? "???" : "unknown");
    return CStdString(bShort ? kShort[kind] : kLong[kind]);
}

// SplitComment uses this to decide which strings go to the split object. Empty lines and the
// before and inside kinds all answer false.
bool CLangCommentString::IsAfterKind(int kind) noexcept
{
    return kind == LANG_COMMENT_AFTER_SINGLE || kind == LANG_COMMENT_AFTER_COMPOUND_BEGIN ||
           kind == LANG_COMMENT_AFTER_COMPOUND_MID || kind == LANG_COMMENT_AFTER_COMPOUND_END;
}

// The stored order is kind, column, compound, offset, text, which differs from the parameter order
// of Set. Load and Save must be changed together.
bool CLangCommentString::Load(CStdSerializer& serializer)
{
    Clear();
    return serializer.ReadInt32(iKind) && serializer.ReadInt32(iColumn) && serializer.ReadInt32(iCompound) &&
           serializer.ReadInt32(iOffset) && serializer.ReadString(strText);
}

bool CLangCommentString::Save(CStdSerializer& serializer) const
{
    return serializer.WriteInt32(iKind) && serializer.WriteInt32(iColumn) && serializer.WriteInt32(iCompound) &&
           serializer.WriteInt32(iOffset) && serializer.WriteString(strText);
}

CLangComment::~CLangComment() = default;

// Also the way a row is freed: RemoveComment clears it in place and lists its id, so the positions
// of the other rows do not shift.
void CLangComment::Clear()
{
    idCom = idComBase = idObj = -1;
    aidSubComs.RemoveAll();
    aStrings.RemoveAll();
    tokRange.Clear();
}

// Sets the row's own fields only. The base row's aidSubComs is not touched, which is why
// NewComment passes -1 here and leaves the base to LinkComment.
void CLangComment::Init(int id, int base, int object)
{
    Clear();
    idCom = id;
    idComBase = base;
    idObj = object;
}

void CLangComment::InitId(int id)
{
    Clear();
    idCom = id;
}

// Unlike the code view, the sub-row ids are part of the stored form, so the tree is back after
// loading without a rebuild. The string count is checked against the bytes left before the list is
// sized.
bool CLangComment::Load(CStdSerializer& serializer)
{
    Clear();
    if (!serializer.ReadInt32(idCom) || !serializer.ReadInt32(idComBase) || !serializer.ReadInt32(idObj) ||
        !serializer.ReadIntArray(aidSubComs) ||
        !LangLoadList(serializer, aStrings, CLangCommentString::MIN_STORED_BYTES))
        return false;
    return tokRange.Load(serializer);
}

bool CLangComment::Save(CStdSerializer& serializer) const
{
    // The string count is written by hand because LangLoadList expects it in front of the
    // elements. The token range comes last, as in Load.
    if (!serializer.WriteInt32(idCom) || !serializer.WriteInt32(idComBase) || !serializer.WriteInt32(idObj) ||
        !serializer.WriteIntArray(aidSubComs) || !serializer.WriteInt32(aStrings.GetSize()))
        return false;
    for (const CLangCommentString& s : aStrings)
        if (!s.Save(serializer))
            return false;
    return tokRange.Save(serializer);
}

// ============================================================================
// CLangCommentView: rows
// ============================================================================

CLangCommentView::CLangCommentView(const CLangCommentView& other)
    : CStdSerializableObject(), m_aComments(other.m_aComments), m_aidFree(other.m_aidFree),
      m_aidIgnoredTokens(other.m_aidIgnoredTokens)
{
}

CLangCommentView& CLangCommentView::operator=(const CLangCommentView& other)
{
    if (this != &other)
    {
        // The index describes the rows about to be replaced; it is dropped here and built again
        // from the new rows at the next FindRowToEdit.
        ForgetRowIndex();
        m_aComments = other.m_aComments;
        m_aidFree = other.m_aidFree;
        m_aidIgnoredTokens = other.m_aidIgnoredTokens;
    }
    return *this;
}

CLangCommentView::~CLangCommentView() = default;

void CLangCommentView::Clear()
{
    ForgetRowIndex();
    m_aComments.RemoveAll();
    m_aidFree.RemoveAll();
    m_aidIgnoredTokens.RemoveAll();
}

// A bad row gives the shared scratch row, so writes to it are lost at the next bad lookup. The
// reference to a real row holds only until the array grows, so callers fetch the row again after
// NewComment.
CLangComment& CLangCommentView::GetComment(int row)
{
    if (IsValidRow(row))
        return m_aComments.GetData()[row];
    m_scratch.Clear();
    return m_scratch;
}

// Even this const lookup clears the scratch row, so a scratch reference obtained earlier is
// emptied by it.
const CLangComment& CLangCommentView::GetCommentConst(int row) const
{
    if (IsValidRow(row))
        return m_aComments.GetData()[row];
    m_scratch.Clear();
    return m_scratch;
}

// Scans all rows. An idObj of -1 matches the first row without an object, such as a root row or a
// freed one, whereas FindRowToEdit answers -1 for it.
int CLangCommentView::FindCommentRow(int idObj) const
{
    for (int i = 0; i < m_aComments.GetSize(); ++i)
        if (m_aComments.GetData()[i].idObj == idObj)
            return i;
    return -1;
}

int CLangCommentView::FindRowToEdit(int idObj)
{
    // The first row that names the object, as FindCommentRow finds it, from
    // the index: an edit of a model with a row per statement looks up rows
    // as often as it has statements.
    if (idObj == -1)
        return -1;
    // Rows added since the last lookup are not in the index yet.
    IndexNewRows();
    const auto it = m_rowsByObject.find(idObj);
    if (it == m_rowsByObject.end())
        return -1;
    int first = -1;
    for (int row : it->second)
    {
        // Index entries are never corrected when a row is freed or given another object, so each
        // one is checked against the row as it is now. The lowest match is taken because reused
        // rows are appended out of order: a list of 8, 3 gives 3.
        const CLangComment& c = m_aComments.GetData()[row];
        if (c.IsUsed() && c.idObj == idObj && (first == -1 || row < first))
            first = row;
    }
    return first;
}

CLangComment& CLangCommentView::FindComment(int idObj)
{
    return GetComment(FindCommentRow(idObj));
}

const CLangComment& CLangCommentView::FindCommentConst(int idObj) const
{
    return GetCommentConst(FindCommentRow(idObj));
}

// Takes the row freed last, else appends one. iPos is the place among the base's sub-rows; -1 puts
// it at the end.
int CLangCommentView::NewComment(int idComBase, int idObj, int iPos)
{
    int row;
    if (!m_aidFree.IsEmpty())
    {
        row = m_aidFree[m_aidFree.GetSize() - 1];
        m_aidFree.RemoveAt(m_aidFree.GetSize() - 1);
    }
    else
    {
        row = m_aComments.Add(CLangComment());
    }
    // The base starts at -1 and LinkComment sets both sides of the link, so a base outside the
    // view leaves a detached row and not a dangling base id. IndexRow reads idObj and so has to
    // follow Init.
    GetComment(row).Init(row, -1, idObj);
    IndexRow(row);
    LinkComment(row, idComBase, iPos);
    return row;
}

// Makes a row for the same object as src; its strings and sub-rows are not copied.
int CLangCommentView::NewCommentFor(int idComBase, const CLangComment& src, int iPos)
{
    const int idObj = src.idObj; // src may live in the array that grows
    return NewComment(idComBase, idObj, iPos);
}

// Takes the row out of its base's list and sets its base to -1. Its own sub-rows stay linked to
// it. Row 0 is never unlinked.
void CLangCommentView::UnlinkComment(int row)
{
    if (row == 0 || !IsValidRow(row))
        return;
    CLangComment& c = GetComment(row);
    if (c.idComBase != -1)
        LangRemoveFirst(GetComment(c.idComBase).aidSubComs, row);
    GetComment(row).idComBase = -1;
}

void CLangCommentView::LinkComment(int row, int idComBase, int iPos)
{
    if (row == 0 || !IsValidRow(row))
        return;
    // Unlinking comes first, so iPos counts the list without this row. With sub-rows 4, 5, 6,
    // moving row 4 to position 1 gives 5, 4, 6.
    UnlinkComment(row);
    if (idComBase == -1 || !IsValidRow(idComBase))
        return;
    GetComment(row).idComBase = idComBase;
    LangInsertOrAppend(GetComment(idComBase).aidSubComs, iPos, row);
}

// Frees the row with its whole subtree. An id of -1 or an already freed row is ignored, but any
// other id outside the view throws.
void CLangCommentView::RemoveComment(int row)
{
    if (row == -1)
        return;
    if (!IsValidRow(row))
        throw CInvalidArgException();
    if (!GetComment(row).IsUsed())
        return;
    // Post-order over the subtree, one visit per row at most.
    CStdArray<int> rows;
    // Collected before anything is cleared, since clearing a row also empties the sub-row list the
    // walk follows. Post-order lists the row itself last, so it is the first one NewComment
    // reuses.
    CollectComments(row, LANG_WALK_POST, rows, true);
    for (int r : rows)
    {
        // Only the top row has a base that survives, so only it must be taken out of a sub-row
        // list; the lists of the rows below are cleared anyway.
        if (r != row)
            GetComment(r).idComBase = -1;
        else
            UnlinkComment(r);
        GetComment(r).Clear();
        m_aidFree.Add(r);
    }
}

// Rows without an object, such as the root that Build makes, are kept. A row whose object is
// invalid or unused goes together with its sub-rows, even when their objects are still in use.
void CLangCommentView::RemoveUnusedComments(CLangModel& model)
{
    for (int i = 0; i < m_aComments.GetSize(); ++i)
    {
        const CLangComment& c = m_aComments.GetData()[i];
        if (!c.IsUsed() || c.idObj == -1)
            continue;
        // Removing rows while walking works because RemoveComment never shrinks the array;
        // sub-rows freed here are skipped when the loop reaches them.
        if (!model.IsValidObjectId(c.idObj) || model.GetObjectConst(c.idObj).IsUnused())
            RemoveComment(i);
    }
}

// Does for the listed objects what RemoveUnusedComments does for all, but finds the rows through
// the index instead of a scan. Listed objects that are still in use keep their rows.
void CLangCommentView::RemoveCommentsOf(CLangModel& model, const CStdArray<int>& objects)
{
    IndexNewRows();
    const auto unused = [&](int idObj) {
        return idObj != -1 && (!model.IsValidObjectId(idObj) || model.GetObjectConst(idObj).IsUnused());
    };
    // Gathered first and removed later, so that no row is freed while the index lists are being
    // read.
    std::vector<int> rows;
    for (int idObj : objects)
    {
        const auto it = m_rowsByObject.find(idObj);
        if (it == m_rowsByObject.end() || !unused(idObj))
            continue;
        for (int row : it->second)
        {
            const CLangComment& c = m_aComments.GetData()[row];
            if (c.IsUsed() && c.idObj == idObj)
                rows.push_back(row);
        }
        // The object is gone: a new object that takes its id starts
        // without rows.
        m_rowsByObject.erase(it);
    }
    // The same row can be listed twice, because IndexRow appends without looking for an earlier
    // entry.
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    // In row order, as the walk over every row frees them; a row freed
    // with the sub-rows of one before it is passed over.
    for (int row : rows)
    {
        if (m_aComments.GetData()[row].IsUsed())
            RemoveComment(row);
    }
}

// The entry under the old object stays in the index; FindRowToEdit passes over it because the row
// no longer names that object. Assigning idObj directly on an indexed row would leave it
// unfindable under the new object.
void CLangCommentView::SetCommentObject(int row, int idObj)
{
    if (!IsValidRow(row))
        return;
    GetComment(row).idObj = idObj;
    IndexRow(row);
}

// Brings the index up to the present array size by reading only the tail. With 10 rows indexed and
// 12 in the array, rows 10 and 11 are read.
void CLangCommentView::IndexNewRows()
{
    // Fewer rows than were indexed means the array was cut, so the entries can point past its end
    // and the whole index is built anew.
    const int n = m_aComments.GetSize();
    if (m_nIndexedRows > n)
        ForgetRowIndex();
    for (int row = m_nIndexedRows; row < n; ++row)
    {
        const CLangComment& c = m_aComments.GetData()[row];
        if (c.IsUsed() && c.idObj != -1)
            m_rowsByObject[c.idObj].push_back(row);
    }
    m_nIndexedRows = n;
}

// Needed for rows inside the indexed part that get a new object, that is reused or relabelled
// ones, since IndexNewRows never looks at those again.
void CLangCommentView::IndexRow(int row)
{
    // A row past the indexed ones is added when the index is next read.
    if (row >= m_nIndexedRows)
        return;
    const int idObj = m_aComments.GetData()[row].idObj;
    if (idObj != -1)
        m_rowsByObject[idObj].push_back(row);
}

// Has to be called wherever rows are replaced or renumbered as a whole. Setting the count to 0
// makes the next lookup index from row 0.
void CLangCommentView::ForgetRowIndex()
{
    m_rowsByObject.clear();
    m_nIndexedRows = 0;
}

// Only the strings go; the row keeps its object, its place and its sub-rows.
void CLangCommentView::ClearComment(int idObj)
{
    const int row = FindRowToEdit(idObj);
    if (row != -1)
        GetComment(row).aStrings.RemoveAll();
}

// ============================================================================
// Strings
// ============================================================================

void CLangCommentView::AddCommentString(CLangModel& model, int row, CStdString text, int iPos, int kind, int compound,
                                        int token)
{
    if (!IsValidRow(row))
        return;
    int column = 0;
    int offset = -1;
    // Strings that come from no token, such as empty lines, are stored with column 0 and offset
    // -1.
    if (token != -1)
    {
        const CRumaTokElm& t = model.GetTokenStream().GetAt(token);
        column = t.iColumn;
        offset = t.iOffset;
    }
    CStdArray<CLangCommentString>& strings = GetComment(row).aStrings;
    // A position outside the list, including one equal to its size, means append.
    if (iPos >= 0 && iPos < strings.GetSize())
    {
        CLangCommentString s;
        s.Set(kind, std::move(text), compound, column, offset);
        strings.InsertAt(iPos, s);
        return;
    }
    // Appended in place: the text is copied once, not into a local string
    // first and then again into the list.
    const int n = strings.GetSize();
    // When the list cannot grow the string is dropped and the list keeps its old size.
    if (strings.SetSize(n + 1) == NStdArrayArray::STDARRAY_OK)
        strings.GetData()[n].Set(kind, std::move(text), compound, column, offset);
}

// Climbs from idObj to the object directly below the ancestor and returns that one's place among
// the ancestor's sub-objects. If the ancestor's third sub-object holds idObj at any depth, the key
// is 2; -1 means idObj is not below the ancestor.
int CLangCommentView::KeyBelow(const CLangModel& model, int idAncestorObj, int idObj)
{
    // No parent chain is longer than the number of objects, so the bound only ends a climb through
    // parents that form a loop.
    int steps = model.GetObjectCount() + 1;
    for (int cur = idObj; cur != -1 && steps-- > 0;)
    {
        const int parent = model.GetParent(cur);
        if (parent == idAncestorObj)
            return model.GetObjectConst(parent).FindSubObject(cur);
        cur = parent;
    }
    return -1;
}

// Adds to the object's row and makes one if there is none, placed under the row of the nearest
// ancestor object that has one. Returns the row, which the caller can use for further strings.
int CLangCommentView::AddComment(CLangModel& model, int idObj, const CStdString& text, int iPos, int kind, int compound,
                                 int token)
{
    int row = FindRowToEdit(idObj);
    if (row == -1)
    {
        int ancestorRow = -1;
        int steps = model.GetObjectCount() + 1;
        // The model's root object is left out of the search, so a row is never placed below a row
        // of the root object by this path.
        for (int cur = model.GetParent(idObj); cur != -1 && cur != model.GetRoot() && steps-- > 0;
             cur = model.GetParent(cur))
        {
            ancestorRow = FindRowToEdit(cur);
            if (ancestorRow != -1)
                break;
        }
        if (ancestorRow == -1)
        {
            // No ancestor has a row, so the new one stands alone with base -1, the same form
            // Compact gives to the rows it keeps.
            row = NewComment(-1, idObj, -1);
        }
        else if (!GetComment(ancestorRow).HasSubComments())
        {
            row = NewComment(ancestorRow, idObj, -1);
        }
        else
        {
            // In source order among the ancestor row's sub-rows, keyed by the
            // ancestor object's sub-object that holds each object.
            const int ancestorObj = GetComment(ancestorRow).idObj;
            // Example: sub-rows with keys 1, 4, 6 and a new key of 4 put the new row in front of
            // the 6, after the one with the equal key. If no key is larger, pos stays -1 and the
            // row is appended.
            const int key = KeyBelow(model, ancestorObj, idObj);
            const CStdArray<int> subs = GetComment(ancestorRow).aidSubComs;
            int pos = -1;
            for (int sub : subs)
            {
                const int k = KeyBelow(model, ancestorObj, GetComment(sub).idObj);
                // A sub-row whose object is not below the ancestor object has no place in the
                // order and is skipped.
                if (k == -1)
                    continue;
                if (k > key)
                {
                    pos = LangFind(subs, sub);
                    break;
                }
            }
            row = NewComment(ancestorRow, idObj, pos);
        }
    }
    AddCommentString(model, row, text, iPos, kind, compound, token);
    return row;
}

int CLangCommentView::AddEmptyLine(CLangModel& model, int idObj)
{
    return AddComment(model, idObj, CStdString(), -1, LANG_COMMENT_EMPTY_LINE, -1, -1);
}

// ============================================================================
// Moving comments between objects
// ============================================================================

int CLangCommentView::FindOrCreateRow(int idObj, int idComBase)
{
    // idComBase matters only for a row made here; a row that exists stays where it is. Creating
    // one can move the array, so row references taken before the call must be fetched again.
    const int row = FindRowToEdit(idObj);
    return row != -1 ? row : NewComment(idComBase, idObj, -1);
}

// Inserting at 0, 1, 2 and so on keeps the order: a, b put before x gives a, b, x. The list passed
// in must not be the target row's own, because its size is read again on each turn and would grow
// with every insert.
void CLangCommentView::InsertStringsAtFront(int row, const CStdArray<CLangCommentString>& strings)
{
    CStdArray<CLangCommentString>& target = GetComment(row).aStrings;
    for (int i = 0; i < strings.GetSize(); ++i)
        target.InsertAt(i, strings.GetData()[i]);
}

// Hands the comments of idFrom to idTo, or divides them between idTo and idSplit when those
// differ. bAppend counts only for the merge; a split puts the strings in front.
void CLangCommentView::TransferComment(int idFrom, int idTo, int idSplit, bool bAppend)
{
    if (idFrom == -1 || idTo == -1 || idFrom == idTo)
        return;
    const int row = FindRowToEdit(idFrom);
    if (row == -1)
        return;
    if (idSplit != -1 && idSplit != idTo)
        SplitComment(row, idTo, idSplit);
    else
        MergeComment(row, idTo, bAppend);
}

void CLangCommentView::MergeComment(int row, int idTo, bool bAppend)
{
    if (!IsValidRow(row) || idTo == -1)
        return;
    const int toRow = FindRowToEdit(idTo);
    if (toRow == -1)
    {
        // Without a row for the target, the row simply changes its object, which keeps its
        // strings, sub-rows and place in the tree.
        SetCommentObject(row, idTo);
        return;
    }
    if (toRow == row)
        return;
    const CStdArray<CLangCommentString> strings = GetComment(row).aStrings;
    if (bAppend)
        for (const CLangCommentString& s : strings)
            GetComment(toRow).aStrings.Add(s);
    else
        InsertStringsAtFront(toRow, strings);
    // RemoveComment frees everything below the row, so a target directly under it is moved up to
    // the row's own base first. Other rows still linked below it go with it.
    if (GetComment(toRow).idComBase == row)
        LinkComment(toRow, GetComment(row).idComBase, -1);
    RemoveComment(row);
}

// The after kinds go to idSplit and all the rest, empty lines included, to idTo, each part in its
// old order in front of what the receiving row already has.
void CLangCommentView::SplitComment(int row, int idTo, int idSplit)
{
    if (!IsValidRow(row) || idTo == -1)
        return;
    if (idSplit == -1 || idSplit == idTo)
    {
        MergeComment(row, idTo, false);
        return;
    }
    // Rows made for the two targets become siblings of the divided row, at the end of its base's
    // list.
    const int base = GetComment(row).idComBase;
    const int toRow = FindOrCreateRow(idTo, base);
    const int splitRow = FindOrCreateRow(idSplit, base);
    // Sorted into local lists first, since the insertions below change string lists while the
    // source row is still needed.
    CStdArray<CLangCommentString> toStrings;
    CStdArray<CLangCommentString> splitStrings;
    for (const CLangCommentString& s : GetComment(row).aStrings)
        (CLangCommentString::IsAfterKind(s.iKind) ? splitStrings : toStrings).Add(s);
    InsertStringsAtFront(toRow, toStrings);
    InsertStringsAtFront(splitRow, splitStrings);
    // As in MergeComment, a target directly under the row has to leave it before the row and its
    // subtree are freed.
    for (int target : {toRow, splitRow})
        if (GetComment(target).idComBase == row)
            LinkComment(target, base, -1);
    if (toRow != row && splitRow != row)
        RemoveComment(row);
}

void CLangCommentView::CopyComment(int idFrom, int idTo)
{
    if (idFrom == -1 || idTo == -1 || idFrom == idTo)
        return;
    const int row = FindRowToEdit(idFrom);
    if (row == -1)
        return;
    // The target row is settled before the strings are read, because creating it may move the
    // array. The source row keeps its strings.
    const int toRow = FindOrCreateRow(idTo, GetComment(row).idComBase);
    InsertStringsAtFront(toRow, CStdArray<CLangCommentString>(GetComment(row).aStrings));
}

// Appends the strings that start with the prefix to idTo's row. Each one leaves an empty line in
// its old place, so the number and order of the source row's strings do not change.
void CLangCommentView::MoveMatchingStrings(int row, const CStdString& prefix, int idTo)
{
    if (!IsValidRow(row) || idTo == -1)
        return;
    // Looked up beforehand so that no row is created for idTo when nothing matches.
    bool any = false;
    for (const CLangCommentString& s : GetComment(row).aStrings)
        any = any || s.strText.StartsWith(prefix, true);
    if (!any)
        return;
    const int toRow = FindOrCreateRow(idTo, GetComment(row).idComBase);
    for (int i = 0; i < GetComment(row).aStrings.GetSize(); ++i)
    {
        CLangCommentString& s = GetComment(row).aStrings[i];
        if (!s.strText.StartsWith(prefix, true))
            continue;
        // Copied and fetched again afterwards because the reference s should not be relied on once
        // another row's list has been changed.
        const CLangCommentString copy = s;
        GetComment(toRow).aStrings.Add(copy);
        CLangCommentString& source = GetComment(row).aStrings[i];
        source.strText.Empty();
        source.iKind = LANG_COMMENT_EMPTY_LINE;
    }
}

// Moves the sub-rows up one level, in front of the row itself and in their old order. A row
// without a base has no level above it and is left as it is.
void CLangCommentView::LiftSubComments(int row)
{
    if (row == -1 || !IsValidRow(row))
        return;
    const int base = GetComment(row).idComBase;
    if (base == -1)
        return;
    const int pos = LangFind(GetComment(base).aidSubComs, row);
    // A copy, because each LinkComment takes a sub-row out of the row's own list.
    const CStdArray<int> subs = GetComment(row).aidSubComs;
    // Example: the base holds 5, 7, 9 and row 7 holds 11, 12. Row 7 is at position 1, so 11 goes
    // to 1 and 12 to 2, which gives 5, 11, 12, 7, 9.
    for (int i = 0; i < subs.GetSize(); ++i)
        LinkComment(subs.GetData()[i], base, pos < 0 ? -1 : pos + i);
}

// Copies the other view's rows behind this one's and shifts their ids by the old row count: with
// 10 rows here, row 3 becomes 13 and its sub-row 4 becomes 14. Every row of the other view takes
// up a place, used or not, since the shift would not fit otherwise.
void CLangCommentView::AppendView(const CLangCommentView& other)
{
    const int shift = m_aComments.GetSize();
    const int n = other.m_aComments.GetSize();
    for (int i = 0; i < n; ++i)
    {
        // A copy by value, as it is changed below and the other view must stay as it is.
        CLangComment c = other.m_aComments.GetData()[i];
        if (!c.IsUsed())
        {
            // A free row stays free in the copy (kept unused, not listed).
            c.Clear();
        }
        else if (c.idComBase == -1 && c.idObj == -1)
        {
            // The other view's root row, which stands for no object.
            c.Clear();
        }
        else
        {
            c.idCom = shift + i;
            // A row directly under the other view's objectless root goes under row 0 of this view,
            // so that base is not shifted. The entry in row 0's list is added by hand because the
            // copied root and its list were cleared.
            if (c.idComBase == 0 && other.GetCommentConst(0).idObj == -1 && IsValidRow(0))
            {
                c.idComBase = 0;
                GetComment(0).aidSubComs.Add(shift + i);
            }
            else if (c.idComBase != -1)
            {
                c.idComBase += shift;
            }
            for (int& s : c.aidSubComs)
                s += shift;
        }
        m_aComments.Add(c);
    }
}

// ============================================================================
// Queries
// ============================================================================

void CLangCommentView::CollectComments(int row, int iOrder, CStdArray<int>& out, bool bClear) const
{
    // Passing false lets a caller string several walks together, as Dump does.
    if (bClear)
        out.RemoveAll();
    if (!IsValidRow(row) || !GetCommentConst(row).IsUsed())
        return;
    struct SFrame
    {
        int row;
        int next;
    };
    // An explicit stack, so deep trees use no call stack. next is the sub-row to enter next, so a
    // frame continues where it stopped once the sub-row is done.
    std::vector<SFrame> stack{{row, 0}};
    // Each sub-row entered uses up one unit, which ends the walk even when damaged links form a
    // loop.
    long long budget = m_aComments.GetSize();
    if (iOrder == LANG_WALK_PRE)
        out.Add(row);
    while (!stack.empty())
    {
        SFrame& f = stack.back();
        const CLangComment& c = GetCommentConst(f.row);
        // In-order gives a row after its first sub-row, or at once when it has none. For row 1
        // with sub-rows 2 and 3 the orders are 1, 2, 3 (pre), 2, 1, 3 (in) and 2, 3, 1 (post).
        if (iOrder == LANG_WALK_IN && f.next == (c.aidSubComs.IsEmpty() ? 0 : 1))
            out.Add(f.row);
        if (f.next < c.aidSubComs.GetSize())
        {
            const int sub = c.aidSubComs.GetData()[f.next++];
            if (!IsValidRow(sub) || !GetCommentConst(sub).IsUsed() || --budget < 0)
                continue;
            if (iOrder == LANG_WALK_PRE)
                out.Add(sub);
            // The push may move the stack and leave f dangling, so nothing may use f after this.
            stack.push_back(SFrame{sub, 0});
            continue;
        }
        const int done = f.row;
        stack.pop_back();
        if (iOrder == LANG_WALK_POST)
            out.Add(done);
    }
}

bool CLangCommentView::HasSubComments(int row) const
{
    return GetCommentConst(row).HasSubComments();
}

// Also true for a row without strings and for a row outside the view.
bool CLangCommentView::HasOnlyEmptyLines(int row) const
{
    for (const CLangCommentString& s : GetCommentConst(row).aStrings)
        if (s.iKind != LANG_COMMENT_EMPTY_LINE)
            return false;
    return true;
}

// The row of the nearest ancestor object, leaving out the root object. The fallback is 0 and not
// -1, so a result of 0 can also mean that no ancestor has a row.
int CLangCommentView::FindAncestorRow(CLangModel& model, int idObj) const
{
    int steps = model.GetObjectCount() + 1;
    for (int cur = model.GetParent(idObj); cur != -1 && cur != model.GetRoot() && steps-- > 0;
         cur = model.GetParent(cur))
    {
        const int row = FindCommentRow(cur);
        if (row != -1)
            return row;
    }
    return 0;
}

void CLangCommentView::GetTokenRange(int row, CLangTokenRange& out) const
{
    out = GetCommentConst(row).tokRange;
}

bool CLangCommentView::IsValidToken(const CLangModel& model, int token) const
{
    return token >= 0 && token < model.GetTokenStream().GetCount();
}

bool CLangCommentView::IsCommentToken(const CLangModel& model, int token) const
{
    return IsValidToken(model, token) && model.GetTokenStream().IsComment(token);
}

// Compared by the token's idToken, not by its position, so one entry from AddIgnoredToken covers
// every occurrence in the stream.
bool CLangCommentView::IsIgnoredToken(const CLangModel& model, int token) const
{
    return IsValidToken(model, token) && LangFind(m_aidIgnoredTokens, model.GetTokenStream().GetAt(token).idToken) >= 0;
}

// A position outside the stream is not code either. Loops that run until they meet code therefore
// need their own bound.
bool CLangCommentView::IsCodeToken(const CLangModel& model, int token) const
{
    return IsValidToken(model, token) && !IsCommentToken(model, token) && !IsIgnoredToken(model, token);
}

int CLangCommentView::GetTokenLine(const CLangModel& model, int token) const
{
    return IsValidToken(model, token) ? model.GetTokenStream().GetAt(token).iLine : -1;
}

// Differs from GetTokenLine for tokens that span lines, such as a block comment; the zone rules
// need the line where the earlier token ends.
int CLangCommentView::GetTokenEndLine(const CLangModel& model, int token) const
{
    return IsValidToken(model, token) ? model.GetTokenStream().GetAt(token).iEndLine : -1;
}

// Counts the line feeds between the previous token's end and this token, less the one that ends
// the previous line: three feeds give 2 empty lines, one gives 0, and tokens on the same line give
// -1. Callers have to treat a negative result as none.
int CLangCommentView::CountEmptyLines(const CLangModel& model, int token) const
{
    if (!IsValidToken(model, token))
        return -1;
    const CRumaTokenStream& stream = model.GetTokenStream();
    int from = 0;
    if (token > 0)
    {
        // Starting at the end of the previous token keeps line feeds inside a multi-line comment
        // out of the count.
        const CRumaTokElm& prev = stream.GetAt(token - 1);
        from = prev.iOffset + prev.nLength;
    }
    const int to = stream.GetAt(token).iOffset;
    const std::string& text = stream.strText.Str();
    int feeds = 0;
    for (int i = from < 0 ? 0 : from; i < to && i < static_cast<int>(text.size()); ++i)
        if (text[static_cast<size_t>(i)] == '\n')
            ++feeds;
    return feeds - 1;
}

namespace {

// The source text from the start of the first token to the end of the last, with everything
// between. Offsets 10 and 30 with a last length of 4 give 24 characters. Token positions out of
// order or outside the stream give an empty text.
CStdString SpanText(const CLangModel& model, int first, int last)
{
    const CRumaTokenStream& stream = model.GetTokenStream();
    if (first < 0 || last < first || last >= stream.GetCount())
        return CStdString();
    const int begin = stream.GetAt(first).iOffset;
    const int end = stream.GetAt(last).iOffset + stream.GetAt(last).nLength;
    return stream.strText.Mid(begin, end - begin);
}

} // namespace

// The text of the object's own tokens, without the comments around it that GetZoneText includes.
CStdString CLangCommentView::GetObjectText(const CLangModel& model, const CLangTokenRange& range,
                                           bool bAbbreviate) const
{
    if (!range.IsValid())
        return CStdString();
    const CStdString text = SpanText(model, range.iObjBegin, range.iObjEnd);
    return bAbbreviate ? Abbreviate(text) : text;
}

CStdString CLangCommentView::GetZoneText(const CLangModel& model, const CLangTokenRange& range, bool bAbbreviate) const
{
    if (!range.IsValid())
        return CStdString();
    const CStdString text = SpanText(model, range.iZoneBegin, range.iZoneEnd);
    return bAbbreviate ? Abbreviate(text) : text;
}

// Text of three or more lines is cut to its first and last line with [...] between, so "a\nb\nc"
// becomes "a\n[...]\nc". Trailing blanks are trimmed first, otherwise a final line feed would make
// the last line empty.
CStdString CLangCommentView::Abbreviate(const CStdString& text)
{
    CStdString t(text);
    t.TrimRight();
    const std::string& s = t.Str();
    const size_t first = s.find('\n');
    const size_t last = s.rfind('\n');
    // No line feed, or just one, means at most two lines, and nothing lies between them to leave
    // out.
    if (first == std::string::npos || first == last)
        return t;
    return CStdString((s.substr(0, first + 1) + "[...]" + s.substr(last)).c_str());
}

// ============================================================================
// Dump and stored form
// ============================================================================

CStdString CLangCommentView::Dump() const
{
    CStdArray<int> order;
    const int n = m_aComments.GetSize();
    // A base of -1 on row 1 marks the flat form Compact leaves, where every row is listed in array
    // order. Otherwise the rows are listed as a tree from row 0, and rows not linked below it do
    // not appear.
    if (n >= 2 && GetCommentConst(1).idComBase == -1)
    {
        for (int i = 0; i < n; ++i)
            order.Add(i);
    }
    else if (n > 0 && GetCommentConst(0).IsUsed())
    {
        order.Add(0);
        for (int sub : GetCommentConst(0).aidSubComs)
            CollectComments(sub, LANG_WALK_PRE, order, false);
    }
    CStdString text;
    text.Preallocate(150 * order.GetSize());
    for (int row : order)
    {
        const CLangComment& c = GetCommentConst(row);
        int width = 0;
        int steps = n + 1;
        // Three columns for each level below row 0: a row under row 1, itself under row 0, is
        // indented by 6. The step bound ends the climb if the bases form a loop.
        for (int r = row; r > 0 && steps-- > 0; r = GetCommentConst(r).idComBase)
            width += 3;
        CStdString indent;
        // Skipped for width 0, because the format would still print its one blank.
        if (width > 0)
            indent.Format("%*s", width, " ");
        text.AppendFormat("%sidCom = %d, idObj = %d\n", indent.GetString(), c.idCom, c.idObj);
        for (const CLangCommentString& s : c.aStrings)
        {
            CStdString suffix;
            if (s.iCompound != -1)
                suffix.Format(" [%d]", s.iCompound);
            text.AppendFormat("%s+ %s [%s]%s\n", indent.GetString(),
                              CLangCommentString::GetKindText(s.iKind, true).GetString(), s.strText.GetString(),
                              suffix.GetString());
        }
    }
    return text;
}

bool CLangCommentView::Load(CStdSerializer& serializer)
{
    // This drops the ignored tokens too, and they are not part of the stored form, so they have to
    // be added again after loading if they are needed.
    Clear();
    return LangLoadList(serializer, m_aComments, CLangComment::MIN_STORED_BYTES) && serializer.ReadIntArray(m_aidFree);
}

// The count, the rows and then the free ids, as Load reads them. Freed rows are written as well,
// since leaving them out would shift the ids of the rows after them.
bool CLangCommentView::Save(CStdSerializer& serializer) const
{
    if (!serializer.WriteInt32(m_aComments.GetSize()))
        return false;
    for (const CLangComment& c : m_aComments)
        if (!c.Save(serializer))
            return false;
    return serializer.WriteIntArray(m_aidFree);
}

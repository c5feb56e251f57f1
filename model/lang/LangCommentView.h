// CLangTokenRange, CLangCommentString, CLangComment and CLangCommentView:
// the comments of a source kept with the model objects they belong to.
//
// A row (CLangComment) belongs to one commented object and holds comment
// strings; each string records where the comment stood relative to its
// object (its position kind, LangCommentKind), its text with the comment
// markers, and the column and source offset of its token, so that a
// producer can put it back before, inside or after the object's code. Blank
// lines in front of a comment become empty-line strings (kind 12).
//
// The comment pass (LangCommentBuild.cpp) fills the view from the model's
// token stream and leaves it flat: one row per commented object, in source
// order, none linked under another. Later edits (AddComment, TransferComment,
// RemoveComment) make it a forest: rows added for an object hang under the
// row of its nearest commented ancestor object; removed rows go to a free
// list and are reused, last freed first.
//
// Every row index outside the view reads one scratch row, cleared before it
// is handed out; writers given an invalid row do nothing.
//
// Stored form (after the model's own part in the model file): int32 row
// count; per row its id, base, object, sub-rows (int list), string count,
// per string kind, column, compound gap, offset and text, then the token
// range (four int32); last the free-row list. Ignored token ids are not
// stored: the next comment pass makes them again.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"
#include "base/StdString.h"

#include <unordered_map>
#include <vector>

class CLangModel;
class CRumaTokenStream;

// Position kinds of a comment string (LangCommentKinds.def).
enum LangCommentKind : int
{
#define LANG_COMMENT_KIND(id, shortText, longText) LANG_COMMENT_##id,
#include "model/lang/LangCommentKinds.def"
#undef LANG_COMMENT_KIND
};

class CLangTokenRange : public CStdSerializableObject
{
public:
    int iZoneBegin = -1;    // first token of the object's comment zone
    int iZoneEnd = -1;      // last token of the zone
    int iObjBegin = -1;     // first token of the object
    int iObjEnd = -1;       // last token of the object, sub-objects included

    CLangTokenRange() = default;
    CLangTokenRange(int zoneBegin, int zoneEnd, int objBegin, int objEnd)
        : iZoneBegin(zoneBegin), iZoneEnd(zoneEnd), iObjBegin(objBegin), iObjEnd(objEnd)
    {
    }
    CLangTokenRange(const CLangTokenRange&) = default;
    CLangTokenRange& operator=(const CLangTokenRange&) = default;
    ~CLangTokenRange() override;

    void Clear() { iZoneBegin = iZoneEnd = iObjBegin = iObjEnd = -1; }
    void Reset() { Clear(); }
    // None is -1, zone and object in order, the zone begins at or before
    // the object.
    bool IsValid() const noexcept
    {
        return iZoneBegin != -1 && iZoneEnd != -1 && iObjBegin != -1 && iObjEnd != -1 && iZoneBegin <= iZoneEnd &&
               iObjBegin <= iObjEnd && iZoneBegin <= iObjBegin;
    }

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CLangCommentString : public CStdSerializableObject
{
public:
    int iKind = -1;         // LangCommentKind
    int iColumn = -1;       // column of the comment token (0 for generated strings)
    int iCompound = -1;     // the gap of the kinds 6 to 8; -1 otherwise
    int iOffset = -1;       // source offset of the token; -1 for generated strings
    CStdString strText;     // the comment with its markers; empty for empty lines

    // The least a string takes in the model file: four ints and an empty text.
    static constexpr long long MIN_STORED_BYTES = 20;

    CLangCommentString() = default;
    CLangCommentString(const CLangCommentString&) = default;
    CLangCommentString& operator=(const CLangCommentString&) = default;
    CLangCommentString(CLangCommentString&&) noexcept = default;
    CLangCommentString& operator=(CLangCommentString&&) noexcept = default;
    ~CLangCommentString() override;

    void Clear();
    // Stores the values; the compound gap only for the kinds 6, 7 and 8.
    void Set(int kind, CStdString text, int compound, int column, int offset);
    // "|NC" ... "___" (short) or "before single" ... "empty line"; "???" or
    // "unknown" for any other kind.
    static CStdString GetKindText(int kind, bool bShort);
    // The kinds 2, 5, 8 and 11.
    static bool IsAfterKind(int kind) noexcept;

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CLangComment : public CStdSerializableObject
{
public:
    int idCom = -1;         // own row; -1 marks a free row
    int idComBase = -1;     // base row; -1 when none
    int idObj = -1;         // the commented object
    CStdArray<int> aidSubComs;
    CStdArray<CLangCommentString> aStrings;
    CLangTokenRange tokRange;

    // The least a row takes in the model file: three ints, two empty lists
    // and the four ints of the range.
    static constexpr long long MIN_STORED_BYTES = 36;

    CLangComment() = default;
    CLangComment(const CLangComment&) = default;
    CLangComment& operator=(const CLangComment&) = default;
    // Moving takes the sub-row list and the strings (rows move when the
    // view grows).
    CLangComment(CLangComment&&) noexcept = default;
    CLangComment& operator=(CLangComment&&) noexcept = default;
    ~CLangComment() override;

    void Clear();
    void Init(int id, int base, int object);
    void InitId(int id);
    int GetSubCount() const noexcept { return aidSubComs.GetSize(); }
    bool HasSubComments() const noexcept { return !aidSubComs.IsEmpty(); }
    bool IsUsed() const noexcept { return idCom != -1; }

    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
};

class CLangCommentView : public CStdSerializableObject
{
public:
    CLangCommentView() = default;
    CLangCommentView(const CLangCommentView& other);
    CLangCommentView& operator=(const CLangCommentView& other);
    ~CLangCommentView() override;

    // No rows, no free rows, no ignored tokens.
    void Clear();
    int GetCommentCount() const noexcept { return m_aComments.GetSize(); }
    bool IsValidRow(int row) const noexcept { return row >= 0 && row < m_aComments.GetSize(); }
    // The row, or the scratch row, cleared, for an invalid row.
    CLangComment& GetComment(int row);
    const CLangComment& GetCommentConst(int row) const;
    // The first row of the object (free rows included); -1.
    int FindCommentRow(int idObj) const;
    // The same row through the view's index of rows by object (kept up to
    // date as rows are made; not for a view other threads read meanwhile).
    int FindIndexedRow(int idObj) { return FindRowToEdit(idObj); }
    CLangComment& FindComment(int idObj);
    const CLangComment& FindCommentConst(int idObj) const;

    // ---- rows -----------------------------------------------------------------------
    // A row for the object (the last free row, else a new one) linked under
    // the base at the position.
    int NewComment(int idComBase, int idObj, int iPos);
    // The same for the object of another row. Kept for the class's
    // interface; the program itself does not call it.
    int NewCommentFor(int idComBase, const CLangComment& src, int iPos);
    void LinkComment(int row, int idComBase, int iPos);
    void UnlinkComment(int row);
    // Frees the row with its sub-rows. A row other than -1 outside the view
    // raises CInvalidArgException.
    void RemoveComment(int row);
    // Frees the rows whose object the model no longer uses.
    void RemoveUnusedComments(CLangModel& model);
    // Frees, in row order, the rows of the given objects that the model no
    // longer uses: after the deletion of exactly those objects, what
    // RemoveUnusedComments does, without a walk over every row.
    void RemoveCommentsOf(CLangModel& model, const CStdArray<int>& objects);
    // Points the row at another object. Rows change their object only
    // through this and NewComment, so that the rows of an object are found
    // without a walk over every row.
    void SetCommentObject(int row, int idObj);
    // Empties the strings of the object's row (nothing without one). Kept
    // for the class's interface; the program itself does not call it.
    void ClearComment(int idObj);

    // ---- strings --------------------------------------------------------------------------
    void AddCommentString(CLangModel& model, int row, CStdString text, int iPos, int kind, int compound, int token);
    int AddComment(CLangModel& model, int idObj, const CStdString& text, int iPos, int kind, int compound, int token);
    int AddEmptyLine(CLangModel& model, int idObj);

    // ---- moving comments between objects --------------------------------------------------
    void TransferComment(int idFrom, int idTo, int idSplit, bool bAppend);
    void MergeComment(int row, int idTo, bool bAppend);
    void SplitComment(int row, int idTo, int idSplit);
    void CopyComment(int idFrom, int idTo);
    void MoveMatchingStrings(int row, const CStdString& prefix, int idTo);
    void LiftSubComments(int row);
    void AppendView(const CLangCommentView& other);

    // ---- queries ---------------------------------------------------------------------------------
    // Walk order LANG_WALK_*; free rows and their subtrees are passed over.
    void CollectComments(int row, int iOrder, CStdArray<int>& out, bool bClear) const;
    bool HasSubComments(int row) const;
    bool HasOnlyEmptyLines(int row) const;
    int FindAncestorRow(CLangModel& model, int idObj) const;
    void GetTokenRange(int row, CLangTokenRange& out) const;

    // ---- tokens of the model's stream -----------------------------------------------------
    bool IsValidToken(const CLangModel& model, int token) const;
    bool IsCommentToken(const CLangModel& model, int token) const;
    bool IsIgnoredToken(const CLangModel& model, int token) const;
    bool IsCodeToken(const CLangModel& model, int token) const;
    int GetTokenLine(const CLangModel& model, int token) const;
    int GetTokenEndLine(const CLangModel& model, int token) const;
    int CountEmptyLines(const CLangModel& model, int token) const;
    CStdString GetObjectText(const CLangModel& model, const CLangTokenRange& range, bool bAbbreviate) const;
    CStdString GetZoneText(const CLangModel& model, const CLangTokenRange& range, bool bAbbreviate) const;
    static CStdString Abbreviate(const CStdString& text);
    const CStdArray<int>& GetIgnoredTokens() const noexcept { return m_aidIgnoredTokens; }
    const CStdArray<int>& GetFreeRows() const noexcept { return m_aidFree; }

    // ---- the comment pass (LangCommentBuild.cpp) --------------------------------------------
    void Build(CLangModel& model);
    void BuildRows(CLangModel& model, int idComBase, int idObj);
    void AddIgnoredToken(CLangModel& model, const CStdString& name);
    void AssignComments(CLangModel& model, int row);
    bool ComputeTokenRange(CLangModel& model, int row);
    void GetBeginRange(CLangModel& model, int row, CLangTokenRange& out) const;
    void GetMidRange(CLangModel& model, int subRow, int nextSubRow, CLangTokenRange& out) const;
    void GetEndRange(CLangModel& model, int row, CLangTokenRange& out) const;
    void AddCommentsInRange(CLangModel& model, int row, int baseKind, const CLangTokenRange& range, int compound);
    void Compact();

    CStdString Dump() const;
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;

private:
    // The object's row, created (under the base, appended) when missing.
    int FindOrCreateRow(int idObj, int idComBase);
    // Inserts copies of the strings at the front of the row, in their order.
    void InsertStringsAtFront(int row, const CStdArray<CLangCommentString>& strings);
    // The object's ancestor that is a direct sub-object of the ancestor
    // object (its position there), -1 when the object is not below it.
    static int KeyBelow(const CLangModel& model, int idAncestorObj, int idObj);

    // The rows by object, for RemoveCommentsOf: built on first use, rows
    // appended since then are added when it is next read, rows given
    // another object are added then (NewComment, SetCommentObject); an entry
    // counts only while its row is used and still names the object. Every
    // edit that renumbers or replaces the rows forgets it.
    // Only the view's writers touch it: readers of a model shared under read
    // locks never do.
    void IndexNewRows();
    // FindCommentRow through the index, for the view's writers.
    int FindRowToEdit(int idObj);
    void IndexRow(int row);
    void ForgetRowIndex();

    CStdArray<CLangComment> m_aComments;
    CStdArray<int> m_aidFree;
    std::unordered_map<int, std::vector<int>> m_rowsByObject;
    int m_nIndexedRows = 0;
    CStdArray<int> m_aidIgnoredTokens;
    mutable CLangComment m_scratch;
    // Makes the list of the stream's comment tokens unless it is held for
    // that stream already; true when this call made it (and must release it).
    bool HoldCommentTokens(const CLangModel& model);
    void ReleaseCommentTokens();

    // While AssignComments runs: the comment tokens of the model's stream in
    // order, so that a range is searched for its comments, not walked; and
    // the stream they were taken from (null when no list is held).
    std::vector<int> m_aCommentTokens;
    const CRumaTokenStream* m_pCommentStream = nullptr;
};

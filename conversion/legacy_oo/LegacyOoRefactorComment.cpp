// CLegacyOoRefactorComment: comment lines of included files go with their
// include.
#include "conversion/legacy_oo/LegacyOoRefactorComment.h"

#include "model/lang/LangCommentView.h"

#include <algorithm>

namespace {

// Reassigns the comment strings of a model so that text lying inside an included file hangs on
// that include's object. The include tree is first flattened into source ranges sorted by start,
// and the offsets each include already holds are recorded. Each string is then kept, moved or
// dropped according to the innermost range around its offset, and neighbouring rows that ended up
// alike are reduced to one. The ranges and the known offsets are members shared by these steps, so
// they must be filled before any string is moved.
bool IsCompoundEnd(int kind)
{
    return kind == LANG_COMMENT_BEFORE_COMPOUND_END || kind == LANG_COMMENT_INSIDE_COMPOUND_END ||
           kind == LANG_COMMENT_AFTER_COMPOUND_END;
}

} // namespace

// The result is true in every case, also without a model, when there is nothing to do.
bool CLegacyOoRefactorComment::Apply()
{
    CLegacyModel* pModel = GetModel();
    if (pModel == nullptr)
        return true;
    CollectRanges(*pModel);
    CollectKnownOffsets(*pModel);
    MoveStrings(*pModel);
    RemoveDuplicateRows(*pModel);
    return true;
}

void CLegacyOoRefactorComment::CollectRanges(const CLegacyModel& model)
{
    m_aRanges.RemoveAll();
    const CTorvaIncludeTree& tree = model.GetIncludeTree();
    for (int node = 0; node < tree.GetSlotCount(); ++node)
    {
        // The root is left out so that an offset outside every include finds no range; a node
        // without a start or with a negative length cannot be searched.
        const CTorvaIncludeNode* p = tree.GetIncludeNode(node);
        if (node == tree.GetRoot() || p == nullptr || p->iStart == -1 || p->nLength < 0)
            continue;
        m_aRanges.Add(SRange{node, p->iStart, p->nLength});
    }
    std::stable_sort(m_aRanges.begin(), m_aRanges.end(),
                     [](const SRange& a, const SRange& b) { return a.begin < b.begin; });
}

// Ranges are half-open. With node 1 at 100 length 50 and node 2 at 110 length 10, offset 115 gives
// 2, offset 120 gives 1 and offset 150 gives -1. Of equally long ranges the first in sorted order
// wins.
int CLegacyOoRefactorComment::FindInnermostInclude(int offset) const
{
    int best = -1;
    int bestLength = 0;
    for (const SRange& r : m_aRanges)
    {
        // The sort by start makes this exit valid: no later range can contain the offset.
        if (r.begin > offset)
            break;
        if (offset < r.begin + r.length && (best == -1 || r.length < bestLength))
        {
            best = r.node;
            bestLength = r.length;
        }
    }
    return best;
}

// Must run before MoveStrings, which drops a string whose offset its include already has. Rows of
// the main source (node 0 or below) are not recorded.
void CLegacyOoRefactorComment::CollectKnownOffsets(CLegacyModel& model)
{
    m_knownOffsets.clear();
    CLangCommentView& view = model.GetCommentView();
    for (int row = 0; row < view.GetCommentCount(); ++row)
    {
        const CLangComment& comment = view.GetCommentConst(row);
        const int node = model.GetIncludeTreeNode(comment.idObj);
        if (!comment.IsUsed() || node <= 0)
            continue;
        for (const CLangCommentString& s : comment.aStrings)
            m_knownOffsets[node].insert(s.iOffset);
    }
}

void CLegacyOoRefactorComment::MoveStrings(CLegacyModel& model)
{
    CLangCommentView& view = model.GetCommentView();
    const int firstObject = model.GetFirstChild(model.GetRoot());
    // Rows may be added while moving; the rows there were at the start are
    // the ones whose strings are looked at. Each row's strings are taken out
    // and the kept ones put back in one pass: a row of many strings (the
    // lines of a member of comments only) costs its length, not its length
    // squared.
    const int rows = view.GetCommentCount();
    for (int row = 0; row < rows; ++row)
    {
        if (!view.GetComment(row).IsUsed())
            continue;
        CStdArray<CLangCommentString> pending;
        pending.Swap(view.GetComment(row).aStrings);
        CStdArray<CLangCommentString> kept;
        // A string moved to its own row is looked at again after the rest,
        // as one appended to the row would be.
        for (int i = 0; i < pending.GetSize(); ++i)
        {
            int node = -1;
            const EFate fate = GetFate(model, row, pending[i], firstObject, node);
            if (fate == EFate::Keep)
                kept.Add(pending[i]);
            else if (fate == EFate::Move)
            {
                const int target = FindTargetRow(model, node);
                // The copy is made before Add, which may reallocate the array that pending[i]
                // lives in.
                if (target == row)
                    pending.Add(CLangCommentString(pending[i]));
                else if (target != -1)
                    view.GetComment(target).aStrings.Add(pending[i]);
            }
        }
        view.GetComment(row).aStrings.Swap(kept);
    }
}

CLegacyOoRefactorComment::EFate
CLegacyOoRefactorComment::GetFate(CLegacyModel& model, int row, const CLangCommentString& s, int firstObject, int& node)
{
    const CLangComment& comment = model.GetCommentView().GetCommentConst(row);
    // Tested before the offset, so an end-of-compound string on the root's first child goes
    // wherever it lies.
    if (comment.idObj == firstObject && IsCompoundEnd(s.iKind))
        return EFate::Drop;
    node = FindInnermostInclude(s.iOffset);
    const int objectNode = model.GetIncludeTreeNode(comment.idObj);
    // Text of the main source stays only with an object of the main source.
    if (node <= 0)
        return objectNode <= 0 ? EFate::Keep : EFate::Drop;
    if (node == objectNode)
        return EFate::Keep;
    // The insert both tests and records: the first string at an offset of the include moves there,
    // a second one at the same offset is dropped.
    return m_knownOffsets[node].insert(s.iOffset).second ? EFate::Move : EFate::Drop;
}

// Finds the comment row of the include's object, or makes one under the root's row. The result is
// -1 when the node has no object, and the caller then puts the string in no row.
int CLegacyOoRefactorComment::FindTargetRow(CLegacyModel& model, int node)
{
    CLangCommentView& view = model.GetCommentView();
    const CTorvaIncludeNode* pNode = model.GetIncludeTree().GetIncludeNode(node);
    const int object = pNode != nullptr ? pNode->idObj : -1;
    if (object == -1)
        return -1;
    int target = view.FindCommentRow(object);
    if (target == -1)
        target = view.NewComment(view.FindCommentRow(model.GetRoot()), object, -1);
    return target;
}

void CLegacyOoRefactorComment::RemoveDuplicateRows(CLegacyModel& model)
{
    CLangCommentView& view = model.GetCommentView();
    // Going from the end, each row is compared with the one before it and the later one is
    // removed, so a run of equal rows shrinks to its first.
    for (int c = view.GetCommentCount() - 1; c >= 1; --c)
    {
        const CLangComment& a = view.GetCommentConst(c);
        const CLangComment& b = view.GetCommentConst(c - 1);
        if (!a.IsUsed() || !b.IsUsed() || a.aStrings.IsEmpty() || a.aStrings.GetSize() != b.aStrings.GetSize())
            continue;
        bool bSame = true;
        bool bOnlyEmptyLines = true;
        for (int k = 0; k < a.aStrings.GetSize(); ++k)
        {
            // Rows count as the same when their offsets agree pairwise, such as 40, 52 and 40, 52;
            // text and kind are not compared. A row holding only empty lines stays even then.
            bSame = bSame && a.aStrings[k].iOffset == b.aStrings[k].iOffset;
            bOnlyEmptyLines = bOnlyEmptyLines && a.aStrings[k].iKind == LANG_COMMENT_EMPTY_LINE;
        }
        if (bSame && !bOnlyEmptyLines)
            view.RemoveComment(c);
    }
}

// CLegacyOoRefactorComment: comment lines of included files go with their
// include.
#include "conversion/legacy_oo/LegacyOoRefactorComment.h"

#include "model/lang/LangCommentView.h"

#include <algorithm>

namespace {

bool IsCompoundEnd(int kind)
{
    return kind == LANG_COMMENT_BEFORE_COMPOUND_END || kind == LANG_COMMENT_INSIDE_COMPOUND_END ||
           kind == LANG_COMMENT_AFTER_COMPOUND_END;
}

} // namespace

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
        const CTorvaIncludeNode* p = tree.GetIncludeNode(node);
        if (node == tree.GetRoot() || p == nullptr || p->iStart == -1 || p->nLength < 0)
            continue;
        m_aRanges.Add(SRange{node, p->iStart, p->nLength});
    }
    std::stable_sort(m_aRanges.begin(), m_aRanges.end(),
                     [](const SRange& a, const SRange& b) { return a.begin < b.begin; });
}

int CLegacyOoRefactorComment::FindInnermostInclude(int offset) const
{
    int best = -1;
    int bestLength = 0;
    for (const SRange& r : m_aRanges)
    {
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
    // the ones whose strings are looked at.
    const int rows = view.GetCommentCount();
    for (int row = 0; row < rows; ++row)
    {
        if (!view.GetComment(row).IsUsed())
            continue;
        int i = 0;
        while (i < view.GetComment(row).aStrings.GetSize())
        {
            if (KeepString(model, row, i, firstObject))
                ++i;
        }
    }
}

bool CLegacyOoRefactorComment::KeepString(CLegacyModel& model, int row, int i, int firstObject)
{
    CLangCommentView& view = model.GetCommentView();
    CLangComment& comment = view.GetComment(row);
    const CLangCommentString& s = comment.aStrings[i];
    if (comment.idObj == firstObject && IsCompoundEnd(s.iKind))
    {
        comment.aStrings.RemoveAt(i);
        return false;
    }
    const int node = FindInnermostInclude(s.iOffset);
    const int objectNode = model.GetIncludeTreeNode(comment.idObj);
    if (node <= 0)
    {
        // Text of the main source stays only with an object of the main source.
        if (objectNode <= 0)
            return true;
        comment.aStrings.RemoveAt(i);
        return false;
    }
    if (node == objectNode)
        return true;
    std::set<int>& known = m_knownOffsets[node];
    if (!known.insert(s.iOffset).second)
    {
        comment.aStrings.RemoveAt(i);
        return false;
    }
    MoveString(model, row, i, node);
    return false;
}

void CLegacyOoRefactorComment::MoveString(CLegacyModel& model, int row, int i, int node)
{
    CLangCommentView& view = model.GetCommentView();
    const CTorvaIncludeNode* pNode = model.GetIncludeTree().GetIncludeNode(node);
    const int object = pNode != nullptr ? pNode->idObj : -1;
    const CLangCommentString moved = view.GetComment(row).aStrings[i];
    view.GetComment(row).aStrings.RemoveAt(i);
    if (object == -1)
        return;
    int target = view.FindCommentRow(object);
    if (target == -1)
        target = view.NewComment(view.FindCommentRow(model.GetRoot()), object, -1);
    view.GetComment(target).aStrings.Add(moved);
}

void CLegacyOoRefactorComment::RemoveDuplicateRows(CLegacyModel& model)
{
    CLangCommentView& view = model.GetCommentView();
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
            bSame = bSame && a.aStrings[k].iOffset == b.aStrings[k].iOffset;
            bOnlyEmptyLines = bOnlyEmptyLines && a.aStrings[k].iKind == LANG_COMMENT_EMPTY_LINE;
        }
        if (bSame && !bOnlyEmptyLines)
            view.RemoveComment(c);
    }
}

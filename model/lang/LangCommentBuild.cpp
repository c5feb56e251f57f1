// The comment pass: fills a model's comment view from its token stream.
//
// Rows are made for the objects the model calls commentable (a depth-first
// walk, so a commentable object's row is the base of the rows below it).
// Each row's token range is its object's tokens widened to its comment
// zone: backwards over the comments that stand on their own lines in front
// of it (a comment on the last line of the code before it belongs there),
// forwards over the comments on its own last line. A row with sub-rows is
// cut into a begin zone, one zone between each two sub-rows and an end zone;
// within a zone the comments before, inside and after the zone's code get
// the zone's three position kinds. At the end the rows without strings go
// and the rest is renumbered flat.
#include "model/lang/LangCommentView.h"

#include "model/lang/LangModel.h"

#include <algorithm>
#include <vector>

void CLangCommentView::Build(CLangModel& model)
{
    ForgetRowIndex();
    m_aidFree.RemoveAll();
    m_aidIgnoredTokens.RemoveAll();
    m_aComments.RemoveAll();
    CLangComment root;
    root.InitId(0);
    m_aComments.Add(root);
    BuildRows(model, 0, model.GetRoot());
    model.AddIgnoredCommentTokens();
    AssignComments(model, 0);
    Compact();
}

bool CLangCommentView::HoldCommentTokens(const CLangModel& model)
{
    const CRumaTokenStream& stream = model.GetTokenStream();
    if (m_pCommentStream == &stream)
        return false;
    m_aCommentTokens.clear();
    for (int t = 0; t < stream.GetCount(); ++t)
        if (IsCommentToken(model, t))
            m_aCommentTokens.push_back(t);
    m_pCommentStream = &stream;
    return true;
}

void CLangCommentView::ReleaseCommentTokens()
{
    m_pCommentStream = nullptr;
    m_aCommentTokens.clear();
    m_aCommentTokens.shrink_to_fit();
}

void CLangCommentView::BuildRows(CLangModel& model, int idComBase, int idObj)
{
    if (!model.IsValidObjectId(idObj))
        return;
    // Pre-order with the base row carried along; one visit per slot at most.
    std::vector<std::pair<int, int>> pending{{idObj, idComBase}};
    long long budget = model.GetObjectCount() + 1LL;
    while (!pending.empty() && budget-- > 0)
    {
        const auto [object, base] = pending.back();
        pending.pop_back();
        int below = base;
        if (model.IsCommentable(object))
            below = NewComment(base, object, -1);
        const CStdArray<int>& subs = model.GetObjectConst(object).GetSubObjects();
        for (int i = subs.GetSize() - 1; i >= 0; --i)
            pending.emplace_back(subs.GetData()[i], below);
    }
}

void CLangCommentView::AddIgnoredToken(CLangModel& model, const CStdString& name)
{
    const CRumaTokenDefTree& defs = model.GetTokenStream().tokenDefs;
    CStdArray<int> nodes;
    for (int top = defs.GetRoot(); top != -1; top = defs.NextSibling(top))
        defs.CollectNodes(nodes, TREE_PRE_ORDER, top);
    for (int node : nodes)
        if (defs.IsNode(node) && defs.ItemAt(node).strText == name)
            m_aidIgnoredTokens.Add(defs.ItemAt(node).idToken);
}

void CLangCommentView::AssignComments(CLangModel& model, int row)
{
    if (!IsValidRow(row))
        return;
    // The zones of every row below are searched through one list of the
    // stream's comment tokens, made here unless a caller holds it already.
    const bool bOwnList = HoldCommentTokens(model);
    // Post-order: every sub-row's range exists before its base row needs it.
    CStdArray<int> rows;
    CollectComments(row, LANG_WALK_POST, rows, true);
    for (int r : rows)
    {
        const CStdArray<int> subs = GetComment(r).aidSubComs;
        if (!ComputeTokenRange(model, r))
            continue;
        if (subs.IsEmpty())
        {
            AddCommentsInRange(model, r, LANG_COMMENT_BEFORE_SINGLE, GetComment(r).tokRange, -1);
            continue;
        }
        CLangTokenRange zone;
        GetBeginRange(model, r, zone);
        AddCommentsInRange(model, r, LANG_COMMENT_BEFORE_COMPOUND_BEGIN, zone, -1);
        for (int j = 0; j + 1 < subs.GetSize(); ++j)
        {
            GetMidRange(model, subs.GetData()[j], subs.GetData()[j + 1], zone);
            AddCommentsInRange(model, r, LANG_COMMENT_BEFORE_COMPOUND_MID, zone, j);
        }
        GetEndRange(model, r, zone);
        AddCommentsInRange(model, r, LANG_COMMENT_BEFORE_COMPOUND_END, zone, -1);
    }
    if (bOwnList)
        ReleaseCommentTokens();
}

bool CLangCommentView::ComputeTokenRange(CLangModel& model, int row)
{
    if (!IsValidRow(row))
        return false;
    const CLangComment& c = GetComment(row);
    const CTorvaObject& o = model.GetObjectConst(c.idObj);
    if (c.idObj == -1 || o.GetTokenBegin() == -1 || o.GetTokenEnd() == -1)
        return false;
    CLangTokenRange r;
    r.iObjBegin = o.GetTokenBegin();
    r.iObjEnd = o.GetTokenEnd();
    if (c.HasSubComments())
    {
        const int lastSub = c.aidSubComs[c.aidSubComs.GetSize() - 1];
        const int subEnd = GetCommentConst(lastSub).tokRange.iObjEnd;
        if (subEnd > r.iObjEnd)
            r.iObjEnd = subEnd;
    }
    const int count = model.GetTokenStream().GetCount();
    if (r.iObjEnd >= count || r.iObjBegin < 0)
        return false;
    // Zone begin: back over comment and ignored tokens to the code before.
    int t = r.iObjBegin - 1;
    while (t >= 0 && !IsCodeToken(model, t))
        --t;
    if (t < 0)
    {
        r.iZoneBegin = 0;
    }
    else
    {
        const int endLine = GetTokenEndLine(model, t);
        int z = t + 1;
        while (z < r.iObjBegin && GetTokenLine(model, z) <= endLine)
            ++z;
        r.iZoneBegin = z;
    }
    // Zone end: forward over comment and ignored tokens on the object's last line.
    const int lastLine = GetTokenEndLine(model, r.iObjEnd);
    r.iZoneEnd = r.iObjEnd;
    for (int u = r.iObjEnd + 1; u < count && !IsCodeToken(model, u) && GetTokenLine(model, u) <= lastLine; ++u)
        r.iZoneEnd = u;
    if (!r.IsValid())
        return false;
    GetComment(row).tokRange = r;
    return true;
}

void CLangCommentView::GetBeginRange(CLangModel& model, int row, CLangTokenRange& out) const
{
    out.Clear();
    const CLangComment& c = GetCommentConst(row);
    if (c.aidSubComs.IsEmpty())
        return;
    const CLangTokenRange& first = GetCommentConst(c.aidSubComs[0]).tokRange;
    if (c.tokRange.iZoneBegin == -1 || c.tokRange.iZoneEnd == -1 || first.iZoneBegin == -1 || first.iZoneEnd == -1)
        return;
    out = c.tokRange;
    out.iZoneEnd = first.iZoneBegin - 1;
    int e = out.iZoneEnd;
    while (e > out.iObjBegin && !IsCodeToken(model, e))
        --e;
    out.iObjEnd = e;
}

void CLangCommentView::GetMidRange(CLangModel& model, int subRow, int nextSubRow, CLangTokenRange& out) const
{
    out.Clear();
    const CLangTokenRange& a = GetCommentConst(subRow).tokRange;
    const CLangTokenRange& b = GetCommentConst(nextSubRow).tokRange;
    if (a.iZoneBegin == -1 || a.iZoneEnd == -1 || b.iZoneBegin == -1 || b.iZoneEnd == -1)
        return;
    out.iZoneBegin = out.iObjBegin = a.iZoneEnd + 1;
    out.iZoneEnd = out.iObjEnd = b.iZoneBegin - 1;
    while (out.iObjBegin < out.iObjEnd && !IsCodeToken(model, out.iObjBegin))
        ++out.iObjBegin;
    while (out.iObjEnd > out.iObjBegin && !IsCodeToken(model, out.iObjEnd))
        --out.iObjEnd;
}

void CLangCommentView::GetEndRange(CLangModel& model, int row, CLangTokenRange& out) const
{
    out.Clear();
    const CLangComment& c = GetCommentConst(row);
    if (c.aidSubComs.IsEmpty())
        return;
    const CLangTokenRange& last = GetCommentConst(c.aidSubComs[c.aidSubComs.GetSize() - 1]).tokRange;
    if (c.tokRange.iZoneBegin == -1 || c.tokRange.iZoneEnd == -1 || last.iZoneBegin == -1 || last.iZoneEnd == -1)
        return;
    out.iZoneBegin = last.iZoneEnd + 1;
    out.iObjBegin = out.iZoneBegin;
    while (out.iObjBegin < c.tokRange.iObjEnd && !IsCodeToken(model, out.iObjBegin))
        ++out.iObjBegin;
    out.iObjEnd = c.tokRange.iObjEnd;
    out.iZoneEnd = c.tokRange.iZoneEnd;
}

void CLangCommentView::AddCommentsInRange(CLangModel& model, int row, int baseKind, const CLangTokenRange& range,
                                          int compound)
{
    if (!IsValidRow(row) || !range.IsValid())
        return;
    const CRumaTokenStream& stream = model.GetTokenStream();
    const int count = stream.GetCount();
    const bool bEmptyLines = baseKind == LANG_COMMENT_BEFORE_SINGLE || baseKind == LANG_COMMENT_BEFORE_COMPOUND_BEGIN;
    int t = range.iZoneBegin;
    // Before part.
    for (; t <= range.iObjBegin && t < count; ++t)
    {
        if (bEmptyLines)
            for (int i = CountEmptyLines(model, t); i > 0; --i)
                AddCommentString(model, row, CStdString(), -1, LANG_COMMENT_EMPTY_LINE, -1, -1);
        if (IsIgnoredToken(model, t))
            continue;
        if (!IsCommentToken(model, t))
            break;
        AddCommentString(model, row, stream.GetTokenText(t), -1, baseKind, compound, t);
    }
    // Inside and after parts: the comment tokens from t on, taken from the
    // stream's list while AssignComments holds it, else from the zone's own
    // tokens; the inside loop stops at the first one after the object's
    // code, which is where the after part starts.
    std::vector<int> zoneTokens;
    if (m_pCommentStream != &stream)
    {
        for (int u = t; u <= range.iZoneEnd && u < count; ++u)
            if (IsCommentToken(model, u))
                zoneTokens.push_back(u);
    }
    const std::vector<int>& tokens = m_pCommentStream == &stream ? m_aCommentTokens : zoneTokens;
    auto it = std::lower_bound(tokens.begin(), tokens.end(), t);
    for (; it != tokens.end() && *it <= range.iObjEnd; ++it)
        AddCommentString(model, row, stream.GetTokenText(*it), -1, baseKind + 1, compound, *it);
    for (; it != tokens.end() && *it <= range.iZoneEnd; ++it)
        AddCommentString(model, row, stream.GetTokenText(*it), -1, baseKind + 2, compound, *it);
}

void CLangCommentView::Compact()
{
    ForgetRowIndex();
    // The rows with strings move to the front in order.
    int kept = 0;
    for (int i = 0; i < m_aComments.GetSize(); ++i)
    {
        CLangComment& c = m_aComments[i];
        if (c.aStrings.IsEmpty())
            continue;
        if (kept != i)
            m_aComments[kept] = std::move(c);
        CLangComment& k = m_aComments[kept];
        k.idCom = kept;
        k.idComBase = -1;
        k.aidSubComs.RemoveAll();
        ++kept;
    }
    m_aComments.SetSize(kept);
    m_aidFree.RemoveAll();
}

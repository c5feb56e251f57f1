// CCobolModel: control flow over the sequence list (successors of every
// statement entry) and dead-code marks, and the rewrite of a PERFORM THRU
// that covers a whole section.
#include "languages/cobol/CobolModel.h"

#include "model/lang/LangArrays.h"

#include <algorithm>
#include <map>
#include <vector>

namespace {

// Keeps a successor list free of duplicates, since several paths through nested branches can lead
// to the same entry.
void AppendOnce(CStdArray<int>& list, int value)
{
    if (LangFind(list, value) == -1)
        list.Add(value);
}

} // namespace

// Looks up the first sequence entry of an object in the table BuildControlFlow fills. Gives -1 for
// an object without an entry and for ids outside the table, so callers may pass -1.
int CCobolModel::EntryOf(int object) const
{
    return object >= 0 && object < static_cast<int>(m_entryOfObject.size())
               ? m_entryOfObject[static_cast<size_t>(object)]
               : -1;
}

// Reads the position from the table while BuildControlFlow runs. Once that table is cleared, the
// position is searched among the parent's children instead, which gives the same kind of answer
// more slowly.
int CCobolModel::ChildPositionOf(int object) const
{
    if (object >= 0 && object < static_cast<int>(m_childPosition.size()))
        return m_childPosition[static_cast<size_t>(object)];
    return object == -1 ? -1 : FindChildPosition(GetParent(object), object);
}

// Child 0 of a paragraph or section declaration is not part of its code, so the code starts at
// child 1. The result may be -1 or something other than a statement; callers test it.
int CCobolModel::FirstStatementOf(int declaration) const
{
    return declaration == -1 ? -1 : GetChild(declaration, 1);
}

// Runs in fixed passes: the lookup tables, the forward edges of every entry, the reverse lists
// made from them, the return edges of PERFORMs, and last the dead-code marks. Each pass reads what
// the earlier ones left. Entry 0 is skipped as a source throughout.
void CCobolModel::BuildControlFlow()
{
    CLangSeqList& seq = GetSeqList();
    m_entryOfObject.assign(static_cast<size_t>(GetObjectCount()), -1);
    m_childPosition.assign(static_cast<size_t>(GetObjectCount()), -1);
    for (int o = 0; o < GetObjectCount(); ++o)
    {
        // The children of an unused object are not recorded, so a stale child list cannot
        // overwrite a position under the live parent.
        if (GetObjectConst(o).IsUnused())
            continue;
        for (int k = 0; k < GetChildCount(o); ++k)
        {
            const int child = GetChild(o, k);
            if (child >= 0 && child < GetObjectCount())
                m_childPosition[static_cast<size_t>(child)] = k;
        }
    }
    for (int i = 0; i < seq.GetCount(); ++i)
    {
        const int object = seq.GetStatementConst(i).idObj;
        // An object with several entries keeps its first one.
        if (object >= 0 && object < GetObjectCount() && m_entryOfObject[static_cast<size_t>(object)] == -1)
            m_entryOfObject[static_cast<size_t>(object)] = i;
    }
    for (int i = 1; i < seq.GetCount(); ++i)
        AddSuccessors(i);
    // The reverse of aidNext. It lets AddReturnFlow find what runs into an entry without scanning
    // the whole list for each PERFORM.
    m_predecessors.assign(static_cast<size_t>(std::max(seq.GetCount(), 0)), {});
    for (int i = 1; i < seq.GetCount(); ++i)
        for (int t : seq.GetStatementConst(i).aidNext)
        {
            if (t < 0 || t >= seq.GetCount())
                continue;
            std::vector<int>& before = m_predecessors[static_cast<size_t>(t)];
            // The index i only grows, so a repeated source can only be the last one added;
            // comparing with back() is enough to keep the list free of duplicates.
            if (before.empty() || before.back() != i)
                before.push_back(i);
        }
    // Needs the forward edges of the whole list, because the statements that leave a performed
    // range may stand before or after the PERFORM.
    for (int i = 1; i < seq.GetCount(); ++i)
        AddReturnFlow(i);
    m_predecessors.clear();
    if (Users(SYM_ENTRY).IsEmpty())
        MarkDeadCodeWithoutEntries();
    else
        MarkDeadCodeWithEntries();
    // Cleared only after the dead-code pass, which still asks for child positions. The entry table
    // stays filled.
    m_childPosition.clear();
}

// Adds the forward edges of entry a: first the jumps particular to the statement, then, unless
// that case returned, the fall-through to what follows. IF, EVALUATE, SELECT and WHEN entries get
// no edges of their own, because AddEdge looks through an IF or EVALUATE to the first statements
// of its branches.
void CCobolModel::AddSuccessors(int a)
{
    const CLangSeqList& seq = GetSeqList();
    const int s = seq.GetStatementConst(a).idObj;
    const int symbol = GetSymbolId(s);
    if (!IsStatement(s) || symbol == SYM_STAT_EVALUATE || symbol == SYM_STAT_IF || symbol == SYM_STAT_SELECT ||
        symbol == SYM_WHEN || symbol == SYM_WHEN_OTHER)
        return;
    // An EXEC CICS or EXEC SQL object is a wrapper; the statement to aim at is its first child.
    const auto unwrap = [&](int t) {
        return HasSymbol(t, SYM_EXEC_CICS) || HasSymbol(t, SYM_EXEC_SQL) ? GetFirstChild(t) : t;
    };
    switch (symbol)
    {
    case SYM_STAT_GOTO:
    {
        const int t = unwrap(FirstStatementOf(GetLinkedObject(GetFirstChild(s))));
        if (IsStatement(t))
            AddEdge(a, t);
        // A GO TO does not come back, so it gets no fall-through edge.
        return;
    }
    case SYM_STAT_PERFORM:
    {
        // The first child names the performed paragraph or section. For an inline PERFORM it is
        // neither, t stays -1 and only the fall-through below applies.
        const int r = GetFirstChild(s);
        int t = -1;
        if (HasSymbol(r, SYM_PARAGRAPH) && IsReference(r))
            t = unwrap(FirstStatementOf(GetLinkedObject(r)));
        else if (HasSymbol(r, SYM_SECTION) && IsReference(r))
        {
            // A section starts with its first paragraph's first statement
            // when it opens with a paragraph.
            const int section = GetLinkedObject(r);
            if (section != -1)
                AddSectionStart(a, section);
        }
        if (t != -1 && IsStatement(t))
            AddEdge(a, t);
        // Unlike a GO TO, a PERFORM also goes on to the statement after it. The edges from the end
        // of the performed range back to it are added later by AddReturnFlow.
        break;
    }
    case SYM_STAT_READ:
        AddReadFlow(a);
        return;
    case SYM_STAT_SEARCH:
    {
        const int w = FindChildBySymbol(s, SYM_WHEN);
        const int first = GetFirstChild(FindChildBySymbol(w, SYM_CODE_BLOCK));
        if (w != -1 && first != -1 && IsStatement(first))
            AddEdge(a, first);
        return;
    }
    case SYM_STAT_SORT:
    {
        const int k = FindChildBySymbol(s, SYM_CODE_BLOCK);
        if (k == -1)
            break;
        // A SORT leads into its INPUT and OUTPUT procedures, where given, and also falls through
        // to the next statement.
        for (int kind : {SYM_INPUT, SYM_OUTPUT})
        {
            const int procedure = FindChildBySymbol(k, kind);
            if (procedure == -1)
                continue;
            const int t = FirstStatementOf(GetLinkedObject(GetFirstChild(procedure)));
            if (t != -1 && IsStatement(t))
                AddEdge(a, t);
        }
        break;
    }
    default:
        break;
    }
    // Fall-through. The enclosing block is the nearest statement, or the
    // WHEN branch a statement stands in (a WHEN is no statement, so the
    // statement ancestor alone would be the EVALUATE and a branch's last
    // statement would run into the next branch).
    int e = -1;
    // Bounds the climb by the object count, so a loop in the parent links cannot hang it.
    int steps = GetObjectCount() + 1;
    for (int cur = GetParent(s); cur != -1 && steps-- > 0; cur = GetParent(cur))
        if (HasSymbolName(cur, "stat") || HasSymbol(cur, SYM_WHEN) || HasSymbol(cur, SYM_WHEN_OTHER))
        {
            e = cur;
            break;
        }
    if (HasSymbol(e, SYM_STAT_IF))
    {
        // The sibling after the IF matters only when this statement is the last of its block;
        // AddFollowing decides that.
        AddFollowing(a, GetNextSibling(e));
        return;
    }
    if (HasSymbol(e, SYM_WHEN) || HasSymbol(e, SYM_WHEN_OTHER))
    {
        // The nearest statement above the branch is the one that holds it, normally the EVALUATE.
        // A finished branch goes on behind that statement, not in the next WHEN.
        const int e2 = FindStatementAncestor(e);
        AddFollowing(a, GetNextSibling(e2));
        return;
    }
    if (a + 1 >= seq.GetCount())
        return;
    // The next entry may be a declaration, which is not executed itself. The edge then leads to
    // the first statement inside or behind it.
    const int n = seq.GetStatementConst(a + 1).idObj;
    switch (GetSymbolId(n))
    {
    case SYM_PARAGRAPH:
    {
        const int t =
            HasSymbol(FirstStatementOf(n), SYM_EXEC_SQL) ? GetFirstChild(FirstStatementOf(n)) : FirstStatementOf(n);
        if (t != -1 && IsStatement(t))
            AddEdge(a, t);
        break;
    }
    case SYM_SECTION:
        AddSectionStart(a, n);
        break;
    case SYM_SELECT:
        if (a + 2 < seq.GetCount())
            AddEdge(a, seq.GetStatementConst(a + 2).idObj);
        break;
    case SYM_CURSOR:
    {
        // The cursor's entry and the one after it are passed over: for a = 10 the cursor is entry
        // 11 and the flow goes on with the object of entry 13.
        if (a + 3 >= seq.GetCount())
            break;
        const int f = seq.GetStatementConst(a + 3).idObj;
        const int t = HasSymbol(f, SYM_EXEC_SQL) ? GetFirstChild(f) : f;
        if (IsStatement(t))
            AddEdge(a, t);
        break;
    }
    default:
        AddEdge(a, n);
        break;
    }
}

// Adds edges from entry a to the places where control really arrives when it reaches object t. An
// EVALUATE or IF stands for the first statements of its branches, an inline loop for the first
// statement of its body, and anything else for itself. Nested branches are resolved by recursion,
// so the entry of a compound statement does not become a target here.
void CCobolModel::AddEdge(int a, int t)
{
    int steps = GetObjectCount() + 1;
    while (t != -1 && steps-- > 0)
    {
        switch (GetSymbolId(t))
        {
        case SYM_STAT_EVALUATE:
        {
            CStdArray<int> branches;
            FindChildrenBySymbol(t, SYM_WHEN, branches, true);
            FindChildrenBySymbol(t, SYM_WHEN_OTHER, branches, false);
            for (int branch : branches)
            {
                const int first = GetFirstChild(FindChildBySymbol(branch, SYM_CODE_BLOCK));
                if (first != -1 && IsStatement(first))
                    AddEdge(a, first);
            }
            return;
        }
        case SYM_STAT_IF:
            AddIfBranches(a, t);
            return;
        case SYM_STAT_PERFORM:
            // A PERFORM without a paragraph child but with UNTIL or VARYING is treated as an
            // inline loop.
            if (FindChildBySymbol(t, SYM_PARAGRAPH) == -1 &&
                (FindChildBySymbol(t, SYM_UNTIL) != -1 || FindChildBySymbol(t, SYM_VARYING) != -1))
            {
                t = GetFirstChild(FindChildBySymbol(t, SYM_CODE_BLOCK));
                if (t == -1 || !IsStatement(t))
                    return;
                // The first statement of the body may be compound too, so it goes through the
                // switch again.
                continue;
            }
            break;
        default:
            break;
        }
        const int entry = EntryOf(t);
        // An object without a sequence entry adds no edge.
        if (entry != -1)
            AppendOnce(GetSeqList().GetStatement(a).aidNext, entry);
        return;
    }
}

// Leads entry a into the THEN and ELSE parts of an IF. A branch that is missing or has no
// statement adds nothing.
void CCobolModel::AddIfBranches(int a, int ifObject)
{
    for (int symbol : {SYM_THEN, SYM_ELSE})
    {
        const int branch = FindChildBySymbol(ifObject, symbol);
        if (branch == -1)
            continue;
        // Two steps down: the branch's first child holds its statements, and the first child of
        // that is the first statement.
        const int x = GetFirstChild(GetFirstChild(branch));
        if (x != -1 && IsStatement(x))
            AddEdge(a, x);
    }
}

// Leads entry a to the first executable statement of a section. A paragraph or EXEC CICS wrapper
// at its start is opened first; an object of another kind goes to AddEdge as it is. An empty
// section adds nothing.
void CCobolModel::AddSectionStart(int a, int section)
{
    int x = GetChild(section, 1);
    if (x == -1)
        return;
    if (HasSymbol(x, SYM_PARAGRAPH) || HasSymbol(x, SYM_EXEC_CICS))
    {
        x = HasSymbol(x, SYM_PARAGRAPH) ? FirstStatementOf(x) : GetFirstChild(x);
        if (x != -1 && IsStatement(x))
            AddEdge(a, x);
        return;
    }
    AddEdge(a, x);
}

// Continues the flow of a statement inside an IF or WHEN branch. While the statement has later
// siblings, the flow goes on in its own block; after the last one it goes on at n, the object
// behind the enclosing statement, or at whatever FindNextAfterBlock finds when n is -1.
void CCobolModel::AddFollowing(int a, int n)
{
    const CLangSeqList& seq = GetSeqList();
    const int x = seq.GetStatementConst(a).idObj;
    const int parent = GetParent(x);
    // Not the last child of its block, so the following entry in the list is the next statement.
    if (GetChild(parent, GetChildCount(parent) - 1) != x)
    {
        if (a + 1 >= seq.GetCount())
            return;
        const int next = seq.GetStatementConst(a + 1).idObj;
        if (HasSymbol(next, SYM_STAT_IF))
            AddIfBranches(a, next);
        else
            AppendOnce(GetSeqList().GetStatement(a).aidNext, a + 1);
        return;
    }
    // The enclosing statement has no next sibling either, so the search moves outward through the
    // blocks around it.
    if (n == -1)
        n = FindNextAfterBlock(a);
    if (HasSymbol(n, SYM_PARAGRAPH))
    {
        n = FirstStatementOf(n);
        if (n == -1 || !IsStatement(n))
            return;
    }
    else if (HasSymbol(n, SYM_SECTION))
    {
        AddSectionStart(a, n);
        return;
    }
    AddEdge(a, n);
}

// Climbs from entry a through the enclosing blocks, following idSeqBase, to find where control
// goes when a block ends and nothing follows it directly. Returns an object id, not an entry
// index, or -1 when no continuation is found. The budget ends the climb even if the base links
// form a loop.
int CCobolModel::FindNextAfterBlock(int a)
{
    const CLangSeqList& seq = GetSeqList();
    int budget = seq.GetCount() + 1;
    while (budget-- > 0)
    {
        const int p = seq.GetStatementConst(a).idSeqBase;
        const int x = seq.GetStatementConst(a).idObj;
        const int pObject = seq.GetStatementConst(p).idObj;
        if (p == -1)
            return -1;
        if (HasSymbol(pObject, SYM_STAT_IF))
        {
            const int parent = GetParent(x);
            if (GetChild(parent, GetChildCount(parent) - 1) != x)
                return a + 1 < seq.GetCount() ? seq.GetStatementConst(a + 1).idObj : -1;
            const int q = GetParent(pObject);
            if (HasSymbol(q, SYM_DIVISION_PROCEDURE))
                return GetNextSibling(pObject);
            // The IF is itself nested in another block, so the climb goes on from the entry of the
            // IF.
            if (!HasSymbol(q, SYM_PARAGRAPH))
            {
                a = p;
                continue;
            }
            return FirstStatementOf(GetNextSibling(q));
        }
        // The EVALUATE that holds the WHEN branch: the branch's own entry
        // when WHEN objects have entries, else the parent entry itself.
        int g = -1;
        if (HasSymbol(pObject, SYM_WHEN) || HasSymbol(pObject, SYM_WHEN_OTHER))
            g = seq.GetStatementConst(p).idSeqBase;
        else if (HasSymbol(pObject, SYM_STAT_EVALUATE))
            g = p;
        // The base is neither an IF nor part of an EVALUATE, so this climb has no rule for it.
        if (g == -1)
            return -1;
        const int gObject = seq.GetStatementConst(g).idObj;
        if (GetChildCount(GetParent(x)) != 1)
            return GetNextSibling(gObject);
        const int q = GetParent(gObject);
        if (HasSymbol(q, SYM_DIVISION_PROCEDURE))
            return GetNextSibling(gObject);
        if (!HasSymbol(q, SYM_PARAGRAPH))
        {
            a = g;
            continue;
        }
        // As for an IF: the first statement of the next paragraph.
        return FirstStatementOf(GetNextSibling(q));
    }
    return -1;
}

// Gives a READ its two outcomes: the code that follows it in its parent, and the first statement
// of each AT END handler.
void CCobolModel::AddReadFlow(int a)
{
    const int r = GetSeqList().GetStatementConst(a).idObj;
    const int n = GetNextSibling(r);
    if (HasSymbol(n, SYM_PARAGRAPH))
    {
        const int t = FirstStatementOf(n);
        if (t != -1 && IsStatement(t))
            AddEdge(a, t);
    }
    else if (HasSymbol(n, SYM_SECTION))
        AddSectionStart(a, n);
    else if (n != -1)
        AddEdge(a, n);
    CStdArray<int> handlers;
    FindChildrenBySymbol(r, SYM_EXCEPTION_AT_END, handlers, true);
    for (int handler : handlers)
    {
        const int x = GetFirstChild(GetFirstChild(handler));
        if (x != -1 && IsStatement(x))
            AddEdge(a, x);
    }
}

// Corrects the edges once all forward edges exist. A GOBACK or STOP RUN loses its successors. For
// a PERFORM, the statements that leave the performed range get an edge back to the PERFORM. For
// example, with the PERFORM at entry 5 and the range's last statement at entry 12 running into
// entry 14, entry 12 ends with the successors 14 and 5.
void CCobolModel::AddReturnFlow(int a)
{
    CLangSeqList& seq = GetSeqList();
    const int s = seq.GetStatementConst(a).idObj;
    if (a == 0 || !IsStatement(s))
        return;
    if (HasSymbol(s, SYM_STAT_GO_BACK) || HasSymbol(s, SYM_STAT_STOP_RUN))
    {
        // The reverse lists must match aidNext; otherwise a later PERFORM would still find this
        // entry among those that run into its target.
        for (int t : seq.GetStatementConst(a).aidNext)
        {
            if (t < 0 || t >= static_cast<int>(m_predecessors.size()))
                continue;
            std::vector<int>& before = m_predecessors[static_cast<size_t>(t)];
            before.erase(std::remove(before.begin(), before.end(), a), before.end());
        }
        seq.GetStatement(a).aidNext.RemoveAll();
        return;
    }
    if (!HasSymbol(s, SYM_STAT_PERFORM))
        return;
    const int b = GetLinkedObject(GetFirstChild(s));
    // With one child or none, the performed paragraph or section has no code to return from.
    if (b == -1 || GetChildCount(b) <= 1)
        return;
    // The performed range ends with the THRU target when there is one; what
    // follows is taken in the range end's own parent.
    int e = b;
    const int through = FindChildBySymbol(s, SYM_THROUGH);
    if (through != -1)
    {
        const int end = GetLinkedObject(GetFirstChild(through));
        // A THRU target without code is passed over, and the range then ends with B.
        if (end != -1 && GetChildCount(end) > 1)
            e = end;
    }
    const int q = GetParent(e);
    if (!HasSymbol(q, SYM_DIVISION_PROCEDURE) && !HasSymbol(q, SYM_SECTION))
        return;
    // D is the first statement behind the range, the place control would reach if it simply ran
    // on.
    int d = -1;
    const int next = GetNextSibling(e);
    if (HasSymbol(next, SYM_PARAGRAPH))
        d = FirstStatementOf(next);
    else if (HasSymbol(next, SYM_SECTION))
    {
        d = GetChild(next, 1);
        if (HasSymbol(d, SYM_PARAGRAPH))
            d = FirstStatementOf(d);
    }
    if (seq.GetCount() < 2)
        return;
    // The exits of the range: the entries that run into D, or, at the end
    // of a section or program, the range's last statement.
    // Only statements inside the performed range are exits: a GO TO
    // elsewhere that jumps to D does not return to the PERFORM.
    // In one parent the range is the run of its children from B to E, and
    // a statement lies in it when its ancestor among those children does;
    // else the range is B and E themselves.
    const bool bOneParent = GetParent(b) == q;
    const int firstPlace = bOneParent ? ChildPositionOf(b) : -1;
    const int lastPlace = bOneParent ? ChildPositionOf(e) : -1;
    const auto inRange = [&](int object) {
        if (!bOneParent)
            return object == b || object == e || IsAncestor(b, object) || IsAncestor(e, object);
        // Climbs to the ancestor that is a direct child of Q, whose place is then compared. With B
        // at place 3 and E at place 5, a statement in the paragraph at place 4 is inside the range
        // and one at place 6 is not.
        int x = object;
        for (int steps = GetObjectCount(); x != -1 && GetParent(x) != q && steps > 0; --steps)
            x = GetParent(x);
        if (x == -1 || GetParent(x) != q || GetObjectConst(x).IsUnused())
            return false;
        const int position = ChildPositionOf(x);
        return firstPlace >= 0 && position >= firstPlace && position <= lastPlace;
    };
    CStdArray<int> exits;
    if (d != -1 && IsStatement(d))
    {
        const int target = EntryOf(d);
        if (target > 0 && target < static_cast<int>(m_predecessors.size()))
        {
            // The entries that run into D, in list order.
            std::vector<int> before = m_predecessors[static_cast<size_t>(target)];
            // Return edges are appended at the end of these lists, so they may be out of order by
            // now. The sort works on a copy and leaves the shared list as it is.
            std::sort(before.begin(), before.end());
            for (int i : before)
                if (i >= 1 && inRange(seq.GetStatementConst(i).idObj))
                    exits.Add(i);
        }
    }
    else if (next == -1)
    {
        // The range's last statement, inside its last paragraph for a
        // section.
        int last = GetChild(e, GetChildCount(e) - 1);
        // Goes down through last paragraphs until it reaches a statement, or a paragraph that has
        // nothing but its child 0.
        while (GetChildCount(last) > 1 && (HasSymbol(last, SYM_PARAGRAPH) || HasSymbol(last, SYM_SECTION)))
            last = GetChild(last, GetChildCount(last) - 1);
        if (IsStatement(last) && EntryOf(last) != -1)
            exits.Add(EntryOf(last));
    }
    for (int exit : exits)
    {
        CStdArray<int>& after = seq.GetStatement(exit).aidNext;
        // Another path may already have linked this exit to the PERFORM.
        if (LangFind(after, a) != -1)
            continue;
        after.Add(a);
        // Recorded in the reverse list as well, so that a later PERFORM whose range is followed by
        // this one sees the new edge.
        if (a < static_cast<int>(m_predecessors.size()))
            m_predecessors[static_cast<size_t>(a)].push_back(exit);
    }
}

// ---- dead code ----------------------------------------------------------------------------------

void CCobolModel::MarkDeadAfter(int object)
{
    // Marks the statements that follow the object under the same parent. Just the entries of these
    // siblings are marked; statements nested inside them are not visited here.
    const int parent = GetParent(object);
    const int position = ChildPositionOf(object);
    if (position == -1)
        return;
    for (int i = position + 1; i < GetChildCount(parent); ++i)
    {
        const int sub = GetChild(parent, i);
        const int entry = EntryOf(sub);
        if (entry != -1 && IsStatement(sub))
            GetSeqList().GetStatement(entry).bDeadCode = true;
    }
}

// Marks the innermost statements below an entry. An entry with sub-entries is not marked itself
// but replaced by them, on an explicit stack instead of by recursion.
void CCobolModel::MarkDead(int entry)
{
    std::vector<int> pending{entry};
    int budget = GetSeqList().GetCount() + 1;
    while (!pending.empty() && budget-- > 0)
    {
        const int e = pending.back();
        pending.pop_back();
        CLangSeqStatement& st = GetSeqList().GetStatement(e);
        if (st.aidSubs.IsEmpty())
        {
            if (IsStatement(st.idObj))
                st.bDeadCode = true;
            continue;
        }
        // Pushed from last to first, so that they come off the stack in list order.
        for (int i = st.aidSubs.GetSize() - 1; i >= 0; --i)
            pending.push_back(st.aidSubs[i]);
    }
}

void CCobolModel::MarkStatementDead(int object)
{
    // The wrapped statement inside an EXEC block is the one to mark, as in AddSuccessors.
    if (HasSymbol(object, SYM_EXEC_CICS) || HasSymbol(object, SYM_EXEC_SQL))
        object = GetFirstChild(object);
    const int entry = EntryOf(object);
    if (entry != -1)
        MarkDead(entry);
}

// Marks the statements of a paragraph unless something refers to the paragraph or to the section
// it stands in, since either reference can bring control here. The entry must be a valid index.
void CCobolModel::MarkParagraphDead(int entry)
{
    const int p = GetSeqList().GetStatementConst(entry).idObj;
    const int parent = GetParent(p);
    if (IsReferenced(p) || (HasSymbol(parent, SYM_SECTION) && IsReferenced(parent)))
        return;
    for (int i = 1; i < GetChildCount(p); ++i)
        MarkStatementDead(GetChild(p, i));
}

// Sets covered, indexed by sequence entry, for the objects that some PERFORM THRU passes through
// after its first paragraph. The dead-code passes keep such paragraphs, which may have no
// reference of their own.
void CCobolModel::CollectThruParagraphs(std::vector<char>& covered)
{
    const CLangSeqList& seq = GetSeqList();
    covered.assign(static_cast<size_t>(std::max(seq.GetCount(), 0)), 0);
    // Each range is a run of places in one parent (or two): it adds one at
    // its first place and takes one off after its last, and one sweep over
    // each parent's children then covers every place some range holds, in
    // time linear in the program however long and many the ranges are.
    std::map<int, std::vector<int>> starts;
    const auto mark = [&](int parent, int from, int to) {
        if (from > to || parent == -1)
            return;
        std::vector<int>& at = starts[parent];
        // One slot more than there are children, so that a range ending at the last child has room
        // for its closing mark.
        if (at.empty())
            at.assign(static_cast<size_t>(GetChildCount(parent)) + 1, 0);
        if (from < 0 || to >= static_cast<int>(at.size()) - 1)
            return;
        ++at[static_cast<size_t>(from)];
        --at[static_cast<size_t>(to) + 1];
    };
    for (int i = 1; i < seq.GetCount(); ++i)
    {
        const int s = seq.GetStatementConst(i).idObj;
        if (!HasSymbol(s, SYM_STAT_PERFORM))
            continue;
        const int through = FindChildBySymbol(s, SYM_THROUGH);
        if (through == -1)
            continue;
        const int b = GetLinkedObject(GetFirstChild(s));
        const int e = GetLinkedObject(GetFirstChild(through));
        if (b == -1 || e == -1)
            continue;
        // The range runs from after B to E. When E lies in another parent
        // (a THRU into the next section) it covers the rest of B's parent
        // and E's parent up to E; positions of one parent are never used
        // in the other.
        const int bParent = GetParent(b);
        const int eParent = GetParent(e);
        const int bPos = ChildPositionOf(b);
        const int ePos = ChildPositionOf(e);
        // With B at place 2 and E at place 4 under one parent, places 3 and 4 are marked: plus one
        // at 3, minus one at 5. If E stands before B, the range is empty and mark drops it.
        mark(bParent, bPos + 1, bParent == eParent ? ePos : GetChildCount(bParent) - 1);
        if (bParent != eParent)
            mark(eParent, 0, ePos);
    }
    for (const auto& [parent, at] : starts)
    {
        int open = 0;
        for (int k = 0; k + 1 < static_cast<int>(at.size()); ++k)
        {
            // The running sum is the number of ranges open at place k; overlapping ranges add up,
            // and the place is covered while the sum is above zero.
            open += at[static_cast<size_t>(k)];
            const int entry = open > 0 ? EntryOf(GetChild(parent, k)) : -1;
            if (entry >= 0 && entry < static_cast<int>(covered.size()))
                covered[static_cast<size_t>(entry)] = 1;
        }
    }
}

// Climbs idSeqBase from an entry to the one that stands for its paragraph. It also stops at the
// PROCEDURE DIVISION or at an object directly below it, so code outside paragraphs gets an answer
// as well. Gives -1 when the climb runs out.
int CCobolModel::FindEnclosingParagraph(int entry) const
{
    const CLangSeqList& seq = GetSeqList();
    int budget = seq.GetCount() + 1;
    while (entry != -1 && budget-- > 0)
    {
        const int object = seq.GetStatementConst(entry).idObj;
        if (HasSymbol(object, SYM_PARAGRAPH) || HasSymbol(object, SYM_DIVISION_PROCEDURE) ||
            HasSymbol(GetParent(object), SYM_DIVISION_PROCEDURE))
            return entry;
        entry = seq.GetStatementConst(entry).idSeqBase;
    }
    return -1;
}

// Used when the program has no ENTRY statement. Code right after a GO TO, GOBACK or STOP RUN in
// the same block is marked at once; paragraphs behind the first place where the run ends are
// marked afterwards, unless they are referenced or covered by a THRU.
void CCobolModel::MarkDeadCodeWithoutEntries()
{
    const CLangSeqList& seq = GetSeqList();
    // Every paragraph after a place where the run ends falls dead: those
    // after the first such place, found in one pass over the list, however
    // many paragraphs end with a GOBACK.
    int firstEnd = -1;
    for (int i = 1; i < seq.GetCount(); ++i)
    {
        const int s = seq.GetStatementConst(i).idObj;
        if (!IsStatement(s))
            continue;
        if (HasSymbol(s, SYM_STAT_GOTO))
        {
            // A GO TO ends its own block but not the run, so later paragraphs are not affected by
            // it.
            MarkDeadAfter(s);
            continue;
        }
        if (!HasSymbol(s, SYM_STAT_GO_BACK) && !HasSymbol(s, SYM_STAT_STOP_RUN))
            continue;
        MarkDeadAfter(s);
        // Only a GOBACK or STOP RUN directly in a paragraph or in the division counts as the end
        // of the run. One inside an IF is conditional: from stays -1 and later paragraphs are left
        // alone.
        const int parent = GetParent(s);
        int from = -1;
        if (HasSymbol(parent, SYM_PARAGRAPH))
            from = EntryOf(parent);
        else if (HasSymbol(parent, SYM_DIVISION_PROCEDURE))
            from = i;
        if (from != -1 && (firstEnd == -1 || from < firstEnd))
            firstEnd = from;
    }
    if (firstEnd == -1)
        return;
    std::vector<char> thru;
    CollectThruParagraphs(thru);
    for (int j = firstEnd + 1; j < seq.GetCount(); ++j)
        if (HasSymbol(seq.GetStatementConst(j).idObj, SYM_PARAGRAPH) && thru[static_cast<size_t>(j)] == 0)
            MarkParagraphDead(j);
}

// Used when there are ENTRY statements; the caller has checked that Users returns at least one. It
// looks behind the last ENTRY for the first GOBACK or GO TO that is not directly under an IF,
// takes the paragraph around it as the end of the live code, and then examines what comes later.
void CCobolModel::MarkDeadCodeWithEntries()
{
    const CLangSeqList& seq = GetSeqList();
    const CStdArray<int> entries = Users(SYM_ENTRY);
    const int lastEntry = entries[entries.GetSize() - 1];
    const int start = EntryOf(GetNextSibling(lastEntry));
    if (start == -1)
        return;
    int p = -1;
    for (int i = start; i < seq.GetCount(); ++i)
    {
        const int s = seq.GetStatementConst(i).idObj;
        if ((HasSymbol(s, SYM_STAT_GO_BACK) || HasSymbol(s, SYM_STAT_GOTO)) &&
            !HasSymbol(FindStatementAncestor(s), SYM_STAT_IF))
        {
            p = FindEnclosingParagraph(i);
            break;
        }
    }
    if (p == -1)
        return;
    const int pObject = seq.GetStatementConst(p).idObj;
    const CTorvaObject& po = GetObjectConst(pObject);
    // A referenced paragraph can be reached from elsewhere, so the boundary moves to the paragraph
    // that holds the reference with the highest object id within this model.
    if (po.GetDownlinkCount() > 0)
    {
        int referencing = -1;
        for (const CTorvaHyperLink& link : po.GetDownlinks())
            if (link.IsInModel(GetModelId()) && link.GetObjectId() > referencing)
                referencing = link.GetObjectId();
        int holder = referencing;
        // The link may come from a name inside a statement; the statement around it is the object
        // looked up in the sequence list.
        if (holder != -1 && !HasSymbolName(holder, "stat"))
            holder = FindStatementAncestor(holder);
        p = FindEnclosingParagraph(EntryOf(holder));
        if (p == -1)
            return;
    }
    CStdArray<int> paragraphs;
    CStdArray<int> sections;
    // A section can turn up under more than one entry; the flags let it be listed once.
    std::vector<bool> listed(static_cast<size_t>(std::max(GetObjectCount(), 0)), false);
    for (int j = p + 1; j < seq.GetCount(); ++j)
    {
        const int o = seq.GetStatementConst(j).idObj;
        if (HasSymbol(o, SYM_STAT_GOTO))
            MarkDeadAfter(o);
        else if (HasSymbol(o, SYM_PARAGRAPH) && IsDeclaration(o) && FindAncestorBySymbol(o, SYM_SECTION) == -1)
            paragraphs.Add(j); // each entry once: j only grows
        else if (HasSymbol(o, SYM_SECTION) && IsDeclaration(o) && o >= 0 && o < GetObjectCount() &&
                 !listed[static_cast<size_t>(o)])
        {
            listed[static_cast<size_t>(o)] = true;
            sections.Add(o);
        }
    }
    for (int section : sections)
    {
        // A referenced section is live, so just the code behind its end is examined: statements
        // after a closing GO TO, or after an EXIT in its last paragraph.
        if (IsReferenced(section))
        {
            const int last = GetChild(section, GetChildCount(section) - 1);
            if (HasSymbol(last, SYM_STAT_GOTO))
                MarkDeadAfter(section);
            else if (HasSymbol(last, SYM_PARAGRAPH))
            {
                const int exit = FindChildBySymbol(last, SYM_STAT_EXIT);
                const int pos = FindChildPosition(last, exit);
                // With at most two children there is nothing behind the EXIT, and an EXIT in last
                // place has nothing after it either.
                if (exit != -1 && GetChildCount(last) > 2 && pos != GetChildCount(last) - 1)
                    for (int k = pos + 1; k < GetChildCount(last); ++k)
                        MarkStatementDead(GetChild(last, k));
            }
            continue;
        }
        for (int k = 1; k < GetChildCount(section); ++k)
        {
            const int sub = GetChild(section, k);
            if (HasSymbol(sub, SYM_PARAGRAPH) && IsDeclaration(sub))
            {
                // Control can enter at a referenced paragraph and run on through the rest of the
                // section, so marking stops there.
                if (IsReferenced(sub))
                    break;
                MarkParagraphDead(EntryOf(sub));
            }
            else
                MarkStatementDead(sub);
        }
    }
    // The paragraphs outside sections come last and are kept when a THRU range passes through
    // them.
    std::vector<char> thru;
    CollectThruParagraphs(thru);
    for (int entry : paragraphs)
        if (thru[static_cast<size_t>(entry)] == 0)
            MarkParagraphDead(entry);
}

// ---- PERFORM THRU of a whole section --------------------------------------------------------------

void CCobolModel::ReplacePerformThruBySection()
{
    // Turns a PERFORM of the first paragraph THRU the last into a PERFORM of the section itself.
    // If section S holds the paragraphs A, B and C, PERFORM A THRU C becomes PERFORM S, while
    // PERFORM A THRU B stays as it is.
    for (int perform : Users(SYM_STAT_PERFORM))
    {
        const int through = FindChildBySymbol(perform, SYM_THROUGH);
        if (through == -1)
            continue;
        const int first = GetFirstChild(perform);
        const int b = GetLinkedObject(first);
        const int u = GetParent(b);
        const int e = GetLinkedObject(GetFirstChild(through));
        // Both paragraphs must stand in the same section, B as its first child after child 0 and E
        // as its very last child; otherwise the section would run more or less code than the
        // range.
        if (b == -1 || e == -1 || !HasSymbol(u, SYM_SECTION) || GetChild(u, 1) != b || GetParent(e) != u ||
            GetChild(u, GetChildCount(u) - 1) != e)
            continue;
        // The THRU target was resolved above, so its node can go now.
        DeleteObjectRaw(through);
        // The remaining reference takes over the section's value and symbol and is then linked to
        // the section, so that its text, its kind and its target agree.
        GetValueTable().SetObjectValue(GetObject(first), GetValueId(u));
        GetSymbolTable().SetObjectSymbol(GetObject(first), SYM_SECTION);
        LinkObject(first, u);
    }
}

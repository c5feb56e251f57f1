// CTorvaLinker: the generic linking of a linker view.
#include "model/kernel/TorvaLinker.h"

#include "base/StdRunTimeInfo.h"
#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaHyperPath.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"
#include "model/kernel/TorvaSymbolTable.h"
#include "platform/PlatformErrors.h"

#include <algorithm>
#include <vector>

// The copy works on the same view as the other linker; the view itself is not duplicated. The
// declaration indexes are not copied: they remember which view they were built for and are dropped
// at the next lookup if it differs.
CTorvaLinker& CTorvaLinker::operator=(const CTorvaLinker& other)
{
    if (this != &other)
    {
        m_abSearching = other.m_abSearching;
        m_abVisited = other.m_abVisited;
        m_aidSearchSet = other.m_aidSearchSet;
        m_aidVisitedSet = other.m_aidVisitedSet;
        // Forces the next reset to sweep the whole arrays, since the other linker's marks may have
        // been written without being noted in its id lists.
        m_bMarksShown = true;
        m_matLink = other.m_matLink;
        // Assigning the matrix copies its rows only, so its view is passed on separately.
        m_matLink.SetLinkerView(other.m_matLink.GetLinkerView());
        m_aidSymAliasDecl = other.m_aidSymAliasDecl;
        m_aidSymAliasRef = other.m_aidSymAliasRef;
        m_aidSymListed = other.m_aidSymListed;
        m_pView = other.m_pView;
    }
    return *this;
}

CTorvaLinker::~CTorvaLinker() = default;

// ---- hooks and machinery --------------------------------------------------------------

void CTorvaLinker::InitMarks(int nodeCount)
{
    const int n = nodeCount > 0 ? nodeCount : 0;
    // Only the marks set since the last clearing are reset, so the
    // workspace pass, which sizes the marks once per model, pays for what
    // it marked rather than for the whole view each time.
    ResetMarks(m_abSearching, m_aidSearchSet);
    ResetMarks(m_abVisited, m_aidVisitedSet);
    // Cleared only after both resets, because each of them reads the flag to choose between the
    // full sweep and the id list.
    m_bMarksShown = false;
    m_abSearching.SetSize(n);
    m_abVisited.SetSize(n);
    // A pass starts by looking at the cancel request.
    m_bCancelled = false;
    // Zero makes the first CancelSeen of the pass ask at once instead of counting down first.
    m_nCancelCountdown = 0;
}

bool CTorvaLinker::CancelSeen()
{
    if (m_bCancelled)
        return true;
    // Asks the run-time info only once in CANCEL_POLL_STEPS calls, as the lookups call this very
    // often. Once a request is seen the answer stays true until InitMarks, so the whole recursion
    // unwinds with -1.
    if (--m_nCancelCountdown > 0)
        return false;
    m_nCancelCountdown = CANCEL_POLL_STEPS;
    m_bCancelled = CStdRunTimeInfo::Current().IsCancelRequested();
    return m_bCancelled;
}

void CTorvaLinker::ResetMarks(CStdArray<bool>& marks, CIntArray& set)
{
    if (m_bMarksShown)
    {
        // Handed out: they may have been written outside the set.
        for (bool& b : marks)
            b = false;
    }
    else
    {
        // The ids are checked against the size because the marks may have been resized since they
        // were noted.
        for (int id : set)
        {
            if (id >= 0 && id < marks.GetSize())
                marks.GetData()[id] = false;
        }
    }
    set.RemoveAll();
}

void CTorvaLinker::SetSearchMark(int node, bool bMark)
{
    bool& mark = m_abSearching[node]; // raises for a node outside the marks
    // Only the change from false to true is noted. Unmarking leaves the id in the set, where a
    // later reset clears it again without harm.
    if (bMark && !mark)
        m_aidSearchSet.Add(node);
    mark = bMark;
}

void CTorvaLinker::SetVisitedMark(int node)
{
    bool& mark = m_abVisited[node]; // raises for a node outside the marks
    if (!mark)
        m_aidVisitedSet.Add(node);
    mark = true;
}

void CTorvaLinker::Init(CTorvaHyperModel* /*pHyperModel*/) {}

void CTorvaLinker::SetLinkerView(CTorvaLinkerView* pView)
{
    // The linker and its matrix each hold the view pointer and must change together, since
    // AcceptPair looks up model ids through the matrix's own one.
    m_pView = pView;
    m_matLink.SetLinkerView(pView);
}

void CTorvaLinker::Link(CTorvaLinkerView* pView)
{
    SetLinkerView(pView);
    if (pView == nullptr)
        return;
    // Connections are merged before names are resolved; LinkNodes then sizes its marks from the
    // node count as it stands after the merges.
    ResolvePaths(pView);
    LinkNodes();
}

void CTorvaLinker::DefineAliases() {}

void CTorvaLinker::GetLinkSymbols(CStringArray& /*texts*/) {}

void CTorvaLinker::OnViewCreated() {}

void CTorvaLinker::Reset()
{
    m_pView = nullptr;
    // The indexes recognise their view by address. LinkModel deletes its view, and a new one could
    // be allocated at the same place, so they must not outlive a reset.
    ForgetDeclarationIndexes();
    m_abSearching.RemoveAll();
    m_abVisited.RemoveAll();
    m_aidSearchSet.RemoveAll();
    m_aidVisitedSet.RemoveAll();
    m_bMarksShown = false;
    m_aidSymAliasDecl.RemoveAll();
    m_aidSymAliasRef.RemoveAll();
    m_aidSymListed.RemoveAll();
    m_matLink.Clear();
}

void CTorvaLinker::SetListedSymbols(const CTorvaSymbolTable& symbols)
{
    // The texts come from the GetLinkSymbols hook, which adds none here. Positions in the
    // resulting id list are what GetListedSymbol, HasListedSymbol and AddSymbolAlias take.
    CStringArray texts;
    GetLinkSymbols(texts);
    m_aidSymListed.RemoveAll();
    symbols.FindSymbols(texts, m_aidSymListed);
}

void CTorvaLinker::PrepareGlobal(const CTorvaSymbolTable& symbols)
{
    // The order matters: Reset empties the symbol list and the aliases, the list is then filled,
    // and DefineAliases can refer to its positions.
    Reset();
    SetListedSymbols(symbols);
    DefineAliases();
}

int CTorvaLinker::GetListedSymbol(int position) const noexcept
{
    return position >= 0 && position < m_aidSymListed.GetSize() ? m_aidSymListed.GetData()[position] : -1;
}

bool CTorvaLinker::HasListedSymbol(int node, int position) const
{
    if (m_pView == nullptr || position < 0 || position >= m_aidSymListed.GetSize())
        return false;
    return m_pView->GetNodeConst(node).idSym == m_aidSymListed[position];
}

void CTorvaLinker::AddSymbolAlias(int refPosition, int declPosition)
{
    // The array's range check raises for positions outside the list.
    const int decl = m_aidSymListed[declPosition];
    const int ref = m_aidSymListed[refPosition];
    m_aidSymAliasDecl.Add(decl);
    m_aidSymAliasRef.Add(ref);
}

void CTorvaLinker::ClearSearchMarks()
{
    ++m_nMarkClearings;
    ResetMarks(m_abSearching, m_aidSearchSet);
}

bool CTorvaLinker::ListSearchMarks(std::vector<int>& nodes) const
{
    nodes.clear();
    // Once the marks were handed out the id set may be incomplete, so no list can be given.
    if (m_bMarksShown)
        return false;
    // A node marked, unmarked and marked again stands in the set twice.
    for (int id : m_aidSearchSet)
    {
        // Ids whose mark was taken back are still in the set and are left out here.
        if (id >= 0 && id < m_abSearching.GetSize() && m_abSearching.GetData()[id])
            nodes.push_back(id);
    }
    std::sort(nodes.begin(), nodes.end());
    nodes.erase(std::unique(nodes.begin(), nodes.end()), nodes.end());
    return true;
}

bool CTorvaLinker::SearchMark(int node) const
{
    return m_abSearching[node];
}

void CTorvaLinker::RecordDeclaration(int node, int declaration)
{
    ++m_nDeclarationsRecorded;
    // Needs a view and two ids that are valid in it. The hook below runs after the declaration is
    // stored, so it can read the result.
    m_pView->GetNode(node).SetDeclaration(m_pView->GetNode(declaration));
    OnDeclarationRecorded(node);
}

void CTorvaLinker::OnDeclarationRecorded(int /*node*/) {}

bool CTorvaLinker::AcceptPair(int a, int b)
{
    return m_matLink.Accept(a, b);
}

bool CTorvaLinker::MarkPair(int a, int b)
{
    return m_matLink.Mark(a, b);
}

bool CTorvaLinker::CanSearchInto(int node, int candidate)
{
    // The candidate goes first because the matrix takes the declaration side as its row. Nested
    // scopes are refused, so names declared inside them are not reached from outside.
    return AcceptPair(candidate, node) && !m_pView->GetNodeConst(candidate).IsScope();
}

bool CTorvaLinker::MatchNeedsEqualValues() const
{
    // True lets the lookups visit only nodes of the reference's value. A matching rule that
    // accepted differing values would need false here, or its candidates would be passed over.
    return true;
}

void CTorvaLinker::ForgetDeclarationIndexes()
{
    m_mapDeclIndex.clear();
    for (auto& positions : m_mapListPositions)
        positions.clear();
    m_valueIndex = SValueIndex();
    for (std::vector<SScopeList>& lists : m_aScopeLists)
        lists.clear();
    m_pIndexedView = nullptr;
}

// Returns a kept list of the scope's members of one kind and walks the view again only when a node
// the walk had read has changed. The shared pointer keeps a list alive for a caller still looping
// over it while a nested lookup replaces it.
std::shared_ptr<const std::vector<int>> CTorvaLinker::GetScopeList(int scope, EScopeList kind)
{
    if (m_pIndexedView != m_pView)
    {
        ForgetDeclarationIndexes();
        m_pIndexedView = m_pView;
    }
    // An unknown scope gets an empty list, so it can't index past the end of the kept lists.
    if (!m_pView->IsValidNodeId(scope))
        return std::make_shared<const std::vector<int>>();
    std::vector<SScopeList>& lists = m_aScopeLists[kind];
    if (lists.size() < static_cast<size_t>(m_pView->GetNodeCount()))
        lists.resize(static_cast<size_t>(m_pView->GetNodeCount()));
    SScopeList& list = lists[static_cast<size_t>(scope)];
    bool valid = list.ids != nullptr;
    // Each entry holds a node read by the last walk and its stamp at that time. If node 5 was
    // noted with stamp 3 and now has 4, the list is stale.
    for (const auto& [id, stamp] : list.containers)
    {
        if (m_pView->GetSubStamp(id) != stamp)
        {
            valid = false;
            break;
        }
    }
    if (valid)
        return list.ids;
    // The view's walk, noting the stamps of the nodes it reads.
    CIntArray found;
    list.containers.clear();
    if (kind == SCOPE_DECLARATIONS)
        m_pView->CollectDeclarations(scope, found, &list.containers);
    else if (kind == SCOPE_DECLARATIONS_AND_SCOPES)
        m_pView->CollectDeclarationsAndScopes(scope, found, &list.containers);
    else
        m_pView->CollectIndirectReferences(scope, found, &list.containers);
    // A new vector is made rather than the old one refilled: earlier holders keep what they had,
    // and the changed pointer tells GetDeclarationIndex and ValueHolders that their derived tables
    // are out of date.
    list.ids = std::make_shared<const std::vector<int>>(found.begin(), found.end());
    return list.ids;
}

const CTorvaLinker::SDeclarationIndex& CTorvaLinker::GetDeclarationIndex(int scope)
{
    // The scope's declaration list (kept while its nodes stand still), by
    // value; rebuilt when the list was.
    std::shared_ptr<const std::vector<int>> ids = GetScopeList(scope, SCOPE_DECLARATIONS);
    SDeclarationIndex& index = m_mapDeclIndex[scope];
    // Comparing pointers is enough, because the index itself holds the list and its address can't
    // be reused meanwhile.
    if (index.source == ids)
        return index;
    index.byValue.clear();
    // Ids of one value stay in list order, so the first match here is the one a scan of the full
    // list would give.
    for (const int id : *ids)
        index.byValue[m_pView->GetNodeConst(id).idVal].push_back(id);
    index.source = std::move(ids);
    return index;
}

bool CTorvaLinker::NodesMatch(int candidate, int node)
{
    const CTorvaNode& c = m_pView->GetNodeConst(candidate);
    const CTorvaNode& n = m_pView->GetNodeConst(node);
    const int candSym = c.idSym;
    const int candVal = c.idVal;
    const int nodeSym = n.idSym;
    // Equal values and an accepted model pair are required in every case; only the symbol may
    // differ, and then an alias pair must allow it.
    if (candVal != n.idVal || !AcceptPair(candidate, node))
        return false;
    if (candSym == nodeSym)
        return true;
    // The pairs of one reference symbol stand one after the other.
    const int count = m_aidSymAliasRef.GetSize();
    int i = 0;
    while (i < count && m_aidSymAliasRef[i] != nodeSym)
        ++i;
    // With reference symbols 7, 7, 9 and declaration symbols 12, 15, 3, a node of symbol 7 is
    // tried against 12 and 15 only.
    for (; i < count && m_aidSymAliasRef[i] == nodeSym; ++i)
    {
        if (i < m_aidSymAliasDecl.GetSize() && m_aidSymAliasDecl[i] == candSym)
            return true;
    }
    return false;
}

// ---- the local pass ----------------------------------------------------------------------

void CTorvaLinker::LinkModel(CTorvaModel& model)
{
    // Also clears the matrix, so that with no rows every pair is accepted while one model is
    // linked on its own.
    Reset();
    SetListedSymbols(model.GetSymbolTable());
    DefineAliases();
    CTorvaLinkerView* pView = model.GetLinkerView(false, false);
    if (pView == nullptr)
        return;
    // Set before the hook, so that OnViewCreated already sees the new view.
    SetLinkerView(pView);
    OnViewCreated();
    Link(pView);
    // The view is owned here and deleted next, so its results have to be taken over into the model
    // first.
    model.LinkFromLinkerView(*pView);
    delete pView;
    // Clears the pointer in the linker and in its matrix, as both would otherwise point to the
    // deleted view.
    SetLinkerView(nullptr);
}

void CTorvaLinker::LinkNodes()
{
    if (m_pView == nullptr)
        return;
    InitMarks(m_pView->GetNodeCount());
    if (m_pView->GetNodeCount() > 0)
    {
        // Indirect references go first: FindDeclarationFallback searches what they point to and
        // skips those still without a declaration. The second call then resolves everything
        // reachable from node 0.
        ResolveIndirectReferences(0);
        ResolveNode(0, -1);
    }
}

// ---- connections -------------------------------------------------------------------------

int CTorvaLinker::FindConnectionTarget(int connection)
{
    if (m_pView == nullptr)
        return -1;
    const CTorvaNode& conn = m_pView->GetNodeConst(connection);
    CTorvaCompareSpec pattern;
    // Looks for a definition with the connection's own symbol and value.
    pattern.SetEqual(TORVA_ATTR_KIND, TORVA_KIND_DEFINITION);
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, conn.idSym);
    pattern.SetEqual(TORVA_ATTR_VALUE_ID, conn.idVal);
    int current = connection;
    // Climbs one level per turn, trying the sub-nodes of each node above, so the nearest
    // definition wins. The node count bounds the climb in case the parent links form a loop.
    for (int steps = m_pView->GetNodeCount(); steps > 0; --steps)
    {
        const int parent = m_pView->GetNodeConst(current).idNodeBase;
        if (!m_pView->IsValidNodeId(parent))
            return -1;
        const CTorvaNode& p = m_pView->GetNodeConst(parent);
        if (p.IsConnection())
        {
            // Below a connection only the definition it continues counts.
            return p.HasDeclaration() ? m_pView->FindMatchingSubNode(p.idNodeDecl, pattern) : -1;
        }
        const int match = m_pView->FindMatchingSubNode(parent, pattern);
        if (match != -1)
            return match;
        current = parent;
    }
    return -1;
}

void CTorvaLinker::ResolvePaths(CTorvaLinkerView* pView)
{
    SetLinkerView(pView);
    if (pView == nullptr)
        return;
    std::vector<CTorvaHyperPath> paths;
    for (int id = 0; id < pView->GetNodeCount(); ++id)
    {
        const CTorvaNode& node = pView->GetNodeConst(id);
        if (!node.IsUsed() || !node.IsConnection())
            continue;
        // Its declaration is already known, so it needs no search and can be merged at once.
        if (node.HasDeclaration())
        {
            pView->MergeConnection(id);
            continue;
        }
        CTorvaHyperPath path;
        pView->GetPath(id, path);
        paths.push_back(path);
    }
    // Shorter paths first: a connection is treated after those above it.
    std::stable_sort(paths.begin(), paths.end(),
                     [](const CTorvaHyperPath& a, const CTorvaHyperPath& b) { return a < b; });
    // The order is needed because FindConnectionTarget gives -1 below a connection that has no
    // declaration yet; the outer one must be recorded before the inner one is tried.
    for (const CTorvaHyperPath& path : paths)
    {
        const int connection = path.GetLastId();
        const int target = FindConnectionTarget(connection);
        // A connection without a target stays in the view unmerged and without a declaration.
        if (target == -1)
            continue;
        RecordDeclaration(connection, target);
        pView->MergeConnection(connection);
    }
}

// ---- resolution -----------------------------------------------------------------------------

void CTorvaLinker::ResolveIndirectReferences(int node)
{
    if (m_pView == nullptr)
        return;
    // Explicit stack: the sub-nodes of a node are passed in order.
    std::vector<std::pair<int, int>> stack;
    const auto visit = [&](int id) -> bool {
        // Marked before anything else, so that a declaration which leads back to this node is not
        // entered again.
        SetVisitedMark(id);
        const CTorvaNode& n = m_pView->GetNodeConst(id);
        if (!n.IsUsed())
            return false;
        if (n.IsIndirectReference())
        {
            // Walk up the chain of qualifiers around the reference.
            int outer = id;
            // After the climb, outer is the largest qualified reference around this one and
            // qualifier is the operand that qualifies it. If node 9 stands in the right-in-left
            // reference 6 whose sub-node 0 is 7, outer becomes 6 and qualifier 7.
            int qualifier = -1;
            for (int steps = m_pView->GetNodeCount(); steps > 0; --steps)
            {
                const int parent = m_pView->GetNodeConst(outer).idNodeBase;
                if (!m_pView->IsValidNodeId(parent))
                    break;
                const CTorvaNode& p = m_pView->GetNodeConst(parent);
                int q;
                // The qualifier is operand 0 in a right-in-left or multiple reference and operand
                // 1 in a left-in-right one.
                if (p.IsRightInLeftReference() || p.IsMultipleReference())
                    q = p.GetSubNode(0);
                else if (p.IsLeftInRightReference())
                    q = p.GetSubNode(1);
                else
                    break;
                outer = parent;
                qualifier = q;
            }
            if (outer == id)
            {
                ResolveNode(id, -1);
            }
            else
            {
                // The qualifier is resolved first. Indirect references inside its declaration
                // follow, since the name sought may be visible only through them, and the whole
                // reference comes last.
                const int decl = ResolveNode(qualifier, -1);
                if (decl != -1)
                {
                    // The visited test ends the recursion when declarations refer to each other in
                    // a circle.
                    if (m_pView->IsValidNodeId(decl) && decl < m_abVisited.GetSize() && !m_abVisited[decl])
                        ResolveIndirectReferences(decl);
                    ResolveNode(outer, -1);
                }
            }
        }
        return true;
    };
    if (!visit(node))
        return;
    stack.emplace_back(node, 0);
    while (!stack.empty())
    {
        const int id = stack.back().first;
        const int pos = stack.back().second;
        const CTorvaNode& n = m_pView->GetNodeConst(id);
        if (pos >= n.GetSubNodeCount())
        {
            stack.pop_back();
            continue;
        }
        // The position is advanced before the push below, which may move the stack's entries and
        // leave a reference to them invalid.
        ++stack.back().second;
        const int sub = n.aidNodSub[pos];
        if (visit(sub))
            stack.emplace_back(sub, 0);
    }
}

// Returns the declaration of a node and records it on the way. A scope of -1 means the name is
// looked up from its own place outward; any other scope is a qualifier's declaration, and the
// search stays inside it.
int CTorvaLinker::ResolveNode(int node, int scope)
{
    if (m_pView == nullptr || CancelSeen())
        return -1;
    const CTorvaNode& n = m_pView->GetNodeConst(node);
    if (!m_pView->IsValidNodeId(node) || !n.IsUsed())
        return -1;
    // Array references go on even when already resolved, so that their subscripts are still
    // visited.
    if (n.IsReference() && n.HasDeclaration() && !n.IsArrayReference())
        return n.idNodeDecl;
    // Operands are read up front: recording a declaration never moves nodes,
    // but the node reference stays valid only while the table does not grow.
    const CStdArray<int> subs = n.aidNodSub;
    const int first = subs.IsEmpty() ? -1 : subs[0];
    const int second = subs.GetSize() > 1 ? subs[1] : -1;
    if (n.IsRightInLeftReference() || n.IsLeftInRightReference())
    {
        // A view without both operands gives no declaration (views are built
        // without such references; a damaged one must not stop the pass).
        if (first == -1 || second == -1)
            return -1;
        const bool rightInLeft = n.IsRightInLeftReference();
        const int qualifierNode = rightInLeft ? first : second;
        const int nameNode = rightInLeft ? second : first;
        const int q = ResolveNode(qualifierNode, scope);
        if (q == -1)
            return -1;
        // The qualifier's declaration becomes the scope for the name. The whole reference then
        // gets the same declaration as its name part.
        const int d = ResolveNode(nameNode, q);
        if (d == -1)
            return -1;
        RecordDeclaration(node, d);
        return d;
    }
    if (n.IsArrayReference())
    {
        if (first == -1)
            return -1;
        // Subscripts are looked up from their own place, not in the qualifier's scope, and also
        // when the array's name itself is not found.
        for (int i = 1; i < subs.GetSize(); ++i)
            ResolveNode(subs[i], -1);
        const int d = ResolveNode(first, scope);
        if (d == -1)
            return -1;
        // The node is fetched again because the calls above may have made the earlier reference
        // stale. A declaration it already has is kept.
        if (!m_pView->GetNodeConst(node).HasDeclaration())
            RecordDeclaration(node, d);
        return d;
    }
    if (n.IsMultipleReference())
    {
        if (first == -1)
            return -1;
        const int d = ResolveNode(first, scope);
        if (d == -1)
            return -1;
        // The node gets the first operand's declaration only if every further operand is found
        // inside it. The others are still tried after a miss, and d is returned either way.
        bool all = true;
        for (int i = 1; i < subs.GetSize(); ++i)
        {
            if (ResolveNode(subs[i], d) == -1)
                all = false;
        }
        if (all)
            RecordDeclaration(node, d);
        return d;
    }
    if (!n.IsReference())
    {
        // A node that is no reference only passes the scope on to its sub-nodes; it has no
        // declaration of its own to return.
        for (int sub : subs)
            ResolveNode(sub, scope);
        return -1;
    }
    const bool qualified = scope != -1;
    if (!qualified)
        scope = m_pView->FindEnclosingDeclarationOrScope(node);
    // The fallback leaves scopes marked when it fails, so marks from the previous lookup would
    // hide those scopes from this one.
    ClearSearchMarks();
    const int d = FindDeclaration(node, scope, qualified);
    if (d == -1)
        return -1;
    RecordDeclaration(node, d);
    return d;
}

// Says whether the scope itself may be the match, not just something in it. For a name qualified
// by a declaration of the same name, say node 20, the search starts at 20, which would match at
// once; it is refused so that the member inside 20 is found.
bool CTorvaLinker::ScopeMayMatch(int node, int scope)
{
    int current = node;
    for (int steps = m_pView->GetNodeCount(); steps > 0; --steps)
    {
        const int parent = m_pView->GetNodeConst(current).idNodeBase;
        if (parent <= 0)
            break;
        const CTorvaNode& p = m_pView->GetNodeConst(parent);
        // Steps over array references in which the node is the array's name, so that a subscripted
        // name is judged by the qualified reference around it.
        if (!p.IsArrayReference() || p.GetSubNode(0) != current)
            break;
        current = parent;
    }
    const int parent = m_pView->GetNodeConst(current).idNodeBase;
    const CTorvaNode& p = m_pView->GetNodeConst(parent);
    if (!m_pView->IsValidNodeId(parent))
        return true;
    if (p.IsRightInLeftReference() && p.GetSubNode(1) == current)
        return scope != m_pView->GetNodeConst(p.GetSubNode(0)).idNodeDecl;
    if (p.IsLeftInRightReference() && p.GetSubNode(0) == current)
        return scope != m_pView->GetNodeConst(p.GetSubNode(1)).idNodeDecl;
    return true;
}

int CTorvaLinker::FindDeclaration(int node, int scope, bool bQualified)
{
    // The first pass searches declarations by nesting alone and takes back each mark it sets. The
    // costlier fallback, which also follows indirect references, runs only when that finds
    // nothing.
    const int d = FindDeclarationInScope(node, scope, bQualified);
    return d != -1 ? d : FindDeclarationFallback(node, scope, bQualified);
}

int CTorvaLinker::FindDeclarationInScope(int node, int scope, bool bQualified)
{
    if (scope == -1 || m_pView == nullptr || CancelSeen())
        return -1;
    // A marked scope is already being searched further up the recursion, or was searched in vain
    // by the fallback.
    if (SearchMark(scope) || m_pView->GetNodeConst(scope).IsUnused())
        return -1;
    if (bQualified && ScopeMayMatch(node, scope) && NodesMatch(scope, node))
        return scope;
    if (MatchNeedsEqualValues())
    {
        // Only declarations of the node's value can match.
        const SDeclarationIndex& index = GetDeclarationIndex(scope);
        const auto it = index.byValue.find(m_pView->GetNodeConst(node).idVal);
        if (it != index.byValue.end())
        {
            for (int candidate : it->second)
            {
                if (NodesMatch(candidate, node))
                {
                    const CTorvaNode& n = m_pView->GetNodeConst(node);
                    // A node that already has a declaration keeps it, even if another candidate
                    // matches.
                    return n.HasDeclaration() ? n.idNodeDecl : candidate;
                }
            }
        }
    }
    else
    {
        const auto declarations = GetScopeList(scope, SCOPE_DECLARATIONS);
        for (int candidate : *declarations)
        {
            if (NodesMatch(candidate, node))
            {
                const CTorvaNode& n = m_pView->GetNodeConst(node);
                return n.HasDeclaration() ? n.idNodeDecl : candidate;
            }
        }
    }
    const auto inner = GetScopeList(scope, SCOPE_DECLARATIONS_AND_SCOPES);
    std::vector<int> holders;
    // All direct declarations have failed by now, so a match nested in a member comes second to
    // them. The holders vector must live as long as the loop, since the returned reference may
    // point to it.
    for (int candidate : MembersToSearch(node, scope, SCOPE_DECLARATIONS_AND_SCOPES, inner, holders))
    {
        if (!CanSearchInto(node, candidate))
            continue;
        SetSearchMark(scope, true);
        // Searched as qualified, which keeps the nested call from climbing back out of the
        // candidate.
        const int d = FindDeclarationInScope(node, candidate, true);
        SetSearchMark(scope, false);
        if (d != -1)
            return d;
    }
    if (bQualified)
        return -1;
    // Unqualified names go on in the enclosing node; a base of -1 ends the climb through the test
    // at the top.
    return FindDeclarationInScope(node, m_pView->GetNodeConst(scope).idNodeBase, false);
}

int CTorvaLinker::ScanScopeDeclarations(int node, int scope, const std::vector<int>& candidates)
{
    // Matches and descends candidate by candidate, so a name nested in an earlier candidate wins
    // over a direct match in a later one. FindDeclarationInScope tries all direct matches first.
    for (int candidate : candidates)
    {
        if (NodesMatch(candidate, node))
            return candidate;
        if (CanSearchInto(node, candidate))
        {
            SetSearchMark(scope, true);
            const int d = FindDeclarationInScope(node, candidate, true);
            SetSearchMark(scope, false);
            if (d != -1)
                return d;
        }
    }
    return -1;
}

int CTorvaLinker::SearchScopeDeclarations(int node, int scope)
{
    // The local pointer keeps the list alive during the scan, whose nested lookups may replace the
    // kept one.
    const auto declarations = GetScopeList(scope, SCOPE_DECLARATIONS);
    std::vector<int> holders;
    return ScanScopeDeclarations(node, scope, MembersToSearch(node, scope, SCOPE_DECLARATIONS, declarations, holders));
}

const std::vector<int>& CTorvaLinker::MembersToSearch(int node, int scope, EScopeList kind,
                                                      const std::shared_ptr<const std::vector<int>>& list,
                                                      std::vector<int>& holders)
{
    // A member can match, or lead to a match inside it, only when it is a
    // declaration or scope of the node's value or holds one: the others
    // would all fail. Where names match by value, the members are found
    // from the nodes of the value when those are fewer than the list (a
    // name declared nowhere then costs nothing, however long the list).
    if (!MatchNeedsEqualValues())
        return *list;
    const std::vector<int>& valued = NodesOfValue(m_pView->GetNodeConst(node).idVal);
    // With 3 nodes of the value and 500 members, three walks up replace 500 tests; with 500 nodes
    // and 3 members the list is searched directly.
    if (valued.size() >= list->size() || !ValueHolders(node, scope, kind, list, valued, holders))
        return *list;
    return holders;
}

// Fills holders with the members of the list that are, or contain, a node of the reference's
// value, in list order. False means the walks became too long, and then holders must not be used.
bool CTorvaLinker::ValueHolders(int node, int scope, EScopeList kind,
                                const std::shared_ptr<const std::vector<int>>& list, const std::vector<int>& valued,
                                std::vector<int>& holders)
{
    const int value = m_pView->GetNodeConst(node).idVal;
    holders.clear();
    // The walks up from nodes deep below the scope (a chain of nested
    // queries, each holding a node of the value) would cost more than the
    // list itself: then the list is searched.
    size_t budget = list->size() * kWalkStepsPerMember;
    for (int n : valued)
    {
        const CTorvaNode& held = m_pView->GetNodeConst(n);
        // The value index may still list nodes that were removed or have taken another value
        // since, so each is checked as it stands now.
        if (!held.IsUsed() || held.idVal != value || !(held.IsDeclaration() || held.IsScope()))
            continue;
        const int holder = ScopeMemberAbove(n, scope, kind, budget);
        if (holder == kBudgetSpent)
            return false;
        if (holder != -1)
            holders.push_back(holder);
    }
    // No holder and a true result mean that no member can match, and the caller's loop has nothing
    // to do.
    if (holders.empty())
        return true;
    SListPositions& positions = m_mapListPositions[kind][scope];
    // The table from member to position is built once per list and kept until the list is
    // replaced.
    if (positions.source != list)
    {
        positions.positionOf.clear();
        for (size_t i = 0; i < list->size(); ++i)
            positions.positionOf.emplace((*list)[i], static_cast<int>(i));
        positions.source = list;
    }
    std::vector<std::pair<int, int>> ordered;
    for (int holder : holders)
    {
        const auto it = positions.positionOf.find(holder);
        if (it != positions.positionOf.end())
            ordered.emplace_back(it->second, holder);
    }
    // Sorting by position restores the list's order, so the same match comes first as in a full
    // scan. Two nodes under one member give it twice: (4,30), (1,12), (4,30) become 12, 30.
    std::sort(ordered.begin(), ordered.end());
    ordered.erase(std::unique(ordered.begin(), ordered.end()), ordered.end());
    holders.clear();
    for (const auto& [position, holder] : ordered)
        holders.push_back(holder);
    return true;
}

const std::vector<int>& CTorvaLinker::NodesOfValue(int value)
{
    SValueIndex& index = m_valueIndex;
    const std::vector<int>& born = m_pView->GetBornIds();
    if (index.pView != m_pView || index.nEpoch != m_pView->GetEpoch())
    {
        // A new view or epoch: every node of the table.
        index = SValueIndex();
        index.pView = m_pView;
        index.nEpoch = m_pView->GetEpoch();
        for (int n = 0; n < m_pView->GetNodeCount(); ++n)
            AddToValueIndex(n);
        // The sweep above has covered the nodes born so far, so only later births are added from
        // here on.
        index.nBornSeen = born.size();
    }
    // The nodes born since: a node removed and taken again stands under
    // each value it had, which the callers skip.
    for (; index.nBornSeen < born.size(); ++index.nBornSeen)
        AddToValueIndex(born[index.nBornSeen]);
    // A shared empty list, because the result is returned by reference.
    static const std::vector<int> none;
    const auto it = index.byValue.find(value);
    return it != index.byValue.end() ? it->second : none;
}

void CTorvaLinker::AddToValueIndex(int n)
{
    // Only a declaration or a scope can be matched (the lists searched hold
    // nothing else); references, the bulk of a view, stay out.
    const CTorvaNode& node = m_pView->GetNodeConst(n);
    if (node.IsUsed() && (node.IsDeclaration() || node.IsScope()))
        m_valueIndex.byValue[node.idVal].push_back(n);
}

// Finds the member of the scope's list through which the inner node is reached; -1 if there is
// none, kBudgetSpent if the steps ran out. The budget is the caller's and is reduced here.
int CTorvaLinker::ScopeMemberAbove(int inner, int scope, EScopeList kind, size_t& budget) const
{
    // The path up to the scope (bounded by the table, so that no damaged
    // link can make it run on), then down again as the list's walk goes:
    // through plain definitions to the first declaration (or scope, for the
    // list of declarations and scopes).
    std::vector<int> path;
    int current = inner;
    // When inner is the scope itself the path stays empty and the result is -1.
    for (int steps = m_pView->GetNodeCount(); current != scope; --steps)
    {
        if (current < 0 || steps <= 0)
            return -1;
        if (budget == 0)
            return kBudgetSpent;
        --budget;
        path.push_back(current);
        current = m_pView->GetNodeConst(current).idNodeBase;
    }
    const bool bScopes = kind == SCOPE_DECLARATIONS_AND_SCOPES;
    // Starts just below the scope. If the path down is plain definition 8, declaration 11, inner
    // node 14, the result is 11, as the list stops at the first declaration.
    for (auto it = path.rbegin(); it != path.rend(); ++it)
    {
        const CTorvaNode& n = m_pView->GetNodeConst(*it);
        if (!n.IsUsed())
            return -1;
        if (n.IsDeclaration() || (bScopes && n.IsScope()))
            return *it;
        // Anything but a plain definition ends the list's walk, so nodes below it belong to no
        // member.
        if (!n.IsDefinition() || n.IsScope())
            return -1;
    }
    return -1;
}

int CTorvaLinker::FindDeclarationFallback(int node, int scope, bool bQualified)
{
    if (scope == -1 || m_pView == nullptr || CancelSeen())
        return -1;
    if (SearchMark(scope) || m_pView->GetNodeConst(scope).IsUnused())
        return -1;
    if (bQualified && ScopeMayMatch(node, scope) && NodesMatch(scope, node))
        return scope;
    // Searches the scope's own declarations before anything its indirect references lead to.
    const int found = SearchScopeDeclarations(node, scope);
    if (found != -1)
        return found;
    // Names declared inside what an indirect reference of the scope points to.
    const auto indirects = GetScopeList(scope, SCOPE_INDIRECT_REFERENCES);
    for (int indirect : *indirects)
    {
        const CTorvaNode& r = m_pView->GetNodeConst(indirect);
        if (!r.HasDeclaration())
            continue;
        const int target = r.idNodeDecl;
        SetSearchMark(scope, true);
        // Runs both passes inside the target. The scope is marked meanwhile, so indirect
        // references that lead back to it end there.
        const int d = FindDeclaration(node, target, true);
        SetSearchMark(scope, false);
        if (d != -1)
            return d;
    }
    // The scope stays marked for the rest of this lookup.
    SetSearchMark(scope, true);
    if (bQualified)
        return -1;
    // Continues outward with the same steps; a qualified name has stopped above, as it must be
    // found within its qualifier.
    return FindDeclarationFallback(node, m_pView->GetNodeConst(scope).idNodeBase, false);
}

// CSqlLinker: SQL name resolution.
#include "languages/sql/SqlLinker.h"

#include "model/kernel/TorvaCompareSpec.h"
#include "model/kernel/TorvaLinkerView.h"

#include <algorithm>

namespace {

const char* const kLinkSymbols[SQL_LINK_SYMBOL_COUNT] = {
#define SQL_LINK_SYMBOL(id, text) text,
#include "languages/sql/SqlLinkSymbols.def"
#undef SQL_LINK_SYMBOL
};

// Each pair lets a reference with the first symbol resolve to a declaration with the second. The
// relation is one-way: a table reference may name a view through {TABLE, VIEW}, while no pair lets
// a view reference name a table.
const struct
{
    int ref;
    int decl;
} kAliasPairs[] = {{SQL_LINK_COLUMN, SQL_LINK_ALIAS},
                   {SQL_LINK_CURSOR, SQL_LINK_VARIABLE},
                   {SQL_LINK_DATABASE, SQL_LINK_DATABASE_LINK},
                   {SQL_LINK_FIELD, SQL_LINK_ALIAS},
                   {SQL_LINK_FIELD, SQL_LINK_ATTRIBUTE},
                   {SQL_LINK_FIELD, SQL_LINK_CONSTANT},
                   {SQL_LINK_FIELD, SQL_LINK_DATABASE},
                   {SQL_LINK_FUNCTION, SQL_LINK_PROCEDURE},
                   {SQL_LINK_FUNCTION, SQL_LINK_VARIABLE},
                   {SQL_LINK_IDENT, SQL_LINK_ALIAS},
                   {SQL_LINK_IDENT, SQL_LINK_ATTRIBUTE},
                   {SQL_LINK_IDENT, SQL_LINK_CONSTANT},
                   {SQL_LINK_IDENT, SQL_LINK_CURSOR},
                   {SQL_LINK_IDENT, SQL_LINK_DATABASE},
                   {SQL_LINK_IDENT, SQL_LINK_FIELD},
                   {SQL_LINK_IDENT, SQL_LINK_FUNCTION},
                   {SQL_LINK_IDENT, SQL_LINK_INDEX},
                   {SQL_LINK_IDENT, SQL_LINK_PACKAGE},
                   {SQL_LINK_IDENT, SQL_LINK_PARM},
                   {SQL_LINK_IDENT, SQL_LINK_PROCEDURE},
                   {SQL_LINK_IDENT, SQL_LINK_RECORD},
                   {SQL_LINK_IDENT, SQL_LINK_SEQUENCE},
                   {SQL_LINK_IDENT, SQL_LINK_SUBTYPE},
                   {SQL_LINK_IDENT, SQL_LINK_SYSTEM_VARIABLE},
                   {SQL_LINK_IDENT, SQL_LINK_TABLE},
                   {SQL_LINK_IDENT, SQL_LINK_TYPE},
                   {SQL_LINK_IDENT, SQL_LINK_VARIABLE},
                   {SQL_LINK_IDENT, SQL_LINK_VIEW},
                   {SQL_LINK_TABLE, SQL_LINK_VIEW},
                   {SQL_LINK_USER, SQL_LINK_ROLE},
                   {SQL_LINK_VARIABLE, SQL_LINK_ALIAS},
                   {SQL_LINK_VARIABLE, SQL_LINK_FIELD},
                   {SQL_LINK_VARIABLE, SQL_LINK_PARM},
                   {SQL_LINK_VARIABLE, SQL_LINK_SQL_STATEMENT}};

} // namespace

CSqlLinker::~CSqlLinker() = default;

void CSqlLinker::GetLinkSymbols(CStringArray& texts)
{
    for (const char* s : kLinkSymbols)
        texts.Add(CStdString(s));
}

void CSqlLinker::DefineAliases()
{
    for (const auto& pair : kAliasPairs)
        AddSymbolAlias(pair.ref, pair.decl);
}

// True when candidate is the node itself or one of its ancestors. The matching rules use it to
// keep a name from resolving to a construct it stands inside.
bool CSqlLinker::IsOnPath(int candidate, int node) const
{
    const std::vector<int>& path = PathOf(node);
    return std::binary_search(path.begin(), path.end(), candidate);
}

// Returns the sorted ids of the node and its ancestors from a small ring of cached paths. The
// reference points into a ring slot, so it must not be kept across further calls: once kPaths
// other nodes have missed the cache, the slot holds another path.
const std::vector<int>& CSqlLinker::PathOf(int node) const
{
    for (const SPath& known : m_paths)
        if (known.node == node)
            return known.ids;
    SPath& path = m_paths[m_nextPath];
    m_nextPath = (m_nextPath + 1) % kPaths;
    path.node = node;
    path.ids.clear();
    const CTorvaLinkerView& view = *GetLinkerView();
    // The guard bounds the climb at node count + 1 steps, so that even a cyclic base chain ends;
    // with 3 nodes at most 4 ids are collected.
    for (int n = node, guard = view.GetNodeCount(); view.IsValidNodeId(n) && guard >= 0;
         n = view.GetNodeConst(n).idNodeBase, --guard)
        path.ids.push_back(n);
    // IsOnPath searches with binary_search, which needs ascending ids; the climb yields them in
    // tree order.
    std::sort(path.ids.begin(), path.ids.end());
    return path.ids;
}

void CSqlLinker::InitMarks(int nodeCount)
{
    // Cached paths are lists of node ids, which mean nothing once the nodes behind them change, so
    // they are dropped before the base class starts over.
    ForgetPaths();
    CTorvaLinker::InitMarks(nodeCount);
}

void CSqlLinker::SetLinkerView(CTorvaLinkerView* pView)
{
    ForgetPaths();
    CTorvaLinker::SetLinkerView(pView);
}

void CSqlLinker::ForgetPaths()
{
    // Only the key is reset; the stale ids stay until PathOf reuses the slot and clears them.
    for (SPath& path : m_paths)
        path.node = -1;
}

// Drops what was remembered about an earlier view, then prepares the database nodes: a database
// known only from connections gets a definition, and several declarations of one name become one.
// Name lookups can then rely on a single declaration node per database value.
void CSqlLinker::OnViewCreated()
{
    ForgetPaths();
    m_mayHoldCandidate.clear();
    m_pCandidateView = nullptr;
    m_failedAliases.clear();
    m_failuresAsking.clear();
    CTorvaLinkerView* pView = GetLinkerView();
    const int symDatabase = GetListedSymbol(SQL_LINK_DATABASE);
    if (pView == nullptr || symDatabase == -1)
        return;
    // Selects the database nodes that carry a name and are not plain references, which leaves
    // declarations and connections among the candidates.
    CTorvaCompareSpec pattern;
    pattern.SetEqual(TORVA_ATTR_SYMBOL_ID, symDatabase)
        .SetNotEqual(TORVA_ATTR_KIND, TORVA_KIND_REFERENCE)
        .SetNotEqual(TORVA_ATTR_VALUE_ID, -1);
    CIntArray candidates;
    pView->CollectMatching(pattern, 0, candidates, true);
    CIntArray firstConnections;
    CIntArray connectionValues;
    CIntArray declaredValues;
    for (int node : candidates)
    {
        const CTorvaNode& n = pView->GetNodeConst(node);
        if (n.IsConnection())
        {
            if (std::find(connectionValues.begin(), connectionValues.end(), n.idVal) == connectionValues.end())
            {
                connectionValues.Add(n.idVal);
                firstConnections.Add(node);
            }
        }
        else if (n.IsDeclaration())
        {
            declaredValues.Add(n.idVal);
        }
    }
    for (int node : firstConnections)
    {
        CTorvaNode& n = pView->GetNode(node);
        if (std::find(declaredValues.begin(), declaredValues.end(), n.idVal) != declaredValues.end())
            continue;
        n.SetKind(TORVA_KIND_DEFINITION);
        n.SetSubKind(TORVA_SUB_DEFINITION);
        // The flag version is called through its class by name, since the SetDeclaration used
        // further down takes a node.
        n.CTorvaElement::SetDeclaration(true);
    }
    // Later declarations of a name are merged into the first.
    CIntArray firstDecl; // by position in values
    CIntArray values;
    for (int node : candidates)
    {
        // Asked again here rather than taken from the earlier pass, because the promotion above
        // may have changed the kind of a candidate.
        if (!pView->GetNodeConst(node).IsDeclaration())
            continue;
        const int value = pView->GetNodeConst(node).idVal;
        auto it = std::find(values.begin(), values.end(), value);
        if (it == values.end())
        {
            values.Add(value);
            firstDecl.Add(node);
            continue;
        }
        // The arrays values and firstDecl run in parallel, so the position of the value gives the
        // node to keep. With declarations 10, 25 and 40 of one value, 25 and 40 are both folded
        // into 10.
        const int keep = firstDecl[static_cast<int>(it - values.begin())];
        // Connections that point at the duplicate are redirected before it is detached; otherwise
        // they would keep naming a node outside the tree.
        for (int other : candidates)
        {
            CTorvaNode& o = pView->GetNode(other);
            if (o.IsConnection() && o.idNodeDecl == node)
                o.SetDeclaration(pView->GetNode(keep));
        }
        // The list is copied because SetParent takes sub-nodes away from this node while the loop
        // runs.
        const CIntArray subs = pView->GetNodeConst(node).aidNodSub;
        for (int sub : subs)
            pView->SetParent(sub, keep);
        pView->DetachNode(node);
    }
}

// Node 0 is the root. A lookup that reaches it is answered from the sorted list of global
// declarations instead of a walk by the base class.
int CSqlLinker::FindDeclaration(int node, int scope, bool bQualified)
{
    if (scope == 0)
        return FindGlobalDeclaration(node);
    return CTorvaLinker::FindDeclaration(node, scope, bQualified);
}

// Returns the declaration of the alias's first sub-node, which is the table it stands for,
// resolving that sub-node on demand. The result is -1 when there is no sub-node, when the table
// stays unresolved, or when this alias is already being resolved further up the call stack.
int CSqlLinker::AliasTarget(int alias)
{
    CTorvaLinkerView& view = *GetLinkerView();
    const CTorvaNode& a = view.GetNodeConst(alias);
    if (a.GetSubNodeCount() == 0)
        return -1;
    const int first = a.GetSubNode(0);
    const CTorvaNode& f = view.GetNodeConst(first);
    // A FROM item may stand before the table it names is resolved (the
    // select list comes first): resolve it now.
    if (f.idNodeDecl == -1 && f.IsReference())
    {
        // The table's own lookup may meet the alias again: resolve once.
        const auto resolving = m_attemptOf.find(alias);
        // The alias is met inside its own lookup. The innermost attempt notes the lowest stack
        // position it ran into, because its outcome now depends on that outer attempt. An entry in
        // m_attemptOf implies an attempt on the stack, so back() is valid here.
        if (resolving != m_attemptOf.end())
        {
            NoteTouched(alias, nullptr);
            SAliasAttempt& innermost = m_attempts.back();
            if (innermost.lowestMet == -1 || resolving->second < innermost.lowestMet)
                innermost.lowestMet = resolving->second;
            return -1;
        }
        if (ReplayFailure(alias))
            return -1;
        NoteTouched(alias, nullptr);
        // The table's lookup is a lookup of its own, from no marks: those of
        // the lookup that asked stand again afterwards, so that its walk goes
        // on where it was (and, with none cleared, enters no scope twice).
        std::vector<int> asked;
        const bool bKept = ListSearchMarks(asked);
        ClearSearchMarks();
        // Kept for comparison after the lookup: if the counter has moved by then, a declaration
        // recorded meanwhile could change the answer, and the failure is not remembered.
        const unsigned long long nDeclarations = m_nTableDeclarations;
        // The position is the depth of this attempt in the stack, 0 for the outermost.
        const int position = static_cast<int>(m_attempts.size());
        m_attempts.push_back(SAliasAttempt{alias, -1, {}});
        m_attemptOf[alias] = position;
        ResolveNode(first, -1);
        // The attempt is fetched again with back(), since nested attempts may have grown the
        // vector and moved its elements.
        SAliasAttempt attempt = std::move(m_attempts.back());
        m_attempts.pop_back();
        m_attemptOf.erase(alias);
        ClearSearchMarks();
        if (bKept)
            for (int id : asked)
                SetSearchMark(id, true);
        // What it asked for, the innermost attempt around it asked for too.
        if (!m_attempts.empty())
        {
            SAliasAttempt& outer = m_attempts.back();
            outer.touched.insert(attempt.touched.begin(), attempt.touched.end());
            // Only a dependency on an attempt further out is passed on. If the attempt at position
            // 2 met the alias at 1, the attempt at 1 receives 1; for that one the loop is its own,
            // and nothing goes on to position 0.
            if (attempt.lowestMet != -1 && attempt.lowestMet < position &&
                (outer.lowestMet == -1 || attempt.lowestMet < outer.lowestMet))
                outer.lowestMet = attempt.lowestMet;
        }
        // An attempt that met an alias being resolved around it took a
        // course of this moment only.
        const bool bOwnCourse = attempt.lowestMet == -1 || attempt.lowestMet >= position;
        // A failure is remembered only if a repeat would go the same way: it depended on no outer
        // attempt, ran without cancellation, saw no new table declaration and really left the
        // table unresolved.
        if (bOwnCourse && !WasCancelled() && m_nTableDeclarations == nDeclarations &&
            view.GetNodeConst(first).idNodeDecl == -1)
        {
            SFailedAlias& failed = m_failedAliases[alias];
            failed.nDeclarations = nDeclarations;
            failed.touched.assign(attempt.touched.begin(), attempt.touched.end());
            std::sort(failed.touched.begin(), failed.touched.end());
            // The reverse index lets OnDeclarationRecorded find the failures to drop when one of
            // the aliases they asked for gets its table.
            for (int other : failed.touched)
                m_failuresAsking[other].push_back(alias);
        }
    }
    return view.GetNodeConst(first).idNodeDecl;
}

// Answers whether a remembered failure of the alias still holds, which spares the whole table
// lookup. It holds only while the declaration counter is unchanged and none of the aliases asked
// for then is being resolved now, since a real lookup would turn back at such an alias and could
// end differently.
bool CSqlLinker::ReplayFailure(int alias)
{
    const auto known = m_failedAliases.find(alias);
    if (known == m_failedAliases.end() || known->second.nDeclarations != m_nTableDeclarations)
        return false;
    const std::vector<int>& touched = known->second.touched;
    // Both branches test whether the two sets overlap and walk the smaller one. With 2 attempts
    // and 500 touched aliases, two binary searches suffice; with a deep stack and few aliases,
    // each alias is looked up in the map.
    if (m_attempts.size() <= touched.size())
    {
        for (const SAliasAttempt& attempt : m_attempts)
            if (std::binary_search(touched.begin(), touched.end(), attempt.alias))
                return false;
    }
    else
    {
        for (int other : touched)
            if (m_attemptOf.count(other) != 0)
                return false;
    }
    // The enclosing attempt inherits the aliases behind this failure, exactly as if the lookup had
    // been run again.
    NoteTouched(alias, &touched);
    return true;
}

// Keeps the remembered alias failures valid as names get resolved. Recording the table of an alias
// drops just the failures that depended on that alias; other relevant declarations outdate the
// whole store through the counter.
void CSqlLinker::OnDeclarationRecorded(int node)
{
    // A table lookup meets column names only as indirect references of a
    // scope it passes.
    const CTorvaLinkerView& view = *GetLinkerView();
    const CTorvaNode& n = view.GetNodeConst(node);
    // Resolving an ordinary column name cannot change the outcome of a table lookup, so it leaves
    // the remembered failures usable.
    if (Is(node, SQL_LINK_IDENT) && !n.IsIndirectReference())
        return;
    // The table of an alias: the failures that asked for it no longer hold.
    const int alias = n.idNodeBase;
    if (view.IsValidNodeId(alias) && Is(alias, SQL_LINK_ALIAS) && view.GetNodeConst(alias).GetSubNodeCount() > 0 &&
        view.GetNodeConst(alias).GetSubNode(0) == node)
    {
        const auto askers = m_failuresAsking.find(alias);
        if (askers != m_failuresAsking.end())
        {
            for (int asker : askers->second)
                m_failedAliases.erase(asker);
            m_failuresAsking.erase(askers);
        }
        // Erased separately, because an alias is in its own list of askers only if its lookup came
        // back to it.
        m_failedAliases.erase(alias);
        return;
    }
    // Nothing is erased here: ReplayFailure compares the counter stored with each failure and
    // ignores the older ones.
    ++m_nTableDeclarations;
}

void CSqlLinker::NoteTouched(int alias, const std::vector<int>* pTouched)
{
    // Outside an attempt there is no outcome to remember, so nothing needs to be noted.
    if (m_attempts.empty())
        return;
    // An alias already asked for brought what its failure asked for then.
    std::unordered_set<int>& touched = m_attempts.back().touched;
    if (!touched.insert(alias).second || pTouched == nullptr)
        return;
    touched.insert(pTouched->begin(), pTouched->end());
}

// Builds the index of a scope on first use and returns the stored one afterwards. FindInDatabase
// holds the reference across nested lookups that may index further scopes, so the container must
// not move its elements.
const CSqlLinker::SScopeIndex& CSqlLinker::GetScopeIndex(int scope)
{
    auto it = m_scopeIndex.find(scope);
    if (it != m_scopeIndex.end())
        return it->second;
    const CTorvaLinkerView& view = *GetLinkerView();
    SScopeIndex& index = m_scopeIndex[scope];
    CIntArray ids;
    view.CollectDeclarations(scope, ids);
    for (int id : ids)
        index.decls.emplace_back(view.GetNodeConst(id).idVal, id);
    // The stable sort keeps the collected order among equal values, so the earlier declaration is
    // tried first: (9,4), (3,5), (9,6) becomes (3,5), (9,4), (9,6).
    std::stable_sort(index.decls.begin(), index.decls.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    ids.RemoveAll();
    view.CollectDeclarationsAndScopes(scope, ids);
    for (int id : ids)
    {
        CIntArray inner;
        view.CollectDeclarationsAndScopes(id, inner);
        // A node with nothing declared inside cannot yield a result, so it is left out of the
        // lists walked by each search.
        if (inner.IsEmpty())
            continue;
        if (view.GetNodeConst(id).IsScope())
            index.nestedScopes.Add(id);
        else
            index.nested.Add(id);
    }
    view.CollectIndirectReferences(scope, index.indirect);
    return index;
}

// The search of the base linker over a database scope, with the candidates
// of the node's value taken from the index. The nested scopes (tables,
// views) are entered only by the lookups the SQL rules let in.
int CSqlLinker::FindInDatabase(int node, int scope, bool bQualified, bool bFallback)
{
    CTorvaLinkerView& view = *GetLinkerView();
    // A marked scope is already being searched further up the call stack; entering it again would
    // recurse without end.
    if (SearchMark(scope) || view.GetNodeConst(scope).IsUnused())
        return -1;
    if (bQualified && ScopeMayMatch(node, scope) && NodesMatch(scope, node))
        return scope;
    const SScopeIndex& index = GetScopeIndex(scope);
    const int value = view.GetNodeConst(node).idVal;
    // Finds the first entry with the node's value; the loop then visits just the run of equal
    // values instead of the whole database.
    auto it = std::lower_bound(index.decls.begin(), index.decls.end(), value,
                               [](const auto& entry, int v) { return entry.first < v; });
    for (; it != index.decls.end() && it->first == value; ++it)
    {
        if (NodesMatch(it->second, node))
        {
            const CTorvaNode& n = view.GetNodeConst(node);
            // NodesMatch may have recorded a declaration of its own for the node, such as the
            // column behind an alias. That one goes before the matched entry, except in the
            // fallback.
            return !bFallback && n.HasDeclaration() ? n.idNodeDecl : it->second;
        }
    }
    // Of the scopes below a database only tables for a constraint and scopes
    // of another language for a cursor can be entered (CanSearchInto).
    const bool bScopesOpen = Is(node, SQL_LINK_CONSTRAINT) || Is(node, SQL_LINK_CURSOR);
    for (const CIntArray* pList : {&index.nested, &index.nestedScopes})
    {
        if (pList == &index.nestedScopes && !bScopesOpen)
            continue;
        for (int candidate : *pList)
        {
            if (!CanSearchInto(node, candidate))
                continue;
            // The mark keeps the nested search from returning into this scope, and is taken off
            // again so that the next candidate starts under the same conditions.
            SetSearchMark(scope, true);
            const int d = FindDeclarationInScope(node, candidate, true);
            SetSearchMark(scope, false);
            if (d != -1)
                return d;
        }
    }
    if (bFallback)
    {
        for (int indirect : index.indirect)
        {
            const CTorvaNode& r = view.GetNodeConst(indirect);
            // An indirect reference opens the scope it refers to, so an unresolved one has nothing
            // to search.
            if (!r.HasDeclaration())
                continue;
            SetSearchMark(scope, true);
            const int d = FindDeclaration(node, r.idNodeDecl, true);
            SetSearchMark(scope, false);
            if (d != -1)
                return d;
        }
        // In the fallback the scope stays marked while the search climbs, so that an outer scope
        // does not lead back into it.
        SetSearchMark(scope, true);
    }
    // A qualified name must be found in the scope its qualifier gives; only an unqualified one
    // goes on to the enclosing scope.
    if (bQualified)
        return -1;
    const int base = view.GetNodeConst(scope).idNodeBase;
    return bFallback ? FindDeclarationFallback(node, base, false) : FindDeclarationInScope(node, base, false);
}

// A quick test whether the subtree of a scope can hold a match for a node of the given language.
// NodesMatch rejects candidates of another language, so a subtree without that language can be
// skipped. The flags are computed once per language for the whole tree.
bool CSqlLinker::MayHoldCandidate(int scope, int language)
{
    const CTorvaLinkerView& view = *GetLinkerView();
    // The flags are indexed by node id, so another view or a changed node count makes them void.
    if (m_pCandidateView != &view || m_nCandidateViewNodes != view.GetNodeCount())
    {
        m_mayHoldCandidate.clear();
        m_pCandidateView = &view;
        m_nCandidateViewNodes = view.GetNodeCount();
    }
    // True means "search it", so an id that cannot be judged falls through to the normal search.
    if (!view.IsValidNodeId(scope))
        return true;
    std::vector<unsigned char>& flags = m_mayHoldCandidate[language];
    if (flags.empty())
    {
        // Sub-nodes before their nodes; a node the walk does not reach,
        // and a sub-node it does not enter, keep the flag set.
        flags.assign(static_cast<size_t>(view.GetNodeCount()), 1);
        CIntArray order;
        view.CollectNodes(0, TORVA_NODES_POST, order, true);
        for (const int id : order)
        {
            const CTorvaNode& n = view.GetNodeConst(id);
            // Aliases and databases count whatever their language, as a search entering them can
            // lead beyond their own subtree. Otherwise one flagged sub-node is enough to flag the
            // parent, and the post-order walk has already settled the sub-nodes.
            bool bMay = n.idLang == language || Is(id, SQL_LINK_ALIAS) || Is(id, SQL_LINK_DATABASE);
            for (int i = 0; i < n.GetSubNodeCount() && !bMay; ++i)
            {
                const int sub = n.aidNodSub[i];
                bMay = !view.IsValidNodeId(sub) || flags[static_cast<size_t>(sub)] != 0;
            }
            flags[static_cast<size_t>(id)] = bMay ? 1 : 0;
        }
    }
    return flags[static_cast<size_t>(scope)] != 0;
}

// Last resort for a table name whose base node is a right-in-left reference: it is looked up among
// the global declarations. Other nodes get -1.
int CSqlLinker::QualifiedTableFallback(int node)
{
    const CTorvaLinkerView& view = *GetLinkerView();
    const int base = view.GetNodeConst(node).idNodeBase;
    if (Is(node, SQL_LINK_TABLE) && view.IsValidNodeId(base) && view.GetNodeConst(base).IsRightInLeftReference())
        return FindGlobalDeclaration(node);
    return -1;
}

// Tries the sources in a fixed order: the scope itself, the tables behind the aliases declared in
// it, then, if the scope is an alias, the table it stands for. A direct hit thus goes before a
// column reached through an alias.
int CSqlLinker::FindDeclarationInScope(int node, int scope, bool bQualified)
{
    if (scope == 0)
        return FindGlobalDeclaration(node);
    // The shortcut is limited to qualified lookups because an unqualified one climbs to outer
    // scopes, about which the flags of this subtree say nothing.
    if (bQualified && !MayHoldCandidate(scope, GetLinkerView()->GetNodeConst(node).idLang))
        return QualifiedTableFallback(node);
    const int found = Is(scope, SQL_LINK_DATABASE) ? FindInDatabase(node, scope, bQualified, false)
                                                   : CTorvaLinker::FindDeclarationInScope(node, scope, bQualified);
    if (found != -1)
        return found;
    // A column qualified by a correlation name: the alias stands for its
    // table, whose columns it offers.
    const int viaAlias = FindThroughAliases(node, scope);
    if (viaAlias != -1)
        return viaAlias;
    if (Is(scope, SQL_LINK_ALIAS) && !IsOnPath(scope, node))
    {
        const int target = AliasTarget(scope);
        // The base class search is called directly, so the alias steps of this method are not
        // repeated for the target itself; the comparison with scope prevents searching the same
        // node again.
        if (target != -1 && target != scope)
            return CTorvaLinker::FindDeclarationInScope(node, target, bQualified);
    }
    return QualifiedTableFallback(node);
}

// An unqualified column name is looked up in the tables of the FROM
// aliases declared in the scope, in their order (the base search offers
// only candidates with the name's value, never an alias of another name).
int CSqlLinker::FindThroughAliases(int node, int scope)
{
    CTorvaLinkerView& view = *GetLinkerView();
    // FROM aliases live in queries and changes, never in a database or at
    // the root (an alias made by CREATE ALIAS is no correlation name).
    if (!Is(node, SQL_LINK_IDENT) || !view.IsValidNodeId(scope) || scope == 0 || Is(scope, SQL_LINK_DATABASE))
        return -1;
    // The part after a qualifier belongs to that qualifier, so it is not offered to every table of
    // the FROM list.
    const int base = view.GetNodeConst(node).idNodeBase;
    if (view.IsValidNodeId(base) && view.GetNodeConst(base).IsInclusionReference())
        return -1;
    const CIntArray subs = view.GetNodeConst(scope).aidNodSub;
    for (int alias : subs)
    {
        if (!Is(alias, SQL_LINK_ALIAS) || !view.GetNodeConst(alias).IsDeclaration() || IsOnPath(alias, node))
            continue;
        // NodesMatch records the column it finds in the alias's table as the declaration of the
        // node, and that column is the result. A match on the alias's own name leaves no such
        // column, and the loop moves on.
        if (NodesMatch(alias, node) && view.GetNodeConst(node).idNodeDecl != -1 &&
            view.GetNodeConst(node).idNodeDecl != alias)
            return view.GetNodeConst(node).idNodeDecl;
    }
    return -1;
}

// Sends the root and databases to their indexed searches; every other scope keeps the fallback of
// the base class.
int CSqlLinker::FindDeclarationFallback(int node, int scope, bool bQualified)
{
    if (scope == 0)
        return FindGlobalDeclaration(node);
    if (Is(scope, SQL_LINK_DATABASE))
        return FindInDatabase(node, scope, bQualified, true);
    return CTorvaLinker::FindDeclarationFallback(node, scope, bQualified);
}

// Candidates with a different value must reach NodesMatch too: a column name matches an alias of
// another name when the alias's table has that column.
bool CSqlLinker::MatchNeedsEqualValues() const
{
    return false;
}

bool CSqlLinker::IsGlobalDeclaration(int node, int languageIndex)
{
    const CTorvaNode& n = GetLinkerView()->GetNodeConst(node);
    return n.idLang == languageIndex && n.IsDeclaration();
}

// Collects the declarations directly below the node and descends into declared databases only. A
// table in a database is therefore global, while the columns of that table are not.
void CSqlLinker::CollectGlobalDeclarations(int node, int languageIndex)
{
    const CTorvaLinkerView& view = *GetLinkerView();
    const CIntArray subs = view.GetNodeConst(node).aidNodSub;
    for (int sub : subs)
    {
        if (!IsGlobalDeclaration(sub, languageIndex))
            continue;
        m_aGlobalDecls.Add(CSqlGlobalDecl{sub, view.GetNodeConst(sub).idVal});
        if (Is(sub, SQL_LINK_DATABASE))
            CollectGlobalDeclarations(sub, languageIndex);
    }
}

int CSqlLinker::FindGlobalDeclaration(int node)
{
    CTorvaLinkerView* pView = GetLinkerView();
    if (pView == nullptr || !pView->IsValidNodeId(node))
        return -1;
    // The list is built on the first lookup and sorted by value, which the binary search below
    // requires.
    if (!m_bGlobalDecls)
    {
        CollectGlobalDeclarations(0, pView->GetNodeConst(node).idLang);
        std::sort(m_aGlobalDecls.begin(), m_aGlobalDecls.end(),
                  [](const CSqlGlobalDecl& a, const CSqlGlobalDecl& b) { return a.idVal < b.idVal; });
        m_bGlobalDecls = true;
    }
    const int value = pView->GetNodeConst(node).idVal;
    auto it = std::lower_bound(m_aGlobalDecls.begin(), m_aGlobalDecls.end(), value,
                               [](const CSqlGlobalDecl& d, int v) { return d.idVal < v; });
    for (; it != m_aGlobalDecls.end() && it->idVal == value; ++it)
        if (NodesMatch(it->idNode, node))
            return it->idNode;
    return -1;
}

// Decides which nested nodes a search may enter. Nodes that are no scopes are open; scopes are
// closed except for the cases listed here, so that the columns of a table, for instance, do not
// leak into lookups in the surrounding database.
bool CSqlLinker::CanSearchInto(int node, int candidate)
{
    const CTorvaLinkerView& view = *GetLinkerView();
    const CTorvaNode& c = view.GetNodeConst(candidate);
    if (Is(candidate, SQL_LINK_DATABASE))
        return true;
    if (c.IsScope() && Is(candidate, SQL_LINK_TABLE) && Is(node, SQL_LINK_CONSTRAINT))
        return true;
    // The columns of a query are visible from outside only if the query defines something that has
    // columns: an alias, a cursor, a variable or a view.
    if (Is(candidate, SQL_LINK_SELECT) && Is(node, SQL_LINK_IDENT))
    {
        const int base = c.idNodeBase;
        return view.IsValidNodeId(base) && (Is(base, SQL_LINK_ALIAS) || Is(base, SQL_LINK_CURSOR) ||
                                            Is(base, SQL_LINK_VARIABLE) || Is(base, SQL_LINK_VIEW));
    }
    if (Is(node, SQL_LINK_CURSOR) && c.IsScope() && c.idLang != view.GetNodeConst(node).idLang)
        return true;
    return !c.IsScope();
}

// Besides answering, this can record a declaration: a column name offered an alias is searched in
// the alias's table, and the column found becomes the node's declaration. Callers therefore read
// idNodeDecl after a match instead of relying on the candidate.
bool CSqlLinker::NodesMatch(int candidate, int node)
{
    CTorvaLinkerView& view = *GetLinkerView();
    const CTorvaNode& c = view.GetNodeConst(candidate);
    const CTorvaNode& n = view.GetNodeConst(node);
    if (c.idLang != n.idLang || c.idVal == -1 || c.IsConnection())
        return false;
    const bool bIdent = Is(node, SQL_LINK_IDENT);
    const bool bAlias = Is(candidate, SQL_LINK_ALIAS);
    if (bIdent && bAlias)
    {
        const int base = n.idNodeBase;
        const bool bQualifiedPart = view.IsValidNodeId(base) && view.GetNodeConst(base).IsInclusionReference();
        if (!bQualifiedPart && !IsOnPath(candidate, node) && c.GetSubNodeCount() > 0)
        {
            const int decl = AliasTarget(candidate);
            if (decl != -1)
            {
                const int found = FindDeclarationInScope(node, decl, true);
                // The qualified search stays within the table; an unqualified one would climb and
                // credit the alias with names from outside it.
                if (found != -1)
                {
                    RecordDeclaration(node, found);
                    return true;
                }
            }
            else
            {
                // Without a resolved table the alias may stand for a subquery, whose select list
                // then supplies the columns. For (SELECT a AS total FROM t) x, the name total
                // matches the attribute total.
                const int select = view.FindSubNode(candidate, GetListedSymbol(SQL_LINK_SELECT));
                if (select != -1)
                {
                    for (int sub : view.GetNodeConst(select).aidNodSub)
                    {
                        const CTorvaNode& s = view.GetNodeConst(sub);
                        if (Is(sub, SQL_LINK_ATTRIBUTE) && s.idVal == n.idVal)
                        {
                            RecordDeclaration(node, sub);
                            return true;
                        }
                    }
                }
            }
        }
    }
    // This comparison comes after the alias case, where the names of column and alias normally
    // differ.
    if (c.idVal != n.idVal)
        return false;
    const bool bAttribute = Is(candidate, SQL_LINK_ATTRIBUTE);
    // A name inside an attribute or alias cannot refer to the construct around it: in SELECT price
    // * 2 AS price, the inner price is not the attribute being defined.
    if (((bIdent && bAttribute) || (bIdent && bAlias) || (Is(node, SQL_LINK_TABLE) && bAlias)) &&
        IsOnPath(candidate, node))
        return false;
    if (bIdent && bAttribute)
    {
        // ORDER BY may name the attributes of the select list. Elsewhere an attribute is hidden
        // within its own SELECT, such as in the WHERE clause, but visible to nodes outside that
        // SELECT.
        if (view.FindAncestorWithSymbol(node, GetListedSymbol(SQL_LINK_ORDER_BY)) != -1)
            return true;
        const int select = view.FindAncestorWithSymbol(candidate, GetListedSymbol(SQL_LINK_SELECT));
        return !(select != -1 && IsOnPath(select, node));
    }
    return CTorvaLinker::NodesMatch(candidate, node);
}

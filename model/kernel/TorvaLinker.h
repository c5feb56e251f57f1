// CTorvaLinker: resolves names on a linker view.
//
// For every reference node the linker finds the declaration node the
// reference names and records it (CTorvaNode::SetDeclaration); connection
// nodes are joined to the definition they continue. A plain linker performs
// the generic local linking of one model; the language linkers and the
// workspace linker derive from it and override the hooks and search rules.
//
// Search rules: an unqualified name is looked up in its enclosing
// declaration or scope, then outward through the ancestors; a qualified name
// (an operand of an inclusion reference) only inside its qualifier's
// declaration and what can be searched from there. Names match when value
// and symbol agree, or the symbol through an alias pair (reference-side
// symbol -> declaration-side symbol, one direction only), and the link
// matrix accepts the pair of models.
//
// Search marks (one per node) keep a lookup from entering a scope twice, so
// cycles through indirect references end; visited marks do the same for the
// first pass over indirect references.
//
// Cost: a workspace view holds the nodes of thousands of models, and every
// lookup clears the search marks and may reach the root, whose declarations
// are those of every model. So the linker remembers which marks it set and
// clears only those, and finds the declarations of a scope that carry the
// reference's value through an index per scope (kept while the view's
// change stamps of the scope and the plain definitions below it stay the
// same). A lookup then costs what it visits, not the size of the view.
// The fallback walk of a name found nowhere would still look at every
// declaration up to the root: where names match by value, it looks only at
// the declarations that hold a node of the name's value, found through an
// index of the view's nodes by value (fed from the view's list of born
// nodes). Like the per-scope index, it takes a node's value as fixed once
// the node is in the view: a caller that changes values of a linked view
// links it with a new linker, or calls ForgetDeclarationIndexes.
#pragma once

#include "base/StdArray.h"
#include "base/StdString.h"
#include "model/kernel/TorvaLinkMatrix.h"

#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class CTorvaHyperModel;
class CTorvaLinkerView;
class CTorvaModel;
class CTorvaSymbolTable;

class CTorvaLinker
{
public:
    using CIntArray = CStdArray<int>;
    using CStringArray = CStdArray<CStdString>;

    CTorvaLinker() = default;
    CTorvaLinker(const CTorvaLinker& other) = default;
    CTorvaLinker& operator=(const CTorvaLinker& other);

    // ---- virtual operations, in slot order ---------------------------------------------
    virtual ~CTorvaLinker();
    // Both mark lists get that many entries, all false.
    virtual void InitMarks(int nodeCount);
    // Hook at the start of the workspace pass; nothing here.
    virtual void Init(CTorvaHyperModel* pHyperModel);
    // The view to work on (also for the link matrix).
    virtual void SetLinkerView(CTorvaLinkerView* pView);
    // ResolvePaths, then LinkNodes.
    virtual void Link(CTorvaLinkerView* pView);
    // Local linking of one model: its complete view is built, linked and
    // carried back into the objects.
    virtual void LinkModel(CTorvaModel& model);
    // Hook called once the listed symbols are known; nothing here.
    virtual void DefineAliases();
    // Hook: the symbol texts to be listed ("name" or "name::sub"); none here.
    virtual void GetLinkSymbols(CStringArray& texts);
    // Hook called once the view is in place, before linking; nothing here.
    virtual void OnViewCreated();
    // Joins connection nodes to the definitions they continue.
    virtual void ResolvePaths(CTorvaLinkerView* pView);
    // InitMarks, then the first pass and the resolution from the root.
    virtual void LinkNodes();
    // FindDeclarationInScope, then FindDeclarationFallback.
    virtual int FindDeclaration(int node, int scope, bool bQualified);
    virtual int FindDeclarationInScope(int node, int scope, bool bQualified);
    virtual int FindDeclarationFallback(int node, int scope, bool bQualified);
    // AcceptPair (candidate, node) and the candidate is no scope.
    virtual bool CanSearchInto(int node, int candidate);
    // Same value, accepted pair, same symbol or an alias pair.
    virtual bool NodesMatch(int candidate, int node);
    // The link matrix's answer for the models of two nodes (a the
    // declaration candidate, b the reference); MarkPair also lets the pair
    // link from then on and answers the flag it had. MarkPair is kept for
    // the class's interface; the program itself does not call it.
    virtual bool AcceptPair(int a, int b);
    virtual bool MarkPair(int a, int b);
    // True when NodesMatch never accepts a candidate whose value differs
    // from the node's (the base rule). The search within a scope then
    // looks at the declarations of the node's value only, through an index
    // kept per scope, instead of at every declaration of the scope; a
    // derived linker whose NodesMatch accepts other values answers false.
    virtual bool MatchNeedsEqualValues() const;

    // ---- machinery ---------------------------------------------------------------------
    // No view; marks, alias lists and listed symbols emptied; matrix cleared.
    void Reset();
    // Reset, the listed symbols from the table, DefineAliases.
    void PrepareGlobal(const CTorvaSymbolTable& symbols);
    // GetLinkSymbols looked up in the table, nothing else.
    void SetListedSymbols(const CTorvaSymbolTable& symbols);
    // Copies the matrix rows.
    void SetLinkMatrix(const CTorvaLinkMatrix& matrix) { m_matLink = matrix; }
    const CTorvaLinkMatrix& GetLinkMatrix() const noexcept { return m_matLink; }
    // -1 for a position outside the list.
    int GetListedSymbol(int position) const noexcept;
    int GetListedSymbolCount() const noexcept { return m_aidSymListed.GetSize(); }
    bool HasListedSymbol(int node, int position) const;
    // A reference named by the listed symbol at refPosition may be resolved
    // by a declaration named by the one at declPosition. Positions outside
    // the list raise CInvalidArgException.
    void AddSymbolAlias(int refPosition, int declPosition);
    // The first pass over a subtree: indirect references and the qualifier
    // chains around them.
    void ResolveIndirectReferences(int node);
    // Resolves the node and its operands; the declaration or -1.
    int ResolveNode(int node, int scope);
    // False only when the scope is the declaration of the node's own
    // qualifier operand.
    bool ScopeMayMatch(int node, int scope);
    // The definition a connection continues, found the way ResolvePaths
    // does, without recording anything; -1.
    int FindConnectionTarget(int connection);
    // All search marks false.
    void ClearSearchMarks();
    // The run was asked to stop while this linker worked: from then on every
    // lookup found nothing, so the links made are a part of the model's.
    // The request is looked at every CANCEL_POLL_STEPS steps of the search
    // (a lookup, or a scope it enters), so that a long pass ends within
    // moments of it.
    bool WasCancelled() const noexcept { return m_bCancelled; }
    static constexpr int CANCEL_POLL_STEPS = 1024;
    CTorvaLinkerView* GetLinkerView() const noexcept { return m_pView; }
    // The mark lists as they are. A caller may write into them (tests do),
    // so the next clearing resets them in full.
    const CStdArray<bool>& GetSearchMarks() const noexcept
    {
        m_bMarksShown = true;
        return m_abSearching;
    }
    const CStdArray<bool>& GetVisitedMarks() const noexcept
    {
        m_bMarksShown = true;
        return m_abVisited;
    }

protected:
    // The declarations of a scope (in CollectDeclarations order) by value,
    // made from the scope's declaration list (GetScopeList) and valid while
    // that list is.
    struct SDeclarationIndex
    {
        std::shared_ptr<const std::vector<int>> source;
        std::unordered_map<int, std::vector<int>> byValue;
    };
    // The index of the scope, built or rebuilt when needed.
    const SDeclarationIndex& GetDeclarationIndex(int scope);
    void ForgetDeclarationIndexes();
    // What the view's CollectDeclarations, CollectDeclarationsAndScopes or
    // CollectIndirectReferences give for the scope, kept with the change
    // stamps of the nodes read, like the index. The list stays alive while
    // the caller holds it, even when a lookup made meanwhile rebuilds it.
    enum EScopeList
    {
        SCOPE_DECLARATIONS = 0,
        SCOPE_DECLARATIONS_AND_SCOPES = 1,
        SCOPE_INDIRECT_REFERENCES = 2
    };
    std::shared_ptr<const std::vector<int>> GetScopeList(int scope, EScopeList kind);
    // The declarations loop of FindDeclarationFallback over the scope's
    // declarations (or, where names match by value, over those of them that
    // can lead to a node of the node's value, in the same order): the
    // first that matches, or the first declaration found inside one.
    int SearchScopeDeclarations(int node, int scope);
    int ScanScopeDeclarations(int node, int scope, const std::vector<int>& candidates);
    // The declarations and scopes of the view that carry the value; may
    // also list nodes that no longer do, which the caller skips.
    const std::vector<int>& NodesOfValue(int value);
    void AddToValueIndex(int node);
    // The members of the scope's list (of the kind; `list` is that list)
    // that a search for the node must look at, in the list's order: the
    // list itself, or those of its members that hold a node of the node's
    // value (into `holders`, ValueHolders), whichever is found cheaper.
    const std::vector<int>& MembersToSearch(int node, int scope, EScopeList kind,
                                            const std::shared_ptr<const std::vector<int>>& list,
                                            std::vector<int>& holders);
    // The members of the list that are or hold one of the nodes `valued`
    // (NodesOfValue of the node's value), in the list's order; false when
    // finding them would take more steps up the tree than the list has
    // members times kWalkStepsPerMember (the list is searched then).
    bool ValueHolders(int node, int scope, EScopeList kind, const std::shared_ptr<const std::vector<int>>& list,
                      const std::vector<int>& valued, std::vector<int>& holders);
    // A step up the tree costs a fraction of a member's search (a match and
    // a search-into test).
    static constexpr size_t kWalkStepsPerMember = 4;
    // The member of the scope's list of the kind that is the node or holds
    // it; -1 when none does; kBudgetSpent when the walk up took the last of
    // the budget's steps first.
    static constexpr int kBudgetSpent = -2;
    int ScopeMemberAbove(int inner, int scope, EScopeList kind, size_t& budget) const;

    // The mark of a node; a node outside the marks raises
    // CInvalidArgException (the marks are sized before any lookup).
    bool SearchMark(int node) const;
    // Marks are set through these, which remember what they set, so that
    // clearing costs what was marked, not the node count.
    void SetSearchMark(int node, bool bMark);
    void SetVisitedMark(int node);
    void ResetMarks(CStdArray<bool>& marks, CIntArray& set);
    void RecordDeclaration(int node, int declaration);
    // Called by RecordDeclaration after it counted the declaration; nothing
    // here.
    virtual void OnDeclarationRecorded(int node);
    // The nodes whose search mark is set; false (and nothing listed) when
    // the marks were handed out and may have been written from outside.
    bool ListSearchMarks(std::vector<int>& nodes) const;

    // True when the run's cancel request was seen (WasCancelled); a step
    // of the search.
    bool CancelSeen();
    int m_nCancelCountdown = 0;
    bool m_bCancelled = false;

    // Counters a linker may compare to learn that nothing changed between
    // two moments: declarations recorded on nodes of the view (a linker
    // that sets a declaration itself counts it too), and search mark
    // clearings.
    unsigned long long m_nDeclarationsRecorded = 0;
    unsigned long long m_nMarkClearings = 0;

    CStdArray<bool> m_abSearching;
    CStdArray<bool> m_abVisited;
    CIntArray m_aidSearchSet;      // nodes whose search mark was set since the last clearing
    CIntArray m_aidVisitedSet;     // the same for the visited marks
    mutable bool m_bMarksShown = false;    // a mark list was handed out: clear in full
    CTorvaLinkMatrix m_matLink;
    CIntArray m_aidSymAliasDecl;
    CIntArray m_aidSymAliasRef;
    CIntArray m_aidSymListed;
    CTorvaLinkerView* m_pView = nullptr;
    std::unordered_map<int, SDeclarationIndex> m_mapDeclIndex; // per scope node, for m_pIndexedView
    // Positions in a scope's list, made for the list in `source` when
    // ValueHolders needs them; per list kind, by scope node.
    struct SListPositions
    {
        std::shared_ptr<const std::vector<int>> source;
        std::unordered_map<int, int> positionOf;
    };
    std::unordered_map<int, SListPositions> m_mapListPositions[2];
    // The view's used nodes by value (NodesOfValue), valid for the view and
    // epoch noted, with the born ids read so far.
    struct SValueIndex
    {
        const CTorvaLinkerView* pView = nullptr;
        unsigned long long nEpoch = 0;
        size_t nBornSeen = 0;
        std::unordered_map<int, std::vector<int>> byValue;
    };
    SValueIndex m_valueIndex;
    struct SScopeList
    {
        std::vector<std::pair<int, unsigned long long>> containers; // CTorvaLinkerView::CWalkedNodes
        std::shared_ptr<const std::vector<int>> ids;
    };
    std::vector<SScopeList> m_aScopeLists[3]; // per list kind by scope node, for m_pIndexedView
    const CTorvaLinkerView* m_pIndexedView = nullptr;
};

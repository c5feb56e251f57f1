// CSqlLinker: the SQL language's linker.
//
// A CTorvaLinker with SQL name resolution: 33 listed symbols and 34 alias
// pairs (a column reference may name an alias, an identifier a table, view,
// variable, procedure ...); after the view is built one declaration per
// database name, duplicates merged into the first; a global declaration list
// (top-level declarations of the node's language and those inside
// databases), sorted by value and searched when a name is looked up at the
// root scope; and the resolution of unqualified column names through the
// aliases of a FROM clause.
#pragma once

#include "base/StdArray.h"
#include "model/kernel/TorvaLinker.h"

#include <map>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

// Positions of the listed symbols (GetLinkSymbols), from SqlLinkSymbols.def.
enum : int
{
#define SQL_LINK_SYMBOL(id, text) SQL_LINK_##id,
#include "languages/sql/SqlLinkSymbols.def"
#undef SQL_LINK_SYMBOL
    SQL_LINK_SYMBOL_COUNT
};

class CSqlLinker : public CTorvaLinker
{
public:
    struct CSqlGlobalDecl
    {
        int idNode = -1;
        int idVal = -1;
    };

    CSqlLinker() = default;
    CSqlLinker(const CSqlLinker& other) = default;
    CSqlLinker& operator=(const CSqlLinker& other) = default;
    ~CSqlLinker() override;

    void InitMarks(int nodeCount) override;
    void SetLinkerView(CTorvaLinkerView* pView) override;
    void DefineAliases() override;
    void GetLinkSymbols(CStringArray& texts) override;
    // One declaration per database name (see the header comment).
    void OnViewCreated() override;
    int FindDeclaration(int node, int scope, bool bQualified) override;
    int FindDeclarationInScope(int node, int scope, bool bQualified) override;
    int FindDeclarationFallback(int node, int scope, bool bQualified) override;
    bool CanSearchInto(int node, int candidate) override;
    bool NodesMatch(int candidate, int node) override;
    // False: a column name matches an alias of another name (through the
    // alias's table), so the base search may not skip other values.
    bool MatchNeedsEqualValues() const override;
    virtual bool IsGlobalDeclaration(int node, int languageIndex);

    int FindGlobalDeclaration(int node);
    void CollectGlobalDeclarations(int node, int languageIndex);
    const CStdArray<CSqlGlobalDecl>& GetGlobalDeclarations() const noexcept { return m_aGlobalDecls; }

private:
    bool Is(int node, int position) const { return HasListedSymbol(node, position); }
    // True when candidate is the node itself or one of its base nodes.
    bool IsOnPath(int candidate, int node) const;
    // The node and its base nodes, sorted. A lookup asks of its node again
    // and again, at every scope it passes: the paths of the last few nodes
    // are kept while the tree's shape stays (from the marks' sizing, which
    // starts each pass, on; the view's edits come before).
    const std::vector<int>& PathOf(int node) const;
    void ForgetPaths();
    struct SPath
    {
        int node = -1;
        std::vector<int> ids;
    };
    static constexpr int kPaths = 8;
    mutable SPath m_paths[kPaths];
    mutable int m_nextPath = 0;
    // The declaration of the table an alias stands for, resolving the
    // alias's first sub-node when it is not resolved yet; -1 for none.
    int AliasTarget(int alias);
    int FindThroughAliases(int node, int scope);

    // A database holds every table of its creator: thousands of
    // declarations in a catalogue. Its lookups go through an index by value
    // instead of a walk over all of them.
    struct SScopeIndex
    {
        std::vector<std::pair<int, int>> decls; // (value, node), sorted
        CIntArray nested;                        // non-scope sub-nodes holding declarations
        CIntArray nestedScopes;                  // scopes below it
        CIntArray indirect;                      // indirect references of the scope
    };
    const SScopeIndex& GetScopeIndex(int scope);
    int FindInDatabase(int node, int scope, bool bQualified, bool bFallback);

    // A qualified search in a scope whose sub-tree holds no node of the
    // looked-up node's language, no alias and no database meets no
    // candidate (names match within one language only) and resolves
    // nothing on the way: its outcome is that of the qualified table rule
    // alone. The flags per node (true: the sub-tree may hold a candidate)
    // are made once per view and language.
    bool MayHoldCandidate(int scope, int language);
    int QualifiedTableFallback(int node);
    std::map<int, std::vector<unsigned char>> m_mayHoldCandidate; // per language, by node

    // An alias whose table did not resolve. The attempt is a lookup of its
    // own, from no search marks, so while no declaration that it read has
    // been recorded since, a new attempt takes the same course, unless it meets an alias
    // whose own table is being resolved at that moment (that lookup answers
    // nothing, to end cycles): the failure holds only while none of the
    // aliases it asked for is being resolved.
    struct SFailedAlias
    {
        unsigned long long nDeclarations = 0; // m_nTableDeclarations then
        std::vector<int> touched;             // the aliases it asked for, sorted
    };
    std::map<int, SFailedAlias> m_failedAliases;
    // A column name's link changes no table lookup (it searches no column
    // names). The table of an alias found drops the failures that asked for
    // it (m_failuresAsking); any other declaration is counted here, and a
    // failure holds while the count stays.
    void OnDeclarationRecorded(int node) override;
    unsigned long long m_nTableDeclarations = 0;
    std::unordered_map<int, std::vector<int>> m_failuresAsking; // alias -> failed aliases that asked for it
    // A failure recorded for the alias holds now.
    bool ReplayFailure(int alias);

    // The aliases whose tables are being resolved, outermost first: each
    // with the aliases its attempt asked for so far and the lowest position
    // in this list of an alias it met while that one was being resolved.
    struct SAliasAttempt
    {
        int alias = -1;
        int lowestMet = -1; // -1: none met
        std::unordered_set<int> touched;
    };
    std::vector<SAliasAttempt> m_attempts;
    std::unordered_map<int, int> m_attemptOf; // alias -> its position in m_attempts
    // The alias was asked for by the innermost attempt (with the aliases
    // a replayed failure asked for).
    void NoteTouched(int alias, const std::vector<int>* pTouched);
    const CTorvaLinkerView* m_pCandidateView = nullptr;
    int m_nCandidateViewNodes = -1;

    std::map<int, SScopeIndex> m_scopeIndex;
    bool m_bGlobalDecls = false;
    CStdArray<CSqlGlobalDecl> m_aGlobalDecls;
};

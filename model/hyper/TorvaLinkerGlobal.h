// CTorvaLinkerGlobal: the workspace linker.
//
// The workspace puts the nodes of all its models into one linker view; this
// linker links that view. It owns one language linker per language of its
// own copy of the language manager (position i belongs to the language at
// position i) and hands every declaration search to the linker of the
// node's language, so each search runs with that language's rules, symbols
// and aliases, while the walk, the visited marks and the view are shared.
//
// A run: Setup (manager, global symbol table), Init (workspace), Link
// (workspace view), then LinkSelectedNodes per model.
#pragma once

#include "base/StdArray.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaLinker.h"

class CTorvaLinkerGlobal : public CTorvaLinker
{
public:
    CTorvaLinkerGlobal() = default;
    // The base part, the manager, and new language linkers assigned from
    // the other's.
    CTorvaLinkerGlobal(const CTorvaLinkerGlobal& other);
    CTorvaLinkerGlobal& operator=(const CTorvaLinkerGlobal& other);

    // ---- overrides of the linker -------------------------------------------------------
    // Releases the language linkers through the languages of its manager.
    ~CTorvaLinkerGlobal() override;
    // Init of every language linker, in order.
    void Init(CTorvaHyperModel* pHyperModel) override;
    // Nothing without languages; else marks and view for every linker, the
    // view hook, then the base Link.
    void Link(CTorvaLinkerView* pView) override;
    // OnViewCreated of every language linker, in order.
    void OnViewCreated() override;
    // The linker of the node's language searches, with cleared search
    // marks; -1 for a node without language or with one that has no linker.
    int FindDeclaration(int node, int scope, bool bQualified) override;

    // ---- its own operations ------------------------------------------------------------
    // Prepares a run: base reset, the language linkers released, the manager
    // copied, and for every language a new linker prepared with the symbol
    // table. Comes before everything else.
    virtual void Setup(const CTorvaLanguageMgr& languages, const CTorvaSymbolTable& symbols);
    // Links the listed nodes (those of one model) within the view.
    virtual void LinkSelectedNodes(CTorvaLinkerView* pView, const CStdArray<int>& nodes);

    // Gives the language linker at the position a copy of the matrix; a
    // position without linker is ignored.
    void SetLanguageLinkFlags(int position, const CTorvaLinkMatrix& matrix);
    // Releases every language linker through its language.
    void DeleteLanguageLinkers();
    // The base reset, then DeleteLanguageLinkers.
    void Reset();

    // The names the workspace's linking pass uses for the same operations.
    void PrepareLanguages(const CTorvaLanguageMgr& languages, const CTorvaSymbolTable& symbols)
    {
        Setup(languages, symbols);
    }
    void LinkNodeList(CTorvaLinkerView* pView, const CStdArray<int>& nodes) { LinkSelectedNodes(pView, nodes); }
    void SetLanguageMatrix(int position, const CTorvaLinkMatrix& matrix) { SetLanguageLinkFlags(position, matrix); }

    int GetLanguageLinkerCount() const noexcept { return m_apLinkers.GetSize(); }
    // Null for a position outside the list.
    CTorvaLinker* GetLanguageLinker(int position) const noexcept
    {
        return position >= 0 && position < m_apLinkers.GetSize() ? m_apLinkers.GetData()[position] : nullptr;
    }
    const CTorvaLanguageMgr& GetLanguages() const noexcept { return m_languages; }

private:
    void CopyLanguageLinkers(const CTorvaLinkerGlobal& other);

    CStdArray<CTorvaLinker*> m_apLinkers;
    CTorvaLanguageMgr m_languages;
};

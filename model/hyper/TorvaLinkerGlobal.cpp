// CTorvaLinkerGlobal: per-language dispatch of the workspace linking.
#include "model/hyper/TorvaLinkerGlobal.h"

#include "model/kernel/TorvaLinkerView.h"

CTorvaLinkerGlobal::CTorvaLinkerGlobal(const CTorvaLinkerGlobal& other) : CTorvaLinker(other)
{
    CopyLanguageLinkers(other);
}

CTorvaLinkerGlobal& CTorvaLinkerGlobal::operator=(const CTorvaLinkerGlobal& other)
{
    if (this != &other)
    {
        CTorvaLinker::operator=(other);
        CopyLanguageLinkers(other);
    }
    return *this;
}

void CTorvaLinkerGlobal::CopyLanguageLinkers(const CTorvaLinkerGlobal& other)
{
    DeleteLanguageLinkers();
    m_languages = other.m_languages;
    for (int i = 0; i < m_languages.GetCount(); ++i)
    {
        CTorvaLinker* p = m_languages.GetLanguage(i)->CreateLinker();
        if (const CTorvaLinker* q = other.GetLanguageLinker(i))
            *p = *q;
        m_apLinkers.Add(p);
    }
}

CTorvaLinkerGlobal::~CTorvaLinkerGlobal()
{
    DeleteLanguageLinkers();
}

void CTorvaLinkerGlobal::DeleteLanguageLinkers()
{
    for (int i = 0; i < m_apLinkers.GetSize(); ++i)
    {
        // Released by the language that made it; a linker without language
        // (cannot happen while the lists are in step) is deleted directly.
        if (const CTorvaLanguage* pLanguage = m_languages.GetLanguage(i))
            pLanguage->DeleteLinker(m_apLinkers[i]);
        else
            delete m_apLinkers[i];
    }
    m_apLinkers.RemoveAll();
}

void CTorvaLinkerGlobal::Reset()
{
    CTorvaLinker::Reset();
    DeleteLanguageLinkers();
}

void CTorvaLinkerGlobal::Setup(const CTorvaLanguageMgr& languages, const CTorvaSymbolTable& symbols)
{
    CTorvaLinker::Reset();
    DeleteLanguageLinkers();
    m_languages = languages;
    // Each linker is made and later released by the same language object.
    for (int i = 0; i < m_languages.GetCount(); ++i)
    {
        CTorvaLinker* p = m_languages.GetLanguage(i)->CreateLinker();
        p->PrepareGlobal(symbols);
        m_apLinkers.Add(p);
    }
}

void CTorvaLinkerGlobal::SetLanguageLinkFlags(int position, const CTorvaLinkMatrix& matrix)
{
    if (CTorvaLinker* p = GetLanguageLinker(position))
        p->SetLinkMatrix(matrix);
}

void CTorvaLinkerGlobal::Init(CTorvaHyperModel* pHyperModel)
{
    for (CTorvaLinker* p : m_apLinkers)
        p->Init(pHyperModel);
}

void CTorvaLinkerGlobal::OnViewCreated()
{
    for (CTorvaLinker* p : m_apLinkers)
        p->OnViewCreated();
}

void CTorvaLinkerGlobal::Link(CTorvaLinkerView* pView)
{
    if (m_languages.IsEmpty() || pView == nullptr)
        return;
    const int n = pView->GetNodeCount();
    InitMarks(n);
    for (CTorvaLinker* p : m_apLinkers)
    {
        p->InitMarks(n);
        p->SetLinkerView(pView);
    }
    OnViewCreated();
    CTorvaLinker::Link(pView);
}

int CTorvaLinkerGlobal::FindDeclaration(int node, int scope, bool bQualified)
{
    if (m_pView == nullptr)
        return -1;
    // A language index without linker (a damaged workspace view) finds
    // nothing instead of stopping the pass.
    CTorvaLinker* p = GetLanguageLinker(m_pView->GetNodeConst(node).idLang);
    if (p == nullptr)
        return -1;
    p->ClearSearchMarks();
    return p->FindDeclaration(node, scope, bQualified);
}

void CTorvaLinkerGlobal::LinkSelectedNodes(CTorvaLinkerView* pView, const CStdArray<int>& nodes)
{
    if (m_languages.IsEmpty() || pView == nullptr)
        return;
    const int n = pView->GetNodeCount();
    InitMarks(n);
    SetLinkerView(pView);
    for (CTorvaLinker* p : m_apLinkers)
    {
        p->InitMarks(n);
        p->SetLinkerView(pView);
    }
    // Ids that name no node of the view are passed over.
    for (int id : nodes)
    {
        if (pView->IsValidNodeId(id) && pView->GetNodeConst(id).IsReference())
            ResolveIndirectReferences(id);
    }
    for (int id : nodes)
    {
        if (!pView->IsValidNodeId(id) || !pView->GetNodeConst(id).IsReference())
            continue;
        // Operands of inclusion references and the first operand of an array
        // reference are resolved through their base.
        const int idBase = pView->GetNodeConst(id).idNodeBase;
        if (pView->IsValidNodeId(idBase))
        {
            const CTorvaNode& base = pView->GetNodeConst(idBase);
            if (base.IsInclusionReference() || (base.IsArrayReference() && base.GetSubNode(0) == id))
                continue;
        }
        ResolveNode(id, -1);
    }
}

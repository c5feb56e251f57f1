// CTorvaHyperLoader: one language loader per language of a workspace.
#include "model/hyper/TorvaHyperLoader.h"

#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaLoader.h"

// Owns one loader for each language of a workspace, in the order of its language manager, so a
// language index is also a loader index. SetHyperModel drops the old loaders and only stores the
// workspace; CreateLoaders must follow to fill the list. Copying makes new loaders and assigns
// their state, so two hyper loaders never share one, while the workspace pointer is shared and not
// owned.
CTorvaHyperLoader::CTorvaHyperLoader(const CTorvaHyperLoader& other) : CStdSerializableObject(other)
{
    CopyFrom(other);
}

CTorvaHyperLoader& CTorvaHyperLoader::operator=(const CTorvaHyperLoader& other)
{
    // CopyFrom starts with Clear, which on self-assignment would delete the loaders about to be
    // copied.
    if (this != &other)
        CopyFrom(other);
    return *this;
}

CTorvaHyperLoader::~CTorvaHyperLoader()
{
    // Not the virtual one: a derived loader is already gone.
    CTorvaHyperLoader::Clear();
}

void CTorvaHyperLoader::CopyFrom(const CTorvaHyperLoader& other)
{
    Clear();
    if (other.m_pHyperModel == nullptr)
        return;
    m_pHyperModel = other.m_pHyperModel;
    CTorvaLanguageMgr languages;
    m_pHyperModel->CopyLanguageMgr(languages);
    for (int i = 0; i < languages.GetCount(); ++i)
    {
        CTorvaLoader* p = CreateLanguageLoader(*languages.GetLanguage(i));
        // A shorter list leaves the loaders of the later languages as new.
        if (const CTorvaLoader* q = other.GetLoader(i))
            *p = *q;
        m_apLoader.Add(p);
    }
}

SStdObjectIdentity CTorvaHyperLoader::GetIdentity() const
{
    return {IDENTITY_NAME, IDENTITY_VERSION};
}

bool CTorvaHyperLoader::Load(CStdSerializer& /*serializer*/)
{
    return true;
}

bool CTorvaHyperLoader::Save(CStdSerializer& /*serializer*/) const
{
    return true;
}

// The caller owns the result; this class releases it with delete in DeleteLoaders.
CTorvaLoader* CTorvaHyperLoader::CreateLanguageLoader(const CTorvaLanguage& language) const
{
    return language.CreateLoader();
}

void CTorvaHyperLoader::Clear()
{
    m_pHyperModel = nullptr;
    DeleteLoaders();
}

void CTorvaHyperLoader::SetHyperModel(CTorvaHyperModel* pHyperModel)
{
    Clear();
    m_pHyperModel = pHyperModel;
}

void CTorvaHyperLoader::DeleteLoaders()
{
    for (CTorvaLoader* p : m_apLoader)
        delete p;
    m_apLoader.RemoveAll();
}

void CTorvaHyperLoader::CreateLoaders()
{
    if (m_pHyperModel == nullptr)
        return;
    CTorvaLanguageMgr languages;
    m_pHyperModel->CopyLanguageMgr(languages);
    const int n = languages.GetCount();
    // Counts models per language index and relies on SetSize giving zeros. With three languages
    // and model indexes 0, 2, 2 and -1 it becomes 1, 0, 2, so loaders 0 and 2 are activated.
    CStdArray<int> models;
    models.SetSize(n);
    for (int id = 0; id < m_pHyperModel->GetModelCount(); ++id)
    {
        const int index = m_pHyperModel->GetModelLanguageIndex(id);
        if (index >= 0 && index < n)
            ++models[index];
    }
    // Loaders held before are released here rather than lost.
    DeleteLoaders();
    m_apLoader.SetSize(n);
    for (int i = 0; i < n; ++i)
    {
        CTorvaLoader* p = CreateLanguageLoader(*languages.GetLanguage(i));
        // Stored before Init, so GetLoader already finds it when Init calls back.
        m_apLoader[i] = p;
        if (models[i] > 0)
        {
            p->Init(this);
            p->SetActive(true);
        }
    }
}

// CTorvaHyperLoader: base of the loader that writes the models of a
// workspace into the analysis database.
//
// It belongs to one workspace and keeps one language loader per language of
// the workspace's language manager, at the language's index, each made by
// CreateLanguageLoader: here the loader the language object creates; a
// derived hyper loader may keep loaders of its own for some languages (the
// database loader keeps those of its tables, so that no language links the
// database). Loaders of languages that have models in the workspace are
// initialised with this hyper loader and made active; the others stay
// inactive and are never called. The database loader derives from it and
// adds the database side; this base stores nothing.
#pragma once

#include "base/StdArray.h"
#include "base/StdStream.h"

class CTorvaHyperModel;
class CTorvaLanguage;
class CTorvaLoader;

class CTorvaHyperLoader : public CStdSerializableObject
{
public:
    static constexpr const char* IDENTITY_NAME = "HyperLoader";
    static constexpr int IDENTITY_VERSION = 20111121;

    CTorvaHyperLoader() = default;
    // Clear, then the other's workspace and, for every language of that
    // workspace, a new loader of the language assigned from the other's
    // loader at the same index (where the other has one).
    CTorvaHyperLoader(const CTorvaHyperLoader& other);
    CTorvaHyperLoader& operator=(const CTorvaHyperLoader& other);

    // ---- virtual operations, in slot order --------------------------------------
    ~CTorvaHyperLoader() override;
    // "HyperLoader", 20111121.
    SStdObjectIdentity GetIdentity() const override;
    // Nothing is read or written.
    bool Load(CStdSerializer& serializer) override;
    bool Save(CStdSerializer& serializer) const override;
    // Forgets the workspace and deletes every language loader.
    virtual void Clear();
    // The loader of one language: the one its language object creates.
    virtual CTorvaLoader* CreateLanguageLoader(const CTorvaLanguage& language) const;

    // ---- members ------------------------------------------------------------------
    // Clear, then the workspace.
    void SetHyperModel(CTorvaHyperModel* pHyperModel);
    CTorvaHyperModel* GetHyperModel() const noexcept { return m_pHyperModel; }
    // One loader per language of the workspace; those of languages with
    // models are initialised and active. Nothing without a workspace.
    void CreateLoaders();
    // Deletes every language loader; the workspace stays.
    void DeleteLoaders();
    int GetLoaderCount() const noexcept { return m_apLoader.GetSize(); }
    // Null for an index outside the list.
    CTorvaLoader* GetLoader(int index) const noexcept
    {
        return index >= 0 && index < m_apLoader.GetSize() ? m_apLoader.GetData()[index] : nullptr;
    }

private:
    void CopyFrom(const CTorvaHyperLoader& other);

    CStdArray<CTorvaLoader*> m_apLoader;
    CTorvaHyperModel* m_pHyperModel = nullptr;
};

// CTorvaLoader: base of the per-language database loaders.
//
// While the database loader goes through the models of a workspace, each
// language's loader adds that language's own tables. A language without a
// loader of its own gets this plain one, which loads nothing and succeeds.
// The hyper loader activates the loaders of the languages that have models
// and calls only active loaders: once per model, once at the end.
#pragma once

class CTorvaHyperLoader;
class CTorvaModel;

class CTorvaLoader
{
public:
    CTorvaLoader() = default;
    CTorvaLoader(const CTorvaLoader& other) = default;
    CTorvaLoader& operator=(const CTorvaLoader& other) = default;

    virtual ~CTorvaLoader();
    // Inactive; a derived loader keeps the hyper loader for its later work
    // and prepares its tables.
    virtual void Init(CTorvaHyperLoader* pHyperLoader);
    // Rows of one model of the language; nothing here.
    virtual bool LoadModel(CTorvaModel* pModel);
    // Completes the tables after the last model; nothing here.
    virtual bool Finish();

    void Clear() noexcept { m_bActive = false; }
    bool IsActive() const noexcept { return m_bActive; }
    void SetActive(bool bActive) noexcept { m_bActive = bActive; }

private:
    bool m_bActive = false;
};

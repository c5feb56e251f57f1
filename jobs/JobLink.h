// CJobLink: the linking pass over the whole workspace, on the job thread.
//
// Check opens the workspace (read from the dump folder, output group 0,
// unless models are registered already); Execute gives the global linker one
// language linker per language and runs the hyper model's linking pass;
// Finish saves the workspace only when the pass returned 0, and a save that
// fails is an error of the run (the job is reported as failed; the chain
// goes on, its result stays the pass's). A run cancelled
// during the pass returns 3 (the pass itself reports 2), like every other
// job that sees the cancel request.
#pragma once

#include "base/StdArray.h"
#include "model/kernel/TorvaLinkMatrix.h"
#include "shell/core/KivJob.h"

class CTorvaHyperModel;
class CTorvaLanguageMgr;
class CTorvaLinkerGlobal;

class CJobLink : public CKivJob
{
public:
    // Group slot: output 0 the workspace (dump) folder, read and saved back.
    static constexpr int OUTPUT_WORKSPACE = 0;

    CJobLink();
    ~CJobLink() override;
    CJobLink(const CJobLink&) = default;
    CJobLink& operator=(const CJobLink&) = default;

    void Reset() override;
    int Check() override;
    int Execute() override;
    void Finish(int nResult) override;
    virtual bool PrepareLinker(CTorvaLinkerGlobal& linker);

    void SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CTorvaLinkerGlobal* pLinker);
    void SetOutput(const CKivOptionPath& group) { AddOutput(group); }
    void SetLanguageMgr(CTorvaLanguageMgr* p) { m_pLanguages = p; }
    void SetHyperModel(CTorvaHyperModel* p) { m_pHyperModel = p; }
    void SetLinker(CTorvaLinkerGlobal* p) { m_pLinker = p; }
    // The pair flags handed to one language's linker before linking; a
    // negative index is ignored.
    void SetPairTable(int languageIndex, const CTorvaLinkMatrix& table);
    int GetPairTableCount() const { return m_pairTables.GetSize(); }

private:
    CTorvaLanguageMgr* m_pLanguages = nullptr;
    CTorvaLinkerGlobal* m_pLinker = nullptr;
    CTorvaHyperModel* m_pHyperModel = nullptr;
    CStdArray<CTorvaLinkMatrix> m_pairTables;
};

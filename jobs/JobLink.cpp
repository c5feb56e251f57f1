/*
 * Runs the linking pass over a hyper model as one job of a chain. Check opens the workspace folder
 * of the output group, Execute sets up a linker and runs the pass on the models, and Finish saves
 * the workspace. The order counts: Execute works on what Check opened, and Finish decides by the
 * result it is given whether to save. A folder without a workspace passes Check and ends in
 * Execute as not run.
 */
#include "jobs/JobLink.h"

#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLinkerGlobal.h"
#include "platform/HostFileSystem.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

CJobLink::CJobLink()
{
    CJobLink::Reset();
}

CJobLink::~CJobLink() = default;

void CJobLink::Reset()
{
    CKivJob::Reset();
    // The pointers are borrowed: they are dropped here and not deleted, so the objects behind them
    // must live as long as the job uses them.
    m_pLanguages = nullptr;
    m_pLinker = nullptr;
    m_pHyperModel = nullptr;
    m_pairTables.RemoveAll();
}

void CJobLink::SetUp(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CTorvaLinkerGlobal* pLinker)
{
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
    m_pLinker = pLinker;
}

void CJobLink::SetPairTable(int languageIndex, const CTorvaLinkMatrix& table)
{
    if (languageIndex < 0)
        return;
    // The array grows to fit the highest index set: index 2 on an empty array gives three entries,
    // and PrepareLinker passes over those without rows.
    if (languageIndex >= m_pairTables.GetSize())
        m_pairTables.SetSize(languageIndex + 1);
    m_pairTables[languageIndex] = table;
}

int CJobLink::Check()
{
    const int nResult = CKivJob::Check();
    if (nResult != KIVJOB_SUCCESS)
        return nResult;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    if (m_pHyperModel == nullptr)
    {
        store.Error("No hyper model is set!");
        return KIVJOB_ERROR;
    }
    if (GetOutputCount() <= OUTPUT_WORKSPACE || m_pLanguages == nullptr)
    {
        store.Error("No output is specified!");
        return KIVJOB_ERROR;
    }
    const CStdPath dir = GetGroupPath(GetOutput(OUTPUT_WORKSPACE));
    // Nothing was modelled (the preprocessing refused every program): said
    // once by Execute, not as a workspace that cannot be read.
    if (m_pHyperModel->IsWithoutWorkspace(dir))
        return KIVJOB_SUCCESS;
    if (!m_pHyperModel->OpenWorkspace(*m_pLanguages, dir))
    {
        store.Error("%s", m_pHyperModel->GetLastError().GetString());
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}

bool CJobLink::PrepareLinker(CTorvaLinkerGlobal& linker)
{
    for (int i = 0; i < m_pairTables.GetSize(); ++i)
    {
        // Works only after linker.Setup has run in Execute, as the count of language linkers
        // bounds the index; a table for a language the linker does not have is left out.
        if (i < linker.GetLanguageLinkerCount() && m_pairTables[i].HasRows())
            linker.SetLanguageLinkFlags(i, m_pairTables[i]);
    }
    return true;
}

namespace {

// The job's result for how the linking pass ended.
int LinkJobResult(CTorvaHyperModel::ELinkResult result)
{
    switch (result)
    {
    case CTorvaHyperModel::ELinkResult::Done:
        return KIVJOB_SUCCESS;
    case CTorvaHyperModel::ELinkResult::NothingToLink:
        return KIVJOB_NOT_RUN;
    case CTorvaHyperModel::ELinkResult::Cancelled:
        return KIVJOB_CANCELLED;
    case CTorvaHyperModel::ELinkResult::Error:
        // Leaves the switch for the shared return, so a value outside the enumerators also counts
        // as an error.
        break;
    }
    return KIVJOB_ERROR;
}

} // namespace

int CJobLink::Execute()
{
    if (m_pHyperModel == nullptr)
    {
        CKivRunTimeInfo::GetShell().Error("No hyper model is set!");
        return KIVJOB_ERROR;
    }
    if (m_pHyperModel->GetModelCount() == 0 && GetOutputCount() > OUTPUT_WORKSPACE &&
        m_pHyperModel->IsWithoutWorkspace(GetGroupPath(GetOutput(OUTPUT_WORKSPACE))))
    {
        CKivRunTimeInfo::GetShell().Warning("Nothing to link: no model was built!");
        return KIVJOB_NOT_RUN;
    }
    CTorvaLinkerGlobal local;
    CTorvaLinkerGlobal& linker = m_pLinker != nullptr ? *m_pLinker : local;
    CTorvaLanguageMgr languages;
    m_pHyperModel->CopyLanguageMgr(languages);
    linker.Setup(languages, m_pHyperModel->GetSymbolTable());
    if (!PrepareLinker(linker))
        return KIVJOB_ERROR;
    return LinkJobResult(m_pHyperModel->LinkModels(linker, GetDumpPath(), GetDump()));
}

void CJobLink::Finish(int nResult)
{
    // The workspace is saved before the job is reported: a workspace that
    // cannot be saved after linking fails the job (and gives the run an
    // error), the chain goes on. A pass that ended by writing it into the
    // same file, still there, has written these very bytes: nothing ran
    // since.
    const CStdPath linked = m_pHyperModel != nullptr ? m_pHyperModel->TakeLinkedWorkspaceFile() : CStdPath();
    if (nResult == KIVJOB_SUCCESS && m_pHyperModel != nullptr && GetOutputCount() > OUTPUT_WORKSPACE)
    {
        const CStdPath dir = GetGroupPath(GetOutput(OUTPUT_WORKSPACE));
        // The save is skipped only if the pass named a file, the workspace folder resolves to that
        // same file, and it is still there as a non-empty plain file. If one of these fails, the
        // workspace is written again.
        const bool written = !linked.IsEmpty() && m_pHyperModel->FindWorkspaceFile(dir).IsEqual(linked) &&
                             CHostFileSystem::GetFileSize(linked.GetPath()) > 0 &&
                             !CHostFileSystem::IsDirectory(linked.GetPath());
        if (!written && !m_pHyperModel->SaveWorkspace(dir))
        {
            CKivRunTimeInfo::GetShell().Error("Can't save the workspace in '%s': %s",
                                              CKivConsole::PathText(dir).GetString(),
                                              m_pHyperModel->GetLastError().GetString());
            // nResult is this method's own copy, so the failed save reaches CKivJob::Finish but
            // not the caller's value.
            nResult = KIVJOB_ERROR;
        }
    }
    CKivJob::Finish(nResult);
}

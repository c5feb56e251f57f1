// CUvoConverterThread: the work loop and the conversion of one work item
// (preparation, target model, rules, dumps, saving).
#include "conversion/engine/UvoConverterThread.h"

#include "base/StdTelemetry.h"
#include "base/StdTextFile.h"
#include "conversion/engine/UvoDebug.h"
#include "conversion/engine/UvoModelAccess.h"
#include "conversion/engine/UvoPaths.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModelHandler.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

namespace {

// Works through the items of one batch on a converter thread. Run takes items from the queue until
// it gives none or a cancel is requested; ConvertWorkItem locks and loads source and target, runs
// the batch's rules, then saves and unloads both. An item's first batch also refactors the source
// and creates the target, which later batches find by the id in the item. Scope objects release
// locks and stop timers on early returns, m_pParm hands the current pair to the rules, and
// item.bStopped keeps a broken model out of later batches.
CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// Runs the stop-watch for the scope.
class CTimerRun
{
public:
    explicit CTimerRun(CStdTimeIt& timer) : m_timer(timer) { m_timer.Start(); }
    // Runs on each way out of the scope, so the early returns in ConvertWorkItem and RunRules
    // leave no watch running.
    ~CTimerRun() { m_timer.Stop(); }
    CTimerRun(const CTimerRun&) = delete;
    CTimerRun& operator=(const CTimerRun&) = delete;

private:
    CStdTimeIt& m_timer;
};

// A missing view counts as 0 nodes, so ExecuteRule can compare the counts before and after a rule
// without a special case: no view at both times gives 0 and 0, and no warning.
int LinkerViewNodeCount(CLangHyperModelHandler& handler)
{
    const CTorvaLinkerView* pView = handler.GetLinkerView();
    return pView != nullptr ? pView->GetNodeCount() : 0;
}

} // namespace

// One model's lock held by the thread: none, read or write, changed in
// place and released when the hold goes.
class CUvoConverterThread::CModelHold
{
public:
    explicit CModelHold(CLangHyperModelHandler& handler) : m_handler(handler) {}
    ~CModelHold() { Release(); }
    CModelHold(const CModelHold&) = delete;
    CModelHold& operator=(const CModelHold&) = delete;

    // The old lock goes before the new one is requested, so a hold has at most one lock and a
    // change from read to write does not wait for itself. Between the two calls it holds nothing,
    // so a change of mode is not one atomic step.
    void Write(int idModel)
    {
        Release();
        m_handler.WriteLockModel(idModel);
        m_idModel = idModel;
        m_mode = MODE_WRITE;
    }
    void Read(int idModel)
    {
        Release();
        m_handler.ReadLockModel(idModel);
        m_idModel = idModel;
        m_mode = MODE_READ;
    }
    // Setting the mode to none makes a second call do nothing, which the destructor relies on
    // after the explicit releases in FinishItem. m_idModel keeps its old value, so the mode alone
    // tells whether a lock is held.
    void Release()
    {
        if (m_mode == MODE_WRITE)
            m_handler.WriteUnlockModel(m_idModel);
        else if (m_mode == MODE_READ)
            m_handler.ReadUnlockModel(m_idModel);
        m_mode = MODE_NONE;
    }
    int GetModelId() const noexcept { return m_mode == MODE_NONE ? -1 : m_idModel; }

private:
    enum EMode : int
    {
        MODE_NONE,
        MODE_READ,
        MODE_WRITE
    };
    CLangHyperModelHandler& m_handler;
    int m_idModel = -1;
    EMode m_mode = MODE_NONE;
};

// ============================================================================
// The work loop
// ============================================================================

uint32_t CUvoConverterThread::Run()
{
    CKivRunTimeInfo& store = Store();
    const int nr = GetThreadNr();
    const int batchNr = m_batch.nBatchNr + 1;
    store.Notify("Start thread %d [%d]; batch %d / %d", nr, CStdThread::GetCurrentOsThreadId(), batchNr,
                 m_batch.nBatchCount);
    if (m_pParm != nullptr)
        m_pParm->SetThreadNr(nr);
    m_nBatchItems = 0;
    m_aidFailed.RemoveAll();
    m_aidStopped.RemoveAll();
    m_pTelemetry = m_pQueue != nullptr ? m_pQueue->GetTelemetry(nr, m_dumpDir) : nullptr;
    CUvoWorkloadItem item;
    int index = -1;
    while (m_pQueue != nullptr && m_pHandler != nullptr && m_pParm != nullptr && m_pQueue->TakeNext(item, &index))
    {
        if (store.IsCancelRequested())
        {
            store.Notify("Cancelled thread %d; batch %d / %d", nr, batchNr, m_batch.nBatchCount);
            return 1;
        }
        ++m_nBatchItems;
        m_pParm->SetItemRank(index);
        // ConvertWorkItem may set the flag, so its earlier value is kept to list just the items
        // stopped in this batch. An item stopped before comes back as failed and enters
        // m_aidFailed again.
        const bool bStoppedBefore = item.bStopped;
        if (ConvertWorkItem(item) == UVO_ITEM_FAILED)
            m_aidFailed.Add(item.idSource);
        if (item.bStopped && !bStoppedBefore)
            m_aidStopped.Add(item.idSource);
    }
    store.Notify("Finished thread %d; batch %d / %d", nr, batchNr, m_batch.nBatchCount);
    return 1;
}

// ============================================================================
// One work item
// ============================================================================

EUvoItemResult CUvoConverterThread::ConvertWorkItem(CUvoWorkloadItem& item)
{
    // Its model broke, or its preparation failed, in an earlier batch: that
    // was reported there, and nothing more is done to it.
    if (item.bStopped)
        return UVO_ITEM_FAILED;
    m_idTarget = -1;
    m_idSource = item.idSource;
    m_pSource = nullptr;
    m_pTarget = nullptr;
    m_strCollected.Empty();
    // Both holds start without a lock and outlive the preparation block, so a return inside it
    // releases whatever was locked. The target's hold is destroyed first, being declared last.
    CModelHold source(*m_pHandler);
    CModelHold target(*m_pHandler);
    EUvoItemResult result = UVO_ITEM_CONVERTED;
    {
        // Timer 0 takes the preparation, and RunRules uses timer i + 1 for the rule at position i.
        // The inner block ends this timing before the first rule starts.
        CTimerRun prepare(m_aTimers[0]);
        result = PrepareItem(item, source, target);
        if (result == UVO_ITEM_FAILED)
            item.bStopped = true;
        if (result != UVO_ITEM_CONVERTED)
            return result;
        // While the rules run, other threads' rules may read the source.
        source.Read(m_idSource);
    }
    result = RunRules(item, m_batch);
    if (result == UVO_ITEM_FAILED && !Store().IsCancelRequested())
    {
        CStdPath path;
        m_pHandler->GetModelPath(m_idSource, path);
        Store().Error("Could not convert model '%s'", CKivConsole::PathText(path).GetString());
    }
    // Also reached after failed or cancelled rules, because both models still have to be saved,
    // unloaded and unlocked. A failed save turns the earlier result into a failure, whatever it
    // was.
    if (!FinishItem(source, target))
        result = UVO_ITEM_FAILED;
    return result;
}

// An item without a target id is in its first batch and goes through PrepareNewItem. Later the
// source is already refactored and the target registered, so it is enough to fetch the target
// under its write lock.
EUvoItemResult CUvoConverterThread::PrepareItem(CUvoWorkloadItem& item, CModelHold& source, CModelHold& target)
{
    source.Write(m_idSource);
    CStdString error;
    m_pSource = CUvoModelAccess::Fetch(*m_pHandler, m_idSource, true, error);
    if (m_pSource == nullptr)
    {
        Store().Error("Could not load model %d: %s", m_idSource, error.GetString());
        return UVO_ITEM_FAILED;
    }
    m_pParm->SetModels(m_idSource, m_pSource, -1, nullptr);
    const bool bNew = item.idTarget == -1;
    PrepareStepDumps(*m_pSource, bNew);
    if (bNew)
        return PrepareNewItem(item, target);
    m_idTarget = item.idTarget;
    target.Write(m_idTarget);
    return FetchTarget() ? UVO_ITEM_CONVERTED : UVO_ITEM_FAILED;
}

// The order is fixed: the target is a copy of the source, so refactoring comes first, and the
// target's lock has to wait until registering has given it an id. The item receives that id only
// once all steps have succeeded.
EUvoItemResult CUvoConverterThread::PrepareNewItem(CUvoWorkloadItem& item, CModelHold& target)
{
    // A source whose preparation failed goes without being saved: the next
    // batch starts again from its file.
    if (!RefactorSourceModel(m_idSource) || !CreateTargetModel(m_idSource))
    {
        CUvoModelAccess::Discard(*m_pHandler, m_idSource);
        return UVO_ITEM_FAILED;
    }
    target.Write(m_idTarget);
    if (!FetchTarget() || !InitTargetModel(m_idTarget))
    {
        CUvoModelAccess::Discard(*m_pHandler, m_idSource);
        // The registered target keeps a file, so the workspace stays whole.
        CStdString error;
        CUvoModelAccess::SaveAndUnload(*m_pHandler, m_idTarget, error);
        return UVO_ITEM_FAILED;
    }
    item.idTarget = m_idTarget;
    m_aOwnItems.Add(item);
    return UVO_ITEM_CONVERTED;
}

bool CUvoConverterThread::FetchTarget()
{
    CStdString error;
    m_pTarget = CUvoModelAccess::Fetch(*m_pHandler, m_idTarget, true, error);
    if (m_pTarget == nullptr)
    {
        Store().Error("Could not load target model %d: %s", m_idTarget, error.GetString());
        return false;
    }
    m_pParm->SetModels(m_idSource, m_pSource, m_idTarget, m_pTarget);
    return true;
}

bool CUvoConverterThread::FinishItem(CModelHold& source, CModelHold& target)
{
    bool ok = true;
    CStdString error;
    CStdPath path;
    // The models go: the parameter no longer hands them out.
    m_pParm->SetModelIds(m_idSource, m_idTarget);
    m_pSource = nullptr;
    m_pTarget = nullptr;
    // The target first: its lock goes before the source's write lock is
    // taken back, so the thread holds nothing while it waits.
    if (m_idTarget != -1 && !CUvoModelAccess::SaveAndUnload(*m_pHandler, m_idTarget, error))
    {
        m_pHandler->GetModelPath(m_idTarget, path);
        Store().Error("Could not export target model to '%s': %s", CKivConsole::PathText(path).GetString(),
                      error.GetString());
        ok = false;
    }
    target.Release();
    // Write drops the read lock kept during the rules and may then wait for other readers. This
    // point is reached after a failed target save too, so the source is still stored.
    source.Write(m_idSource);
    if (!CUvoModelAccess::SaveAndUnload(*m_pHandler, m_idSource, error))
    {
        m_pHandler->GetModelPath(m_idSource, path);
        Store().Error("Could not export source model to '%s': %s", CKivConsole::PathText(path).GetString(),
                      error.GetString());
        ok = false;
    }
    source.Release();
    return ok;
}

void CUvoConverterThread::PrepareStepDumps(const CTorvaModel& source, bool bNewItem)
{
    // Set for each item, before the early return, because later batches write into the same folder
    // without preparing it again. The counter starts at 0 for the refactoring dumps; RunRules
    // computes its own start.
    m_stepDumpDir = CUvoPaths::ModelDumpDir(m_dumpDir, m_idSource, CUvoPaths::SourceFileName(source));
    if (!m_bDump || !bNewItem || m_dumpDir.IsEmpty())
        return;
    m_nStep = 0;
    CStdString error;
    if (!CUvoPaths::PrepareModelDumpDir(m_stepDumpDir, error))
        Store().Warning("Cannot prepare the step dumps in '%s': %s", CKivConsole::PathText(m_stepDumpDir).GetString(),
                        error.GetString());
}

// ============================================================================
// Refactoring, the target model and its initialisation
// ============================================================================

bool CUvoConverterThread::RefactorSourceModel(int idSource)
{
    CLangModel* pSource = m_pParm->GetLangModel(idSource);
    Debug::SetDebugContext(m_pParm);
    if (pSource == nullptr || pSource->IsSelected())
        return false;
    pSource->UpdateViews();
    CStdString error;
    if (!pSource->BuildIncludeTree(m_baseDir, error))
    {
        Store().Error("Could not build the include tree of '%s': %s", CUvoPaths::SourceFileName(*pSource).GetString(),
                      error.GetString());
        return false;
    }
    m_pParm->SetModels(idSource, pSource, -1, nullptr);
    bool ok = m_pParm->CheckModel(STEP_PRE_REFACTORING, *pSource);
    for (CUvoConversionRule* pRule : m_apRefactoringRules)
    {
        // The dump comes before the test of ok, so with dumps on, the state that failed a check is
        // on file before the model is given up. If the first of two rules breaks the model, the
        // file named after the second shows the damage.
        DumpStep(idSource, pRule->GetName());
        if (!ok)
            return false;
        Store().Notify("Executing %s... (thread: %d; model: %s)", pRule->GetName().GetString(), GetThreadNr(),
                       CUvoPaths::SourceFileName(*pSource).GetString());
        pRule->Execute(*m_pParm);
        // The comments of the objects the rule deleted went with them; a
        // row left on an object made unused another way goes here, once.
        pSource->GetCommentView().RemoveUnusedComments(*pSource);
        ok = m_pParm->CheckModel(pRule->GetName(), *pSource);
    }
    if (!m_apRefactoringRules.IsEmpty())
        DumpStep(idSource, STEP_FINISHED_REFACTORING);
    // A finding of the last rule's check is reported; the target's check
    // before the first conversion rule stops the model.
    return true;
}

// Language and prefix are checked before the copy is made. Until the copy goes to Register nothing
// else refers to it, so the returns for a missing output path or folder have to delete it.
bool CUvoConverterThread::CreateTargetModel(int idSource)
{
    CTorvaLanguageMgr& languages = GetLanguages();
    const int index = GetTargetLanguage(idSource);
    if (index < 0 || index >= languages.GetCount())
    {
        Store().Error("Incorrect target language id '%d'", index);
        return false;
    }
    CTorvaModel* pSource = m_pParm->GetModel(idSource);
    if (pSource == nullptr || !CheckSourcePrefix(*pSource))
        return false;
    CTorvaModel* pTarget = CopySourceForTarget(*pSource, index);
    if (pTarget == nullptr)
        return false;
    CStdPath out;
    if (!GetOutputPath(out, idSource, languages.GetLanguage(index)->GetName()))
    {
        pTarget->DeleteModel(pTarget);
        return false;
    }
    CStdPath dir(out.GetDirectory(), true);
    if (!dir.CreateDir() && !dir.Exists())
    {
        Store().Error("Can not create output directory '%s'", CKivConsole::PathText(dir).GetString());
        pTarget->DeleteModel(pTarget);
        return false;
    }
    CStdString error;
    const int id = CUvoModelAccess::Register(*m_pHandler, pTarget, out, error);
    if (id == -1)
    {
        Store().Error("Could not register the target model of '%s': %s",
                      CUvoPaths::SourceFileName(*pSource).GetString(), error.GetString());
        return false;
    }
    m_idTarget = id;
    return true;
}

CTorvaModel* CUvoConverterThread::CopySourceForTarget(CTorvaModel& source, int languageIndex)
{
    const CTorvaLanguage* pLanguage = GetLanguages().GetLanguage(languageIndex);
    const auto* pSource = dynamic_cast<const CLangModel*>(&source);
    CTorvaModel* pModel = pLanguage->CreateModel();
    auto* pTarget = dynamic_cast<CLangModel*>(pModel);
    if (pSource == nullptr || pTarget == nullptr)
    {
        Store().Error("Target language '%s' or the model of '%s' is no language model!",
                      pLanguage->GetName().GetString(), CUvoPaths::SourceFileName(source).GetString());
        pLanguage->DeleteModel(pModel);
        return nullptr;
    }
    pTarget->CopyFrom(*pSource, CStdString(), true);
    pTarget->SetLanguageIndex(languageIndex);
    pTarget->GetTokenStream() = source.GetTokenStream();
    // The copy's objects name their originals by their external ids.
    for (int id = 0; id < pTarget->GetObjectCount(); ++id)
    {
        CTorvaObject& object = pTarget->GetObject(id);
        // Token ranges are carried over by external id and not by position: if object 7 of the
        // copy has external id 12, it gets the range of original 12. The ranges fit the target
        // because the token stream was copied just above.
        const CTorvaObject& original = source.GetObjectConst(object.GetExternalId());
        object.SetTokenRange(original.GetTokenBegin(), original.GetTokenEnd());
    }
    return pTarget;
}

// File 0 stands for the model's own source file. A tree without files has no path to test and
// passes. Otherwise some source prefix must hold the path, because MapSourceFiles would leave it
// unchanged.
bool CUvoConverterThread::CheckSourcePrefix(const CTorvaModel& source)
{
    const CTorvaIncludeTree& tree = source.GetIncludeTree();
    if (tree.GetFileCount() == 0)
        return true;
    const CStdPath file = tree.GetFilePath(0, true);
    if (CUvoPaths::FindPrefix(m_aSourcePrefixes, file.GetPath()) != -1)
        return true;
    Store().Error("No source prefix holds '%s': its target would be written into the input folder!",
                  CKivConsole::PathText(file).GetString());
    return false;
}

bool CUvoConverterThread::GetOutputPath(CStdPath& out, int idModel, const CStdString& languageName)
{
    CTorvaModel* pModel = m_pParm->GetModel(idModel);
    CStdString error;
    if (pModel == nullptr || !CUvoPaths::MakeOutputPath(m_baseDir, pModel->GetSourcePath(),
                                                        m_pHandler->GetWorkspacePath(), languageName, out, error))
    {
        Store().Error("No target path for model %d: %s", idModel, error.GetString());
        return false;
    }
    return true;
}

// Reports success even if MapSourceFiles met differing file counts and changed nothing. An
// override that returns false makes PrepareNewItem discard the source and save the target as it
// stands.
bool CUvoConverterThread::InitTargetModel(int)
{
    MapSourceFiles();
    ConvertComments();
    return true;
}

void CUvoConverterThread::ConvertComments()
{
    CLangModel* pTarget = m_pParm != nullptr ? m_pParm->GetTargetLangModel() : nullptr;
    if (pTarget == nullptr)
        return;
    CLangCommentView& view = pTarget->GetCommentView();
    for (int row = 0; row < view.GetCommentCount(); ++row)
    {
        for (CLangCommentString& line : view.GetComment(row).aStrings)
            ConvertCommentText(line.strText);
    }
}

void CUvoConverterThread::ConvertCommentText(CStdString&) {}

void CUvoConverterThread::RebasePath(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path,
                                     CStdPath& out)
{
    out = CUvoPaths::Rebase(sourcePrefix, targetPrefix, path);
}

bool CUvoConverterThread::MapSourceFiles()
{
    CTorvaModel* pSource = m_pParm->GetModel(m_idSource);
    CTorvaModel* pTarget = m_pParm->GetModel(m_idTarget);
    if (pSource == nullptr || pTarget == nullptr)
        return false;
    const CTorvaIncludeTree& from = pSource->GetIncludeTree();
    CTorvaIncludeTree& to = pTarget->GetIncludeTree();
    if (from.GetFileCount() != to.GetFileCount())
        return false;
    for (int i = 0; i < from.GetFileCount(); ++i)
    {
        const CStdPath file = from.GetFilePath(i, true);
        // j picks the same position in both prefix lists. With three source prefixes and two
        // target prefixes, a file below the third gives j = 2 and keeps its path.
        const int j = CUvoPaths::FindPrefix(m_aSourcePrefixes, file.GetPath());
        if (j == -1 || j >= m_aTargetPrefixes.GetSize())
            continue;
        CStdPath rebased;
        RebasePath(m_aSourcePrefixes[j], m_aTargetPrefixes[j], file, rebased);
        to.SetFilePath(i, rebased, true);
    }
    return true;
}

// ============================================================================
// The rules of a batch
// ============================================================================

int CUvoConverterThread::CountRefactoringDumps() const
{
    // One dump before each rule and one at the end: three rules give 4. No rules give 0, because
    // RefactorSourceModel then writes no closing dump either.
    const int n = m_apRefactoringRules.GetSize();
    return n > 0 ? n + 1 : 0;
}

CStdString CUvoConverterThread::GetTargetFileName()
{
    CTorvaModel* pTarget = m_pParm->GetTargetModel();
    return pTarget != nullptr ? CUvoPaths::SourceFileName(*pTarget) : CStdString();
}

// Two flags keep the kinds of failure apart. ok turns false when a check finds the model broken,
// and that stops the item for later batches too. bRuleFailed notes a rule that returned an error:
// the remaining rules still run, but the result is a failure.
EUvoItemResult CUvoConverterThread::RunRules(CUvoWorkloadItem& item, const CUvoConversionBatch& batch)
{
    Debug::SetDebugContext(m_pParm);
    CStdPath path;
    m_pHandler->GetModelPath(m_idSource, path);
    Store().AddFile(path);
    Store().Notify("Convert %s... (thread: %d; batch: %d / %d)", path.GetTitle().GetString(), GetThreadNr(),
                   batch.nBatchNr + 1, batch.nBatchCount);
    m_pParm->SetModels(m_idSource, m_pSource, m_idTarget, m_pTarget);
    CTorvaModel* pTarget = m_pParm->GetTargetModel();
    if (pTarget == nullptr)
        return UVO_ITEM_FAILED;
    // A later batch gets only models that were sound when the batch before
    // ended: an item whose model broke was stopped there.
    bool ok = batch.nBatchNr != 0 || m_pParm->CheckModel(STEP_PRE_CONVERSION, *pTarget);
    bool bRuleFailed = false;
    // Each batch's dumps follow those of the refactoring and the batches
    // before it.
    m_nStep = CountRefactoringDumps() + batch.nRulesBefore;
    // With two refactoring rules and five rules in the batches before, the first dump here has the
    // number 3 + 5 = 8.
    for (int i = 0; i < batch.aiRules.GetSize(); ++i)
    {
        CTimerRun timer(m_aTimers[i + 1]);
        CUvoConversionRule& rule = *m_rules.Get(batch.aiRules[i]);
        // A skipped rule writes no dump but uses up its number, so the files that follow are
        // numbered as if it had run.
        if (rule.IsSkipped())
            ++m_nStep;
        else
            DumpStep(m_idTarget, rule.GetName());
        if (Store().IsCancelRequested())
            return UVO_ITEM_CANCELLED;
        // Tested after the dump, so the broken state is on file under the name of the rule that
        // would have come next.
        if (!ok)
        {
            item.bStopped = true;
            return UVO_ITEM_FAILED;
        }
        ExecuteRule(i, rule, *pTarget, ok, bRuleFailed);
    }
    // Broken by the batch's last rule: the next batch leaves it too.
    if (!ok)
        item.bStopped = true;
    // Batch numbers count from 0, so with three batches this holds for number 2. An item left by
    // one of the returns in the loop gets no Final dump.
    if (batch.nBatchNr + 1 == batch.nBatchCount)
    {
        DumpStep(m_idTarget, STEP_FINAL);
        if (CTorvaModel* pSource = m_pParm->GetSourceModel())
            WriteCollectedOutput(*pSource);
    }
    // A model the last rule left inconsistent, or on which a rule failed, is
    // no converted model.
    return ok && !bRuleFailed ? UVO_ITEM_CONVERTED : UVO_ITEM_FAILED;
}

// A skipped rule is reset and logged, but ok and bRuleFailed keep their values. For a rule that
// runs, ok is overwritten with the new check, so the caller has to test it before the next rule.
void CUvoConverterThread::ExecuteRule(int i, CUvoConversionRule& rule, CTorvaModel& target, bool& ok, bool& bRuleFailed)
{
    const int nr = GetThreadNr();
    const CStdString model = CUvoPaths::SourceFileName(target);
    Store().Notify("%s %s... (thread: %d; batch: %d / %d; model: %s)", rule.IsSkipped() ? "Skipping" : "Executing",
                   rule.GetName().GetString(), nr, m_batch.nBatchNr + 1, m_batch.nBatchCount, model.GetString());
    m_pParm->ClearOutput();
    rule.Reset();
    if (!rule.IsSkipped())
    {
        CStdTelemetry* pTelemetry = m_pTelemetry;
        if (pTelemetry != nullptr)
        {
            if (m_batch.nBatchNr == 0 && i == 0)
                pTelemetry->SetStepNr(0);
            pTelemetry->m_timer.Restart();
        }
        // The count belongs to the handler's view and not to this model alone, so a difference is
        // no proof against the rule: it is logged as a warning and does not fail the item.
        const int nodes = LinkerViewNodeCount(*m_pHandler);
        if (!rule.Execute(*m_pParm))
        {
            Store().Error("Conversion rule %s returned an error.", rule.GetName().GetString());
            bRuleFailed = true;
        }
        // The comments of the objects the rule deleted went with them; a
        // row left on an object made unused another way goes here, once.
        if (auto* pLang = dynamic_cast<CLangModel*>(&target))
            pLang->GetCommentView().RemoveUnusedComments(*pLang);
        // After every rule: the rule that broke a model is named, and no
        // rule runs on a broken model.
        ok = m_pParm->CheckModel(rule.GetName(), target);
        if (pTelemetry != nullptr)
        {
            // Stopped after the comment clean-up and the check, so a step's time includes both.
            // The numbers in the label count from 1: batch 0 and i = 2 give "1-03".
            pTelemetry->m_timer.Stop();
            pTelemetry->AddStep(CStdString::StdFormat("%d-%02d;%s;%s", m_batch.nBatchNr + 1, i + 1,
                                                      rule.GetName().GetString(), model.GetString()));
        }
        const int after = LinkerViewNodeCount(*m_pHandler);
        if (after != nodes)
            Store().Warning("Rule %s suspected of changing the linkerview from %d to %d nodes. (model: %s)",
                            rule.GetName().GetString(), nodes, after, model.GetString());
    }
    m_strCollected += m_pParm->GetOutput();
}

// The folder is not created for this text: without an existing dump folder, or with nothing
// collected, no file is written. The dump switch plays no part here.
void CUvoConverterThread::WriteCollectedOutput(const CTorvaModel& source)
{
    if (m_strCollected.IsEmpty() || m_dumpDir.IsEmpty() || !m_dumpDir.Exists())
        return;
    CStdPath file = CUvoPaths::ModelOutputFile(m_dumpDir, m_idSource, CUvoPaths::SourceFileName(source));
    CStdTextFile text;
    text.SetText(m_strCollected);
    text.Write(file, false, true);
}

// ============================================================================
// Dumps
// ============================================================================

bool CUvoConverterThread::DumpStep(int idModel, const CStdString& step)
{
    // Dumps that are switched off count as success and leave m_nStep alone. When they are on, the
    // number is used up even if the write fails, so later files keep their places.
    if (!m_bDump || m_dumpDir.IsEmpty())
        return true;
    const int n = m_nStep++;
    CStdPath file(m_stepDumpDir);
    file.SetFileName(CUvoPaths::StepFileName(n, step));
    CStdTextFile text;
    text.SetText(PrintModel(idModel));
    return text.Write(file);
}

// The model comes from the parameter, so the ids must be set there first. If it cannot supply the
// model the text is empty, and DumpStep still writes its file.
CStdString CUvoConverterThread::PrintModel(int idModel)
{
    CTorvaModel* pModel = m_pParm != nullptr ? m_pParm->GetModel(idModel) : nullptr;
    return pModel != nullptr ? pModel->CheckConsistency(-1) : CStdString();
}

// CJobConvert: checks, copying the workspace, selecting the models and the
// multi-threaded driver. The debugging string is in JobConvertDebug.cpp.
#include "conversion/engine/JobConvert.h"

#include "conversion/engine/UvoConverter.h"
#include "conversion/engine/UvoFileCopy.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/lang/LangHyperModelHandler.h"
#include "shell/core/KivConsole.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <limits>
#include <vector>

namespace {

CKivRunTimeInfo& Store()
{
    return CKivRunTimeInfo::GetShell();
}

// Switches the workspace's cache limit off for a run of the pool: an evicted
// model could be one another thread is working on. The limit comes back
// when the run ends.
class CNoCacheLimit
{
public:
    explicit CNoCacheLimit(CTorvaHyperModel& hm) : m_hm(hm), m_bLimit(hm.IsCacheLimitOn())
    {
        // Changed models are saved before everything is unloaded, so that their changes are in the
        // files when they are loaded again. If the limit was off already, nothing is touched.
        if (m_bLimit)
        {
            m_hm.SaveChangedModels();
            m_hm.UnloadAll();
            m_hm.SetCacheLimit(false);
        }
    }
    // Puts back the setting found at construction, on whatever path the run is left.
    ~CNoCacheLimit() { m_hm.SetCacheLimit(m_bLimit); }
    // A copy would restore the limit as soon as the first of the two objects went away, while the
    // pool might still be running.
    CNoCacheLimit(const CNoCacheLimit&) = delete;
    CNoCacheLimit& operator=(const CNoCacheLimit&) = delete;

private:
    CTorvaHyperModel& m_hm;
    bool m_bLimit;
};

} // namespace

// ============================================================================
// Construction and hand-over
// ============================================================================

CJobConvert::CJobConvert()
{
    // The qualified name calls this class's own Reset, as a virtual call from a constructor would
    // not reach a derived class anyway.
    CJobConvert::Reset();
}

CJobConvert::CJobConvert(const CJobConvert& other) : CKivJob(other)
{
    *this = other;
}

// Copies the settings. The language manager, hyper model and converters are shared by pointer, not
// duplicated. The failed ids and the targets belong to a single run and are not taken over.
CJobConvert& CJobConvert::operator=(const CJobConvert& other)
{
    if (this == &other)
        return *this;
    CKivJob::operator=(other);
    m_bCopy = other.m_bCopy;
    m_bSort = other.m_bSort;
    m_bInitialLinkerView = other.m_bInitialLinkerView;
    m_idLanguage = other.m_idLanguage;
    m_nThreads = other.m_nThreads;
    m_pLanguages = other.m_pLanguages;
    m_pHyperModel = other.m_pHyperModel;
    m_pConverter = other.m_pConverter;
    m_pPrototype = other.m_pPrototype;
    m_pathOption = other.m_pathOption;
    return *this;
}

CJobConvert::~CJobConvert() = default;

void CJobConvert::Reset()
{
    CKivJob::Reset();
    m_bCopy = true;
    m_bSort = true;
    m_bInitialLinkerView = false;
    m_idLanguage = -1;
    m_pathOption.Clear();
    m_pLanguages = nullptr;
    m_pHyperModel = nullptr;
    m_pConverter = nullptr;
    m_pPrototype = nullptr;
    // One thread per processor is the default until SetThreadCount gives another number.
    m_nThreads = CStdThread::GetProcessorCount();
    m_aidFailed.RemoveAll();
    m_aTargets.RemoveAll();
}

// The path option is only stored here; RunBatches resolves it to the job path when the conversion
// starts.
void CJobConvert::SetIo(const CKivOptionPath& input, const CKivOptionPath& output, const CKivOptionPath& pathOption)
{
    AddInput(input);
    AddOutput(output);
    m_pathOption = pathOption;
}

// Registers a prototype that is cloned for the worker threads of each batch. SetConverter instead
// registers one object that receives the whole list of models, and ConvertModels prefers it when
// both are set.
void CJobConvert::SetConverterThread(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel,
                                     CUvoConverterThread* pPrototype, int idLanguage, bool bSort)
{
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
    m_pPrototype = pPrototype;
    m_idLanguage = idLanguage;
    m_bSort = bSort;
}

void CJobConvert::SetConverter(CTorvaLanguageMgr* pLanguages, CTorvaHyperModel* pHyperModel, CUvoConverter* pConverter,
                               int idLanguage, bool bSort)
{
    m_pLanguages = pLanguages;
    m_pHyperModel = pHyperModel;
    m_pConverter = pConverter;
    m_idLanguage = idLanguage;
    m_bSort = bSort;
}

// Zero or a negative number selects the processor count, so the stored value does not come from
// such input.
void CJobConvert::SetThreadCount(int n)
{
    m_nThreads = n > 0 ? n : CStdThread::GetProcessorCount();
}

void CJobConvert::SetDebugString(const CStdString& text)
{
    // The prototype has to be registered before a debugging string is set, or the string is
    // dropped with a warning. An empty text is accepted at any time and clears the setting.
    if (text.IsEmpty() || m_pPrototype != nullptr)
        m_strDebug = text;
    else
        Store().Warning("Debugging string is ignored: Only supported for UvoConverterThreads.");
}

// ============================================================================
// Check and Execute
// ============================================================================

int CJobConvert::Check()
{
    // The checks of the base class come first, then those on which Execute relies without testing
    // again: an input, an output, a hyper model and a converter of either kind.
    const int nResult = CKivJob::Check();
    if (nResult != KIVJOB_SUCCESS)
        return nResult;
    CKivRunTimeInfo& store = Store();
    if (GetInputCount() < 1)
    {
        store.Error("No input is specified!");
        return KIVJOB_ERROR;
    }
    if (GetOutputCount() < 1)
    {
        store.Error("No output is specified!");
        return KIVJOB_ERROR;
    }
    if (m_pHyperModel == nullptr)
    {
        store.Error("Set hyper model pointer!");
        return KIVJOB_ERROR;
    }
    if (m_pConverter == nullptr && m_pPrototype == nullptr)
    {
        store.Error("Set converter thread pointer!");
        return KIVJOB_ERROR;
    }
    // The dump options are handed on here, so a run needs Check before Execute for the converter
    // to know them.
    if (m_pConverter != nullptr)
        m_pConverter->SetDumpOptions(GetDumpPath(), GetDump(), false);
    if (m_pPrototype != nullptr)
        m_pPrototype->SetDumpOptions(GetDumpPath(), GetDump());
    if (m_pHyperModel->GetWorkspaceDir().IsEqual(GetGroupPath(GetOutput(0))))
    {
        // The workspace lives in the output folder already (an earlier
        // convert job of the run copied it there).
        m_bCopy = false;
        // The I/O check is skipped as well, since input and output are not copied onto each other
        // in this case. The copy flag stays off until Reset.
        return KIVJOB_SUCCESS;
    }
    if (!CheckIo())
    {
        store.Error("I/O integrity error!");
        return KIVJOB_ERROR;
    }
    return KIVJOB_SUCCESS;
}

int CJobConvert::Execute()
{
    // The lists describe one run, so a second Execute on the same job starts with empty ones.
    m_aidFailed.RemoveAll();
    m_aTargets.RemoveAll();
    if (m_bCopy && m_pHyperModel->IsWithoutWorkspace(GetGroupPath(GetInput(0))))
    {
        // Nothing was modelled (the preprocessing refused every program).
        Store().Warning("Nothing to do!");
        return KIVJOB_NOT_RUN;
    }
    int nResult = CopyHyperModel();
    if (nResult != KIVJOB_SUCCESS)
        return nResult;
    nResult = ConvertModels();
    // Models and workspace are saved even when the conversion failed or was cancelled, so that
    // finished work is kept. A workspace that cannot be saved turns the result into an error.
    m_pHyperModel->SaveLoadedModels();
    if (!m_pHyperModel->SaveWorkspace(CStdPath()))
    {
        Store().Error("%s", m_pHyperModel->GetLastError().GetString());
        nResult = KIVJOB_ERROR;
    }
    return nResult;
}

// ============================================================================
// Copying the workspace
// ============================================================================

int CJobConvert::CopyHyperModel()
{
    // Copies the workspace file first, opens the copy and then copies the model files, because the
    // list of models comes from the opened workspace.
    if (!m_bCopy)
        return KIVJOB_SUCCESS;
    const CStdPath source = GetGroupPath(GetInput(0));
    const CStdPath target = GetGroupPath(GetOutput(0));
    CKivRunTimeInfo& store = Store();
    store.Notify("Copy hyper model...");
    // The languages are held in a local copy, because the Reset below clears the hyper model
    // before OpenWorkspace needs them.
    CTorvaLanguageMgr languages;
    if (m_pLanguages != nullptr)
        languages = *m_pLanguages;
    else
        m_pHyperModel->CopyLanguageMgr(languages);
    CStdPath from = m_pHyperModel->FindWorkspaceFile(source);
    // The target is looked up only if the source was found. Otherwise the second lookup could
    // replace the error text that is reported below.
    CStdPath to = from.IsEmpty() ? CStdPath() : m_pHyperModel->FindWorkspaceFile(target);
    if (from.IsEmpty() || to.IsEmpty())
    {
        store.Fatal("Can't copy hyper model: %s", m_pHyperModel->GetLastError().GetString());
        return KIVJOB_ERROR;
    }
    if (!from.CopyTo(to, false))
    {
        store.Fatal("Can't copy hyper model: %s", from.GetError().GetString());
        return KIVJOB_ERROR;
    }
    // From here on the hyper model works on the output folder; the input workspace is no longer
    // open.
    m_pHyperModel->Reset();
    if (!m_pHyperModel->OpenWorkspace(languages, target))
    {
        store.Fatal("Can't import hyper model: %s", m_pHyperModel->GetLastError().GetString());
        return KIVJOB_ERROR;
    }
    return CopyModelFiles(source, target);
}

int CJobConvert::CopyModelFiles(const CStdPath& source, const CStdPath& target)
{
    CKivRunTimeInfo& store = Store();
    const int n = m_pHyperModel->GetModelCount();
    store.SetFileCount(n);
    CUvoFileCopy copy;
    // A model file is only ever replaced whole (written beside and renamed
    // into place), so the copy may share the modelling folder's file until
    // the conversion saves the model: a model the conversion does not
    // change costs no bytes.
    copy.AllowLinks(true);
    for (int id = 0; id < n; ++id)
    {
        CStdPath path;
        // An id without a model path has no file to copy.
        if (!m_pHyperModel->GetModelPath(id, path))
            continue;
        CStdPath relative(path);
        // The paths already lie under the target, because the workspace was opened there. The part
        // below the target, such as src/A, is put behind the source folder to find the original.
        relative.MakeRelative(target);
        copy.Add(source + relative, target + relative, path);
    }
    switch (copy.Run(m_nThreads))
    {
    // A cancelled copy is passed on as such, without an error message, so that it can be told from
    // a failure.
    case CUvoFileCopy::COPY_CANCELLED:
        return KIVJOB_CANCELLED;
    case CUvoFileCopy::COPY_FAILED:
        store.Fatal("%s", copy.GetError().GetString());
        return KIVJOB_ERROR;
    case CUvoFileCopy::COPY_DONE:
    default:
        return KIVJOB_SUCCESS;
    }
}

// ============================================================================
// Selecting and converting the models
// ============================================================================

void CJobConvert::SelectModels(CStdArray<int>& ids)
{
    // The order of this list, sorted if asked for, is kept through both filters and becomes the
    // input order of the conversion.
    m_pHyperModel->GetModelIds(ids, m_idLanguage, m_bSort);
    CStdArray<int> selected;
    // The ids reported here are taken out of the list, so they are not converted.
    m_pHyperModel->GetSelectedModelIds(selected, m_idLanguage);
    CStdArray<int> kept;
    CStdPathArray paths;
    for (int id : ids)
    {
        if (std::find(selected.begin(), selected.end(), id) != selected.end())
            continue;
        CStdPath path;
        m_pHyperModel->GetModelPath(id, path);
        // The two lists grow together, so that flags[i] from the wildcard match belongs to
        // kept[i].
        kept.Add(id);
        paths.Add(path);
    }
    CStdArray<bool> flags;
    MatchWildcards(paths, GetIncludeFilter(GetInput(0)), GetExcludeFilter(GetInput(0)), flags);
    ids.RemoveAll();
    for (int i = 0; i < kept.GetSize(); ++i)
    {
        if (flags[i])
            ids.Add(kept[i]);
    }
}

int CJobConvert::ConvertModels()
{
    CStdArray<int> ids;
    SelectModels(ids);
    SetFileCount(ids.GetSize());
    // Every model the conversion adds (the targets and the models split
    // off them) is this job's.
    const int nBefore = m_pHyperModel->GetModelCount();
    // RunBatches also settles the numbering, so the ids from nBefore upwards are final when the
    // target paths are read below.
    const int nResult = m_pConverter != nullptr ? m_pConverter->ConvertModels(ids) : RunBatches(ids);
    for (int id = nBefore; id < m_pHyperModel->GetModelCount(); ++id)
        m_aTargets.Add(m_pHyperModel->GetRelativeModelPath(id));
    return nResult;
}

// Runs the batches one after the other over the same workload. An error or a cancel ends the loop,
// but the clean-up and the numbering below still take place.
int CJobConvert::RunBatches(const CStdArray<int>& modelIds)
{
    // With no models there is no work, and that is a success; the thread pool is not set up.
    if (modelIds.IsEmpty() || m_pPrototype == nullptr)
        return KIVJOB_SUCCESS;
    CKivRunTimeInfo& store = Store();
    // The handler outlives the queue, whose threads use it.
    CLangHyperModelHandler handler(m_pHyperModel);
    // This guard lasts until the function returns, so it also covers the numbering after the last
    // batch.
    CNoCacheLimit noLimit(*m_pHyperModel);
    SUvoWorkQueue queue;
    queue.strTelemetryTable = TelemetryTable();
    m_pPrototype->SetJobPath(m_pathOption.IsEmpty() ? CStdPath() : GetPathOption(m_pathOption));
    m_pPrototype->Initialize(&handler);
    m_pPrototype->SetWorkQueue(&queue);
    CStdArray<CUvoWorkloadItem> workload;
    for (int id : modelIds)
    {
        CUvoWorkloadItem item;
        item.idSource = id;
        workload.Add(item);
    }
    // Taken before a batch can add models: SettleNumbering uses it to tell the models of this run
    // from the older ones.
    const CTorvaHyperModel::SRunStart start = m_pHyperModel->GetRunStart();
    int nResult = KIVJOB_SUCCESS;
    if (!ParseDebugString())
    {
        // The error is only recorded here. The list of batches stays empty, and the path through
        // the clean-up is the same as for other failures.
        store.Fatal("Invalid debugging options!");
        nResult = KIVJOB_ERROR;
    }
    CStdArray<CUvoConversionBatch> batches;
    if (nResult == KIVJOB_SUCCESS)
    {
        DumpInitialLinkerView();
        // What the items need to know of each other, before any of them
        // changes: the answers cannot depend on the order the threads go in.
        m_pPrototype->SurveyWorkload(workload, m_nThreads);
        m_pPrototype->BuildBatches(batches);
    }
    for (int b = 0; b < batches.GetSize() && nResult == KIVJOB_SUCCESS; ++b)
    {
        if (store.IsCancelRequested())
            nResult = KIVJOB_CANCELLED;
        else
            nResult = RunBatch(queue, batches[b], workload);
    }
    // A cancel request during the last batch stopped its threads too.
    if (nResult == KIVJOB_SUCCESS && store.IsCancelRequested())
        nResult = KIVJOB_CANCELLED;
    queue.Clear();
    // The queue is local to this function while the prototype lives on, so its pointer must be
    // taken away.
    m_pPrototype->SetWorkQueue(nullptr);
    // Also after a cancel: what was converted is saved, in input order.
    const int nSettled = SettleNumbering(start, workload);
    // An earlier error or a cancel keeps its own result; a numbering problem counts only after a
    // run that went well.
    if (nResult == KIVJOB_SUCCESS)
        nResult = nSettled;
    if (nResult == KIVJOB_SUCCESS)
        nResult = ReportFailures(workload.GetSize());
    return nResult;
}

// Brings the new models into an order that does not depend on which thread finished first. With 10
// models before and 14 now, items with targets 12 and 10 give 12, 10. The models 11 and 13, which
// belong to no item, follow in order of their paths.
int CJobConvert::SettleNumbering(const CTorvaHyperModel::SRunStart& start, const CStdArray<CUvoWorkloadItem>& workload)
{
    const int n = m_pHyperModel->GetModelCount();
    CStdArray<int> order;
    std::vector<bool> placed(static_cast<size_t>(std::max(n, 0)));
    for (const CUvoWorkloadItem& item : workload)
    {
        // The bounds leave out items without a target from this run, and the placed flags stop a
        // target shared by two items from being listed twice.
        if (item.idTarget >= start.nModels && item.idTarget < n && !placed[static_cast<size_t>(item.idTarget)])
        {
            order.Add(item.idTarget);
            placed[static_cast<size_t>(item.idTarget)] = true;
        }
    }
    CStdArray<int> others;
    for (int id = start.nModels; id < n; ++id)
    {
        if (!placed[static_cast<size_t>(id)])
            others.Add(id);
    }
    // The ids were given out while threads were running, so the path is used as a key that stays
    // the same from run to run.
    std::sort(others.begin(), others.end(), [this](int a, int b) {
        return m_pHyperModel->GetRelativeModelPath(a).GetPath() < m_pHyperModel->GetRelativeModelPath(b).GetPath();
    });
    order.Append(others);
    if (m_pHyperModel->SettleRun(start, order))
        return KIVJOB_SUCCESS;
    Store().Error("Could not number the converted models in input order: %s",
                  m_pHyperModel->GetLastError().GetString());
    return KIVJOB_ERROR;
}

// Each language has its own table name. The file tag is used if a language manager is set,
// otherwise the number, so language 3 ends in -3.
CStdString CJobConvert::TelemetryTable()
{
    const CStdString language =
        m_pLanguages != nullptr ? m_pLanguages->GetFileTag(m_idLanguage) : CStdString::StdFormat("%d", m_idLanguage);
    return CStdString(CUvoConverterThread::TELEMETRY_TABLE) + "-" + language;
}

// Runs one batch: clones the prototype for its threads, lets the pool work and merges the results
// into the workload, which the next batch starts from.
int CJobConvert::RunBatch(SUvoWorkQueue& queue, const CUvoConversionBatch& batch, CStdArray<CUvoWorkloadItem>& workload)
{
    CKivRunTimeInfo& store = Store();
    m_pPrototype->SetBatch(batch);
    // A batch that is not parallel gets a single thread, whatever the thread count says.
    const int nThreads = batch.bParallel ? m_nThreads : 1;
    store.Notify("Start batch: #threads = %d; #rules = %d", nThreads, batch.aiRules.GetSize());
    SetFileCount(workload.GetSize());
    // This is the clone source of the previous batch. A new one is needed because the prototype
    // has just been given another batch.
    delete queue.pCloneSource;
    CStdThread* pClone = m_pPrototype->Clone();
    queue.pCloneSource = dynamic_cast<CUvoConverterThread*>(pClone);
    // A clone of the wrong class cannot serve as the source and is deleted at once. No threads are
    // created then, and the empty list makes the batch fail below.
    if (queue.pCloneSource == nullptr)
        delete pClone;
    queue.Clear();
    for (int t = 0; queue.pCloneSource != nullptr && t < nThreads; ++t)
    {
        CStdThread* pThread = queue.pCloneSource->Clone();
        pThread->SetThreadNr(t);
        queue.apThreads.Add(pThread);
        // The flags run parallel to the threads, so index t means the same thread in both arrays.
        queue.abStarted.Add(false);
    }
    queue.aItems = workload;
    if (queue.apThreads.IsEmpty() || !RunPool(queue))
        return KIVJOB_ERROR;
    // The pool has finished here, so no thread is using a model. The changes are saved before the
    // models are unloaded.
    m_pHyperModel->SaveChangedModels();
    m_pHyperModel->UnloadAll();
    for (int t = 0; t < queue.apThreads.GetSize(); ++t)
    {
        auto* pThread = dynamic_cast<CUvoConverterThread*>(queue.apThreads[t]);
        // A thread that did not start has no results to merge.
        if (pThread == nullptr || !queue.abStarted[t])
            continue;
        pThread->MergeResults(workload);
        pThread->FinishBatch();
        for (int id : pThread->GetFailedModels())
        {
            // A model can fail in more than one batch. Keeping each id once matters, because
            // ReportFailures compares the number of ids with the number of models.
            if (std::find(m_aidFailed.begin(), m_aidFailed.end(), id) == m_aidFailed.end())
                m_aidFailed.Add(id);
        }
    }
    PrintStatistics(queue, batch);
    return KIVJOB_SUCCESS;
}

// Starts the threads and waits for them. If 3 of 8 start, the error is reported and the batch goes
// on with those 3; with none started it fails.
bool CJobConvert::RunPool(SUvoWorkQueue& queue)
{
    int nStarted = 0;
    CStdString failure;
    for (int t = 0; t < queue.apThreads.GetSize(); ++t)
    {
        CStdThread* pThread = queue.apThreads[t];
        queue.abStarted[t] = dynamic_cast<CUvoConverterThread*>(pThread) != nullptr && pThread->Start();
        // The first failure supplies the text of the message; later ones are only counted.
        if (queue.abStarted[t])
            ++nStarted;
        else if (failure.IsEmpty())
            failure = pThread->GetError();
    }
    // Only the threads that started are waited for.
    for (int t = 0; t < queue.apThreads.GetSize(); ++t)
    {
        if (queue.abStarted[t])
            queue.apThreads[t]->Wait();
    }
    const int nThreads = queue.apThreads.GetSize();
    if (nStarted == nThreads)
        return true;
    Store().Error("%d of %d converter threads could not be started: %s", nThreads - nStarted, nThreads,
                  failure.GetString());
    return nStarted > 0;
}

void CJobConvert::PrintStatistics(SUvoWorkQueue& queue, const CUvoConversionBatch& batch)
{
    CKivRunTimeInfo& store = Store();
    store.Notify("Performance Statistics:");
    // The loop goes one past the number of rules, because there is a timer at index 0 to the count
    // inclusive.
    for (int k = 0; k <= batch.aiRules.GetSize(); ++k)
    {
        double sum = 0.0;
        double min = std::numeric_limits<double>::infinity();
        double max = 0.0;
        for (int t = 0; t < queue.apThreads.GetSize(); ++t)
        {
            const auto* pThread = dynamic_cast<const CUvoConverterThread*>(queue.apThreads[t]);
            // Threads that never started, or that lack this timer, would pull the minimum down to
            // zero and are left out. Times of 2 and 3 seconds give a sum of 5, a minimum of 2 and
            // a maximum of 3.
            if (pThread == nullptr || !queue.abStarted[t] || k >= pThread->GetTimerCount())
                continue;
            const double seconds = pThread->GetTimer(k).Seconds();
            sum += seconds;
            min = std::min(min, seconds);
            max = std::max(max, seconds);
        }
        store.Notify("%s: sum time: %.3f; min: %.3f; max: %.3f", m_pPrototype->GetTimerName(k).GetString(), sum, min,
                     max);
    }
}

void CJobConvert::DumpInitialLinkerView()
{
    CKivRunTimeInfo& store = Store();
    // Without the option the log only says how to ask for the dump.
    if (!m_bInitialLinkerView)
    {
        store.Auto("JobConvert: Add debug option '%s' to dump the initial linkerview", OPTION_DUMP_LINKER_VIEW);
        return;
    }
    store.Auto("JobConvert: Dumping initial linkerview...");
    const CTorvaLinkerView* pView = m_pHyperModel->GetLinkerView();
    // Nothing is written when there is no linker view or no dump folder.
    if (pView == nullptr || GetDumpPath().IsEmpty())
        return;
    CStdPath file(GetDumpPath());
    file.SetFileName(LINKER_VIEW_FILE);
    pView->Dump(file.GetPath(), &m_pHyperModel->GetSymbolTable(), &m_pHyperModel->GetValueTable());
}

// Names the failed models in one message and decides whether the job goes on. With 2 of 5 failed
// the error is logged but the job succeeds; with 5 of 5 it fails.
int CJobConvert::ReportFailures(int nModels)
{
    if (m_aidFailed.IsEmpty())
        return KIVJOB_SUCCESS;
    // The ids were collected thread by thread, so sorting makes the message the same for every
    // run.
    std::sort(m_aidFailed.begin(), m_aidFailed.end());
    CStdString names;
    for (int id : m_aidFailed)
    {
        if (!names.IsEmpty())
            names += ", ";
        names += m_pHyperModel->GetRelativeModelPath(id).GetPath();
    }
    Store().Error("%d of %d models could not be converted: %s", m_aidFailed.GetSize(), nModels, names.GetString());
    // The error makes the run fail; the models that converted still go on
    // to the producer, so one program that cannot be converted does not
    // cost the Java of all the others. With none converted the chain stops.
    return m_aidFailed.GetSize() < nModels ? KIVJOB_SUCCESS : KIVJOB_ERROR;
}

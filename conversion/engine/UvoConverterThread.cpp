// CUvoConverterThread: configuration, rule registry, execution order and
// batches, copying, and the end of a batch; SUvoWorkQueue.
// The conversion of one work item is in UvoConverterItem.cpp.
#include "conversion/engine/UvoConverterThread.h"

#include "base/StdTelemetry.h"
#include "base/StdTextFile.h"
#include "conversion/engine/UvoPaths.h"
#include "model/lang/LangHyperModelHandler.h"
#include "shell/core/KivRunTimeInfo.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <vector>

namespace {

// A helper thread of ForEachIndex: takes indices until they are used up.
class CIndexThread : public CStdThread
{
public:
    // Holds references to the counter and the work function, not copies, so both must outlive the
    // object. In ForEachIndex they do, as the helpers are waited for before that function returns.
    CIndexThread(std::atomic<int>& next, int count, const std::function<void(int, int)>& work)
        : m_next(next), m_count(count), m_work(work)
    {
    }
    // Waits in this class's own destructor, because Run reads the members declared here and they
    // must still exist while the thread runs.
    ~CIndexThread() override { Wait(); }
    CStdThread* Clone() const override { return new CIndexThread(m_next, m_count, m_work); }
    uint32_t Run() override
    {
        Work(GetThreadNr());
        return 1;
    }
    void Work(int worker)
    {
        // The atomic increment gives each index to one worker only. Every worker also draws one
        // index past the end before it stops: with count 5 and three workers the counter finishes
        // at 8, so it must not be read as the number of indices done.
        for (int index = m_next++; index < m_count; index = m_next++)
            m_work(worker, index);
    }

private:
    std::atomic<int>& m_next;
    int m_count;
    const std::function<void(int, int)>& m_work;
};

} // namespace

// ============================================================================
// SUvoWorkQueue
// ============================================================================

SUvoWorkQueue::~SUvoWorkQueue()
{
    // Clear waits for the threads first, so none of them can still be using a telemetry object
    // when the loop below deletes it.
    Clear();
    delete pCloneSource;
    pCloneSource = nullptr;
    for (CStdTelemetry* p : apTelemetry)
        delete p;
    apTelemetry.RemoveAll();
}

// Ends and deletes the threads, which the queue owns, and drops the items. Telemetry objects and
// pCloneSource are kept, so they carry over to the next use of the queue until the destructor
// deletes them.
void SUvoWorkQueue::Clear()
{
    nNextIndex = 0;
    for (CStdThread* pThread : apThreads)
    {
        if (pThread == nullptr)
            continue;
        // A thread object is never deleted while its thread runs.
        pThread->Wait();
        pThread->Reset();
        delete pThread;
    }
    apThreads.RemoveAll();
    abStarted.RemoveAll();
    aItems.RemoveAll();
}

// Hands out the items in array order, each once, to whichever thread asks first. The item is
// copied out under the lock, so the caller works on its own copy. When nothing is left, out and
// *pIndex stay as they were.
bool SUvoWorkQueue::TakeNext(CUvoWorkloadItem& out, int* pIndex)
{
    std::lock_guard<std::mutex> lock(mutex);
    if (nNextIndex < 0 || nNextIndex >= aItems.GetSize())
        return false;
    if (pIndex != nullptr)
        *pIndex = nNextIndex;
    out = aItems[nNextIndex++];
    return true;
}

// Creates a thread's telemetry object on first request and returns the same one afterwards, so dir
// and the table name count only for the first call with that number. The queue keeps ownership. An
// empty dir or a negative number gives null, which callers must expect.
CStdTelemetry* SUvoWorkQueue::GetTelemetry(int nThreadNr, const CStdPath& dir)
{
    if (dir.IsEmpty() || nThreadNr < 0)
        return nullptr;
    std::lock_guard<std::mutex> lock(mutex);
    // Thread numbers may arrive in any order: number 3 on an empty array makes four slots, and 0
    // to 2 wait for their threads. The null test below relies on new slots being null.
    if (nThreadNr >= apTelemetry.GetSize())
        apTelemetry.SetSize(nThreadNr + 1);
    if (apTelemetry[nThreadNr] == nullptr)
        apTelemetry[nThreadNr] = new CStdTelemetry(
            nThreadNr, dir,
            strTelemetryTable.IsEmpty() ? CStdString(CUvoConverterThread::TELEMETRY_TABLE) : strTelemetryTable,
            CUvoConverterThread::TELEMETRY_COLUMNS);
    return apTelemetry[nThreadNr];
}

// ============================================================================
// Construction and copying
// ============================================================================

CUvoConverterThread::CUvoConverterThread() = default;

// The assignment calls Reset, which deletes m_pParm and the rules, so these members must already
// have valid initial values here.
CUvoConverterThread::CUvoConverterThread(const CUvoConverterThread& other) : CStdThread(other)
{
    *this = other;
}

// Gives the copy its own parameter object and refactoring rules by cloning them, since each object
// deletes its own. The queue and the handler are only pointed to and are shared by all copies.
CUvoConverterThread& CUvoConverterThread::operator=(const CUvoConverterThread& other)
{
    // Without this test, Reset would delete the very rules and parameters that are cloned below.
    if (this == &other)
        return *this;
    Reset();
    m_aOwnItems = other.m_aOwnItems;
    m_bDump = other.m_bDump;
    m_batch = other.m_batch;
    m_jobPath = other.m_jobPath;
    m_baseDir = other.m_baseDir;
    m_dumpDir = other.m_dumpDir;
    m_aSourcePrefixes = other.m_aSourcePrefixes;
    m_aTargetPrefixes = other.m_aTargetPrefixes;
    m_pQueue = other.m_pQueue;
    m_pHandler = other.m_pHandler;
    m_aTimers = other.m_aTimers;
    m_pParm = other.m_pParm != nullptr ? other.m_pParm->Clone() : nullptr;
    // Null entries are copied as null, so a rule keeps the same index in the copy.
    for (const CUvoConversionRule* p : other.m_apRefactoringRules)
        m_apRefactoringRules.Add(p != nullptr ? p->Clone() : nullptr);
    m_rules = other.m_rules;
    return *this;
}

CUvoConverterThread::~CUvoConverterThread()
{
    // The thread ends before the objects it uses go.
    Wait();
    DeleteRules();
}

// Takes the object back to its state before configuration, but leaves m_jobPath, m_bDump and
// m_pQueue alone. Of m_batch only the rule list is emptied.
void CUvoConverterThread::Reset()
{
    CStdThread::Reset();
    DeleteRules();
    m_aSourcePrefixes.RemoveAll();
    m_aTargetPrefixes.RemoveAll();
    m_aOwnItems.RemoveAll();
    m_batch.aiRules.RemoveAll();
    m_pHandler = nullptr;
    m_baseDir.Clear();
    m_dumpDir.Clear();
    m_aTimers.RemoveAll();
    m_nBatchItems = 0;
    m_aidFailed.RemoveAll();
    m_aidStopped.RemoveAll();
    m_pTelemetry = nullptr;
}

void CUvoConverterThread::DeleteRules()
{
    delete m_pParm;
    m_pParm = nullptr;
    for (CUvoConversionRule* p : m_apRefactoringRules)
        delete p;
    // No null entries stay behind for a later registration to append to.
    m_apRefactoringRules.RemoveAll();
    m_rules.DeleteRules();
}

// Runs work(worker, index) once for each index below count and returns when all are done. The
// caller takes part as worker 0, so the work gets done even with nThreads 0 or when no helper
// starts. Worker numbers stay below nThreads for positive values, so they can select per-thread
// data.
void CUvoConverterThread::ForEachIndex(int count, int nThreads, const std::function<void(int, int)>& work)
{
    std::atomic<int> next{0};
    CIndexThread self(next, count, work);
    std::vector<std::unique_ptr<CIndexThread>> helpers;
    // Starts no more helpers than there are indices to share: with count 3 and nThreads 8, only
    // helpers 1 and 2 are made.
    for (int t = 1; t < nThreads && t < count; ++t)
    {
        auto pHelper = std::make_unique<CIndexThread>(next, count, work);
        pHelper->SetThreadNr(t);
        // A helper that does not start leaves its indices to the others.
        if (pHelper->Start())
            helpers.push_back(std::move(pHelper));
    }
    self.Work(0);
    // The helpers use next and work by reference, so the function must not return before they end.
    for (auto& pHelper : helpers)
        pHelper->Wait();
}

void CUvoConverterThread::SurveyWorkload(const CStdArray<CUvoWorkloadItem>&, int) {}

// Copies the languages from the handler on first use, so later calls cost nothing. Without a
// handler the flag stays false, and a call after a handler is set still makes the copy.
CTorvaLanguageMgr& CUvoConverterThread::GetLanguages()
{
    if (!m_bLanguagesCopied && m_pHandler != nullptr)
    {
        m_pHandler->CopyLanguageMgr(m_languages);
        m_bLanguagesCopied = true;
    }
    return m_languages;
}

// ============================================================================
// Base behaviour of the engine's operations
// ============================================================================

int CUvoConverterThread::GetTargetLanguage(int)
{
    return -1;
}

CUvoConversionParm* CUvoConverterThread::CreateParm()
{
    auto* pParm = new CUvoConversionParm();
    // Initialize sets m_pHandler before it calls this method, so the new object gets the current
    // handler.
    pParm->SetHandler(m_pHandler);
    return pParm;
}

void CUvoConverterThread::RegisterRefactoringRules() {}

void CUvoConverterThread::RegisterConversionRules() {}

// ============================================================================
// Configuration
// ============================================================================

void CUvoConverterThread::SetBaseDirectory(const CStdPath& dir)
{
    // Reset also clears the prefixes, the dump directory, the handler and the rules, so this call
    // has to come before the ones that set them.
    Reset();
    m_baseDir = dir;
}

void CUvoConverterThread::SetPathPrefixes(const CStdArray<CStdPath>& sourcePrefixes,
                                          const CStdArray<CStdPath>& targetPrefixes)
{
    m_aSourcePrefixes = sourcePrefixes;
    m_aTargetPrefixes = targetPrefixes;
}

void CUvoConverterThread::SetDumpOptions(const CStdPath& dir, bool bDump)
{
    m_dumpDir = dir;
    m_bDump = bDump;
    if (m_pParm != nullptr)
        m_pParm->SetDumpFlag(bDump);
}

// Registers all rules afresh, so indices and rule pointers obtained earlier are no longer valid.
// The handler is set first because the registration and CreateParm may need it.
void CUvoConverterThread::Initialize(CLangHyperModelHandler* pHandler)
{
    DeleteRules();
    // The dependencies are declared with the rules.
    m_rules.ClearDependencies();
    m_pHandler = pHandler;
    // Makes GetLanguages copy again, this time from the new handler.
    m_bLanguagesCopied = false;
    RegisterRefactoringRules();
    RegisterConversionRules();
    m_pParm = CreateParm();
    if (m_pParm != nullptr)
    {
        m_pParm->SetJobPath(m_jobPath);
        m_pParm->SetDumpDirectory(m_dumpDir);
    }
}

void CUvoConverterThread::SetBatch(const CUvoConversionBatch& batch)
{
    m_batch = batch;
    m_aTimers.RemoveAll();
    // Slot 0 times the preparation and slot k the rule aiRules[k - 1], so a batch of three rules
    // has four timers. Earlier timings are lost here, so FinishBatch must have run for the
    // previous batch.
    m_aTimers.SetSize(batch.aiRules.GetSize() + 1);
}

// ============================================================================
// Rule registry
// ============================================================================

int CUvoConverterThread::AddRefactoringRule(CUvoConversionRule* pRule)
{
    if (pRule == nullptr)
        return -1;
    // The object now owns the rule and deletes it in DeleteRules. The caller gets its index, or -1
    // for null.
    return m_apRefactoringRules.Add(pRule);
}

int CUvoConverterThread::AddConversionRule(CUvoConversionRule* pRule)
{
    return m_rules.Add(pRule);
}

int CUvoConverterThread::ReplaceConversionRule(CUvoConversionRule* pRule, const CStdString& name)
{
    return m_rules.Replace(pRule, name);
}

bool CUvoConverterThread::SetConversionRule(int index, CUvoConversionRule* pRule)
{
    return m_rules.Set(index, pRule);
}

bool CUvoConverterThread::AddDependency(const CStdString& nameA, const CStdString& nameB)
{
    return m_rules.AddDependency(nameA, nameB);
}

int CUvoConverterThread::FindConversionRule(const CStdString& name) const
{
    return m_rules.Find(name);
}

CStdString CUvoConverterThread::GetRuleName(int index) const
{
    return m_rules.GetName(index);
}

CUvoConversionRule* CUvoConverterThread::GetConversionRule(int index) const
{
    return m_rules.Get(index);
}

CUvoConversionRule* CUvoConverterThread::GetRefactoringRule(int index) const
{
    return m_apRefactoringRules[index];
}

void CUvoConverterThread::SkipRule(int index)
{
    m_rules.Get(index)->m_bSkip = true;
}

bool CUvoConverterThread::IsRuleSkipped(int index) const
{
    return m_rules.Get(index)->IsSkipped();
}

// ============================================================================
// Execution order and batches
// ============================================================================

bool CUvoConverterThread::GetExecutionOrder(CStdArray<int>& order)
{
    CStdString cycle;
    if (m_rules.GetExecutionOrder(order, cycle))
        return true;
    CKivRunTimeInfo::GetShell().Error("Deadlock: %s", cycle.GetString());
    return false;
}

// Cuts the execution order into runs of neighbouring rules with the same IsParallel value, without
// reordering them. Parallel, parallel, serial, parallel gives three batches of 2, 1 and 1 rules,
// with nRulesBefore 0, 2 and 3.
void CUvoConverterThread::BuildBatches(CStdArray<CUvoConversionBatch>& batches)
{
    batches.RemoveAll();
    // After a cycle (reported) the rules ordered so far are used.
    CStdArray<int> order;
    GetExecutionOrder(order);
    int nRulesBefore = 0;
    for (int k = 0; k < order.GetSize(); ++k)
    {
        const bool bParallel = m_rules.Get(order[k])->IsParallel();
        if (batches.IsEmpty() || batches[batches.GetSize() - 1].bParallel != bParallel)
        {
            CUvoConversionBatch batch;
            batch.bParallel = bParallel;
            batch.nBatchNr = batches.GetSize();
            batch.nRulesBefore = nRulesBefore;
            batches.Add(batch);
        }
        batches[batches.GetSize() - 1].aiRules.Add(order[k]);
        ++nRulesBefore;
    }
    // The total is known only now, so it is entered in all batches afterwards.
    for (CUvoConversionBatch& batch : batches)
        batch.nBatchCount = batches.GetSize();
}

// ============================================================================
// Results
// ============================================================================

CStdString CUvoConverterThread::GetTimerName(int index) const
{
    if (index == 0)
        return CStdString(TIMER_PREPARE);
    return GetRuleName(m_batch.aiRules[index - 1]);
}

// Copies this thread's results into the shared workload, matched by idSource. Workload items this
// thread did not handle keep their values, so the method can be called for one thread after
// another.
void CUvoConverterThread::MergeResults(CStdArray<CUvoWorkloadItem>& workload)
{
    const auto bySource = [](const CUvoWorkloadItem& a, const CUvoWorkloadItem& b) { return a.idSource < b.idSource; };
    if (m_aOwnItems.GetSize() >= 2)
        std::sort(m_aOwnItems.begin(), m_aOwnItems.end(), bySource);
    for (CUvoWorkloadItem& item : workload)
    {
        // The binary search needs the sorting above. It returns the first entry not less than the
        // wanted one, so the equality test is essential: with own sources 3 and 7, a search for 5
        // lands on 7 and must change nothing.
        const auto it = std::lower_bound(m_aOwnItems.begin(), m_aOwnItems.end(), item, bySource);
        if (it != m_aOwnItems.end() && it->idSource == item.idSource)
            item.idTarget = it->idTarget;
        if (std::find(m_aidStopped.begin(), m_aidStopped.end(), item.idSource) != m_aidStopped.end())
            item.bStopped = true;
    }
}

void CUvoConverterThread::FinishBatch()
{
    // A thread that took no item of the batch has no time per item.
    CStdString rows;
    for (int k = 0; k < m_aTimers.GetSize(); ++k)
    {
        const double seconds = m_aTimers[k].Seconds();
        // Guards against division by zero. With 2.0 seconds and 5 items the row shows 0.4 per
        // item.
        const double perItem = m_nBatchItems > 0 ? seconds / m_nBatchItems : 0.0;
        rows.AppendFormat("%d;%s;%02f;%d;%02f\n", GetThreadNr(), GetTimerName(k).GetString(), seconds, m_nBatchItems,
                          perItem);
    }
    // The rows are written only if the directory already exists; it is not created here. They are
    // appended, so rows from earlier batches stay in the file.
    if (!m_dumpDir.IsEmpty() && m_dumpDir.Exists())
    {
        CStdPath file(m_dumpDir);
        file.SetFileName(CUvoPaths::TIMER_FILE);
        CStdTextFile text;
        text.SetText(rows);
        text.Append(file);
    }
    if (m_pParm == nullptr)
        return;
    // Each rule of the batch gets its closing call with this thread's own parameters. Without a
    // parameter object the rules are not called, though the timer rows above are still written.
    for (int index : m_batch.aiRules)
    {
        if (CUvoConversionRule* pRule = m_rules.Get(index))
            pRule->OnBatchFinished(*m_pParm);
    }
}

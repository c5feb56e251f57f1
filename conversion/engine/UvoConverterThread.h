// CUvoConverterThread: the multi-threaded conversion engine.
//
// One instance per source language is configured by the project as a
// prototype; every concrete converter derives from it, registers its rules
// and supplies the language-specific steps. The conversion job hands the
// prototype the workspace handler, lets it order its conversion rules and cut
// them into batches, and then, batch after batch, runs a pool of clones of
// the prototype over a shared work queue. Each clone takes work items (one
// source model each) and converts them: in the first batch it refactors the
// source model, creates the target model as a copy of the source in the
// target language and registers it in the workspace; in every batch it runs
// that batch's conversion rules on the pair of models, with a consistency
// check of the target after each rule. Only a fatal finding stops a model's
// rules, before the next rule, and the stop holds across batches: an item
// whose model broke (or whose preparation failed) is left by every later
// batch. The models of an item are saved and unloaded when the item is
// done, also after a failure or a cancel request.
//
// Rules are ordered depth first along their dependencies (CUvoRuleList: a
// rule after the rules it depends on; without dependencies the registration
// order); the order is cut into batches of consecutive rules with equal
// parallel flags.
//
// Locks (through the handler, CLangModelLock's rules): a thread holds its
// source model's write lock while it loads, refactors and copies it and
// while it saves it; it holds the target model's write lock from the
// target's creation (or, in later batches, from the start of the item) until
// the target is saved. While the conversion rules run, the source is held
// for reading only: rules read other models under their read locks, so two
// threads whose rules read each other's sources never wait for each other.
// Conversion rules change the target; changes to the source belong to the
// refactoring rules. A rule may lock its own target (for reading or writing)
// and read-lock its own source: the thread holding a model for writing is
// let in again. The target is finished and released before the source's
// write lock is taken back, so a thread never waits while it holds a model.
//
// Step dumps (with the dump flag): per model a folder below the dump
// directory (CUvoPaths) with "NNN - <step>.txt" files, each the model's
// consistency report and tree: one before each refactoring rule,
// "FinishedRefactoring", one before each executed conversion rule (a
// skipped rule uses up its number) and "Final". The numbers go on across
// batches: a later batch starts after the numbers of the batches before, so
// no batch writes over another's dumps.
//
// Per pool thread the telemetry table of the job ("rules-<language>-<thread>.csv"
// in the dump directory, as "rules-cobol-0.csv", so that the convert jobs of
// one run keep their own tables; one writer per thread number for the whole
// run, kept by the work queue) gets one row per executed rule and model; after a batch
// each thread appends its timing rows to "timer.csv" in the dump directory.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdThread.h"
#include "base/StdTimeIt.h"
#include "conversion/engine/UvoConversionRule.h"
#include "conversion/engine/UvoRuleList.h"
#include "model/hyper/TorvaLanguage.h"

#include <cstdint>
#include <functional>
#include <mutex>

class CLangHyperModelHandler;
class CStdTelemetry;
class CUvoConverterThread;

// One work item: a source model and its target (-1 until the first batch
// created it). Items are compared by source model id.
struct CUvoWorkloadItem
{
    std::int32_t idSource = -1;
    std::int32_t idTarget = -1;
    // A finding broke the item's model, or its preparation failed: the
    // batches after that one leave the item, so no rule runs on a broken
    // model and no later rule is blamed for it.
    bool bStopped = false;
};

// One batch of conversion rules.
class CUvoConversionBatch
{
public:
    bool bParallel = false;
    std::int32_t nBatchCount = 0;    // batches of the run, the same in every batch
    std::int32_t nBatchNr = 0;       // 0-based
    CStdArray<int> aiRules;          // indices into the conversion rules, in execution order
    // Rules of the batches before this one (where its step dumps start).
    std::int32_t nRulesBefore = 0;
};

// What became of one work item, or of the rule run on it.
enum EUvoItemResult : int
{
    UVO_ITEM_CONVERTED = 0,
    UVO_ITEM_FAILED = 1,   // reported; the item's models are saved as far as they came
    UVO_ITEM_CANCELLED = 2 // the run was cancelled before the item's next step
};

// The shared work queue of one run of the conversion job: the items of the
// current batch and the pool that takes them. The mutex guards the next
// index (and the telemetry list); a worker takes the next index under it,
// copies the item and lets go.
struct SUvoWorkQueue
{
    int nNextIndex = 0;
    CStdArray<CUvoWorkloadItem> aItems;
    CUvoConverterThread* pCloneSource = nullptr;   // owned
    CStdArray<CStdThread*> apThreads;              // owned, by thread number
    CStdArray<bool> abStarted;                     // per thread: its operating-system thread ran
    CStdArray<CStdTelemetry*> apTelemetry;         // owned, by thread number; kept for the whole run
    CStdString strTelemetryTable;                  // the table's name; empty: "rules"
    std::mutex mutex;

    SUvoWorkQueue() = default;
    SUvoWorkQueue(const SUvoWorkQueue&) = delete;
    SUvoWorkQueue& operator=(const SUvoWorkQueue&) = delete;
    // The clone source, the pool and the telemetry writers are deleted.
    ~SUvoWorkQueue();

    // Next index 0; every pool thread waited for, reset and deleted; items
    // and threads emptied.
    void Clear();
    // The take step; false when the items are used up. pIndex, when given,
    // receives the item's place in the items.
    bool TakeNext(CUvoWorkloadItem& out, int* pIndex = nullptr);
    // The telemetry writer of the thread number, made on first request in
    // the directory with the queue's table; null without a directory.
    CStdTelemetry* GetTelemetry(int nThreadNr, const CStdPath& dir);
};

class CUvoConverterThread : public CStdThread
{
public:
    // Telemetry table of the rule runs and its columns.
    static constexpr const char* TELEMETRY_TABLE = "rules";
    static constexpr const char* TELEMETRY_COLUMNS = "BatchNr-RuleNr;Rule;Model";
    // Step names of the dumps and checks around the rules.
    static constexpr const char* STEP_PRE_REFACTORING = "PreRefactoring";
    static constexpr const char* STEP_FINISHED_REFACTORING = "FinishedRefactoring";
    static constexpr const char* STEP_PRE_CONVERSION = "PreConversion";
    static constexpr const char* STEP_FINAL = "Final";
    // Name of timer 0, the preparation of an item.
    static constexpr const char* TIMER_PREPARE = "prepare";

    CUvoConverterThread();
    // Copies as operator= does.
    CUvoConverterThread(const CUvoConverterThread& other);
    // Reset, then the other's own items, dump flag, batch, job path, base
    // and dump directories, prefixes, queue and handler pointers, timers, a
    // clone of its parameter and clones of its rules. Not copied: the thread
    // number, the dependency table, the current model ids and step counter.
    CUvoConverterThread& operator=(const CUvoConverterThread& other);
    ~CUvoConverterThread() override;

    // ---- operations of CStdThread ---------------------------------------------------
    // The base reset; rules, parameter, prefixes, own items, batch rules,
    // handler, directories and timers gone. Thread number, dump flag,
    // dependency table, job path, queue, model ids and step counter stay.
    void Reset() override;
    // Every derived converter supplies it: a new object of its class copied
    // from this one.
    CStdThread* Clone() const override = 0;
    // The work loop; always 1.
    uint32_t Run() override;

    // ---- the engine's operations, in slot order -----------------------------------------
    // Index of the target language in the workspace's language manager; -1
    // here.
    virtual int GetTargetLanguage(int idSource);
    // A new parameter with the thread's handler.
    virtual CUvoConversionParm* CreateParm();
    // Nothing here: a derived converter calls AddRefactoringRule and
    // AddConversionRule (and AddDependency) in execution order.
    virtual void RegisterRefactoringRules();
    virtual void RegisterConversionRules();
    // Converts one source model for the current batch; an item stopped in
    // an earlier batch fails at once, untouched. Sets the item's stop when
    // its preparation fails or its model breaks.
    virtual EUvoItemResult ConvertWorkItem(CUvoWorkloadItem& item);
    // The refactoring rules on the source model; false when the model is
    // selected, its include tree cannot be built or a check failed.
    virtual bool RefactorSourceModel(int idSource);
    // Creates the target model and registers it (the current target id).
    virtual bool CreateTargetModel(int idSource);
    // The path of the target model's file (CUvoPaths::MakeOutputPath); false
    // with the reason reported.
    virtual bool GetOutputPath(CStdPath& out, int idModel, const CStdString& languageName);
    // MapSourceFiles, then ConvertComments; true.
    virtual bool InitTargetModel(int idTarget);
    // Every comment line of the target model through ConvertCommentText.
    virtual void ConvertComments();
    virtual void ConvertCommentText(CStdString& text);
    // The path made relative to the source prefix, joined to the target
    // prefix.
    virtual void RebasePath(const CStdPath& sourcePrefix, const CStdPath& targetPrefix, const CStdPath& path,
                            CStdPath& out);
    // Rebases the target model's include-tree files that lie below a source
    // prefix; false (nothing changed) when the two trees hold different
    // numbers of files.
    virtual bool MapSourceFiles();
    // Before the first batch, while no pool thread runs: what the rules of
    // one item need to know of other items is taken here, from each item's
    // own model, so that no rule reads a model another thread may be
    // changing and the answer does not depend on which thread came first.
    // nThreads: the run's thread count. Nothing here.
    virtual void SurveyWorkload(const CStdArray<CUvoWorkloadItem>& items, int nThreads);
    // The batch's conversion rules on the current pair of models; the
    // item's stop is set when a rule leaves the model broken.
    virtual EUvoItemResult RunRules(CUvoWorkloadItem& item, const CUvoConversionBatch& batch);

    // ---- configuration, in the order the project and the job call it ----------------
    // Reset, then the base directory: source paths are relative to it.
    void SetBaseDirectory(const CStdPath& dir);
    void Init(const CStdPath& dir) { SetBaseDirectory(dir); }
    // Element i of the target list replaces element i of the source list.
    void SetPathPrefixes(const CStdArray<CStdPath>& sourcePrefixes, const CStdArray<CStdPath>& targetPrefixes);
    void SetDumpOptions(const CStdPath& dir, bool bDump);
    void SetJobPath(const CStdPath& path) { m_jobPath = path; }
    // The rules registered anew, the parameter created with the job path and
    // the dump directory.
    void Initialize(CLangHyperModelHandler* pHandler);
    void SetWorkQueue(SUvoWorkQueue* pQueue) noexcept { m_pQueue = pQueue; }
    // The batch copied; one timer per rule of it plus the "prepare" timer.
    void SetBatch(const CUvoConversionBatch& batch);

    // ---- rule registry ---------------------------------------------------------------------
    int AddRefactoringRule(CUvoConversionRule* pRule);
    // -1 for a null rule.
    int AddConversionRule(CUvoConversionRule* pRule);
    // The rule of that name (the rule's own when empty) is replaced in its
    // place; without one the rule is appended.
    int ReplaceConversionRule(CUvoConversionRule* pRule, const CStdString& name);
    bool SetConversionRule(int index, CUvoConversionRule* pRule);
    // Rule B runs before rule A; false when a name is unknown.
    bool AddDependency(const CStdString& nameA, const CStdString& nameB);
    // The first rule of exactly that name; -1 when none.
    int FindConversionRule(const CStdString& name) const;
    CStdString GetRuleName(int index) const;
    int GetConversionRuleCount() const noexcept { return m_rules.GetCount(); }
    int GetRefactoringRuleCount() const noexcept { return m_apRefactoringRules.GetSize(); }
    CUvoConversionRule* GetConversionRule(int index) const;
    CUvoConversionRule* GetRefactoringRule(int index) const;
    void SkipRule(int index);
    bool IsRuleSkipped(int index) const;

    // ---- order, batches and results -------------------------------------------------------
    // False at the first cycle (reported "Deadlock: A -> B").
    bool GetExecutionOrder(CStdArray<int>& order);
    // The order cut into runs of equal parallel flags (after a cycle: of
    // the rules ordered before it).
    void BuildBatches(CStdArray<CUvoConversionBatch>& batches);
    // "prepare" for 0, else the name of the batch's rule at index - 1.
    CStdString GetTimerName(int index) const;
    const CStdTimeIt& GetTimer(int index) const { return m_aTimers[index]; }
    int GetTimerCount() const noexcept { return m_aTimers.GetSize(); }
    // Items whose target this thread created.
    int GetItemCount() const noexcept { return m_aOwnItems.GetSize(); }
    // Items this thread took in the current batch, and of them those that
    // failed (source model ids).
    int GetBatchItemCount() const noexcept { return m_nBatchItems; }
    const CStdArray<int>& GetFailedModels() const noexcept { return m_aidFailed; }
    // The target ids of the own items, and the stops of the batch, into the
    // job's workload.
    void MergeResults(CStdArray<CUvoWorkloadItem>& workload);
    // Timing rows into "timer.csv" and OnBatchFinished of the batch's rules.
    void FinishBatch();

    // ---- dumps --------------------------------------------------------------------------------
    // The model's step dump "NNN - <step>.txt" (with the dump flag); the
    // write's result.
    bool DumpStep(int idModel, const CStdString& step);
    // The model's consistency report and tree.
    CStdString PrintModel(int idModel);

    // ---- state -------------------------------------------------------------------------------
    CLangHyperModelHandler* GetHandler() const noexcept { return m_pHandler; }
    CUvoConversionParm* GetParm() const noexcept { return m_pParm; }
    const CStdPath& GetBaseDirectory() const noexcept { return m_baseDir; }
    const CStdPath& GetDumpDirectory() const noexcept { return m_dumpDir; }
    bool GetDumpFlag() const noexcept { return m_bDump; }
    const CUvoConversionBatch& GetBatch() const noexcept { return m_batch; }
    const CStdArray<CStdPath>& GetSourcePrefixes() const noexcept { return m_aSourcePrefixes; }
    const CStdArray<CStdPath>& GetTargetPrefixes() const noexcept { return m_aTargetPrefixes; }
    int GetSourceId() const noexcept { return m_idSource; }
    int GetTargetId() const noexcept { return m_idTarget; }

protected:
    // Deletes the parameter and every rule; the rule lists are emptied.
    void DeleteRules();
    // work(worker, index) for every index below count, on up to nThreads
    // threads (the calling one among them); worker is the thread's number,
    // below nThreads, so that each can use state of its own. Returns when
    // every index is done.
    static void ForEachIndex(int count, int nThreads, const std::function<void(int worker, int index)>& work);
    // The workspace's language manager, copied once per thread.
    CTorvaLanguageMgr& GetLanguages();

private:
    class CModelHold;

    // The preparation of an item: load, dump folder, refactoring, target
    // creation and initialisation (first batch) or the target's lock.
    EUvoItemResult PrepareItem(CUvoWorkloadItem& item, CModelHold& source, CModelHold& target);
    EUvoItemResult PrepareNewItem(CUvoWorkloadItem& item, CModelHold& target);
    // The target's model, loaded, handed to the parameter with the source.
    bool FetchTarget();
    // Saves and unloads both models; false when a save failed.
    bool FinishItem(CModelHold& source, CModelHold& target);
    // The model's dump folder (and, for a new item with the dump flag, its
    // step dumps cleared and the counter reset).
    void PrepareStepDumps(const CTorvaModel& source, bool bNewItem);
    // The copy of the source for the target language, not registered yet.
    CTorvaModel* CopySourceForTarget(CTorvaModel& source, int languageIndex);
    // False (reported) when the model's own source file lies below none of
    // the source prefixes: its target would be written into the input
    // folder.
    bool CheckSourcePrefix(const CTorvaModel& source);
    // One rule of the batch at position i on the target model.
    void ExecuteRule(int i, CUvoConversionRule& rule, CTorvaModel& target, bool& ok, bool& bRuleFailed);
    void WriteCollectedOutput(const CTorvaModel& source);
    int CountRefactoringDumps() const;
    CStdString GetTargetFileName();

    CStdPath m_baseDir;
    CStdPath m_dumpDir;
    CStdPath m_stepDumpDir;
    CStdArray<CStdPath> m_aSourcePrefixes;
    CStdArray<CStdPath> m_aTargetPrefixes;
    bool m_bDump = false;
    CStdArray<CUvoConversionRule*> m_apRefactoringRules;   // owned
    CUvoRuleList m_rules;                                  // the conversion rules
    CUvoConversionParm* m_pParm = nullptr;                 // owned
    CStdArray<CUvoWorkloadItem> m_aOwnItems;
    CLangHyperModelHandler* m_pHandler = nullptr; // shared
    SUvoWorkQueue* m_pQueue = nullptr;            // shared
    CUvoConversionBatch m_batch;
    int m_idSource = -1;
    int m_idTarget = -1;
    // The current item's models while the thread holds them (not owned).
    CTorvaModel* m_pSource = nullptr;
    CTorvaModel* m_pTarget = nullptr;
    int m_nStep = 0;
    CStdPath m_jobPath;
    CStdArray<CStdTimeIt> m_aTimers;
    // Per item: the rules' collected output.
    CStdString m_strCollected;
    // Per batch: items taken and the source ids of those that failed, and
    // of those stopped.
    int m_nBatchItems = 0;
    CStdArray<int> m_aidFailed;
    CStdArray<int> m_aidStopped;
    CTorvaLanguageMgr m_languages;
    bool m_bLanguagesCopied = false;
    // The thread number's telemetry writer of the run (the queue's).
    CStdTelemetry* m_pTelemetry = nullptr;
};

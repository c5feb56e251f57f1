// CJobModel: turns every source file of one language into a language model,
// checks and validates it and registers and saves it in the workspace.
//
// Groups: input 0 the source folder ("Language", "Parser File",
// "Quick-load" and the file filters), input 1 (optional) the index-map folder
// of the preprocess job; output 0 the dump folder that holds the workspace.
//
// Files run on a pool of CJobModelThread clones (SJobWorkQueue); each worker
// owns its parser (a copy of the job's, made on the worker's own thread when
// it starts), language manager, model definition interpreter and model.
// The only shared step, the registration in the workspace, runs under the
// job's workspace lock in file-list order, so the workspace is changed by one
// worker at a time and model ids follow the list. A worker names its model
// and leaves it waiting (the model itself, not a copy: the worker starts its
// next file with a new one); the worker that finds the workspace
// free registers every model whose turn has come, and the others go on with
// their next file meanwhile. Each model's nodes of the workspace's linker
// view are built by its worker before it is handed over, so the registration
// only appends them. The model files are written outside the lock,
// by whichever worker commits next. Every file is announced to the shell as
// it is taken.
//
// Model names are "<LANGUAGE>:<path relative to the source folder>", the
// model file lies under "<LANGUAGE>\" in the workspace; explicit files are
// registered under "<LANGUAGE>\Builtins\" and marked selected.
//
// With the XML-input flag, each file is a model stored as XML
// (CTorvaXmlModelReader); after the pool the references those models left
// unresolved are linked to the named declarations of the others
// ("Link imported models...").
//
// A language that offers it (CLangLanguage::HasParseRecovery) parses on
// after a syntax error: each error is reported at its source file, line and
// column through the program's index map (input group 1), and the model of
// what parsed is still built and saved; the file counts as failed all the
// same. Without a recovery the first syntax error is reported the same way
// (SLangSyntaxError) and the file gives no model. Paths in messages are in
// the host's form.
//
// Unlike the job it descends from, a run in which files failed to parse
// returns 2 (after every other file was modelled and the workspace saved) and
// says how many failed.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdThread.h"
#include "jobs/JobWorkQueue.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/hyper/TorvaMdlInterpreter.h"
#include "model/lang/LangHyperModel.h"
#include "model/kernel/TorvaXmlModelReader.h"
#include "model/lang/LangModel.h"
#include "parser/RumaParser.h"
#include "shell/core/KivJob.h"

#include <condition_variable>
#include <map>
#include <memory>
#include <set>
#include <vector>
#include <mutex>

class CKivRunTimeInfo;
class CLangLanguage;
class CQuarnIndexMap;
class CJobModel;

// The step log of a model in the verbose mode, held as the model's step-log
// callback: every step the model reports writes the file "NNN - <step>.txt"
// (NNN counting from 000) into the directory, with the model's consistency
// report and dump of the whole model. A separator or drive colon in a step
// name becomes '_', so the file stays in the directory.
class CLogWriter
{
public:
    CLogWriter(CLangModel* pModel, const CStdPath& directory) : m_pModel(pModel), m_directory(directory) {}
    void operator()(const CStdString& step);

private:
    CLangModel* m_pModel = nullptr; // not owned
    CStdPath m_directory;
    int m_nCounter = 0;
};

class CJobModelThread : public CStdThread
{
public:
    // The timing table of the modelled files: "model-<language>-<worker>.csv"
    // in the logging directory.
    static constexpr const char* TELEMETRY_TABLE = "model";

    CJobModelThread() = default;
    ~CJobModelThread() override;
    void Reset() override;
    CStdThread* Clone() const override;
    uint32_t Run() override;
    void ProcessFile(const CStdPath& path);
    // Parses an expanded file with the language's recovery, its errors named
    // through the file's index map; false when no tree can be had (the
    // file unreadable). A file with syntax errors counts as a parse failure
    // and still gives the tree of what parsed.
    bool ParseRecovering(const CLangLanguage& language, const CStdPath& path, CRumaParseTree& tree);
    // Parses a file with the language's grammar alone; false when it cannot
    // be read or does not parse, the syntax error named at its source file,
    // line and column through the file's index map.
    bool ParsePlain(const CStdPath& path, CRumaParseTree& tree);
    // The index map of an expanded file (the same place below the
    // index-map folder as the file below the source folder); empty when
    // there is none.
    CStdPath IndexMapPathFor(const CStdPath& path) const;
    // Reads that index map; false when there is none or it cannot be read
    // (a warning then).
    bool LoadIndexMap(const CStdPath& path, CQuarnIndexMap& map);
    bool CheckConsistency();
    // Hands the worker's model (bModel) or none (a failed file) to the job.
    // The job keeps the model itself, not a copy, so that a large source is
    // never held twice; the worker goes on with a new empty model.
    void Commit(bool bModel);

    bool m_bXmlInput = false;
    bool m_bVerbose = false;
    int m_nParseFailures = 0;
    int m_nPartialModels = 0; // failed sources whose model of what parsed was kept
    int m_nLanguage = -1;
    int m_nTreated = 0;
    int m_nItem = -1;
    int m_nTurn = -1; // the place of the item in the taking order
    CStdPath m_baseDir;
    CStdPath m_loggingDir;
    CStdPath m_sourceDir;        // input group 0
    CStdPath m_indexMapDir;      // input group 1, empty without one
    CStdPath m_indexMapBase;     // the directory the index maps name their files from
    CRumaParser m_parser;
    // The parser the job loaded, shared by the pool's clones and copied
    // into m_parser by each worker on its own thread when it starts: the
    // job thread makes no copy, and the workers make theirs side by side.
    // Null: m_parser is used (and cloned) as it is.
    std::shared_ptr<const CRumaParser> m_pJobParser;
    CTorvaLanguageMgr m_languages;
    CTorvaMdlCommand m_mdlCommand;
    CTorvaMdlInterpreter m_interpreter;
    // The store the worker reports to: m_pInfo, the job's, or the shell's
    // when none is set.
    CKivRunTimeInfo& GetStore() const;

    CKivRunTimeInfo* m_pInfo = nullptr;
    CJobModel* m_pJob = nullptr;
    SJobWorkQueue* m_pQueue = nullptr;
    CLangModel* m_pModel = nullptr;
    CStdString m_strStepName; // the telemetry's name of the last file
    // Named declarations and unresolved references of the XML models this
    // worker read; their model ids are list indices until the job maps them.
    CStdArray<CTorvaXmlId> m_aDefinitions;
    CStdArray<CTorvaXmlId> m_aUnresolved;

private:
    CJobModelThread(const CJobModelThread&) = delete;
    CJobModelThread& operator=(const CJobModelThread&) = delete;
};

class CJobModel : public CKivJob
{
public:
    // Group slots (SetIo): input 0 the expanded sources, input 1 (when set)
    // their index maps; output 0 the workspace (dump) folder.
    static constexpr int INPUT_SOURCES = 0;
    static constexpr int INPUT_INDEX_MAPS = 1;
    static constexpr int OUTPUT_WORKSPACE = 0;

    explicit CJobModel(int nThreadCount = -1);
    ~CJobModel() override;
    CJobModel(const CJobModel&) = delete;
    CJobModel& operator=(const CJobModel&) = delete;

    void Reset() override;
    int Execute() override;

    void SetIo(const CKivOptionPath& output, const CKivOptionPath& input, const CKivOptionPath& indexMaps);
    void SetUp(CTorvaLanguageMgr* pLanguages, CLangHyperModel* pHyperModel, const CStdArray<CStdPath>& explicitFiles,
               bool bXmlInput);
    void SetUp(CTorvaLanguageMgr* pLanguages, CLangHyperModel* pHyperModel, const CStdPath& path);
    void AddInputFiles(const CStdArray<CStdPath>& files) { m_explicitFiles.Append(files); }
    void AddInputPath(const CStdPath& path);
    void SetRequiredFiles(const CStdArray<CStdString>& names) { m_requiredFiles = names; }
    void AddRequiredFile(const CStdString& name) { m_requiredFiles.Add(name); }
    void SetHyperModel(CLangHyperModel* p) { m_pHyperModel = p; }
    void SetLanguageMgr(CTorvaLanguageMgr* p) { m_pLanguages = p; }
    void SetThreadCount(int n) { m_nWorkers = n; }
    // The base directory of the preprocessor that wrote the index maps: the
    // maps name their files relative to it. Empty: the job's base directory.
    void SetIndexMapBase(const CStdPath& path) { m_indexMapBase = path; }
    int GetFailedFileCount() const { return m_nFailed; }
    // Of the failed files, those whose model of what parsed is in the
    // workspace (parsed on after syntax errors).
    int GetPartialModelCount() const { return m_nPartial; }
    // Whether the last run's error result comes only from files that failed:
    // every other file was modelled and the workspace saved.
    bool HasOnlyFileFailures() const { return m_bOnlyFilesFailed; }
    int GetTreatedCount() const { return m_nTreated; }
    const CStdPath& GetBaseDirectory() const { return m_baseDir; }

    bool CheckSetup();
    bool CreateParser(CRumaParser& parser, CTorvaMdlInterpreter& interpreter);
    // Registers and writes the model; its id, -1 when it could not be
    // registered. Kept for the class's interface: the run exports its models
    // in the order of the source list through CommitModel instead.
    int ExportModel(CLangModel& model);
    // The model of list item nItem, taken as the nTurn-th item, is finished
    // and the job takes it (owned): it waits until every item taken earlier
    // is exported, so that model ids (and the workspace file) follow the
    // taking order (the files folder by folder in turn), whatever the number
    // of workers. A null model marks an item that gives none (a failed
    // file). nWorker: the calling worker's number; the model is written and
    // freed by that worker (its next commit, or the job at its end), as
    // memory freed by the thread that took it costs no wait on another
    // thread's allocator.
    void CommitModel(CLangModel* pModel, int nTurn, int nItem, int nWorker = -1);
    // The worker has no more files: it registers what it can (waiting for
    // the workspace) and writes its own models; models of its registered
    // later are written by whoever registers them.
    void FinishWorker(int nWorker);
    // Called by a worker before it takes its next file: while the finished
    // models waiting for their turn reach the limit (PENDING_PER_WORKER per
    // worker), it writes its own registered models and waits. A worker held
    // up on one file would otherwise see the others pile up every model
    // after it in memory: the models in memory stay bounded by the number
    // of workers, not by the portfolio. Cancelling ends the wait.
    void WaitForRoom(int nWorker);
    static constexpr int PENDING_PER_WORKER = 4;
    // After the pool: links the references that XML models left unresolved
    // to the named declarations of other XML models (by symbol text) and
    // saves every model again.
    void LinkImportedModels(SJobWorkQueue& queue);

private:
    // A registered model whose file is written after the lock is released.
    struct SModelWrite
    {
        int id = -1;
        CTorvaModel* pModel = nullptr;
        CStdPath path;   // the model file
        CStdPath target; // the name the warnings give
    };
    // A finished model waiting for its turn, with its model file's name.
    struct SPendingModel
    {
        CLangModel* pModel = nullptr; // null: the item gives none
        CStdPath target;
        CStdPath modelPath; // its path in the workspace; empty: found when registered
        int nItem = -1;     // its place in the file list
        int nWorker = -1;
        // Its nodes of the workspace view, built by its worker outside the
        // workspace lock; null: built when it is registered.
        std::unique_ptr<CTorvaLinkerView> nodes;
    };
    // The group folders, read once before the workers start.
    void TakeGroupPaths();
    // Names the model, marks it selected when explicit, finds its index map
    // and creates the folder of its model file (target); touches nothing
    // shared, so it runs without the lock.
    void PrepareExport(CLangModel& model, CStdPath& target) const;
    // Registers the model (with bTake the model itself, handed over: a heap
    // model; otherwise a clone); with pWrites its file is left to
    // WriteModels (a model kept loaded is still written at once).
    int RegisterLocked(CLangModel& model, bool bTake, const CStdPath& target, std::vector<SModelWrite>* pWrites,
                       const CStdPath* pModelPath = nullptr, std::unique_ptr<CTorvaLinkerView> nodes = nullptr);
    // Writes the files outside the lock; a model whose file cannot be
    // written goes back to the workspace, loaded and changed.
    void WriteModels(std::vector<SModelWrite>& writes);
    // Registers the models whose turn has come, when the workspace is free
    // (bWait: once it is free); their files are queued for WriteQueued, for
    // the worker that made each model or, when that one has finished, for
    // the caller (nWorker).
    void RegisterReady(bool bWait, int nWorker);
    // Writes the queued model files of the worker (kEveryWorker: all of
    // them), outside the workspace lock.
    static constexpr int kEveryWorker = -2;
    void WriteQueued(int nWorker);
    void DropPending();

    std::mutex m_lock;          // the workspace: registration and a failed write's return
    std::mutex m_pendingLock;   // m_pending, m_nNextExport and m_writes
    std::set<int> m_finishedWorkers;   // workers that called FinishWorker
    std::map<int, std::vector<SModelWrite>> m_writes;   // by worker: registered models whose files are not yet written
    void LinkReference(SJobWorkQueue& queue, const CTorvaXmlId& reference);
    void LinkDefinition(SJobWorkQueue& queue, const CTorvaXmlId& definition);

    std::map<int, SPendingModel> m_pending; // finished models waiting for their turn, by taking order
    int m_nPendingModels = 0;               // entries of m_pending that hold a model
    int m_nPendingLimit = 0;                // WaitForRoom waits from this many on; 0: no limit
    std::condition_variable m_roomFreed;    // m_nPendingModels went down (under m_pendingLock)
    CStdArray<int> m_itemModelIds;          // model id of each list item, -1 for none
    CStdPath m_sourceDir;                   // input 0
    CStdPath m_indexMapDir;                 // input 1, empty without
    CStdPath m_dumpDir;                     // output 0
    int m_nNextExport = 0;
    bool m_bXmlInput = false;
    bool m_bOnlyFilesFailed = false;
    int m_nFailed = 0;
    int m_nPartial = 0;
    int m_nTreated = 0;
    int m_nWorkers = -1;
    CStdPath m_baseDir;
    CStdPath m_indexMapBase;
    CStdArray<CStdPath> m_explicitFiles;
    CStdArray<CStdString> m_requiredFiles;
    CTorvaLanguageMgr* m_pLanguages = nullptr;
    CLangHyperModel* m_pHyperModel = nullptr;
};

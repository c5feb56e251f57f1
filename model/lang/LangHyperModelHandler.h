// CLangHyperModelHandler and CLangModelLock: the workspace's models shared
// by the converter's worker threads.
//
// The handler keeps one reader/writer lock (the base library's writer-
// preferring CStdMultiReaderSingleWriter) for the workspace's own data -
// model list and paths, per-model ids, counts, maps, the loaded-model table
// and the handler's lock list - and one per model for the model's content.
// Every workspace operation runs inside one handler operation under the
// handler lock; a model is read under its model's read lock and changed,
// saved or unloaded under its write lock.
//
// Lock order. The handler lock is held only inside one handler operation and
// never while a thread waits for a model lock: the model-lock operations
// fetch the model's lock under the handler's read lock, release the handler
// lock and only then wait. So handler lock and model locks have no order
// between them. A thread that needs two models takes the source model's
// lock before the target model's.
//
// Stable addresses. Each model lock lives in a heap block of its own and
// the list holds pointers, so a lock never moves while the list grows under
// the handler's write lock; a thread keeps using the lock it fetched. Locks
// are deleted only by Detach (and so by Attach, assignment and the
// destructor), when no thread may hold one.
//
// Re-entry. The reader/writer lock itself is not re-entrant. A model lock
// here remembers the thread that holds it for writing: that thread may take
// the same model's lock again, for reading or for writing, and is let in at
// once; each such nested take is undone by its own unlock, and the write
// hold ends with the unlock that matches the first write lock. The other
// way round has no upgrade: a thread that holds a model only for reading
// must not ask for its write lock (it would wait for itself).
//
// The workspace's GetModel records a model as changed, so fetching a model
// writes to the workspace: GetModel takes the handler's write lock (briefly;
// a model lock is never awaited under it).
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdThread.h"
#include "model/lang/LangMdl.h"

#include <map>
#include <mutex>
#include <thread>

class CTorvaHyperModel;
class CTorvaLanguageMgr;
class CTorvaLinkerView;
class CTorvaModel;

// One model's lock: the reader/writer lock and the thread that holds it for
// writing, so that this thread's own nested requests do not wait on it.
class CLangModelRwLock
{
public:
    CLangModelRwLock() = default;
    CLangModelRwLock(const CLangModelRwLock&) = delete;
    CLangModelRwLock& operator=(const CLangModelRwLock&) = delete;

    void LockRead();
    void UnlockRead();
    void LockWrite();
    void UnlockWrite();
    CStdMultiReaderSingleWriter& GetLock() noexcept { return m_lock; }
    // True while the calling thread holds the write lock.
    bool IsHeldForWritingByMe() const;

private:
    // A nested take by the writing thread; true when it was one.
    bool EnterNested();
    bool LeaveNested();

    CStdMultiReaderSingleWriter m_lock;
    mutable std::mutex m_mutex;      // guards the two fields below
    std::thread::id m_writer;        // the thread holding the write lock
    int m_nNested = 0;               // its nested takes not yet undone
};

class CLangHyperModelHandler
{
public:
    explicit CLangHyperModelHandler(CTorvaHyperModel* pHyperModel);
    // The other handler's workspace with locks of its own.
    CLangHyperModelHandler(const CLangHyperModelHandler& other);
    CLangHyperModelHandler& operator=(const CLangHyperModelHandler& other);
    virtual ~CLangHyperModelHandler();

    // ---- registering models (handler write lock) -------------------------------------
    virtual int AddModel(CTorvaModel& model, const CStdPath& sourcePath);
    virtual int AddModelFile(int idLanguage, const CStdPath& sourcePath);
    virtual int AddSiblingModel(int idModel, const CStdString& fileName);
    // The model of the path (X.cbl and X.cbl.mod name the same model),
    // registered for the language when absent; bAdded tells which. Two
    // threads asking for the same new path register it once. -1 when
    // registering fails. Without bMerge a new model's nodes stay out of the
    // workspace's linker view (a model a conversion makes while it reads
    // that view).
    int FindOrAddModel(int idLanguage, const CStdPath& path, bool& bAdded, bool bMerge = true);

    // ---- models that the items of a run make side by side ---------------------------
    // A model the rules of several items may make (a class of a shared
    // copybook) is made by the item earliest in the run's input, as a run on
    // one thread makes it, whatever thread gets there first. The rank is the
    // caller's item's place in the input; a rank below 0 belongs to no item:
    // such a caller makes only a model that is not there yet, and a model it
    // made is never made again.
    enum EMaking : int
    {
        MAKING_NEW = 0,   // registered now: the caller makes it
        MAKING_AGAIN = 1, // an item after the caller's made it: the caller makes it anew
        MAKING_DONE = 2   // it was there before the run, or an item before the caller's made it
    };
    // FindOrAddModel (without merging) with the rank noted for the maker;
    // -1 when registering fails.
    int FindOrMakeModel(int idLanguage, const CStdPath& path, int rank, EMaking& making);
    // Once the caller holds the model's write lock: whether it is still the
    // maker (an item before it may have come in between).
    bool IsMaker(int idModel, int rank);
    // Under the model's write lock: its content replaced by an empty model
    // of its language and source path, as registering made it.
    bool RenewModel(int idModel);

    // ---- workspace -----------------------------------------------------------------------
    void Attach(CTorvaHyperModel* pHyperModel);
    void Detach();
    // The lock list covers every model id; existing locks stay. Callers
    // hold the handler's write lock.
    void RebuildModelLocks();
    // The model, loaded on demand; valid until it is unloaded. Use it while
    // holding its model lock.
    CTorvaModel* GetModel(int idModel);
    bool SaveModel(int idModel);
    bool UnloadModel(int idModel);
    bool OpenWorkspace(const CTorvaLanguageMgr& languages, const CStdPath& dir);
    bool SaveWorkspace(const CStdPath& dir);

    // ---- queries (handler read lock) ---------------------------------------------------
    int GetModelCount();
    bool GetModelPath(int idModel, CStdPath& path);
    void GetModelIds(CStdArray<int>& ids, int idLanguage, bool bSort);
    // The language id (12 for COBOL, ...).
    int GetModelLanguageId(int idModel);
    // The position of the model's language in the manager.
    int GetModelLanguageIndex(int idModel);
    bool IsKeptLoaded(int idModel);
    int GetGlobalObjectId(int idModel, int idObject);
    int GetGlobalSymbolId(int idModel, int idSymbol);
    int GetGlobalValueId(int idModel, int idValue);
    CStdString GetGlobalValueText(int idGlobalValue);
    CStdPath GetWorkspacePath();
    void CopyLanguageMgr(CTorvaLanguageMgr& target);
    // A copy of the workspace's MDL command (an empty one when the workspace
    // is no language hyper model).
    void GetMdlCommand(CTorvaMdlCommand& out);
    CTorvaHyperModel* GetHyperModel() const noexcept { return m_pHyperModel; }
    CTorvaLinkerView* GetLinkerView() const;
    // Number of model locks (for checks).
    int GetModelLockCount();

    // ---- the handler lock itself -------------------------------------------------------
    void LockRead() { m_lock.LockRead(); }
    void LockWrite() { m_lock.LockWrite(); }
    void UnlockRead() { m_lock.UnlockRead(); }
    void UnlockWrite() { m_lock.UnlockWrite(); }

    // ---- model locks -------------------------------------------------------------------------
    // The model's lock, fetched under the handler's read lock. An index
    // outside the list raises CInvalidArgException (the handler lock is
    // released first).
    CLangModelRwLock& GetModelLock(int index);
    void ReadLockModel(int index);
    void WriteLockModel(int index);
    void ReadUnlockModel(int index);
    void WriteUnlockModel(int index);

private:
    void DeleteLocks();
    // FindOrAddModel's search and registration; the caller holds the
    // handler's write lock.
    int FindOrAddHeld(int idLanguage, const CStdPath& modelPath, bool& bAdded, bool bMerge);
    // The model file path of a source path or of a model file path.
    static CStdPath ModelPathOf(const CStdPath& path);

    CStdArray<CLangModelRwLock*> m_apModelLocks;
    // Model id -> rank of the item that makes it (FindOrMakeModel).
    std::map<int, int> m_mapMakerRank;
    CStdMultiReaderSingleWriter m_lock;
    CTorvaHyperModel* m_pHyperModel = nullptr;
};

// A scoped lock on one model: takes the model's lock for writing or reading
// when made (returning only once it is held) and releases it when it goes.
class CLangModelLock
{
public:
    CLangModelLock(CLangHyperModelHandler& handler, int index, bool bWrite);
    CLangModelLock(const CLangModelLock&) = delete;
    CLangModelLock& operator=(const CLangModelLock&) = delete;
    virtual ~CLangModelLock();

    bool IsWrite() const noexcept { return m_bWrite; }
    int GetIndex() const noexcept { return m_index; }

private:
    bool m_bWrite;
    int m_index;
    CLangHyperModelHandler* m_pHandler;
};

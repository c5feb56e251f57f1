// SJobWorkQueue: the shared work queue and worker pool of the preprocess and
// model jobs.
//
// A job configures one prototype worker, the pool clones it once per worker
// (thread numbers 0..N-1), loads the queue with the job's files in order and
// starts every worker; each worker takes item after item (TakeNext) until the
// items run out or the run is cancelled. The job thread waits for every
// worker that started, in index order. Only the take step is under the
// queue's mutex.
//
// Failures the original pool passed over are errors here: a thread count of
// 0 (or a negative count other than -1) makes no workers and RunPool says so;
// a worker whose thread cannot start is reported and never joined as if it
// had run; when no worker started at all the pool fails.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"
#include "base/StdThread.h"

#include <mutex>

class CKivJob;

struct SJobWorkQueue
{
    int nNextIndex = 0;
    CStdArray<CStdPath> aItems;
    CStdThread* pPrototype = nullptr;        // owned
    CStdArray<CStdThread*> apWorkers;        // owned, by thread number
    CStdArray<bool> abStarted;               // per worker: its thread runs or ran
    std::mutex mutex;
    // Whether Run tells the job the item count as its file list. A job
    // announces its files once; an internal pool over other items (index maps
    // read for a report) leaves the job's file list and progress alone.
    bool bAnnounceFiles = true;
    // Whether the workers take the items folder by folder in turn (the first
    // item of each folder, then the second of each, and so on; folders in
    // the order the list first names them) instead of in list order. The
    // index TakeNext gives stays the item's list position. Their workers then
    // write into different folders at a time, where a file system makes the
    // changes of one folder one after another. The taking order depends only
    // on the list, so results kept in that order are the same with any
    // number of workers.
    bool bSpreadFolders = false;
    CStdArray<int> aTakeOrder; // list positions in taking order; empty: list order

    SJobWorkQueue() = default;
    SJobWorkQueue(const SJobWorkQueue&) = delete;
    SJobWorkQueue& operator=(const SJobWorkQueue&) = delete;
    ~SJobWorkQueue();

    // Next index 0; every worker reset and deleted; items and workers emptied.
    // The prototype stays.
    void Clear();
    // Worker i, or (reset) the prototype for an index outside the workers.
    CStdThread* GetThread(int i);
    int GetWorkerCount() const noexcept { return apWorkers.GetSize(); }

    // The take step: under the mutex, copies the next item into out and
    // advances; false when the items are used up.
    // pIndex, when given, receives the item's index in the list; pTurn its
    // place in the taking order (0 for the first item taken, and so on).
    bool TakeNext(CStdPath& out, int* pIndex = nullptr, int* pTurn = nullptr);

    // The whole pool run for a job: stores a clone of the prototype, makes
    // the workers (-1 means processors + 1), loads the items, tells the job
    // the file count (when bAnnounceFiles), starts every worker and waits for those that started.
    // Returns the number of workers that ran; 0 with the reason in error when
    // the thread count is not valid or no worker could be started.
    int Run(CKivJob& job, const CStdThread& prototype, int nThreadCount, const CStdArray<CStdPath>& items,
            CStdString& error);

    // The number of workers a thread count gives: -1 is processors + 1, a
    // count below 1 is not valid (-1 returned).
    static int ResolveThreadCount(int nThreadCount);
    // The list positions in the order bSpreadFolders takes them.
    static CStdArray<int> SpreadOverFolders(const CStdArray<CStdPath>& items);
};

#include "jobs/JobWorkQueue.h"

#include "shell/core/KivJob.h"

SJobWorkQueue::~SJobWorkQueue()
{
    delete pPrototype;
    pPrototype = nullptr;
    Clear();
}

void SJobWorkQueue::Clear()
{
    nNextIndex = 0;
    for (int i = 0; i < apWorkers.GetSize(); ++i)
    {
        CStdThread* pWorker = apWorkers[i];
        if (pWorker == nullptr)
            continue;
        pWorker->Wait();   // a worker is never deleted while its thread runs
        pWorker->Reset();
        delete pWorker;
    }
    aItems.RemoveAll();
    apWorkers.RemoveAll();
    abStarted.RemoveAll();
}

CStdThread* SJobWorkQueue::GetThread(int i)
{
    if (i >= 0 && i < apWorkers.GetSize())
        return apWorkers[i];
    if (pPrototype != nullptr)
        pPrototype->Reset();
    return pPrototype;
}

bool SJobWorkQueue::TakeNext(CStdPath& out, int* pIndex)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int i = nNextIndex;
    if (i < 0 || i >= aItems.GetSize())
        return false;
    nNextIndex = i + 1;
    out = aItems[i];
    if (pIndex != nullptr)
        *pIndex = i;
    return true;
}

int SJobWorkQueue::ResolveThreadCount(int nThreadCount)
{
    if (nThreadCount == -1)
        return CStdThread::GetProcessorCount() + 1;
    return nThreadCount >= 1 ? nThreadCount : -1;
}

int SJobWorkQueue::Run(CKivJob& job, const CStdThread& prototype, int nThreadCount, const CStdArray<CStdPath>& items,
                       CStdString& error)
{
    error.Empty();
    delete pPrototype;
    pPrototype = prototype.Clone();
    Clear();
    const int nWorkers = ResolveThreadCount(nThreadCount);
    if (nWorkers < 1)
    {
        error = CStdString::StdFormat("Thread count %d is not valid!", nThreadCount);
        return 0;
    }
    for (int j = 0; j < nWorkers; ++j)
    {
        CStdThread* pWorker = pPrototype->Clone();
        pWorker->SetThreadNr(j);
        apWorkers.Add(pWorker);
        abStarted.Add(false);
    }
    aItems = items;
    if (bAnnounceFiles)
        job.SetFileCount(aItems.GetSize());

    int nStarted = 0;
    CStdString failures;
    for (int j = 0; j < apWorkers.GetSize(); ++j)
    {
        CStdThread* pWorker = GetThread(j);
        abStarted[j] = pWorker->Start();
        if (abStarted[j])
            ++nStarted;
        else if (failures.IsEmpty())
            failures = pWorker->GetError();
    }
    for (int j = 0; j < apWorkers.GetSize(); ++j)
    {
        if (abStarted[j])
            GetThread(j)->Wait();
    }
    if (nStarted < apWorkers.GetSize())
        error = CStdString::StdFormat("%d of %d worker threads could not be started: %s",
                                      apWorkers.GetSize() - nStarted, apWorkers.GetSize(), failures.GetString());
    return nStarted;
}

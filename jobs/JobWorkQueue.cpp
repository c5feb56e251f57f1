#include "jobs/JobWorkQueue.h"

#include "shell/core/KivJob.h"

#include <string>
#include <unordered_map>
#include <vector>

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
    aTakeOrder.RemoveAll();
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

bool SJobWorkQueue::TakeNext(CStdPath& out, int* pIndex, int* pTurn)
{
    std::lock_guard<std::mutex> lock(mutex);
    const int position = nNextIndex;
    if (position < 0 || position >= aItems.GetSize())
        return false;
    nNextIndex = position + 1;
    const int i = aTakeOrder.IsEmpty() ? position : aTakeOrder[position];
    out = aItems[i];
    if (pIndex != nullptr)
        *pIndex = i;
    if (pTurn != nullptr)
        *pTurn = position;
    return true;
}

CStdArray<int> SJobWorkQueue::SpreadOverFolders(const CStdArray<CStdPath>& items)
{
    std::vector<std::vector<int>> folders;
    std::unordered_map<std::string, size_t> folderOf;   // folder text -> its place in folders
    for (int i = 0; i < items.GetSize(); ++i)
    {
        const auto found = folderOf.emplace(items[i].GetDirectory().Str(), folders.size());
        if (found.second)
            folders.emplace_back();
        folders[found.first->second].push_back(i);
    }
    CStdArray<int> order;
    for (size_t round = 0; order.GetSize() < items.GetSize(); ++round)
    {
        for (const std::vector<int>& folder : folders)
        {
            if (round < folder.size())
                order.Add(folder[round]);
        }
    }
    return order;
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
    if (bSpreadFolders)
        aTakeOrder = SpreadOverFolders(items);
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

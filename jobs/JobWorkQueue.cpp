#include "jobs/JobWorkQueue.h"

#include "platform/HostMemory.h"
#include "shell/core/KivJob.h"

#include <string>
#include <unordered_map>
#include <utility>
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
        pWorker->Wait(); // a worker is never deleted while its thread runs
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
    std::unordered_map<std::string, size_t> folderOf; // folder text -> its place in folders
    for (int i = 0; i < items.GetSize(); ++i)
    {
        const auto found = folderOf.emplace(items[i].GetDirectory().Str(), folders.size());
        if (found.second)
            folders.emplace_back();
        folders[found.first->second].push_back(i);
    }
    // An item's place in its folder is its turn: the items of turn r follow
    // every item of the turns before, in folder order. Counting the items of
    // each turn gives where each turn starts; one pass over the folders in
    // their order then puts every item in place, however uneven the folders.
    std::vector<int> starts; // by turn: items of that turn, then where it starts
    for (const std::vector<int>& folder : folders)
    {
        if (starts.size() < folder.size())
            starts.resize(folder.size(), 0);
        for (size_t turn = 0; turn < folder.size(); ++turn)
            ++starts[turn];
    }
    int start = 0;
    for (int& at : starts)
        start += std::exchange(at, start);
    CStdArray<int> order;
    order.SetSize(items.GetSize());
    for (const std::vector<int>& folder : folders)
    {
        for (size_t turn = 0; turn < folder.size(); ++turn)
            order[starts[turn]++] = folder[turn];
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

    // The workers allocate side by side: their heaps grow in large steps.
    host_memory::SetUpHeaps();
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
    // The blocks the workers kept between their files go back to the system.
    host_memory::ReleaseFreedBlocks();
    if (nStarted < apWorkers.GetSize())
        error = CStdString::StdFormat("%d of %d worker threads could not be started: %s",
                                      apWorkers.GetSize() - nStarted, apWorkers.GetSize(), failures.GetString());
    return nStarted;
}

/*
 * Moves models between the linking pass, reader threads and writer threads, with one mutex
 * guarding the state they share. A reader claims the next place in the item list, loads the model
 * unlocked and stores the result under that place, where Take picks it up. Write queues the model,
 * and a writer saves it and then frees it, sends it back to its reader or keeps it as a failure.
 * Two counters, the next place to read and the next to take, bound how far reading runs ahead.
 * Items must be listed by ascending id and taken in that order, since Take drops whatever lies
 * before the id asked for.
 */
#include "model/hyper/TorvaLinkPipeline.h"

#include "base/StdStream.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaLinkerView.h"
#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace {

void DeleteModel(CTorvaModel* pModel)
{
    // The model is released through its own member function, so null has to be caught first.
    // Models whose file could not be read are null here.
    if (pModel != nullptr)
        pModel->DeleteModel(pModel);
}

} // namespace

// The members are initialised in the order the class declares them, and the later ones use the
// earlier ones. With depth 4 and 3 readers the read depth is max(4, 6) = 6.
CTorvaLinkPipeline::CTorvaLinkPipeline(int depth, int readers, int writers)
    : m_nDepth(depth > 0 ? static_cast<size_t>(depth) : 1u),
      m_nMadeReaders(readers > 0 ? static_cast<size_t>(readers) : 1u), m_nReaders(m_nMadeReaders),
      m_nReadDepth(std::max(m_nDepth, 2 * m_nReaders))
{
    for (int i = 0; i < std::max(writers, 1); ++i)
    {
        try
        {
            m_writers.emplace_back([this] { WriteLoop(); });
        }
        catch (const std::system_error&)
        {
            // Fewer threads; none: Write writes on the caller's thread.
            break;
        }
    }
}

CTorvaLinkPipeline::~CTorvaLinkPipeline()
{
    // The readers are joined first; from then on none is marked as running, so the writers free
    // the remaining models themselves. The writers leave only when the queue is empty, so setting
    // their stop flag loses no file.
    StopReading();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStopWriting = true;
    }
    m_writeWork.notify_all();
    for (std::thread& writer : m_writers)
        writer.join();
    for (SFailedWrite& failed : m_failures)
        DeleteModel(failed.pModel);
}

// ---- reading ----------------------------------------------------------------------------

void CTorvaLinkPipeline::Read(std::vector<SReadItem> items, FPrepare prepare, int readers)
{
    // The old readers must be gone before the lists below are replaced, because they use them by
    // index.
    StopReading();
    const size_t count = readers > 0 ? static_cast<size_t>(readers) : m_nMadeReaders;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_nReaders = count;
        m_nReadDepth = std::max(m_nDepth, 2 * m_nReaders);
        m_readItems = std::move(items);
        m_prepare = std::move(prepare);
        m_nNextRead = 0;
        m_nNextTake = 0;
        m_bStopReading = false;
        m_writtenWhileReading.clear();
        m_readerRunning.assign(m_nReaders, false);
        m_toFree.assign(m_nReaders, {});
        m_readBy.clear();
    }
    for (size_t i = 0; i < count; ++i)
    {
        {
            // The flag is set before the thread starts. Set afterwards, it could overwrite the
            // false of a reader that had already finished, and models handed to that reader would
            // never be freed.
            const std::lock_guard<std::mutex> lock(m_lock);
            m_readerRunning[i] = true;
        }
        try
        {
            m_readers.emplace_back([this, i] { ReadLoop(i); });
        }
        catch (const std::system_error&)
        {
            const std::lock_guard<std::mutex> lock(m_lock);
            m_readerRunning[i] = false;
            break; // fewer readers
        }
    }
    if (m_readers.empty())
    {
        // No thread: nothing is read ahead, Take hands out nothing.
        const std::lock_guard<std::mutex> lock(m_lock);
        // With this flag set and nothing claimed, Take returns null instead of waiting for a
        // result that no thread will deliver.
        m_bStopReading = true;
    }
}

void CTorvaLinkPipeline::JoinReaders()
{
    {
        // The flag changes under the lock so that a reader cannot test it, miss the change and
        // then sleep through the signal.
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStopReading = true;
    }
    m_readRoom.notify_all();
    for (std::thread& reader : m_readers)
        reader.join();
    m_readers.clear();
}

void CTorvaLinkPipeline::StopReading()
{
    // Joining comes before locking: a reader needs the lock to finish, so waiting for it with the
    // lock held would never end.
    JoinReaders();
    const std::lock_guard<std::mutex> lock(m_lock);
    for (auto& result : m_read)
        DeleteModel(result.second);
    m_read.clear();
    m_readViews.clear();
    // Models already taken lose their link to a reader here, so a later Free deletes them on the
    // calling thread.
    m_readBy.clear();
    m_readItems.clear();
    m_nNextRead = 0;
    m_nNextTake = 0;
}

void CTorvaLinkPipeline::ReadLoop(size_t reader)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        // Models of its own to free, or room for one more whose file is not
        // waiting to be written.
        const auto waiting = [this](int id) {
            return std::any_of(m_writes.begin(), m_writes.end(), [id](const SWriteItem& w) { return w.id == id; });
        };
        // The difference of the counters is the number of models claimed but not taken. With a
        // read depth of 4 and place 10 next to take, places 10 to 13 may be read and 14 waits. The
        // end of the list is tested before the item is looked at, which keeps the index in range.
        m_readRoom.wait(lock, [&] {
            return !m_toFree[reader].empty() || m_bStopReading || m_nNextRead >= m_readItems.size() ||
                   (m_nNextRead - m_nNextTake < m_nReadDepth && !waiting(m_readItems[m_nNextRead].id));
        });
        // Freeing is checked before stopping, so a reader never leaves with models still in its
        // list.
        if (!m_toFree[reader].empty())
        {
            std::vector<CTorvaModel*> models;
            // Swapping the list out lets the models be deleted without holding up the other
            // threads.
            models.swap(m_toFree[reader]);
            lock.unlock();
            for (CTorvaModel* pModel : models)
                DeleteModel(pModel);
            lock.lock();
            continue;
        }
        // The running flag is cleared under the lock that Free and the writers hold when they test
        // it, so no model can be queued for a reader that has left.
        if (m_bStopReading || m_nNextRead >= m_readItems.size())
        {
            // Nothing is left for it to free, and nothing more is given.
            m_readerRunning[reader] = false;
            return;
        }
        // The place is claimed under the lock, so no two readers get the same item. Reads may
        // finish out of order; the place puts the result back in sequence.
        const size_t place = m_nNextRead++;
        const SReadItem item = m_readItems[place];
        lock.unlock();
        CTorvaModel* pModel = item.pLanguage != nullptr ? item.pLanguage->CreateModel() : nullptr;
        std::unique_ptr<CTorvaLinkerView> view;
        if (pModel != nullptr)
        {
            CStdSerializer serializer;
            if (!serializer.Load(*pModel, item.path.GetPath()))
            {
                DeleteModel(pModel);
                pModel = nullptr;
            }
            else if (m_prepare)
                view = m_prepare(*pModel);
        }
        lock.lock();
        // A failed read is stored too, as null. Without that entry Take would wait for this place
        // forever.
        m_read[place] = pModel;
        if (view)
            m_readViews[place] = std::move(view);
        if (pModel != nullptr)
            m_readBy[pModel] = reader;
        m_changed.notify_all();
    }
}

CTorvaModel* CTorvaLinkPipeline::Take(int id, std::unique_ptr<CTorvaLinkerView>* pView)
{
    if (pView != nullptr)
        pView->reset();
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        // The pass takes ids in the reading order: copies of ids it passed
        // over are of no use any more, and those no reader took yet are
        // not read at all.
        while (m_nNextTake < m_readItems.size() && m_readItems[m_nNextTake].id < id)
        {
            // No reader has claimed this item, so both counters step over it together and its file
            // is never opened.
            if (m_nNextTake >= m_nNextRead)
            {
                m_nNextRead = ++m_nNextTake;
                m_readRoom.notify_one();
                continue;
            }
            const auto done = m_read.find(m_nNextTake);
            if (done == m_read.end())
                break; // being read: waited for below
            // The entry goes before the model is deleted: a new model could get the same address
            // and would then be credited to the wrong reader.
            m_readBy.erase(done->second);
            DeleteModel(done->second);
            m_read.erase(done);
            m_readViews.erase(m_nNextTake);
            ++m_nNextTake;
            m_readRoom.notify_one();
        }
        // The ids ascend, so meeting a larger one proves that this id is not in the list. Asking
        // for the same id twice gives null the second time, as its place has been passed.
        if (m_nNextTake >= m_readItems.size() || m_readItems[m_nNextTake].id > id)
            return nullptr;
        if (m_readItems[m_nNextTake].id == id)
        {
            const auto done = m_read.find(m_nNextTake);
            if (done != m_read.end())
            {
                CTorvaModel* pModel = done->second;
                m_read.erase(done);
                std::unique_ptr<CTorvaLinkerView> view;
                if (const auto built = m_readViews.find(m_nNextTake); built != m_readViews.end())
                {
                    view = std::move(built->second);
                    m_readViews.erase(built);
                }
                ++m_nNextTake;
                m_readRoom.notify_one();
                // The item is used up in any case; null tells the pass to read the file itself.
                if (pModel != nullptr && m_writtenWhileReading.count(id) != 0)
                {
                    m_readBy.erase(pModel);
                    DeleteModel(pModel);
                    pModel = nullptr;
                    view.reset();
                }
                if (pView != nullptr)
                    *pView = std::move(view);
                // The m_readBy entry stays, so that Free or a writer can still find the reader
                // that made this model.
                return pModel;
            }
            // Nothing read yet: wait only while the id is still to come.
            if (m_bStopReading && m_nNextTake >= m_nNextRead)
                return nullptr;
        }
        // Waiting gives up the lock, so the counters may have changed; the loop checks everything
        // again from the top.
        m_changed.wait(lock);
    }
}

void CTorvaLinkPipeline::Free(CTorvaModel* pModel)
{
    if (pModel == nullptr)
        return;
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        if (const auto by = m_readBy.find(pModel); by != m_readBy.end())
        {
            const size_t reader = by->second;
            m_readBy.erase(by);
            if (reader < m_readerRunning.size() && m_readerRunning[reader])
            {
                m_toFree[reader].push_back(pModel);
                // All readers share one signal but only this one can free the model. Waking a
                // single thread might pick another, which would go back to sleep.
                m_readRoom.notify_all();
                return;
            }
        }
    }
    DeleteModel(pModel);
}

// ---- writing ----------------------------------------------------------------------------

void CTorvaLinkPipeline::Write(int id, CTorvaModel* pModel, const CStdPath& path)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // The id is noted before any waiting, so a copy read ahead from the old file is refused from
    // this moment.
    m_writtenWhileReading.insert(id);
    if (m_writers.empty())
    {
        // Without writer threads the file is written right here, with the lock released so that
        // the readers can go on.
        lock.unlock();
        CStdString error;
        if (CTorvaHyperModel::WriteTakenModel(*pModel, path, error))
        {
            DeleteModel(pModel);
            return;
        }
        lock.lock();
        m_failures.push_back(SFailedWrite{id, pModel, error});
        return;
    }
    // Files being written still count, as they stay in the queue. With depth 4 a fifth call waits
    // until one of the four is finished.
    m_changed.wait(lock, [this] { return m_writes.size() < m_nDepth; });
    SWriteItem item;
    item.id = id;
    item.pModel = pModel;
    item.path = path;
    // The number tells apart two queued files of the same model, which share their id.
    item.nSeq = ++m_nNextSeq;
    m_writes.push_back(item);
    m_writeWork.notify_one();
}

void CTorvaLinkPipeline::WriteLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        // The first file waiting whose model no other writer writes now:
        // the files of one model are written in the order given.
        const auto next = [this] {
            for (auto it = m_writes.begin(); it != m_writes.end(); ++it)
            {
                if (it->bTaken)
                    continue;
                const int id = it->id;
                // With 7 (being written), 7 and 9 in the queue, the second 7 is held back by the
                // first, and a free writer takes 9.
                if (std::none_of(m_writes.begin(), it, [id](const SWriteItem& w) { return w.id == id; }))
                    return it;
            }
            return m_writes.end();
        };
        // On stopping, a writer stays while files remain, even if they are all held back or being
        // written by others.
        m_writeWork.wait(lock, [&] { return next() != m_writes.end() || (m_bStopWriting && m_writes.empty()); });
        const auto found = next();
        if (found == m_writes.end())
            return;
        // The item stays listed while its file is written: WaitWritten and
        // the reader see it.
        found->bTaken = true;
        // A copy is needed because other threads add and remove queue entries while the lock is
        // released, which makes the iterator invalid.
        const SWriteItem item = *found;
        lock.unlock();
        CStdString error;
        const bool bWritten = CTorvaHyperModel::WriteTakenModel(*item.pModel, item.path, error);
        lock.lock();
        m_writes.erase(std::find_if(m_writes.begin(), m_writes.end(),
                                    [&item](const SWriteItem& w) { return w.nSeq == item.nSeq; }));
        // A model read ahead goes back to its reader, which frees it while
        // it reads; any other is freed here.
        size_t reader = m_nReaders;
        if (const auto by = m_readBy.find(item.pModel); by != m_readBy.end())
        {
            reader = by->second;
            m_readBy.erase(by);
        }
        // A model without an entry leaves reader at m_nReaders, one past the last valid number, so
        // the range test sends it to be freed here.
        const bool bToReader = bWritten && reader < m_readerRunning.size() && m_readerRunning[reader];
        // A model whose file failed is neither freed nor returned to its reader; the failure list
        // owns it until TakeFailures or the destructor.
        if (!bWritten)
            m_failures.push_back(SFailedWrite{item.id, item.pModel, error});
        else if (bToReader)
            m_toFree[reader].push_back(item.pModel);
        // The file is written: the pass may hand over the next one, a reader
        // may read it, a later file of the model may be written.
        m_changed.notify_all();
        if (bToReader)
            m_readRoom.notify_all();
        else
            m_readRoom.notify_one();
        // Once the last file is done, all writers have to wake to see that they may leave;
        // otherwise one is enough for the next file.
        if (m_bStopWriting && m_writes.empty())
            m_writeWork.notify_all();
        else
            m_writeWork.notify_one();
        if (bWritten && !bToReader)
        {
            // The model is freed after its place is given up, not while the
            // pass waits for it.
            lock.unlock();
            DeleteModel(item.pModel);
            lock.lock();
        }
    }
}

void CTorvaLinkPipeline::WaitWritten(int id)
{
    std::unique_lock<std::mutex> lock(m_lock);
    // A failed write leaves the queue as well, so the end of this wait does not mean that the file
    // was written.
    m_changed.wait(lock, [this, id] {
        return std::none_of(m_writes.begin(), m_writes.end(), [id](const SWriteItem& w) { return w.id == id; });
    });
}

void CTorvaLinkPipeline::FinishWrites()
{
    std::unique_lock<std::mutex> lock(m_lock);
    // Failures are recorded under the same lock that removes the item, so TakeFailures called
    // after this sees every failure of the files handed over before.
    m_changed.wait(lock, [this] { return m_writes.empty(); });
}

std::vector<CTorvaLinkPipeline::SFailedWrite> CTorvaLinkPipeline::TakeFailures()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    std::vector<SFailedWrite> failures;
    // The swap empties the list, so the destructor does not delete models that now belong to the
    // caller.
    failures.swap(m_failures);
    return failures;
}

#include "model/hyper/TorvaLinkPipeline.h"

#include "base/StdStream.h"
#include "model/hyper/TorvaHyperModel.h"
#include "model/hyper/TorvaLanguage.h"
#include "model/kernel/TorvaModel.h"

#include <algorithm>
#include <system_error>
#include <utility>

namespace
{

void DeleteModel(CTorvaModel* pModel)
{
    if (pModel != nullptr)
        pModel->DeleteModel(pModel);
}

} // namespace

CTorvaLinkPipeline::CTorvaLinkPipeline(int depth) : m_nDepth(depth > 0 ? static_cast<size_t>(depth) : 1u)
{
    for (int i = 0; i < WRITERS; ++i)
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
    StopReading();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStopWriting = true;
    }
    m_changed.notify_all();
    for (std::thread& writer : m_writers)
        writer.join();
    for (SFailedWrite& failed : m_failures)
        DeleteModel(failed.pModel);
}

// ---- reading ----------------------------------------------------------------------------

void CTorvaLinkPipeline::Read(std::vector<SReadItem> items)
{
    StopReading();
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_readItems = std::move(items);
        m_nNextRead = 0;
        m_bStopReading = false;
        m_writtenWhileReading.clear();
    }
    try
    {
        m_reader = std::thread([this] { ReadLoop(); });
    }
    catch (const std::system_error&)
    {
        // No thread: nothing is read ahead, Take hands out nothing.
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStopReading = true;
    }
}

void CTorvaLinkPipeline::JoinReader()
{
    {
        const std::lock_guard<std::mutex> lock(m_lock);
        m_bStopReading = true;
    }
    m_changed.notify_all();
    if (m_reader.joinable())
        m_reader.join();
}

void CTorvaLinkPipeline::StopReading()
{
    JoinReader();
    const std::lock_guard<std::mutex> lock(m_lock);
    for (SReadResult& result : m_read)
        DeleteModel(result.pModel);
    m_read.clear();
    m_readItems.clear();
    m_nNextRead = 0;
}

void CTorvaLinkPipeline::ReadLoop()
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        // Room for one more, and its file not waiting to be written.
        const auto waiting = [this](int id) {
            return std::any_of(m_writes.begin(), m_writes.end(), [id](const SWriteItem& w) { return w.id == id; });
        };
        m_changed.wait(lock, [&] {
            return m_bStopReading || m_nNextRead >= m_readItems.size() ||
                   (m_read.size() < m_nDepth && !waiting(m_readItems[m_nNextRead].id));
        });
        if (m_bStopReading || m_nNextRead >= m_readItems.size())
            return;
        const SReadItem item = m_readItems[m_nNextRead];
        lock.unlock();
        CTorvaModel* pModel = item.pLanguage != nullptr ? item.pLanguage->CreateModel() : nullptr;
        if (pModel != nullptr)
        {
            CStdSerializer serializer;
            if (!serializer.Load(*pModel, item.path.GetPath()))
            {
                DeleteModel(pModel);
                pModel = nullptr;
            }
        }
        lock.lock();
        ++m_nNextRead;
        m_read.push_back(SReadResult{item.id, pModel});
        m_changed.notify_all();
    }
}

CTorvaModel* CTorvaLinkPipeline::Take(int id)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;)
    {
        // The pass takes ids in the reading order: copies of ids it passed
        // over are of no use any more.
        while (!m_read.empty() && m_read.front().id < id)
        {
            DeleteModel(m_read.front().pModel);
            m_read.pop_front();
            m_changed.notify_all();
        }
        if (!m_read.empty())
        {
            if (m_read.front().id != id)
                return nullptr;
            CTorvaModel* pModel = m_read.front().pModel;
            m_read.pop_front();
            m_changed.notify_all();
            if (pModel != nullptr && m_writtenWhileReading.count(id) != 0)
            {
                DeleteModel(pModel);
                pModel = nullptr;
            }
            return pModel;
        }
        // Nothing read yet: wait only while the id is still to come.
        if (m_bStopReading || m_nNextRead >= m_readItems.size() || m_readItems[m_nNextRead].id > id)
            return nullptr;
        m_changed.wait(lock);
    }
}

// ---- writing ----------------------------------------------------------------------------

void CTorvaLinkPipeline::Write(int id, CTorvaModel* pModel, const CStdPath& path)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_writtenWhileReading.insert(id);
    if (m_writers.empty())
    {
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
    m_changed.wait(lock, [this] { return m_writes.size() < m_nDepth; });
    SWriteItem item;
    item.id = id;
    item.pModel = pModel;
    item.path = path;
    item.nSeq = ++m_nNextSeq;
    m_writes.push_back(item);
    m_changed.notify_all();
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
                if (std::none_of(m_writes.begin(), it, [id](const SWriteItem& w) { return w.id == id; }))
                    return it;
            }
            return m_writes.end();
        };
        m_changed.wait(lock, [&] { return next() != m_writes.end() || (m_bStopWriting && m_writes.empty()); });
        const auto found = next();
        if (found == m_writes.end())
            return;
        // The item stays listed while its file is written: WaitWritten and
        // the reader see it.
        found->bTaken = true;
        const SWriteItem item = *found;
        lock.unlock();
        CStdString error;
        const bool bWritten = CTorvaHyperModel::WriteTakenModel(*item.pModel, item.path, error);
        if (bWritten)
            DeleteModel(item.pModel);
        lock.lock();
        m_writes.erase(std::find_if(m_writes.begin(), m_writes.end(),
                                    [&item](const SWriteItem& w) { return w.nSeq == item.nSeq; }));
        if (!bWritten)
            m_failures.push_back(SFailedWrite{item.id, item.pModel, error});
        m_changed.notify_all();
    }
}

void CTorvaLinkPipeline::WaitWritten(int id)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this, id] {
        return std::none_of(m_writes.begin(), m_writes.end(), [id](const SWriteItem& w) { return w.id == id; });
    });
}

void CTorvaLinkPipeline::FinishWrites()
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_changed.wait(lock, [this] { return m_writes.empty(); });
}

std::vector<CTorvaLinkPipeline::SFailedWrite> CTorvaLinkPipeline::TakeFailures()
{
    const std::lock_guard<std::mutex> lock(m_lock);
    std::vector<SFailedWrite> failures;
    failures.swap(m_failures);
    return failures;
}

#include "base/StdThread.h"

#include "base/StdRunTimeInfo.h"

#include <cerrno>
#include <system_error>

#include <sched.h>
#include <unistd.h>

// ---------------------------------------------------------------------------
// CStdThread
// ---------------------------------------------------------------------------

CStdThread::CStdThread() = default;

CStdThread::CStdThread(const CStdThread&) {}

CStdThread& CStdThread::operator=(const CStdThread&)
{
    // Keeps this object's own thread, exit code and thread number.
    return *this;
}

CStdThread::~CStdThread()
{
    // The owner waits before deleting. Should it not have, joining here is
    // still better than letting std::thread abort the whole process.
    if (m_thread.joinable())
        m_thread.join();
}

void CStdThread::Reset() {}

uint32_t CStdThread::ThreadEntry(void* pParam)
{
    if (pParam == nullptr)
        return 0;
    return static_cast<CStdThread*>(pParam)->Run();
}

bool CStdThread::Start()
{
    m_strError.Empty();
    if (m_thread.joinable())
    {
        m_strError.Format("Thread %d is already running!", m_iThreadNr);
        return false;
    }
    try
    {
        // The worker reports for the lane of jobs its starter works for.
        const int nLane = CStdRunTimeInfo::GetThreadLane();
        m_thread = std::thread([this, nLane] {
            CStdRunTimeInfo::SetThreadLane(nLane);
            m_nExitCode = ThreadEntry(this);
        });
    }
    catch (const std::system_error& e)
    {
        m_strError.Format("Cannot create thread %d: %s!", m_iThreadNr, e.code().message().c_str());
        return false;
    }
    return true;
}

void CStdThread::Wait()
{
    if (m_thread.joinable())
        m_thread.join();
}

int CStdThread::GetProcessorCount()
{
    // The processors this process may run on: a run confined to some of
    // them (taskset, a container's CPU set) sizes its pools by those, not by
    // the machine. The set is asked for in growing sizes, as the kernel
    // refuses one smaller than its own.
    constexpr int kMostProcessors = 1 << 16;
    for (int size = 1024; size <= kMostProcessors; size *= 4)
    {
        cpu_set_t* set = CPU_ALLOC(size);
        if (set == nullptr)
            break;
        const std::size_t bytes = CPU_ALLOC_SIZE(size);
        const bool bRead = sched_getaffinity(0, bytes, set) == 0;
        const int count = bRead ? CPU_COUNT_S(bytes, set) : 0;
        CPU_FREE(set);
        if (count > 0)
            return count;
        if (bRead || errno != EINVAL)
            break;
    }
    const unsigned int n = std::thread::hardware_concurrency();
    if (n == 0)
        return 1;
    return n > 0x7fffffffu ? 0x7fffffff : static_cast<int>(n);
}

int CStdThread::GetCurrentOsThreadId()
{
    return static_cast<int>(::gettid());
}

// ---------------------------------------------------------------------------
// CStdMultiReaderSingleWriter
// ---------------------------------------------------------------------------
//
// One mutex guards the writer flag and the reader count; readers wait on
// m_cvNoWriter, the admitted writer waits on m_cvNoReaders. Since the writer
// flag is set only by a writer that found it clear under the mutex, writers
// pass one at a time without a separate gate.

void CStdMultiReaderSingleWriter::LockRead()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    if (m_bWriter)
    {
        ++m_nWaitingReaders;
        m_cvNoWriter.wait(lock, [this] { return !m_bWriter; });
        --m_nWaitingReaders;
    }
    ++m_nReaders;
}

void CStdMultiReaderSingleWriter::UnlockRead()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    // Unmatched unlocks are not checked: the count may go below zero.
    --m_nReaders;
    if (m_nReaders <= 0)
        m_cvNoReaders.notify_all();
}

void CStdMultiReaderSingleWriter::LockWrite()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    ++m_nWaitingWriters;
    // A previous writer may still hold the lock.
    m_cvNoWriter.wait(lock, [this] { return !m_bWriter; });
    // From here on new readers wait; only those already inside are awaited.
    m_bWriter = true;
    m_cvNoReaders.wait(lock, [this] { return m_nReaders <= 0; });
    --m_nWaitingWriters;
}

void CStdMultiReaderSingleWriter::UnlockWrite()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWriter = false;
    }
    m_cvNoWriter.notify_all();
}

int CStdMultiReaderSingleWriter::GetReaderCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nReaders;
}

bool CStdMultiReaderSingleWriter::IsWriterActive() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bWriter;
}

int CStdMultiReaderSingleWriter::GetWaitingReaderCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWaitingReaders;
}

int CStdMultiReaderSingleWriter::GetWaitingWriterCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_nWaitingWriters;
}

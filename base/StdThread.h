#pragma once

// Worker threads and the reader/writer lock of the base library.
//
// CStdThread is the base of every worker thread: a job configures one
// prototype, clones it once per worker, sets each clone's thread number,
// starts all clones and then waits for them in order. The object outlives
// its thread; the owner deletes it after Wait.
//
// CStdMultiReaderSingleWriter lets many readers share a structure while one
// writer at a time changes it. A writer that is waiting keeps new readers
// out, so a steady stream of readers cannot starve it.

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "base/StdString.h"

class CStdThread
{
public:
    CStdThread();
    virtual ~CStdThread();

    // Returns the object to its freshly configured state. Derived classes call
    // the base first and then clear their per-run state.
    virtual void Reset();

    // A new heap object of the same most-derived class carrying this object's
    // whole configuration; the caller owns it. The thread number is not copied.
    virtual CStdThread* Clone() const = 0;

    // The thread's body; the result becomes the thread's exit code.
    virtual uint32_t Run() = 0;

    // Creates the operating-system thread, which runs Run at once. False when
    // the thread cannot be created (or this object's thread has not been
    // waited for yet); GetError then says why.
    bool Start();

    // Blocks until Run has returned. Returns at once when no thread runs.
    void Wait();

    // The number of logical processors the process may run on (its CPU
    // affinity), at least 1.
    static int GetProcessorCount();

    // The operating system's id of the calling thread (for messages).
    static int GetCurrentOsThreadId();

    // The function the operating-system thread starts in: calls Run on the
    // object given as parameter; 0 for a null parameter.
    static uint32_t ThreadEntry(void* pParam);

    int GetThreadNr() const { return m_iThreadNr; }
    void SetThreadNr(int iThreadNr) { m_iThreadNr = iThreadNr; }

    // The result of the last completed Run (0 before any).
    uint32_t GetExitCode() const { return m_nExitCode; }

    const CStdString& GetError() const { return m_strError; }

    // Number of this worker within its pool: set by the owner right after
    // cloning (0 for the first worker).
    int m_iThreadNr = 0;

protected:
    // For the Clone of derived classes ("default-construct, then copy"): the
    // base part carries no configuration, so copying it copies nothing -
    // neither the running thread nor the thread number.
    CStdThread(const CStdThread&);
    CStdThread& operator=(const CStdThread&);

private:
    std::thread m_thread;
    uint32_t m_nExitCode = 0;
    CStdString m_strError;
};

class CStdMultiReaderSingleWriter
{
public:
    CStdMultiReaderSingleWriter() = default;
    ~CStdMultiReaderSingleWriter() = default;

    CStdMultiReaderSingleWriter(const CStdMultiReaderSingleWriter&) = delete;
    CStdMultiReaderSingleWriter& operator=(const CStdMultiReaderSingleWriter&) = delete;

    // Shared access: waits while a writer holds or is acquiring the lock.
    void LockRead();
    void UnlockRead();

    // Exclusive access: one writer at a time; from the moment a writer is
    // admitted no new reader gets in, and it waits for the readers already
    // inside to leave.
    void LockWrite();
    void UnlockWrite();

    // Snapshots of the lock's state, for diagnostics. They may be out of date
    // by the time the caller looks at them.
    int GetReaderCount() const;
    bool IsWriterActive() const;
    int GetWaitingReaderCount() const;
    int GetWaitingWriterCount() const;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cvNoWriter;   // writer flag cleared
    std::condition_variable m_cvNoReaders;  // reader count dropped to 0 or below
    bool m_bWriter = false;                 // a writer holds or is acquiring the lock
    int m_nReaders = 0;                     // readers holding the lock
    int m_nWaitingReaders = 0;
    int m_nWaitingWriters = 0;
};

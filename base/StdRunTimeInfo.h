// The run-time message store and its CSV log.
//
// Every part of the program reports what it does, skips and fails through one
// store: it keeps the messages of a run in order, counts them by level,
// writes each one to the CSV log as it arrives and carries the run state and
// the cancel request that the GUI thread and the worker threads share.
//
// CStdRunTimeInfo is abstract: the shell derives the one store of the process
// and fills in the progress operations; it publishes that object through
// CStdRunTimeInfo::s_pCurrent. Code that cannot name the shell reports through
// CStdRunTimeInfo::Current(), which gives a store that drops every message
// while none is published (a library used on its own, a test), so no caller
// checks for one.
//
// Thread safety: any number of threads may add messages at once. A message is
// split into its lines and built before the store's recursive mutex is taken;
// the lock covers only what must follow the order of the calls (the time
// stamp, the job number of the shell's store, the log line and the append),
// so the stored order is the order in which the calls took the lock, the
// lines of one call stay together, times never go backwards in it, and lines
// reach the log file in the order of the message array. The run state is
// written under the lock but read without it (IsCancelRequested and
// GetRunState are polled by every worker). Every other operation takes the
// lock. Outside text is never a format: pass it with "%s" to the level
// operations, or to AddMessage directly.
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdString.h"

#include <atomic>
#include <cstdarg>
#include <cstdint>
#include <mutex>
#include <vector>

// Message levels.
enum : int
{
    STDMSG_AUTO = 0,        // automatically generated message (progress detail)
    STDMSG_NOTIFY = 1,      // normal run-time notification
    STDMSG_WARNING = 2,     // a job step (file) may be skipped, the job continues
    STDMSG_ERROR = 3,       // the job will be skipped
    STDMSG_FATAL = 4        // the tool will be stopped
};

// One message of the run. The text is kept as the caller gave it; the
// sentence form is made when the message is shown or logged.
class CStdRunTimeMessage
{
public:
    CStdRunTimeMessage() = default;
    CStdRunTimeMessage(const CStdRunTimeMessage&) = default;
    CStdRunTimeMessage(CStdRunTimeMessage&&) noexcept = default;
    CStdRunTimeMessage& operator=(const CStdRunTimeMessage&) = default;
    CStdRunTimeMessage& operator=(CStdRunTimeMessage&&) noexcept = default;
    virtual ~CStdRunTimeMessage() = default;

    // job := -1, level and text as given, time := now.
    void Set(int nLevel, const CStdString& text);
    void SetJob(int nJob) noexcept { m_nJob = nJob; }
    void SetText(const CStdString& text) { m_text = text; }
    void SetTime(std::int64_t nTime) noexcept { m_nTime = nTime; }

    int GetJob() const noexcept { return m_nJob; }
    int GetLevel() const noexcept { return m_nLevel; }
    const CStdString& GetText() const noexcept { return m_text; }
    std::int64_t GetTime() const noexcept { return m_nTime; }

    // The job number as "%d".
    CStdString GetJobText() const;
    // The text as a sentence: trimmed, line feeds removed, "." appended
    // unless it is empty or ends in one of ".!?:;,".
    CStdString GetSentence() const;
    static CStdString MakeSentence(const CStdString& text);
    // The time since nStartTime (seconds since 1970) as "%02d:%02d:%02d".
    CStdString GetElapsedText(std::int64_t nStartTime) const;
    static CStdString FormatElapsed(std::int64_t nSeconds);
    // The message time in local time as "%Y-%m-%d %H:%M:%S".
    CStdString GetTimeText() const;
    static CStdString FormatTimeText(std::int64_t nTime);
    // The clock of Set: seconds since 1970-01-01 UTC.
    static std::int64_t Now() noexcept;

private:
    int m_nJob = -1;   // running job, -1 outside jobs
    int m_nLevel = -1; // -1 in a message that was never set
    CStdString m_text;
    std::int64_t m_nTime = 0; // seconds since 1970-01-01 UTC
};

using CStdRunTimeMessageArray = NStdArrayArray::CStdArray<CStdRunTimeMessage, const CStdRunTimeMessage&>;

class CStdRunTimeInfo
{
public:
    // Run states.
    enum RunState : int
    {
        Idle = 0,
        Running = 1,
        CancelRequested = 2,
        Stopped = 3
    };

    // The one store of the process (the shell's static object); null until
    // the shell publishes it.
    static CStdRunTimeInfo* s_pCurrent;
    // The store to report to: s_pCurrent, or while that is null a store of
    // its own that drops every message, announces nothing and is not asked
    // to cancel unless it is itself asked. Never null; look it up at each
    // report, as the published store may change.
    static CStdRunTimeInfo& Current() noexcept;

    // The lane of jobs the calling thread works for: 0 for the run's own
    // jobs and every thread outside a run; a branch of jobs that runs beside
    // them on a thread of its own has another lane, whose current job the
    // store keeps apart. A thread started through CStdThread or CStdPipe
    // works for the lane of the thread that started it.
    static int GetThreadLane() noexcept;
    static void SetThreadLane(int nLane) noexcept;

    CStdRunTimeInfo();
    // Copies the state and the messages; each store keeps its own mutex.
    CStdRunTimeInfo(const CStdRunTimeInfo& src);
    CStdRunTimeInfo& operator=(const CStdRunTimeInfo& src);
    virtual ~CStdRunTimeInfo();

    // ---- progress, filled in by the shell ----------------------------------
    // The running job announces how many files it will handle.
    virtual bool SetFileCount(int nCount) = 0;
    // The running job announces the next file it handles.
    virtual void AddFile(const CStdPath& path) = 0;
    // A free-form progress text.
    virtual void SetInfoText(const CStdString& text) = 0;

    // ---- messages ------------------------------------------------------------
    // Stores the text as one message per line (split at line feeds; an empty
    // text adds nothing) and logs each line when logging is on. The text is
    // never used as a format. The lines of one call share the time at which
    // the call took the lock. Overrides build their messages with
    // BuildMessages and store them under the store's mutex.
    virtual void AddMessage(const CStdString& text, int nLevel);

    // printf-style messages of level 0 to 4.
    void Auto(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Notify(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Warning(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Error(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void Fatal(const char* format, ...) __attribute__((format(printf, 2, 3)));
    // printf-style message of any level.
    void AddFormat(int nLevel, const char* format, ...) __attribute__((format(printf, 3, 4)));
    void AddFormatV(int nLevel, const char* format, va_list args) __attribute__((format(printf, 3, 0)));

    // ---- CSV log formats -------------------------------------------------------
    // "%sLog%s.csv" with the prefix and the local time "%Y%m%d%H%M%S".
    virtual CStdString FormatLogName(const CStdString& prefix);
    // "Level%cTime%cMessage\n" with the separator.
    virtual CStdString FormatHeader();
    // "%d%c%s%c%s\n": level, quoted "@ hh:mm:ss" since the start time, quoted
    // sentence with its double quotes doubled.
    virtual CStdString FormatLine(const CStdRunTimeMessage& message);

    // ---- state -----------------------------------------------------------------
    // Logging off, separator ';', run state Idle, log path and messages
    // emptied, start time now.
    void Reset();

    // Read without the lock; the state is written under it.
    bool IsCancelRequested() const noexcept;
    int GetRunState() const noexcept;
    void RequestCancel();
    void SetRunState(int nState);

    // The highest level among the stored messages; -1 when there are none.
    int GetMaxLevel() const;
    // How many stored messages have the level.
    int GetLevelCount(int nLevel) const;
    int GetMessageCount() const;
    // Empties out first when bClear; then appends copies of the messages from
    // index nFrom on (a negative index counts as 0).
    void GetMessages(int nFrom, CStdRunTimeMessageArray& out, bool bClear) const;

    // ---- CSV log -----------------------------------------------------------------
    // Starts the log at path; with bStamp the file is named by FormatLogName
    // inside the path's directory (the path's file name is the prefix; a path
    // that names a directory, by a trailing separator or as an existing
    // folder, gives an empty prefix and the log goes inside). Creates missing
    // directories, writes the header and the messages stored so far. False
    // (logging off) on an empty path or when the directory cannot be made.
    bool StartLog(const CStdPath& path, bool bStamp, char cSeparator);
    // Writes the header and every stored message to path, replacing the file.
    bool SaveLog(const CStdPath& path);
    // Appends the message's line to the log file (when logging).
    void WriteLogLine(const CStdRunTimeMessage& message);

    CStdPath GetLogPath() const;
    bool IsLogging() const;
    char GetSeparator() const;
    std::int64_t GetStartTime() const;
    // Start time := now (the origin of the elapsed times).
    void SetStartTime();
    void SetStartTime(std::int64_t nTime);

    // The store's mutex (recursive). The shell's operations and readers of
    // its shared fields take it.
    std::recursive_mutex& GetMutex() const noexcept { return m_mutex; }

    // Routes the host file layer's notes for the user (a file name matched
    // only without regard to case, ...) to s_pCurrent. Every store does this
    // when it is made; notes without a current store are dropped.
    static void ConnectHostNotes();

protected:
    // Splits a message text into its lines.
    static void SplitLines(const CStdString& text, CStdString::CStringArray& lines);
    // Appends one message per line of the text (SplitLines), each Set with
    // the level. Needs no lock: the work of a message that does not depend
    // on the order of the calls is done here, before the lock is taken.
    static void BuildMessages(const CStdString& text, int nLevel, std::vector<CStdRunTimeMessage>& messages);
    // Logs the message (when logging) and moves it into the message array.
    // Called with the lock held.
    void StoreMessage(CStdRunTimeMessage&& message);

    bool m_bLogging = false;
    char m_cSeparator = ';';
    // Written under the lock, so that the shell's check-then-set transitions
    // keep their meaning; read with acquire loads and no lock.
    std::atomic<int> m_nRunState = Idle;
    CStdPath m_logPath;
    CStdRunTimeMessageArray m_messages;
    std::int64_t m_nStartTime = 0;

private:
    // Appends text to the log file, together with anything an earlier failed
    // write left behind, so that no line is lost to a passing failure.
    void AppendToLog(const CStdString& text);
    void CopyFrom(const CStdRunTimeInfo& src);

    mutable std::recursive_mutex m_mutex;
    CStdString m_pendingLog; // log text not yet written
};

// CKivRunTimeInfo: the run-time message store of the program.
//
// The base store (messages, CSV log, run state, cancel request) extended by
// the progress of the running execution: which job runs, how many jobs the
// run has, which files the current job has announced, and a free info text.
// Its notifications post run messages to the registered receiver (the
// progress display of the GUI, or the console of a batch run), see
// KivRunTimeReceiver.h.
//
// The current job is kept per lane of jobs (CStdRunTimeInfo::GetThreadLane):
// a branch of jobs that runs beside the run's own jobs has its job number,
// job name, files and info text apart, so that each message is stamped with
// the job of the thread that reports it and each progress line names that
// thread's job. The queries answer for the calling thread's lane.
//
// There is one store per process, the shell's static object (GetShell);
// constructing any CKivRunTimeInfo publishes that object as
// CStdRunTimeInfo::s_pCurrent, so code that cannot name the shell reaches it
// through CStdRunTimeInfo::Current().
//
// Every operation takes the store's mutex except ResetShell, the constructor
// and SetProgressWindow, which run while no execution is active, and the run
// state reads of the base (GetRunState, IsCancelRequested), which need none.
// The run state changes only under the mutex, so each check-then-set below
// sees no other change between its check and its set. Messages are posted
// while the mutex is held; posting never blocks.
#pragma once

#include "base/StdPath.h"
#include "base/StdRunTimeInfo.h"
#include "base/StdString.h"
#include "shell/core/KivRunTimeReceiver.h"

class CKivRunTimeInfo : public CStdRunTimeInfo
{
public:
    // The base Reset, then ResetShell; publishes the shell's store.
    CKivRunTimeInfo();
    CKivRunTimeInfo(const CKivRunTimeInfo& src);
    CKivRunTimeInfo& operator=(const CKivRunTimeInfo& src);
    ~CKivRunTimeInfo() override;

    // The shell's one store of the process.
    static CKivRunTimeInfo& GetShell();

    // ---- construction and reset (no execution active) ---------------------
    // The base Reset (logging off, separator ';', Idle, log path and messages
    // emptied, start time now), then job number, job count, processed files
    // and file count -1, files removed, job name and info text emptied, no
    // progress window.
    void ResetShell();
    // Under the lock: the job data of the previous run and all messages are
    // cleared; logging state, log path, run state and start time stay.
    void ResetForRun();
    // The receiver of the run messages; not owned; null posts nothing.
    void SetProgressWindow(CKivRunTimeReceiver* pReceiver);
    CKivRunTimeReceiver* GetProgressWindow() const;

    // ---- application and job notifications (each returns whether it acted) --
    // Only when Idle or Stopped: logs "Starting application (%d job%s)...",
    // run state Running, posts KIVWM_RUN_START with the count.
    bool StartApplication(int nCount);
    // Only when Running or CancelRequested: logs "Stopping application..."
    // and "Stopped (warnings: %d, errors: %d, fatals: %d).", run state
    // Stopped, posts KIVWM_RUN_STOP with bCompleted.
    bool StopApplication(bool bCompleted);
    // Only when Running: the next job number, "Starting job '%s'...",
    // posts KIVWM_JOB_START.
    bool StartJob(const CStdString& name);
    // As StartJob with "Skipping job '%s'..."; posts KIVWM_JOB_START and
    // KIVWM_JOB_STOP with 1.
    bool SkipJob(const CStdString& name);
    // Only when Running: "Stopping job '%s'...", posts KIVWM_JOB_STOP.
    bool StopJob(bool bSuccess);

    // Under the lock: the lane's current job becomes nJob (the next StartJob
    // or SkipJob of that lane gives nJob + 1); its files and info text are
    // emptied. Lanes outside 0 .. LANE_COUNT - 1 are ignored.
    void SetLaneJob(int nLane, int nJob);

    // ---- progress ------------------------------------------------------------
    // Only when Running: "Setting job '%s' (%d file%s)...", posts
    // KIVWM_FILE_COUNT.
    bool SetFileCount(int nCount) override;
    void AddFile(const CStdPath& path) override;
    void SetInfoText(const CStdString& text) override;

    // As the base, and each line carries the current job number; a level-0
    // line is stored as "[%s] %s" with its local time. The texts are made
    // before the lock is taken; the time and the job number are stamped
    // under it.
    void AddMessage(const CStdString& text, int nLevel) override;

    // ---- queries -------------------------------------------------------------
    // Empties out first when bClear, then appends copies of the files from
    // index nFrom on.
    void GetFiles(int nFrom, CStdPathArray& out, bool bClear) const;
    CStdString GetInfoText() const;
    CStdString GetJobName() const;
    int GetJobNumber() const;
    int GetJobCount() const;
    int GetProcessedFiles() const;
    int GetFileCount() const;

private:
    void CopyShellFrom(const CKivRunTimeInfo& src);
    // Posts to the receiver when there is one; called with the lock held.
    void PostToWindow(int nMessage, std::int64_t wParam, const CStdString& text = CStdString());

    // The current job of one lane of jobs.
    struct SLane
    {
        int nJob = -1;            // current job, -1 before the first and after the stop
        int nProcessedFiles = -1; // files announced by AddFile
        int nFileCount = -1;      // files the job said it will handle
        CStdPathArray files;      // the current job's files, in order
        CStdString jobName;       // node name of the current job's switch option
        CStdString infoText;
    };

public:
    // The run's own jobs and one branch beside them.
    static constexpr int LANE_COUNT = 2;

private:
    // The calling thread's lane (lane 0 for a lane out of range); called
    // with the lock held.
    SLane& Lane();
    const SLane& Lane() const;

    SLane m_aLanes[LANE_COUNT];
    int m_nJobCount = -1; // jobs of the running application
    CKivRunTimeReceiver* m_pProgressWindow = nullptr;
};

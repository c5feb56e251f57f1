// The command-line run: a project file named on the command line is opened,
// checked, executed on a worker thread and ended, without any window.
//
// CKivConsoleReceiver takes the place of the progress display: it receives
// the run messages of the store and prints the run's messages on the console
// as they are stored (level, job, sentence), from notifications up by
// default.
//
// CKivBatchRun does what the main window does for a command-line project:
// it reads the recent-projects file, opens the project (a failure is
// reported on standard error and ends the program with a non-zero exit
// code), removes the summary an earlier run left unless the project reads
// that file (SetStaleSummary), reports differences between the file and the project's options as
// warnings of the run (the user's file is never rewritten), counts the
// missing I/O directories ("Found %d missing directories. Continuing
// anyway." on standard error), executes the project and waits for the
// worker thread while printing, lets an interrupt or termination signal
// cancel the run (a run that has not ended kCancelGraceSeconds later, or
// that is cancelled a second time, is not waited for: the process ends at
// once with the exit code of a cancelled run),
// prints the run's report (TakeRunReport) once every message is out, and
// finally writes the recent-projects file.
#pragma once

#include "base/StdPath.h"
#include "base/StdRunTimeInfo.h"
#include "base/StdString.h"
#include "shell/core/KivRecentProjects.h"
#include "shell/core/KivRunTimeReceiver.h"

#include <cstdio>

class CKivProject;
class CKivRunTimeInfo;

class CKivConsoleReceiver : public CKivRunTimeReceiver
{
public:
    explicit CKivConsoleReceiver(CKivRunTimeInfo& store, std::FILE* pOut = stdout, int nMinLevel = STDMSG_NOTIFY);

    void SetMinLevel(int nLevel) noexcept { m_nMinLevel = nLevel; }
    int GetMinLevel() const noexcept { return m_nMinLevel; }

    // Prints the messages stored since the last call. Before the run has
    // started (its start message) nothing is printed unless bFinal: the store
    // may still hold messages of an earlier run until the run resets it.
    int PrintNewMessages(bool bFinal);

    bool HasRunStarted() const noexcept { return m_bStarted; }
    bool HasRunStopped() const noexcept { return m_bStopped; }
    // The flag of the stop message: 1 after the last job, 0 when ended early.
    int GetStopFlag() const noexcept { return m_nStopFlag; }

    // "<level> [<job>] <sentence>" with the job number, "-" outside jobs.
    static CStdString FormatMessage(const CStdRunTimeMessage& message);
    // "Auto", "Notify", "Warning", "Error", "Fatal"; the number otherwise.
    static CStdString GetLevelName(int nLevel);

protected:
    void OnRunMessage(const SKivRunMessage& message) override;

private:
    CKivRunTimeInfo& m_store;
    std::FILE* m_pOut;
    int m_nMinLevel;
    int m_nNext = 0; // index of the next message to print
    bool m_bStarted = false;
    bool m_bStopped = false;
    int m_nStopFlag = -1;
};

class CKivBatchRun
{
public:
    CKivBatchRun(CKivProject& project, const CStdString& appName, std::FILE* pOut = stdout, std::FILE* pErr = stderr);

    // The whole run; returns the process exit code.
    int Run();

    // ---- the steps of Run ------------------------------------------------------
    // The recent-projects file, then the project file; false when it could
    // not be opened (reported on the error stream).
    bool Open();
    // Opens the project file into the project; on failure the option tree
    // and the modified flag stay as they were.
    bool LoadProject(const CStdPath& path);
    // Counts the missing I/O directories and reports them on the error
    // stream, one line each after the count; the run goes on.
    int CheckIoStructure();
    // Executes the project on a worker thread and prints its messages until
    // the worker has ended, then the run's report. False when no run could
    // be started.
    bool Execute();
    // The seconds a cancelled run has to end before the process ends
    // without it.
    static constexpr int kCancelGraceSeconds = 2;
    // Writes the recent-projects file.
    void End();

    // Cancels a running execution as the progress dialog's Cancel does: only
    // while the run state is Running, the fatal message "Application is
    // cancelled!", the progress message "Please wait..." and the request.
    static bool RequestCancel(CKivRunTimeInfo& store);

    // The summary an earlier run left: Run removes it once the project file
    // is read (or could not be), unless it is a file the project reads.
    void SetStaleSummary(const CStdPath& summary) { m_staleSummary = summary; }

    CKivRecentProjects& GetRecentProjects() noexcept { return m_recent; }
    void SetMinLevel(int nLevel) noexcept { m_nMinLevel = nLevel; }

private:
    // Removes the summary SetStaleSummary gave (once).
    void RemoveStaleSummary();
    // Turns the load report (missing and obsolete options) into warnings of
    // the coming run.
    void ReportLoadDifferences(const CStdPath& path, const CStdString& report);
    void ReportStartFailure();
    // Prints what is left, says on the error stream that the run is not
    // waited for and ends the process with KIVEXIT_CANCELLED.
    [[noreturn]] void AbandonRun(CKivConsoleReceiver& receiver, const CStdString& reason);

    CKivProject& m_project;
    CStdString m_appName;
    std::FILE* m_pOut;
    std::FILE* m_pErr;
    int m_nMinLevel = STDMSG_NOTIFY;
    CKivRecentProjects m_recent;
    bool m_bOpened = false;
    CStdPath m_staleSummary;
};

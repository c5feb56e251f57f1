#include "shell/core/KivBatchRun.h"

#include "shell/core/KivConsole.h"
#include "shell/core/KivIoStructure.h"
#include "shell/core/KivOptionTree.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunThread.h"
#include "shell/core/KivRunTimeInfo.h"

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <mutex>
#include <optional>

namespace {

// Set by the interrupt and termination signals; the waiting main thread
// turns it into a cancel request (a signal handler may not take the
// store's lock).
volatile std::sig_atomic_t g_nCancelSignal = 0;

extern "C" void OnCancelSignal(int)
{
    g_nCancelSignal = 1;
}

// Routes SIGINT and SIGTERM to the cancel flag while a run is active.
class CCancelSignals
{
public:
    CCancelSignals()
    {
        g_nCancelSignal = 0;
        struct sigaction action
        {
        };
        action.sa_handler = &OnCancelSignal;
        sigemptyset(&action.sa_mask);
        action.sa_flags = 0;
        sigaction(SIGINT, &action, &m_oldInt);
        sigaction(SIGTERM, &action, &m_oldTerm);
    }
    ~CCancelSignals()
    {
        sigaction(SIGINT, &m_oldInt, nullptr);
        sigaction(SIGTERM, &m_oldTerm, nullptr);
    }
    CCancelSignals(const CCancelSignals&) = delete;
    CCancelSignals& operator=(const CCancelSignals&) = delete;

    static bool Take()
    {
        if (g_nCancelSignal == 0)
            return false;
        g_nCancelSignal = 0;
        return true;
    }

private:
    struct sigaction m_oldInt
    {
    };
    struct sigaction m_oldTerm
    {
    };
};

// How often the waiting thread looks at the store when nothing is posted,
// as the progress display's timer does.
constexpr int kPollMilliseconds = 90;

} // namespace

// ============================================================================
// CKivConsoleReceiver
// ============================================================================

CKivConsoleReceiver::CKivConsoleReceiver(CKivRunTimeInfo& store, std::FILE* pOut, int nMinLevel)
    : m_store(store), m_pOut(pOut), m_nMinLevel(nMinLevel)
{
}

CStdString CKivConsoleReceiver::GetLevelName(int nLevel)
{
    switch (nLevel)
    {
    case STDMSG_AUTO:
        return "Auto";
    case STDMSG_NOTIFY:
        return "Notify";
    case STDMSG_WARNING:
        return "Warning";
    case STDMSG_ERROR:
        return "Error";
    case STDMSG_FATAL:
        return "Fatal";
    default:
        return CStdString::StdFormat("%d", nLevel);
    }
}

CStdString CKivConsoleReceiver::FormatMessage(const CStdRunTimeMessage& message)
{
    const CStdString job = message.GetJob() < 0 ? CStdString("-") : message.GetJobText();
    return CStdString::StdFormat("%s [%s] %s", GetLevelName(message.GetLevel()).GetString(), job.GetString(),
                                 message.GetSentence().GetString());
}

int CKivConsoleReceiver::PrintNewMessages(bool bFinal)
{
    if (!m_bStarted && !bFinal)
        return 0;
    CStdRunTimeMessageArray messages;
    m_store.GetMessages(m_nNext, messages, true);
    m_nNext += messages.GetSize();
    int nPrinted = 0;
    for (const CStdRunTimeMessage& message : messages)
    {
        if (message.GetLevel() < m_nMinLevel || m_pOut == nullptr)
            continue;
        const CStdString line = FormatMessage(message);
        std::fprintf(m_pOut, "%s\n", line.GetString());
        ++nPrinted;
    }
    if (m_pOut != nullptr)
        std::fflush(m_pOut);
    return nPrinted;
}

void CKivConsoleReceiver::OnRunMessage(const SKivRunMessage& message)
{
    switch (message.nMessage)
    {
    case KIVWM_RUN_START:
        // The run has reset the store: its messages start at 0.
        m_bStarted = true;
        m_bStopped = false;
        m_nStopFlag = -1;
        m_nNext = 0;
        break;
    case KIVWM_RUN_STOP:
        m_bStopped = true;
        m_nStopFlag = static_cast<int>(message.wParam);
        break;
    default:
        // Job and file progress are in the store's progress messages.
        break;
    }
}

// ============================================================================
// CKivBatchRun
// ============================================================================

CKivBatchRun::CKivBatchRun(CKivProject& project, const CStdString& appName, std::FILE* pOut, std::FILE* pErr)
    : m_project(project), m_appName(appName), m_pOut(pOut), m_pErr(pErr)
{
}

int CKivBatchRun::Run()
{
    if (m_project.IsUndefined())
    {
        std::fprintf(m_pErr, "No project defined!\n");
        return KIVEXIT_FAILED;
    }
    const bool bOpened = Open();
    RemoveStaleSummary();
    if (!bOpened)
        return KIVEXIT_FAILED;
    CheckIoStructure();
    const bool bExecuted = Execute();
    End();
    if (!bExecuted)
        return KIVEXIT_FAILED;
    if (m_project.HasStartFailed())
        ReportStartFailure();
    return m_project.GetExitCode();
}

bool CKivBatchRun::Open()
{
    bool bDefaultsFirst = false;
    m_recent.InitFilePath(m_appName);
    m_recent.Read(bDefaultsFirst);
    // A copy: loading empties the project's file before it sets it again.
    const CStdPath file = m_project.GetFile();
    m_bOpened = LoadProject(file);
    return m_bOpened;
}

void CKivBatchRun::RemoveStaleSummary()
{
    CStdPath summary = m_staleSummary;
    m_staleSummary.Clear();
    if (summary.IsEmpty() || !summary.Exists() || m_project.IsProjectInput(summary))
        return;
    summary.RemoveFile();
}

bool CKivBatchRun::LoadProject(const CStdPath& path)
{
    CKivOptionTree& tree = m_project.GetOptionTree();
    const CKivOptionTree backup(tree);
    const bool bModified = m_project.IsModified();

    m_project.BuildOptionTree();
    CStdString report;
    if (!m_project.Load(path, report))
    {
        tree = backup;
        m_project.SetModified(bModified);
        std::fprintf(m_pErr, "File Open Error ('%s'): %s\n", CKivConsole::PathText(path).GetString(),
                     report.GetString());
        return false;
    }
    if (!report.IsEmpty())
        ReportLoadDifferences(path, report);
    m_project.SetModified(false);
    m_recent.Add(path);
    return true;
}

void CKivBatchRun::ReportLoadDifferences(const CStdPath& path, const CStdString& report)
{
    // The report has headings ("Missing options:", "Options with invalid
    // values:", "Obsolete options:"), each followed by lines
    // "- '<option path>'"; each listed option becomes one warning that names
    // its heading. The file itself stays as the user wrote it.
    m_project.AddRunWarning(CStdString::StdFormat("Project file '%s' does not match the options of the application:",
                                                  CKivConsole::PathText(path).GetString()));
    CStdString::CStringArray lines;
    report.Split('\n', lines);
    CStdString heading;
    for (CStdString line : lines)
    {
        line.TrimRight();
        if (line.IsBlank())
            continue;
        if (line.EndsWith(":"))
        {
            heading = line.Left(line.GetLength() - 1);
            continue;
        }
        if (line.StartsWith("- ") && !heading.IsEmpty())
            m_project.AddRunWarning(heading + ": " + line.MidToEnd(2));
        else
            m_project.AddRunWarning(line);
    }
}

int CKivBatchRun::CheckIoStructure()
{
    CKivIoEntryArray entries;
    CKivIoStructure::Collect(m_project, entries);
    const int nMissing = CKivIoStructure::CountMissing(entries);
    if (nMissing == 0)
        return 0;
    std::fprintf(m_pErr, "Found %d missing directories. Continuing anyway.\n", nMissing);
    for (const SKivIoEntry& entry : entries)
        if (!entry.bExists)
            std::fprintf(m_pErr, "  %s\n", CKivIoStructure::FormatConsoleEntry(m_project, entry).GetString());
    return nMissing;
}

bool CKivBatchRun::RequestCancel(CKivRunTimeInfo& store)
{
    std::lock_guard<std::recursive_mutex> lock(store.GetMutex());
    if (store.GetRunState() != CStdRunTimeInfo::Running)
        return false;
    store.Fatal("Application is cancelled!");
    store.Auto("Please wait...");
    store.RequestCancel();
    return true;
}

bool CKivBatchRun::Execute()
{
    if (m_project.GetType() != KIVPRJ_EXECPRO)
    {
        std::fprintf(m_pErr, "Project type '%s' cannot be executed!\n", m_project.GetTypeText().GetString());
        return false;
    }
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    CKivConsoleReceiver receiver(store, m_pOut, m_nMinLevel);
    store.SetProgressWindow(&receiver);
    store.SetStartTime();

    CCancelSignals signals;
    CKivRunThread thread(&m_project, &receiver);
    if (!thread.Start())
    {
        store.SetProgressWindow(nullptr);
        std::fprintf(m_pErr, "Could not start the run: %s\n", thread.GetError().GetString());
        return false;
    }
    // When the cancel was asked for; a run that has not ended some seconds
    // later is not waited for, nor is one asked a second time.
    std::optional<std::chrono::steady_clock::time_point> cancelled;
    while (!thread.IsFinished())
    {
        receiver.WaitForMessage(kPollMilliseconds);
        if (CCancelSignals::Take())
        {
            RequestCancel(store);
            if (cancelled)
                AbandonRun(receiver, "was cancelled a second time");
            cancelled = std::chrono::steady_clock::now();
        }
        receiver.Dispatch();
        receiver.PrintNewMessages(false);
        if (cancelled && std::chrono::steady_clock::now() - *cancelled > std::chrono::seconds(kCancelGraceSeconds))
            AbandonRun(receiver, CStdString::StdFormat("has not stopped %d seconds after the cancel request",
                                                       kCancelGraceSeconds));
    }
    thread.Wait();
    store.SetProgressWindow(nullptr);
    receiver.Dispatch();
    receiver.PrintNewMessages(true);
    // The report closes the console: every message of the run is out.
    const CStdString report = m_project.TakeRunReport();
    if (!report.IsEmpty() && m_pOut != nullptr)
    {
        std::fputs(report.GetString(), m_pOut);
        std::fflush(m_pOut);
    }
    return true;
}

void CKivBatchRun::AbandonRun(CKivConsoleReceiver& receiver, const CStdString& reason)
{
    receiver.Dispatch();
    receiver.PrintNewMessages(false);
    std::fprintf(m_pErr, "The run %s: the program ends without waiting for it.\n", reason.GetString());
    if (m_pOut != nullptr)
        std::fflush(m_pOut);
    std::fflush(m_pErr);
    // The worker still runs: nothing of this process may be torn down
    // under it, so no destructor runs.
    std::_Exit(KIVEXIT_CANCELLED);
}

void CKivBatchRun::ReportStartFailure()
{
    // The reason is the last error the start left in the store.
    CStdRunTimeMessageArray messages;
    CKivRunTimeInfo::GetShell().GetMessages(0, messages, true);
    for (int i = messages.GetSize() - 1; i >= 0; --i)
    {
        if (messages[i].GetLevel() >= STDMSG_ERROR)
        {
            std::fprintf(m_pErr, "Could not start the application: %s\n", messages[i].GetSentence().GetString());
            return;
        }
    }
    std::fprintf(m_pErr, "Could not start the application!\n");
}

void CKivBatchRun::End()
{
    if (m_bOpened)
        m_recent.Write(m_project.GetFile());
}

#include "shell/core/KivRunTimeInfo.h"

#include <mutex>
#include <utility>
#include <vector>

namespace {

// The shell's store. Its address is taken before it is constructed (by the
// constructor of any store built during static initialisation), which is
// allowed: only the pointer is published.
CKivRunTimeInfo g_shellInfo;

using Lock = std::lock_guard<std::recursive_mutex>;

const char* PluralS(int nCount)
{
    return nCount == 1 ? "" : "s";
}

} // namespace

CKivRunTimeInfo::CKivRunTimeInfo()
{
    ResetShell();
    CStdRunTimeInfo::s_pCurrent = &g_shellInfo;
}

CKivRunTimeInfo::CKivRunTimeInfo(const CKivRunTimeInfo& src) : CStdRunTimeInfo(src)
{
    Lock lock(src.GetMutex());
    CopyShellFrom(src);
}

CKivRunTimeInfo& CKivRunTimeInfo::operator=(const CKivRunTimeInfo& src)
{
    if (this != &src)
    {
        CStdRunTimeInfo::operator=(src);
        std::scoped_lock lock(GetMutex(), src.GetMutex());
        CopyShellFrom(src);
    }
    return *this;
}

CKivRunTimeInfo::~CKivRunTimeInfo()
{
    if (CStdRunTimeInfo::s_pCurrent == this)
        CStdRunTimeInfo::s_pCurrent = nullptr;
}

CKivRunTimeInfo& CKivRunTimeInfo::GetShell()
{
    return g_shellInfo;
}

void CKivRunTimeInfo::CopyShellFrom(const CKivRunTimeInfo& src)
{
    m_nJob = src.m_nJob;
    m_nJobCount = src.m_nJobCount;
    m_nProcessedFiles = src.m_nProcessedFiles;
    m_nFileCount = src.m_nFileCount;
    m_files = src.m_files;
    m_jobName = src.m_jobName;
    m_infoText = src.m_infoText;
    m_pProgressWindow = src.m_pProgressWindow;
}

// ---- reset -------------------------------------------------------------------

void CKivRunTimeInfo::ResetShell()
{
    Lock lock(GetMutex());
    Reset();
    m_nJob = -1;
    m_nJobCount = -1;
    m_nProcessedFiles = -1;
    m_nFileCount = -1;
    m_files.RemoveAll();
    m_jobName.Empty();
    m_infoText.Empty();
    m_pProgressWindow = nullptr;
}

void CKivRunTimeInfo::ResetForRun()
{
    Lock lock(GetMutex());
    m_nJob = -1;
    m_nJobCount = -1;
    m_nProcessedFiles = -1;
    m_nFileCount = -1;
    m_jobName.Empty();
    m_infoText.Empty();
    m_files.RemoveAll();
    m_messages.RemoveAll();
}

void CKivRunTimeInfo::SetProgressWindow(CKivRunTimeReceiver* pReceiver)
{
    Lock lock(GetMutex());
    m_pProgressWindow = pReceiver;
}

CKivRunTimeReceiver* CKivRunTimeInfo::GetProgressWindow() const
{
    Lock lock(GetMutex());
    return m_pProgressWindow;
}

void CKivRunTimeInfo::PostToWindow(int nMessage, std::int64_t wParam, const CStdString& text)
{
    if (m_pProgressWindow != nullptr)
        m_pProgressWindow->Post(nMessage, wParam, text);
}

// ---- application and job notifications -----------------------------------------

bool CKivRunTimeInfo::StartApplication(int nCount)
{
    Lock lock(GetMutex());
    if (m_nRunState != Idle && m_nRunState != Stopped)
        return false;
    // The state goes straight to Running below: it is read without the lock,
    // so a passing Idle would be seen.
    m_nJob = -1;
    m_nJobCount = nCount;
    Auto("Starting application (%d job%s)...", nCount, PluralS(nCount));
    m_nRunState = Running;
    PostToWindow(KIVWM_RUN_START, nCount);
    return true;
}

bool CKivRunTimeInfo::StopApplication(bool bCompleted)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running && m_nRunState != CancelRequested)
        return false;
    m_nJob = -1;
    Auto("Stopping application...");
    const int nWarnings = GetLevelCount(STDMSG_WARNING);
    const int nErrors = GetLevelCount(STDMSG_ERROR);
    const int nFatals = GetLevelCount(STDMSG_FATAL);
    Auto("Stopped (warnings: %d, errors: %d, fatals: %d).", nWarnings, nErrors, nFatals);
    m_nRunState = Stopped;
    PostToWindow(KIVWM_RUN_STOP, bCompleted ? 1 : 0);
    return true;
}

bool CKivRunTimeInfo::StartJob(const CStdString& name)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    ++m_nJob;
    Auto("Starting job '%s'...", name.GetString());
    m_jobName = name;
    m_infoText.Empty();
    m_nProcessedFiles = 0;
    m_files.RemoveAll();
    PostToWindow(KIVWM_JOB_START, m_nJob, m_jobName);
    return true;
}

bool CKivRunTimeInfo::SkipJob(const CStdString& name)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    ++m_nJob;
    Auto("Skipping job '%s'...", name.GetString());
    m_jobName = name;
    m_infoText.Empty();
    m_nProcessedFiles = 0;
    m_files.RemoveAll();
    PostToWindow(KIVWM_JOB_START, m_nJob, m_jobName);
    PostToWindow(KIVWM_JOB_STOP, 1);
    return true;
}

bool CKivRunTimeInfo::StopJob(bool bSuccess)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    Auto("Stopping job '%s'...", m_jobName.GetString());
    PostToWindow(KIVWM_JOB_STOP, bSuccess ? 1 : 0);
    return true;
}

// ---- progress ----------------------------------------------------------------------

bool CKivRunTimeInfo::SetFileCount(int nCount)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    Auto("Setting job '%s' (%d file%s)...", m_jobName.GetString(), nCount, PluralS(nCount));
    m_nProcessedFiles = 0;
    m_nFileCount = nCount;
    m_files.RemoveAll();
    PostToWindow(KIVWM_FILE_COUNT, nCount);
    return true;
}

void CKivRunTimeInfo::AddFile(const CStdPath& path)
{
    Lock lock(GetMutex());
    m_files.Add(path);
    // Outside a job the counter still stands at its reset value.
    if (m_nProcessedFiles < 0)
        m_nProcessedFiles = 0;
    ++m_nProcessedFiles;
}

void CKivRunTimeInfo::SetInfoText(const CStdString& text)
{
    Lock lock(GetMutex());
    m_infoText = text;
}

// ---- messages ------------------------------------------------------------------------

namespace {

// "[%s] " with the local time of nTime: what a level-0 line is prefixed with.
CStdString TimePrefix(std::int64_t nTime)
{
    return "[" + CStdRunTimeMessage::FormatTimeText(nTime) + "] ";
}

} // namespace

void CKivRunTimeInfo::AddMessage(const CStdString& text, int nLevel)
{
    // The lines and their texts are made before the lock is taken; the lock
    // covers the time stamp, the job number and the store only.
    std::vector<CStdRunTimeMessage> messages;
    BuildMessages(text, nLevel, messages);
    if (messages.empty())
        return;
    const bool bAuto = nLevel == STDMSG_AUTO;
    const std::int64_t nBuilt = messages.front().GetTime();
    CStdString prefix;
    if (bAuto)
    {
        prefix = TimePrefix(nBuilt);
        for (CStdRunTimeMessage& message : messages)
            message.SetText(prefix + message.GetText());
    }

    Lock lock(GetMutex());
    // Stamped under the lock, so that times never go backwards in the stored
    // order. A level-0 text shows the stored time: when the clock has turned
    // to the next second since the text was made, it is made again.
    const std::int64_t nTime = CStdRunTimeMessage::Now();
    if (bAuto && nTime != nBuilt)
    {
        const CStdString stamped = TimePrefix(nTime);
        for (CStdRunTimeMessage& message : messages)
            message.SetText(stamped + message.GetText().Mid(prefix.GetLength()));
    }
    for (CStdRunTimeMessage& message : messages)
    {
        message.SetTime(nTime);
        message.SetJob(m_nJob);
        StoreMessage(std::move(message));
    }
}

// ---- queries -------------------------------------------------------------------------

void CKivRunTimeInfo::GetFiles(int nFrom, CStdPathArray& out, bool bClear) const
{
    Lock lock(GetMutex());
    if (bClear)
        out.RemoveAll();
    if (nFrom < 0)
        nFrom = 0;
    for (int i = nFrom; i < m_files.GetSize(); ++i)
        out.Add(m_files[i]);
}

CStdString CKivRunTimeInfo::GetInfoText() const
{
    Lock lock(GetMutex());
    return m_infoText;
}

CStdString CKivRunTimeInfo::GetJobName() const
{
    Lock lock(GetMutex());
    return m_jobName;
}

int CKivRunTimeInfo::GetJobNumber() const
{
    Lock lock(GetMutex());
    return m_nJob;
}

int CKivRunTimeInfo::GetJobCount() const
{
    Lock lock(GetMutex());
    return m_nJobCount;
}

int CKivRunTimeInfo::GetProcessedFiles() const
{
    Lock lock(GetMutex());
    return m_nProcessedFiles;
}

int CKivRunTimeInfo::GetFileCount() const
{
    Lock lock(GetMutex());
    return m_nFileCount;
}

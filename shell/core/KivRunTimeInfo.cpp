/*
 * Holds what a run reports about itself: its state, the job count, the messages and, for each
 * lane, the current job with its files. A working thread's call picks the lane by its thread
 * number, changes it under the store's recursive mutex, logs a line and posts a message to the
 * progress window. StartApplication has to succeed first, since the job calls and SetFileCount
 * return false unless the state is Running; StopApplication closes the run. Lane queries answer
 * for the calling thread's lane, not for the run as a whole.
 */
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
    // Whichever store is being built, the pointer goes to the shell's store and not to this one.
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
        // The base part is assigned before the two locks below are taken.
        CStdRunTimeInfo::operator=(src);
        // Locks both stores without a fixed order, so that a = b and b = a on two threads cannot
        // block each other.
        std::scoped_lock lock(GetMutex(), src.GetMutex());
        CopyShellFrom(src);
    }
    return *this;
}

CKivRunTimeInfo::~CKivRunTimeInfo()
{
    // Destroying a copy leaves the pointer to the shell's store in place.
    if (CStdRunTimeInfo::s_pCurrent == this)
        CStdRunTimeInfo::s_pCurrent = nullptr;
}

CKivRunTimeInfo& CKivRunTimeInfo::GetShell()
{
    return g_shellInfo;
}

// Takes no lock itself: the copy constructor holds the source's lock, the assignment holds both.
// The receiver pointer is copied too, so a copy posts to the same window.
void CKivRunTimeInfo::CopyShellFrom(const CKivRunTimeInfo& src)
{
    for (int i = 0; i < LANE_COUNT; ++i)
        m_aLanes[i] = src.m_aLanes[i];
    m_nJobCount = src.m_nJobCount;
    m_pProgressWindow = src.m_pProgressWindow;
}

// ---- reset -------------------------------------------------------------------

void CKivRunTimeInfo::ResetShell()
{
    Lock lock(GetMutex());
    Reset();
    for (SLane& lane : m_aLanes)
        lane = SLane();
    m_nJobCount = -1;
    m_pProgressWindow = nullptr;
}

// Unlike ResetShell this leaves the run state and the progress window alone, so a window attached
// before the run goes on receiving its messages.
void CKivRunTimeInfo::ResetForRun()
{
    Lock lock(GetMutex());
    for (SLane& lane : m_aLanes)
        lane = SLane();
    m_nJobCount = -1;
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

// Numbers outside 1 to LANE_COUNT - 1 fall back to lane 0, so the index stays in range. The result
// is a reference into the store, and the caller must hold the lock while using it.
CKivRunTimeInfo::SLane& CKivRunTimeInfo::Lane()
{
    const int nLane = GetThreadLane();
    return m_aLanes[nLane > 0 && nLane < LANE_COUNT ? nLane : 0];
}

const CKivRunTimeInfo::SLane& CKivRunTimeInfo::Lane() const
{
    const int nLane = GetThreadLane();
    return m_aLanes[nLane > 0 && nLane < LANE_COUNT ? nLane : 0];
}

void CKivRunTimeInfo::SetLaneJob(int nLane, int nJob)
{
    Lock lock(GetMutex());
    if (nLane < 0 || nLane >= LANE_COUNT)
        return;
    SLane& lane = m_aLanes[nLane];
    // StartJob increments before use: after SetLaneJob(2, 4) the next job started on lane 2 is
    // number 5.
    lane.nJob = nJob;
    lane.files.RemoveAll();
    lane.infoText.Empty();
}

// Called with the lock held, which keeps the pointer stable and the posts in the order of the
// changes.
void CKivRunTimeInfo::PostToWindow(int nMessage, std::int64_t wParam, const CStdString& text)
{
    if (m_pProgressWindow != nullptr)
        m_pProgressWindow->Post(nMessage, wParam, text);
}

// ---- application and job notifications -----------------------------------------

bool CKivRunTimeInfo::StartApplication(int nCount)
{
    Lock lock(GetMutex());
    // A run that is going on or being cancelled cannot be started again.
    if (m_nRunState != Idle && m_nRunState != Stopped)
        return false;
    // The state goes straight to Running below: it is read without the lock,
    // so a passing Idle would be seen.
    for (SLane& lane : m_aLanes)
        lane.nJob = -1;
    m_nJobCount = nCount;
    Auto("Starting application (%d job%s)...", nCount, PluralS(nCount));
    m_nRunState = Running;
    PostToWindow(KIVWM_RUN_START, nCount);
    return true;
}

bool CKivRunTimeInfo::StopApplication(bool bCompleted)
{
    Lock lock(GetMutex());
    // A cancelled run still has to be closed here, hence the second state; the job calls accept
    // Running alone.
    if (m_nRunState != Running && m_nRunState != CancelRequested)
        return false;
    for (SLane& lane : m_aLanes)
        lane.nJob = -1;
    Auto("Stopping application...");
    const int nWarnings = GetLevelCount(STDMSG_WARNING);
    const int nErrors = GetLevelCount(STDMSG_ERROR);
    const int nFatals = GetLevelCount(STDMSG_FATAL);
    Auto("Stopped (warnings: %d, errors: %d, fatals: %d).", nWarnings, nErrors, nFatals);
    // Set before the post, so that a window reacting to the message already reads Stopped.
    m_nRunState = Stopped;
    PostToWindow(KIVWM_RUN_STOP, bCompleted ? 1 : 0);
    return true;
}

bool CKivRunTimeInfo::StartJob(const CStdString& name)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    SLane& lane = Lane();
    // StartApplication left -1, so a lane's first job becomes 0. SkipJob counts in the same way,
    // which keeps the numbers in step with the job list when jobs are left out.
    ++lane.nJob;
    Auto("Starting job '%s'...", name.GetString());
    lane.jobName = name;
    lane.infoText.Empty();
    lane.nProcessedFiles = 0;
    lane.files.RemoveAll();
    PostToWindow(KIVWM_JOB_START, lane.nJob, lane.jobName);
    return true;
}

bool CKivRunTimeInfo::SkipJob(const CStdString& name)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    SLane& lane = Lane();
    ++lane.nJob;
    Auto("Skipping job '%s'...", name.GetString());
    lane.jobName = name;
    lane.infoText.Empty();
    lane.nProcessedFiles = 0;
    lane.files.RemoveAll();
    PostToWindow(KIVWM_JOB_START, lane.nJob, lane.jobName);
    // The window gets a start and a stop at once, with the value StopJob sends for success.
    PostToWindow(KIVWM_JOB_STOP, 1);
    return true;
}

bool CKivRunTimeInfo::StopJob(bool bSuccess)
{
    Lock lock(GetMutex());
    // After a cancel request nothing is logged or posted here. The lane keeps its name and files
    // until the next job starts.
    if (m_nRunState != Running)
        return false;
    Auto("Stopping job '%s'...", Lane().jobName.GetString());
    PostToWindow(KIVWM_JOB_STOP, bSuccess ? 1 : 0);
    return true;
}

// ---- progress ----------------------------------------------------------------------

bool CKivRunTimeInfo::SetFileCount(int nCount)
{
    Lock lock(GetMutex());
    if (m_nRunState != Running)
        return false;
    SLane& lane = Lane();
    Auto("Setting job '%s' (%d file%s)...", lane.jobName.GetString(), nCount, PluralS(nCount));
    // Counting starts afresh, so files added between StartJob and this call no longer show.
    lane.nProcessedFiles = 0;
    lane.nFileCount = nCount;
    lane.files.RemoveAll();
    PostToWindow(KIVWM_FILE_COUNT, nCount);
    return true;
}

void CKivRunTimeInfo::AddFile(const CStdPath& path)
{
    Lock lock(GetMutex());
    // Not tied to the run state, unlike the job calls: files are recorded after a cancel request
    // too.
    SLane& lane = Lane();
    lane.files.Add(path);
    // Outside a job the counter still stands at its reset value.
    if (lane.nProcessedFiles < 0)
        lane.nProcessedFiles = 0;
    ++lane.nProcessedFiles;
}

void CKivRunTimeInfo::SetInfoText(const CStdString& text)
{
    Lock lock(GetMutex());
    Lane().infoText = text;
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
    // An empty result would make front() below invalid.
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
        // Cuts off the old prefix by its length before adding the new one. A text made in second
        // 100 but stored in second 101 shows 101, the same time that SetTime stores.
        for (CStdRunTimeMessage& message : messages)
            message.SetText(stamped + message.GetText().Mid(prefix.GetLength()));
    }
    // Read once from the calling thread's lane, so all lines of one text carry the same job; the
    // lock held over the loop keeps them together in the store.
    const int nJob = Lane().nJob;
    for (CStdRunTimeMessage& message : messages)
    {
        message.SetTime(nTime);
        message.SetJob(nJob);
        StoreMessage(std::move(message));
    }
}

// ---- queries -------------------------------------------------------------------------

void CKivRunTimeInfo::GetFiles(int nFrom, CStdPathArray& out, bool bClear) const
{
    // A reader can fetch just what is new: with 5 files and nFrom = 3 it gets indexes 3 and 4, and
    // with bClear false they are appended to out. A start beyond the end adds nothing.
    Lock lock(GetMutex());
    if (bClear)
        out.RemoveAll();
    if (nFrom < 0)
        nFrom = 0;
    const CStdPathArray& files = Lane().files;
    for (int i = nFrom; i < files.GetSize(); ++i)
        out.Add(files[i]);
}

CStdString CKivRunTimeInfo::GetInfoText() const
{
    Lock lock(GetMutex());
    // The copy is made while the lock is held, so the caller's text does not change with the lane.
    return Lane().infoText;
}

CStdString CKivRunTimeInfo::GetJobName() const
{
    Lock lock(GetMutex());
    return Lane().jobName;
}

int CKivRunTimeInfo::GetJobNumber() const
{
    Lock lock(GetMutex());
    // -1 as long as the lane has started no job in this run.
    return Lane().nJob;
}

int CKivRunTimeInfo::GetJobCount() const
{
    Lock lock(GetMutex());
    // Belongs to the whole run and not to a lane, so every thread gets the same value; -1 after a
    // reset.
    return m_nJobCount;
}

int CKivRunTimeInfo::GetProcessedFiles() const
{
    Lock lock(GetMutex());
    return Lane().nProcessedFiles;
}

int CKivRunTimeInfo::GetFileCount() const
{
    Lock lock(GetMutex());
    return Lane().nFileCount;
}

/*
 * Turns the state of one run into the texts, bars, counters and message rows that a progress
 * window displays. Start clears what the last run left and launches the worker. After that Tick
 * drives the display: it passes queued messages to OnRunMessage, then copies new files and
 * messages from the store. Two positions tie these copies to the store, the files fetched for the
 * current job and the number of messages held, so a handler that resets one decides where the next
 * fetch begins. The view learns of changes through Notify, which carries a set of CHANGED_ flags.
 */
#include "shell/dialogs/KivProgressLogic.h"

#include "base/StdProcess.h"
#include "shell/core/KivProject.h"
#include "shell/core/KivRunThread.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/dialogs/KivDialogHost.h"
#include "shell/dialogs/KivPathText.h"

#include <ctime>
#include <mutex>

namespace {

const char* const CONFIRM = "Confirm";

} // namespace

CKivProgressLogic::CKivProgressLogic() = default;

// Detaches only while the store still points here, so a window attached later keeps its place.
// Detaching comes before the wait, and no cancel is requested, so destruction blocks until the
// worker ends by itself.
CKivProgressLogic::~CKivProgressLogic()
{
    if (CKivRunTimeInfo::GetShell().GetProgressWindow() == this)
        CKivRunTimeInfo::GetShell().SetProgressWindow(nullptr);
    WaitForWorker();
}

void CKivProgressLogic::SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner)
{
    m_pProject = pProject;
    m_pOwner = pOwner;
}

void CKivProgressLogic::Attach()
{
    CKivRunTimeInfo::GetShell().SetProgressWindow(this);
}

std::int64_t CKivProgressLogic::Now()
{
    return static_cast<std::int64_t>(std::time(nullptr));
}

// Negative spans, possible when the system clock is set back, count as 0. Example: 3725 seconds
// give 1 hour, 62 - 60 = 2 minutes and 3725 % 60 = 5 seconds, so "01:02:05".
CStdString CKivProgressLogic::FormatTime(std::int64_t nSeconds)
{
    if (nSeconds < 0)
        nSeconds = 0;
    const std::int64_t nHours = nSeconds / 3600;
    const std::int64_t nMinutes = nSeconds / 60 - nHours * 60;
    return CStdString::StdFormat("%02lld:%02lld:%02lld", static_cast<long long>(nHours),
                                 static_cast<long long>(nMinutes), static_cast<long long>(nSeconds % 60));
}

CStdString CKivProgressLogic::FormatSize(std::int64_t nBytes)
{
    // Adding 1023 before the division rounds up: 1 byte gives 1, 0 bytes give 0, and 1536000 bytes
    // give 1500.
    const std::int64_t nKilo = (nBytes + 1023) / 1024;
    CStdString digits = CStdString::StdFormat("%lld", static_cast<long long>(nKilo < 0 ? 0 : nKilo));
    CStdString text;
    const int n = digits.GetLength();
    for (int i = 0; i < n; ++i)
    {
        // A dot goes in where the digits still to come are a multiple of three. For "1234567" that
        // is before index 1 (6 left) and index 4 (3 left), giving "1.234.567"; i > 0 prevents a
        // leading dot for lengths such as 3 or 6.
        if (i > 0 && (n - i) % 3 == 0)
            text += ".";
        text += digits.Mid(i, 1);
    }
    return text;
}

void CKivProgressLogic::Notify(int nWhat) const
{
    if (m_changed)
        m_changed(nWhat);
}

// ---- the run ----------------------------------------------------------------------------

bool CKivProgressLogic::Start()
{
    if (m_pProject == nullptr)
        return false;
    // Only one run at a time: the previous worker has ended (its run
    // stopped) before the owner can start another.
    WaitForWorker();
    Attach();
    CKivRunTimeInfo::GetShell().SetStartTime();
    // A value other than 0 also tells OnRunStart that the start time is already set, so it keeps
    // this one.
    m_nRunStart = Now();
    // Nothing of the previous run stays: until the first job starts, its
    // time counts from the run's start, a cancelled run's job and file rows
    // are cleared, and Shutdown is off until it is confirmed for this run.
    m_nJobStart = m_nRunStart;
    m_totalTime = m_jobTime = "00:00:00";
    m_jobName.Empty();
    m_plainJobName.Empty();
    m_infoText.Empty();
    m_jobCounter = m_fileCounter = "-/-";
    m_nJobsStarted = m_nJobCount = m_nFileCount = 0;
    m_jobBar = m_fileBar = SKivProgressBar();
    ClearFileRow();
    m_rows.clear();
    m_messages.clear();
    m_nSelectedRow = -1;
    m_anLevelCounts = {0, 0, 0, 0, 0};
    m_bLogSaved = false;
    m_bRunEnded = false;
    m_bShutdown = false;

    m_caption = m_pProject->GetName() + " - " +
                (m_pProject->GetFile().IsEmpty() ? CStdString("Default") : m_pProject->GetFile().GetFileName());
    if (m_pProject->IsModified())
        m_caption += " *";
    m_nFrame = (m_nFrame + 1) % 8;
    m_nIcon = IDLE_ICON;
    m_nIconState = 0;
    for (CStdString& count : m_countTexts)
        count = "0";
    m_bScrollEnabled = true;
    m_bShutdownEnabled = HasShutdownCommand();
    m_bSaveEnabled = false;
    m_bDoneEnabled = false;
    m_bCancelEnabled = true;
    m_bJobOpen = false;
    SetScroll(true);
    // The view drops the old rows here, before the new worker can produce anything.
    Notify(CHANGED_TEXTS | CHANGED_ROWS);

    m_pWorker = std::make_unique<CKivRunThread>(m_pProject, nullptr);
    if (!m_pWorker->Start())
    {
        // Without a worker no stop message will arrive to enable the buttons, so Save and Done are
        // given back here.
        m_pWorker.reset();
        m_bSaveEnabled = m_bDoneEnabled = true;
        m_bScrollEnabled = m_bShutdownEnabled = false;
        Notify(CHANGED_TEXTS);
        return false;
    }
    return true;
}

void CKivProgressLogic::WaitForWorker()
{
    if (m_pWorker)
    {
        m_pWorker->Wait();
        m_pWorker.reset();
    }
}

// The queue comes first because its handlers reset the fetch positions: a job start must set
// m_nFilesFetched to 0 before FetchFiles asks for the files of that job.
void CKivProgressLogic::Tick()
{
    Dispatch();
    const int nState = CKivRunTimeInfo::GetShell().GetRunState();
    UpdateIcon(nState);
    if (nState == CStdRunTimeInfo::Running || nState == CStdRunTimeInfo::CancelRequested)
    {
        const std::int64_t now = Now();
        m_totalTime = FormatTime(now - m_nRunStart);
        m_jobTime = FormatTime(now - m_nJobStart);
        FetchFiles();
        FetchMessages();
        m_infoText = CKivRunTimeInfo::GetShell().GetInfoText();
        // Rebuilt from the plain name on each tick, so information texts replace each other
        // instead of piling up.
        m_jobName = m_infoText.IsEmpty() ? m_plainJobName : m_plainJobName + " - " + m_infoText;
    }
    else if (nState == CStdRunTimeInfo::Stopped && m_pProject != nullptr && m_pProject->IsFromCommandLine() &&
             m_bRunEnded)
        OnDone();
    Notify(CHANGED_TEXTS);
}

void CKivProgressLogic::OnRunMessage(const SKivRunMessage& message)
{
    switch (message.nMessage)
    {
    case KIVWM_RUN_START:
        OnRunStart(static_cast<int>(message.wParam));
        break;
    case KIVWM_JOB_START:
        OnJobStart(message.text);
        break;
    case KIVWM_JOB_STOP:
        OnJobStop(message.wParam != 0);
        break;
    case KIVWM_FILE_COUNT:
        OnFileCount(static_cast<int>(message.wParam));
        break;
    case KIVWM_RUN_STOP:
        OnRunStop(message.wParam != 0);
        break;
    default:
        break;
    }
    Notify(CHANGED_TEXTS);
}

void CKivProgressLogic::OnRunStart(int nJobCount)
{
    // A run this dialog did not start itself counts from its first message.
    if (m_nRunStart == 0)
        m_nRunStart = Now();
    m_nJobsStarted = 0;
    m_nJobCount = nJobCount;
    // The store was reset for this run: the copy starts again.
    m_messages.clear();
    m_rows.clear();
    m_anLevelCounts = {0, 0, 0, 0, 0};
    for (CStdString& count : m_countTexts)
        count = "0";
    m_totalTime = "00:00:00";
    m_jobCounter = CStdString::StdFormat("0/%d", nJobCount);
    m_jobBar = {nJobCount, 0};
    Notify(CHANGED_ROWS);
}

// The job bar advances when a job starts, not when it ends, and so agrees with the counter: the
// first of four jobs shows "1/4" and position 1 of 4 while it is running.
void CKivProgressLogic::OnJobStart(const CStdString& name)
{
    ++m_nJobsStarted;
    m_plainJobName = name;
    m_jobName = name;
    m_infoText.Empty();
    m_nFilesProcessed = 0;
    m_nFileCount = 0;
    m_nFilesFetched = 0;
    m_jobCounter = CStdString::StdFormat("%d/%d", m_nJobsStarted, m_nJobCount);
    m_jobTime = "00:00:00";
    m_nJobStart = Now();
    m_bJobOpen = true;
    m_fileCounter = "0/0";
    ++m_jobBar.nPosition;
    m_fileBar = {0, 0};
}

void CKivProgressLogic::ClearFileRow()
{
    m_fileName.Empty();
    m_directory.Empty();
    m_size.Empty();
    m_nFilesProcessed = 0;
    m_nFilesFetched = 0;
}

// After a failed job the file row and counter stay as they are, so the user can see which file was
// reached last.
void CKivProgressLogic::OnJobStop(bool bSuccess)
{
    // The files of the ended job stay in the store's list until the next
    // job starts: none of them is taken again for the empty file row.
    m_bJobOpen = false;
    if (!bSuccess)
        return;
    ClearFileRow();
    m_fileCounter = "-/-";
    m_nFileCount = 0;
}

// ClearFileRow also sets the fetch position to 0, so the next FetchFiles reads the store's list
// from its first file and counts against the new total.
void CKivProgressLogic::OnFileCount(int nCount)
{
    m_bJobOpen = true;
    m_nFileCount = nCount;
    ClearFileRow();
    m_fileCounter = CStdString::StdFormat("0/%d", nCount);
    m_fileBar = {nCount, 0};
}

void CKivProgressLogic::OnRunStop(bool bCompleted)
{
    // The files and messages the run left since the last tick.
    FetchFiles();
    FetchMessages();
    // The end state stays to be read: the last job, its counts, the run's
    // and the job's whole times. A run that ended by a job keeps the point
    // where it stopped; a completed one shows every job done.
    const std::int64_t now = Now();
    m_totalTime = FormatTime(now - m_nRunStart);
    // If no job ever started, the job time keeps its "00:00:00" instead of repeating the run's
    // time.
    if (m_nJobsStarted > 0)
        m_jobTime = FormatTime(now - m_nJobStart);
    m_infoText.Empty();
    m_jobName = m_plainJobName;
    if (bCompleted)
        m_jobBar.nPosition = m_jobBar.nRange;
    m_jobCounter = CStdString::StdFormat("%d/%d", m_nJobsStarted, m_nJobCount);
    // Cancel has nothing left to stop.
    m_bCancelEnabled = false;
    m_bScrollEnabled = false;
    m_bShutdownEnabled = false;
    m_bSaveEnabled = true;
    m_bDoneEnabled = true;
    m_bScroll = false;
    m_bRunEnded = true;
    // The owner hears of the end before the shutdown command is started.
    KivSendToOwner(m_pOwner, KIVWM_RUN_STOP, bCompleted ? 1 : 0);
    if (m_bShutdown)
        RunShutdownCommand();
}

void CKivProgressLogic::RunShutdownCommand()
{
    CStdProcess process = CStdProcessBuilder().WithCommandLine(m_shutdownCommand).Spawn();
    if (process.GetProcessId() <= 0 && m_pHost != nullptr)
        m_pHost->ShowMessage("Could not shutdown system!", "Notification", KIVMB_WARNING);
    process.CloseHandles();
}

// Takes the files added since the last fetch and leaves the newest one in the file row. The lock
// covers only the copying; the file lengths are read after it is released, so slow disk access
// does not hold up the worker.
void CKivProgressLogic::FetchFiles()
{
    if (!m_bJobOpen)
        return;
    CStdPathArray files;
    {
        std::lock_guard<std::recursive_mutex> lock(CKivRunTimeInfo::GetShell().GetMutex());
        CKivRunTimeInfo::GetShell().GetFiles(m_nFilesFetched, files, true);
    }
    for (int i = 0; i < files.GetSize(); ++i)
    {
        CStdPath file = files[i];
        ++m_fileBar.nPosition;
        // m_nFilesFetched stays fixed during the loop and is advanced after it. With 3 fetched and
        // 2 new files this gives 4 and 5; if only 4 were announced, the second file raises the
        // count and the bar's range to 5, showing "5/5".
        m_nFilesProcessed = m_nFilesFetched + i + 1;
        // A job that announced fewer files (or none) than it takes: the
        // count grows with them, so the counter never shows more done than
        // there are.
        if (m_nFilesProcessed > m_nFileCount)
        {
            m_nFileCount = m_nFilesProcessed;
            m_fileBar.nRange = m_nFileCount;
        }
        m_size = FormatSize(file.GetFileLength()) + " kB";
        m_fileName = file.GetFileName();
        m_directory = KivShowPath(file.GetDirectory());
        m_fileCounter = CStdString::StdFormat("%d/%d", m_nFilesProcessed, m_nFileCount);
    }
    m_nFilesFetched += files.GetSize();
}

SKivProgressRow CKivProgressLogic::MakeRow(int nMessage) const
{
    const CStdRunTimeMessage& message = m_messages[nMessage];
    SKivProgressRow row;
    row.nMessage = nMessage;
    row.nLevel = message.GetLevel();
    row.time = message.GetElapsedText(CKivRunTimeInfo::GetShell().GetStartTime());
    row.job = message.GetJob() < 0 ? CStdString("-") : CStdString::StdFormat("%d", message.GetJob());
    row.text = message.GetSentence();
    return row;
}

// The size of the copy is the position of the next message to fetch. Nothing may therefore be left
// out of m_messages, not even a message that gets no row.
void CKivProgressLogic::FetchMessages()
{
    CStdRunTimeMessageArray fresh;
    {
        std::lock_guard<std::recursive_mutex> lock(CKivRunTimeInfo::GetShell().GetMutex());
        CKivRunTimeInfo::GetShell().GetMessages(static_cast<int>(m_messages.size()), fresh, true);
    }
    // A selected row means the user is reading, so following the end is switched off before new
    // rows are reported.
    if (m_nSelectedRow >= 0)
        SetScroll(false);
    bool bRows = false;
    for (int i = 0; i < fresh.GetSize(); ++i)
    {
        m_messages.push_back(fresh[i]);
        int nLevel = fresh[i].GetLevel();
        // A level outside the arrays has no counter or row, but its message has already been
        // copied, which keeps the positions aligned.
        if (nLevel < 0 || nLevel >= LEVELS)
            continue;
        ++m_anLevelCounts[nLevel];
        m_countTexts[nLevel] = CStdString::StdFormat("%d", m_anLevelCounts[nLevel]);
        // A hidden level is still counted; ToggleLevel builds its rows from m_messages when it is
        // shown again.
        if (m_abShown[nLevel])
        {
            m_rows.push_back(MakeRow(static_cast<int>(m_messages.size()) - 1));
            bRows = true;
        }
    }
    if (bRows)
        Notify(CHANGED_ROWS | (m_bScroll ? CHANGED_SCROLL : 0));
}

void CKivProgressLogic::UpdateIcon(int nState)
{
    m_nFrame = (m_nFrame + 1) % 8;
    switch (nState)
    {
    case CStdRunTimeInfo::Running:
        // A new state starts its animation at the first picture. Later ticks step through the 8
        // frames, so the running icon goes from 3082 to 3089 and back to 3082.
        if (m_nIconState != nState)
            m_nFrame = 0;
        m_nIcon = RUNNING_ICON + m_nFrame;
        break;
    case CStdRunTimeInfo::CancelRequested:
        if (m_nIconState != nState)
            m_nFrame = 0;
        m_nIcon = CANCEL_ICON + m_nFrame;
        break;
    case CStdRunTimeInfo::Stopped:
    {
        // The worst level of the run picks the picture: index 2 from an error upwards, 1 for a
        // warning, 0 for anything below.
        const int nMax = CKivRunTimeInfo::GetShell().GetMaxLevel();
        m_nIcon = STOPPED_ICONS[nMax >= STDMSG_ERROR ? 2 : nMax == STDMSG_WARNING ? 1 : 0];
        break;
    }
    // The idle picture is set only on entering such a state.
    default:
        if (m_nIconState != nState)
            m_nIcon = IDLE_ICON;
        break;
    }
    m_nIconState = nState;
}

// ---- user input ---------------------------------------------------------------------------

void CKivProgressLogic::OnCancel()
{
    if (CKivRunTimeInfo::GetShell().GetRunState() == CStdRunTimeInfo::Stopped)
    {
        OnDone();
        return;
    }
    // The question is asked without the lock, so the run goes on while it is open. Without a host
    // there is no answer and nothing is cancelled.
    if (m_pHost == nullptr || m_pHost->Ask(CANCEL_QUESTION, CONFIRM, KIVMB_WARNING, false) != KIVANS_YES)
        return;
    CKivRunTimeInfo& store = CKivRunTimeInfo::GetShell();
    std::lock_guard<std::recursive_mutex> lock(store.GetMutex());
    // The run may have stopped while the user was deciding, or a cancel may already be pending, so
    // the state is read again under the lock. The lock is kept until the messages and the request
    // are all in the store.
    if (store.GetRunState() != CStdRunTimeInfo::Running)
        return;
    store.Fatal("%s", CANCELLED);
    store.Auto("%s", PLEASE_WAIT);
    store.RequestCancel();
}

// Asks only if the messages would be lost, that is, when they were neither saved nor logged by the
// store. Without a host the answer counts as No and the dialog stays open.
bool CKivProgressLogic::OnDone()
{
    if (!m_bLogSaved && !CKivRunTimeInfo::GetShell().IsLogging())
    {
        if (m_pHost == nullptr || m_pHost->Ask(QUIT_QUESTION, CONFIRM, KIVMB_WARNING, false) != KIVANS_YES)
            return false;
    }
    // This blocks until the worker has ended, which is why Start disables Done until the run
    // stops. The owner is told afterwards, when no worker is left.
    WaitForWorker();
    Notify(CHANGED_VISIBLE);
    KivSendToOwner(m_pOwner, KIVWM_PROGRESS_DONE, 0);
    return true;
}

CStdPath CKivProgressLogic::GetSaveFolder() const
{
    CStdPath folder;
    if (m_pProject != nullptr && !m_pProject->GetFile().IsEmpty())
        folder = CStdPath(m_pProject->GetFile().GetDirectory(), true);
    if (folder.IsEmpty())
        folder.SetToCurrentDir();
    else if (!folder.IsRooted())
        folder.MakeAbsolute(CStdPath());
    return folder;
}

// Without a host an existing file is never replaced. A refusal leaves m_bLogSaved as it was, while
// an attempted write sets it to its own result, so a failure also cancels an earlier success.
bool CKivProgressLogic::SaveLog(const CStdPath& path)
{
    if (path.IsEmpty())
        return false;
    // The file dialog does not ask (the desktop's may not be able to):
    // another run's log or any other file is only replaced on Yes.
    if (path.Exists() &&
        (m_pHost == nullptr || m_pHost->Ask(CStdString::StdFormat(REPLACE_QUESTION, KivShowPath(path).GetString()),
                                            CONFIRM, KIVMB_WARNING, false) != KIVANS_YES))
        return false;
    // A failed write is reported and leaves the log unsaved, so Done still
    // asks before the messages are lost.
    m_bLogSaved = CKivRunTimeInfo::GetShell().SaveLog(path);
    if (!m_bLogSaved && m_pHost != nullptr)
        m_pHost->ShowMessage(CStdString("Could not save the log file '") + KivShowPath(path) + "'!", "Error",
                             KIVMB_WARNING);
    return m_bLogSaved;
}

// Switching off needs no question; switching on needs a Yes and therefore a host. The view is
// notified in every case, so a box that was ticked by the click but not confirmed can be set back.
void CKivProgressLogic::OnShutdownClicked()
{
    if (!HasShutdownCommand())
        m_bShutdown = false;
    else if (m_bShutdown)
        m_bShutdown = false;
    else if (m_pHost != nullptr)
    {
        CStdString question = "Shutdown system after completion?";
        question += CKivRunTimeInfo::GetShell().IsLogging() ? "\n\nNote: logging will be saved automatically."
                                                            : "\n\nNote: logging will NOT be saved.";
        m_bShutdown = m_pHost->Ask(question, CONFIRM, KIVMB_WARNING, false) == KIVANS_YES;
    }
    Notify(CHANGED_TEXTS);
}

void CKivProgressLogic::ToggleLevel(int nLevel)
{
    if (nLevel < 0 || nLevel >= LEVELS)
        return;
    m_abShown[nLevel] = !m_abShown[nLevel];
    if (m_abShown[nLevel])
    {
        // Merge the level's messages back in message order.
        std::vector<SKivProgressRow> rows;
        size_t nRow = 0;
        // m_rows is in ascending message order, so one pass is enough. If messages 0 and 2 have
        // the level and row 1 is already shown, the pass makes row 0, takes over row 1 and makes
        // row 2.
        for (int m = 0; m < static_cast<int>(m_messages.size()); ++m)
        {
            if (nRow < m_rows.size() && m_rows[nRow].nMessage == m)
                rows.push_back(m_rows[nRow++]);
            else if (m_messages[m].GetLevel() == nLevel)
                rows.push_back(MakeRow(m));
        }
        m_rows.swap(rows);
    }
    else
        std::erase_if(m_rows, [nLevel](const SKivProgressRow& row) { return row.nLevel == nLevel; });
    // Row positions have shifted, so the old selection would point at another message.
    m_nSelectedRow = -1;
    Notify(CHANGED_ROWS | CHANGED_TEXTS);
}

void CKivProgressLogic::SetScroll(bool bScroll)
{
    m_bScroll = bScroll;
    // A selection left in place would make the next FetchMessages switch scrolling off again.
    if (bScroll)
        m_nSelectedRow = -1;
    Notify(CHANGED_TEXTS | (bScroll ? CHANGED_SCROLL : 0));
}

// CKivProgressLogic: the progress dialog without the toolkit.
//
// The progress dialog starts the one worker thread of a run (Start) and
// follows the run through two channels only: the run messages that the
// shell's store posts into this receiver's queue (run start, job start,
// file count, job stop, run stop) and a poll of the store on a 90 ms timer
// for new messages, processed files, the information text and the run
// state. The view calls Tick on every timer tick: it handles the queued run
// messages first (Dispatch), then polls. Every read of the store happens
// under the store's mutex and takes copies; the worker never reaches the
// view.
//
// What the dialog shows is held here as texts and numbers: the job row
// (name, counter, total time, job bar), the file row (directory, name,
// size, counter, job time, file bar), the message count of each level and
// the message rows of the levels shown. A level hidden and shown again puts
// its rows back in message order.
//
// The owner (the main dialog) is told that the run ended (KIVWM_RUN_STOP)
// and that the dialog was closed with Done (KIVWM_PROGRESS_DONE).
//
// Different from the window it replaces: the bars take any count (not only
// 16-bit ranges); a log that could not be saved is reported and does not
// count as saved; "Shutdown" runs a configured command after the run (the
// process layer, no shell) and is disabled when none is configured. At the
// end of a run the dialog keeps the last job, its counts and the run's
// whole time, and Cancel is disabled (Escape still closes it as Done).
#pragma once

#include "base/StdArray.h"
#include "base/StdPath.h"
#include "base/StdRunTimeInfo.h"
#include "base/StdString.h"
#include "shell/core/KivRunTimeReceiver.h"

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class CKivProject;
class CKivRunThread;
class IKivDialogHost;

struct SKivProgressRow
{
    int nMessage = 0;       // index in the dialog's copy of the messages
    int nLevel = 0;         // picture of column 0
    CStdString time;        // column 1: time since the run's start
    CStdString job;         // column 2: job number, "-" outside jobs
    CStdString text;        // column 3: the sentence
};

struct SKivProgressBar
{
    std::int64_t nRange = 0;
    std::int64_t nPosition = 0;
};

class CKivProgressLogic : public CKivRunTimeReceiver
{
public:
    static constexpr const char* CAPTION = "Progress";
    static constexpr int TIMER_ID = 999;
    static constexpr int TIMER_PERIOD_MS = 90; // the poll period of the store
    static constexpr int LEVELS = 5;
    // Pictures of the levels, shown and hidden; the list's level pictures
    // are the shown ones.
    static constexpr int LEVEL_ICONS[LEVELS] = {3067, 3069, 3071, 3063, 3065};
    static constexpr int LEVEL_HIDDEN_ICONS[LEVELS] = {3068, 3070, 3072, 3064, 3066};
    static constexpr int IDLE_ICON = 3081;
    static constexpr int RUNNING_ICON = 3082; // 8 frames
    static constexpr int CANCEL_ICON = 3073;  // 8 frames
    static constexpr int STOPPED_ICONS[3] = {3090, 3091, 3092};
    static constexpr const char* CANCEL_QUESTION = "Cancel application?";
    static constexpr const char* CANCELLED = "Application is cancelled!";
    static constexpr const char* PLEASE_WAIT = "Please wait...";
    static constexpr const char* QUIT_QUESTION = "Quit without saving log file?";
    // Asked before Save writes over a file: "%s" is its path.
    static constexpr const char* REPLACE_QUESTION = "The file '%s' exists already. Replace it?";
    static constexpr const char* LOG_FILTER = "All Files (*.*)|*.*|Comma Separated Values Files (*.csv)|*.csv||";
    static constexpr const char* LOG_TITLE = "Specify Logging File Name";

    // What changed, for the change hook.
    enum : int
    {
        CHANGED_TEXTS = 1,      // labels, bars, counts, buttons, caption, icon
        CHANGED_ROWS = 2,       // the message rows were rebuilt or extended
        CHANGED_VISIBLE = 4,    // the dialog was closed (Done) and hides
        CHANGED_SCROLL = 8      // the last row is to be made visible
    };
    using ChangeHook = std::function<void(int nWhat)>;

    CKivProgressLogic();
    ~CKivProgressLogic() override;

    void SetProject(CKivProject* pProject, CKivRunTimeReceiver* pOwner);
    void SetHost(IKivDialogHost* pHost) { m_pHost = pHost; }
    void SetChangeHook(ChangeHook hook) { m_changed = std::move(hook); }
    // The command run after the run when Shutdown is checked (split into
    // arguments, started without a shell); empty disables Shutdown.
    void SetShutdownCommand(const CStdString& commandLine) { m_shutdownCommand = commandLine; }
    // Becomes the store's receiver of run messages.
    void Attach();

    // ---- the run --------------------------------------------------------------------------
    // Resets the display and starts the worker thread on the project.
    bool Start();
    // The timer: queued run messages, then the poll of the store.
    void Tick();
    // Waits for the worker thread (it ends by itself once the run stopped).
    void WaitForWorker();

    // ---- user input -----------------------------------------------------------------------
    // Cancel and Escape: Done after the run; otherwise the question, and on
    // Yes while the run is still running the cancel request.
    void OnCancel();
    // Done: true when the dialog closes.
    bool OnDone();
    // Save: a chosen path (empty: the user cancelled the file dialog). An
    // existing file is written over only when the user answers Yes to
    // REPLACE_QUESTION; false when nothing was saved.
    bool SaveLog(const CStdPath& path);
    // The folder Save's file dialog opens in: the run's project folder (the
    // project file's; the working folder for a project without a file),
    // never the folder another file dialog used last.
    CStdPath GetSaveFolder() const;
    // The Shutdown box was clicked.
    void OnShutdownClicked();
    void ToggleLevel(int nLevel);
    void SetScroll(bool bScroll);
    // The view reports the selected row (-1 none).
    void SetSelectedRow(int nRow) { m_nSelectedRow = nRow; }

    // ---- what the view shows --------------------------------------------------------------
    CStdString m_caption = CAPTION;
    CStdString m_jobName; // with " - " and the information text when there is one
    CStdString m_jobCounter = "-/-";
    CStdString m_totalTime = "HH:MM:SS";
    CStdString m_directory;
    CStdString m_fileName;
    CStdString m_size;
    CStdString m_fileCounter = "-/-";
    CStdString m_jobTime = "HH:MM:SS";
    std::array<CStdString, LEVELS> m_countTexts = {"0", "0", "0", "0", "0"};
    SKivProgressBar m_jobBar;
    SKivProgressBar m_fileBar;
    bool m_bScroll = true;
    bool m_bShutdown = false;
    bool m_bScrollEnabled = false;
    bool m_bShutdownEnabled = false;
    bool m_bSaveEnabled = true;
    bool m_bDoneEnabled = true;
    bool m_bCancelEnabled = true;
    int m_nIcon = IDLE_ICON;

    const std::vector<SKivProgressRow>& GetRows() const noexcept { return m_rows; }
    bool IsLevelShown(int nLevel) const { return m_abShown[nLevel]; }
    int GetLevelIcon(int nLevel) const { return m_abShown[nLevel] ? LEVEL_ICONS[nLevel] : LEVEL_HIDDEN_ICONS[nLevel]; }
    int GetLevelCount(int nLevel) const { return m_anLevelCounts[nLevel]; }
    int GetMessageCount() const noexcept { return static_cast<int>(m_messages.size()); }
    bool IsLogSaved() const noexcept { return m_bLogSaved; }
    bool HasShutdownCommand() const { return !m_shutdownCommand.IsEmpty(); }
    bool IsRunEnded() const noexcept { return m_bRunEnded; }

    // "%02d:%02d:%02d" of a number of seconds (hours not capped).
    static CStdString FormatTime(std::int64_t nSeconds);
    // Size text of a file length in bytes: kilobytes rounded up, with "."
    // every three digits; a missing file (-1) gives "0".
    static CStdString FormatSize(std::int64_t nBytes);
    static std::int64_t Now();

protected:
    void OnRunMessage(const SKivRunMessage& message) override;

private:
    void OnRunStart(int nJobCount);
    void OnJobStart(const CStdString& name);
    void OnJobStop(bool bSuccess);
    void OnFileCount(int nCount);
    void OnRunStop(bool bCompleted);
    void FetchFiles();
    void FetchMessages();
    void UpdateIcon(int nState);
    void ClearFileRow();
    SKivProgressRow MakeRow(int nMessage) const;
    void Notify(int nWhat) const;
    void RunShutdownCommand();

    CKivProject* m_pProject = nullptr;
    CKivRunTimeReceiver* m_pOwner = nullptr;
    IKivDialogHost* m_pHost = nullptr;
    ChangeHook m_changed;
    CStdString m_shutdownCommand;
    std::unique_ptr<CKivRunThread> m_pWorker;

    CStdString m_infoText;
    CStdString m_plainJobName;
    std::vector<SKivProgressRow> m_rows;
    std::vector<CStdRunTimeMessage> m_messages;
    std::array<bool, LEVELS> m_abShown = {true, true, true, true, true};
    std::array<int, LEVELS> m_anLevelCounts = {0, 0, 0, 0, 0};
    bool m_bLogSaved = false;
    bool m_bRunEnded = false;
    bool m_bJobOpen = false; // between a job's start and its stop
    int m_nSelectedRow = -1;
    int m_nIconState = -1;
    int m_nFrame = 0;
    int m_nJobsStarted = 0;
    int m_nJobCount = 0;
    int m_nFilesProcessed = 0;
    int m_nFileCount = 0;
    int m_nFilesFetched = 0;
    std::int64_t m_nRunStart = 0;
    std::int64_t m_nJobStart = 0;
};

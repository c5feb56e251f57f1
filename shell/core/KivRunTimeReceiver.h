// CKivRunTimeReceiver: where the shell's run-time info sends its run messages.
//
// The worker thread that executes a project must never call into the code
// that shows the run (a window, the console of a batch run). The store
// therefore only posts small messages - run started, job started, file count,
// job ended, run ended - into the receiver's queue, and the receiver drains
// the queue on its own thread and acts on them there. Posting takes only the
// queue's short lock and never waits for the receiver.
//
// Lock order: the store posts while holding its own mutex, so a receiver
// must not hold the queue's lock while it reads the store; Dispatch takes
// the queued messages out first and handles them afterwards.
#pragma once

#include "base/StdString.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

// Message numbers of the shell's GUI and of the run (the application range,
// WM_APP + 8 to WM_APP + 19).
enum : int
{
    KIVWM_SHOW_SETTINGS = 32776,    // main dialog: hide (0) or show (1) the settings window
    KIVWM_SELECT_NODE = 32777,      // main dialog: select an option-tree node
    KIVWM_OPTION_CHANGED = 32778,   // main dialog: an option changed
    KIVWM_INSERT_ELEMENT = 32779,   // main dialog: insert an array element
    KIVWM_DELETE_ELEMENT = 32780,   // main dialog: delete an array element
    KIVWM_FOCUS = 32781,            // main dialog: focus to tree (0) or list (1)
    KIVWM_RUN_START = 32782,        // a run begins; wParam = job count
    KIVWM_RUN_STOP = 32783,         // the run ended; wParam = 1 after the last job, 0 when ended early
    KIVWM_JOB_START = 32784,        // a job begins (started or skipped); text = its name
    KIVWM_JOB_STOP = 32785,         // a job ends; wParam = 1 success or skipped, 0 otherwise
    KIVWM_PROGRESS_DONE = 32786,    // main dialog: the progress display was closed
    KIVWM_FILE_COUNT = 32787        // the job's file list begins; wParam = file count
};

// One posted message. The job-start message carries a copy of the job's
// name taken when it was posted, so the receiver never reads a name that a
// later job has already replaced.
struct SKivRunMessage
{
    int nMessage = 0;
    std::int64_t wParam = 0;
    CStdString text;
};

class CKivRunTimeReceiver
{
public:
    CKivRunTimeReceiver() = default;
    CKivRunTimeReceiver(const CKivRunTimeReceiver&) = delete;
    CKivRunTimeReceiver& operator=(const CKivRunTimeReceiver&) = delete;
    virtual ~CKivRunTimeReceiver();

    // Any thread: queues the message and wakes a waiting receiver.
    void Post(int nMessage, std::int64_t wParam, const CStdString& text = CStdString());

    // Receiver thread: waits up to nMilliseconds until a message is queued or
    // Wake was called (a negative time waits without limit). True when
    // something arrived; a pending wake-up is consumed.
    bool WaitForMessage(int nMilliseconds);
    // Any thread: lets WaitForMessage return, for example when the worker
    // thread has ended.
    void Wake();

    // Receiver thread: takes every queued message, in posting order, and
    // hands each to OnRunMessage. Returns how many were handled.
    int Dispatch();

protected:
    // Called by Dispatch on the receiver's thread, without the queue's lock.
    virtual void OnRunMessage(const SKivRunMessage& message) = 0;

private:
    mutable std::mutex m_mutex;
    std::condition_variable m_cv;
    std::deque<SKivRunMessage> m_queue;
    bool m_bWoken = false;
};

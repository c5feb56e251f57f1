// CKivRunThread: the worker thread of one execution.
//
// It runs the project's Execute and, for a project of type ExecPro, sets the
// store's run state to Stopped at its end. The thread that started it (the
// GUI thread, or the main thread of a command-line run) never runs jobs: it
// follows the run through the receiver's messages and the store, and learns
// that the worker has ended from IsFinished (the receiver is woken then).
#pragma once

#include "base/StdThread.h"

#include <mutex>

class CKivProject;
class CKivRunTimeReceiver;

class CKivRunThread : public CStdThread
{
public:
    // pReceiver (optional) is woken when the execution has ended.
    explicit CKivRunThread(CKivProject* pProject = nullptr, CKivRunTimeReceiver* pReceiver = nullptr);
    ~CKivRunThread() override;

    void Reset() override;
    CStdThread* Clone() const override;
    uint32_t Run() override;

    // True once Execute has returned (and the run state was set).
    bool IsFinished() const;

private:
    CKivRunThread(const CKivRunThread& other);

    CKivProject* m_pProject = nullptr;
    CKivRunTimeReceiver* m_pReceiver = nullptr;
    mutable std::mutex m_mutex;
    bool m_bFinished = false;
};

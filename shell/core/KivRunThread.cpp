/*
 * Runs a project's Execute on a worker thread and reports its end through a flag that the starting
 * thread reads under a mutex.
 */
#include "shell/core/KivRunThread.h"

#include "shell/core/KivProject.h"
#include "shell/core/KivRunTimeInfo.h"
#include "shell/core/KivRunTimeReceiver.h"

CKivRunThread::CKivRunThread(CKivProject* pProject, CKivRunTimeReceiver* pReceiver)
    : m_pProject(pProject), m_pReceiver(pReceiver)
{
}

// The mutex and the finished flag are not copied: a clone starts as not finished.
CKivRunThread::CKivRunThread(const CKivRunThread& other)
    : CStdThread(other), m_pProject(other.m_pProject), m_pReceiver(other.m_pReceiver)
{
}

CKivRunThread::~CKivRunThread()
{
    // Run uses this class's members, so the thread must end before they are destroyed.
    Wait();
}

void CKivRunThread::Reset()
{
    CStdThread::Reset();
    std::lock_guard<std::mutex> lock(m_mutex);
    m_bFinished = false;
}

CStdThread* CKivRunThread::Clone() const
{
    return new CKivRunThread(*this);
}

uint32_t CKivRunThread::Run()
{
    if (m_pProject != nullptr)
    {
        m_pProject->Execute();
        if (m_pProject->GetType() == KIVPRJ_EXECPRO)
            CKivRunTimeInfo::GetShell().SetRunState(CStdRunTimeInfo::Stopped);
    }
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bFinished = true;
    }
    // Woken after the flag is set, so the receiver's thread finds IsFinished true.
    if (m_pReceiver != nullptr)
        m_pReceiver->Wake();
    return 0;
}

bool CKivRunThread::IsFinished() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_bFinished;
}

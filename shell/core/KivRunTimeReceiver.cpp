/*
 * Posting threads append to a queue and signal a condition variable; the receiving thread sleeps
 * on it, then takes the whole queue and handles it. The queue and the wake flag share one mutex.
 */
#include "shell/core/KivRunTimeReceiver.h"

#include <chrono>
#include <utility>

CKivRunTimeReceiver::~CKivRunTimeReceiver() = default;

void CKivRunTimeReceiver::Post(int nMessage, std::int64_t wParam, const CStdString& text)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_queue.push_back(SKivRunMessage{nMessage, wParam, text});
    }
    m_cv.notify_all();
}

bool CKivRunTimeReceiver::WaitForMessage(int nMilliseconds)
{
    std::unique_lock<std::mutex> lock(m_mutex);
    // Tested before sleeping too, so a Post or Wake that came earlier is not missed.
    const auto ready = [this] { return !m_queue.empty() || m_bWoken; };
    bool bReady;
    if (nMilliseconds < 0)
    {
        m_cv.wait(lock, ready);
        bReady = true;
    }
    else
        bReady = m_cv.wait_for(lock, std::chrono::milliseconds(nMilliseconds), ready);
    m_bWoken = false;
    return bReady;
}

void CKivRunTimeReceiver::Wake()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_bWoken = true;
    }
    m_cv.notify_all();
}

int CKivRunTimeReceiver::Dispatch()
{
    std::deque<SKivRunMessage> messages;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        messages.swap(m_queue);
    }
    // Messages posted by a handler go into the emptied m_queue and wait for the next Dispatch.
    for (const SKivRunMessage& message : messages)
        OnRunMessage(message);
    return static_cast<int>(messages.size());
}

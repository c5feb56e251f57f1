// CStdPipe: a producer and a consumer on two threads of their own with a
// bounded first-in first-out queue between them.
//
// Run starts a consumer thread and a producer thread and returns when both
// have ended. The producer callback pushes its items in the order in which
// they are to be consumed; when it returns, the pipe queues its end marker.
// The consumer thread hands every item to the consumer callback, one at a
// time and in push order, until it takes the end marker. At most `capacity`
// entries (the end marker included) wait at once: Push blocks while the
// queue is full, so the producer works ahead by at most that many items.
//
// Items are opaque pointers (null is a valid item); the pipe never owns or
// frees them. An item belongs to the consumer once it has been taken.
// Cancellation is the callbacks' business: a producer that stops pushing
// ends the run once the consumer has drained what was pushed.
#pragma once

#include "base/StdString.h"

#include <condition_variable>
#include <cstdint>
#include <deque>
#include <mutex>

class CStdPipe
{
public:
    using PFNPRODUCER = void (*)(CStdPipe* pPipe, void* pUserData);
    using PFNCONSUMER = void (*)(void* pItem, void* pUserData);

    CStdPipe() = default;
    ~CStdPipe() = default;
    CStdPipe(const CStdPipe&) = delete;
    CStdPipe& operator=(const CStdPipe&) = delete;

    // Runs producer and consumer to completion. Returns false at once,
    // calling neither, when a callback is null or the capacity is below 1.
    // Returns false, with GetError saying why, when a thread cannot be
    // created; every item pushed by then has still reached the consumer.
    // True when both ran: the producer has finished and every item it pushed
    // has been handed to the consumer.
    bool Run(void* pUserData, PFNPRODUCER pfnProducer, PFNCONSUMER pfnConsumer, int nCapacity);

    // Queues an item; blocks while the queue is full. Called by the producer
    // callback during Run.
    void Push(void* pItem);

    // Takes the next item (the end marker included, see IsEndMarker); blocks
    // while the queue is empty. The consumer thread's way to take items.
    void* Pop();

    // True for the end-of-stream entry, whose address no real item has.
    bool IsEndMarker(const void* pItem) const noexcept { return pItem == &m_endMarker; }

    // Why the last Run failed; empty after a run that succeeded.
    const CStdString& GetError() const noexcept { return m_strError; }

private:
    static std::uint32_t ProducerThread(CStdPipe* pPipe);
    static std::uint32_t ConsumerThread(CStdPipe* pPipe);

    void* m_pUserData = nullptr;
    PFNPRODUCER m_pfnProducer = nullptr;
    PFNCONSUMER m_pfnConsumer = nullptr;
    int m_nCapacity = 0;

    // The queue and its two waits (an item is queued, a place is free) are
    // guarded by m_mutex.
    std::mutex m_mutex;
    std::condition_variable m_cvItems;
    std::condition_variable m_cvFree;
    std::deque<void*> m_queue;

    char m_endMarker = 0; // only its address matters
    CStdString m_strError;
};

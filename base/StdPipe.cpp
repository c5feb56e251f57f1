/*
 * Runs a producer and a consumer callback on two threads that share a bounded first-in, first-out
 * queue. Run blocks until both have ended. The mutex guards the queue, and two condition variables
 * signal free room and waiting items. The address of m_endMarker, queued after the producer
 * callback returns, tells the consumer to stop.
 */
#include "base/StdPipe.h"

#include "base/StdRunTimeInfo.h"

#include <system_error>
#include <thread>

bool CStdPipe::Run(void* pUserData, PFNPRODUCER pfnProducer, PFNCONSUMER pfnConsumer, int nCapacity)
{
    m_strError.Empty();
    // With a capacity of 0 the wait in Push could never end, as no queue size is below 0.
    if (pfnProducer == nullptr || pfnConsumer == nullptr || nCapacity < 1)
        return false;

    // These are set before either thread starts, so the threads read them without the lock.
    m_pfnProducer = pfnProducer;
    m_pfnConsumer = pfnConsumer;
    m_pUserData = pUserData;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_nCapacity = nCapacity;
        m_queue.clear();
    }

    // Both threads report for the lane of jobs the caller works for.
    const int nLane = CStdRunTimeInfo::GetThreadLane();
    std::thread consumer;
    try
    {
        consumer = std::thread([this, nLane] {
            CStdRunTimeInfo::SetThreadLane(nLane);
            ConsumerThread(this);
        });
    }
    catch (const std::system_error& e)
    {
        m_strError.Format("Cannot create the consumer thread of the pipe: %s", e.code().message().c_str());
        return false;
    }

    std::thread producer;
    try
    {
        producer = std::thread([this, nLane] {
            CStdRunTimeInfo::SetThreadLane(nLane);
            ProducerThread(this);
        });
    }
    catch (const std::system_error& e)
    {
        m_strError.Format("Cannot create the producer thread of the pipe: %s", e.code().message().c_str());
        // The consumer already waits for items: end its stream so it stops.
        Push(&m_endMarker);
        // Destroying a std::thread that is still joinable terminates the program, so this path
        // must join too.
        consumer.join();
        return false;
    }

    consumer.join();
    producer.join();
    return true;
}

void CStdPipe::Push(void* pItem)
{
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        // With a capacity of 2, a third Push waits here until Pop takes an item.
        m_cvFree.wait(lock, [this] { return static_cast<int>(m_queue.size()) < m_nCapacity; });
        m_queue.push_back(pItem);
    }
    m_cvItems.notify_one();
}

void* CStdPipe::Pop()
{
    void* pItem = nullptr;
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_cvItems.wait(lock, [this] { return !m_queue.empty(); });
        pItem = m_queue.front();
        m_queue.pop_front();
    }
    m_cvFree.notify_one();
    return pItem;
}

std::uint32_t CStdPipe::ProducerThread(CStdPipe* pPipe)
{
    pPipe->m_pfnProducer(pPipe, pPipe->m_pUserData);
    // Being queued last, the marker is reached only after the items the callback pushed.
    pPipe->Push(&pPipe->m_endMarker);
    return 1;
}

std::uint32_t CStdPipe::ConsumerThread(CStdPipe* pPipe)
{
    for (;;)
    {
        void* pItem = pPipe->Pop();
        // Only the address is compared, so a null item still goes to the consumer callback.
        if (pItem == &pPipe->m_endMarker)
            return 1;
        pPipe->m_pfnConsumer(pItem, pPipe->m_pUserData);
    }
}

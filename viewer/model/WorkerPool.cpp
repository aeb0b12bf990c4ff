#include "viewer/model/WorkerPool.h"

#include <algorithm>
#include <chrono>
#include <utility>

namespace {

// A thread waiting for work looks at the stop flag at least this often.
constexpr std::chrono::milliseconds kStopCheck{100};

} // namespace

WorkerPool::WorkerPool(int threads)
    : m_threadCount(std::max(threads, 0))
{
}

WorkerPool::~WorkerPool()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_stop = true;
    }
    m_wake.notify_all();
    for (std::thread& t : m_threads)
        t.join();
}

int WorkerPool::DefaultThreads()
{
    const int processors = static_cast<int>(std::thread::hardware_concurrency());
    return std::clamp(processors - 1, 0, 7);
}

void WorkerPool::ForEach(int count, const std::function<void(int)>& work)
{
    if (count <= 0)
        return;
    if (count == 1 || m_threadCount == 0) {
        for (int i = 0; i < count; ++i)
            work(i);
        return;
    }
    std::unique_lock<std::mutex> lock(m_lock);
    // A thread started now has seen every job before this one.
    const std::uint64_t before = m_job;
    while (static_cast<int>(m_threads.size()) < m_threadCount)
        m_threads.emplace_back([this, before] { Serve(before); });
    m_work = &work;
    m_count = count;
    // The caller keeps the first piece: it is running already, while a pool thread
    // that wakes up may have to wait for a processor.
    m_next = 1;
    m_error = nullptr;
    m_busy = m_threadCount;
    ++m_job;
    lock.unlock();
    m_wake.notify_all();
    RunPiece(0);
    RunPieces();
    lock.lock();
    // Every pool thread takes part in every job, so none is still inside this one (or
    // wakes late into the next) once the count is down to zero.
    while (m_busy > 0)
        m_done.wait_for(lock, kStopCheck);
    m_work = nullptr;
    if (std::exception_ptr error = std::exchange(m_error, nullptr))
        std::rethrow_exception(error);
}

void WorkerPool::RunPieces()
{
    for (int i = m_next++; i < m_count; i = m_next++)
        RunPiece(i);
}

void WorkerPool::RunPiece(int i)
{
    try {
        (*m_work)(i);
    } catch (...) {
        std::lock_guard<std::mutex> lock(m_lock);
        if (!m_error)
            m_error = std::current_exception();
    }
}

void WorkerPool::Serve(std::uint64_t seen)
{
    std::unique_lock<std::mutex> lock(m_lock);
    for (;;) {
        while (!m_stop && m_job == seen)
            m_wake.wait_for(lock, kStopCheck);
        if (m_stop)
            return;
        seen = m_job;
        lock.unlock();
        RunPieces();
        lock.lock();
        if (--m_busy == 0)
            m_done.notify_all();
    }
}

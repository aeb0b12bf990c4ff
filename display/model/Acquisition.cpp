#include "display/model/Acquisition.h"

#include <system_error>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

void LowerThreadPriority()
{
    // Threads have nice values of their own on Linux; two steps below normal.
    const id_t thread = static_cast<id_t>(::syscall(SYS_gettid));
    ::setpriority(PRIO_PROCESS, thread, ::getpriority(PRIO_PROCESS, thread) + 2);
}

bool CAcquisitionThread::Start(CTraceData& traces, const AcquisitionJob& job, AcquisitionUi& ui)
{
    Join();
    m_traces = &traces;
    m_ui = &ui;
    m_job = job;
    ResetRun();
    try {
        m_thread = std::thread([this] {
            LowerThreadPriority();
            ThreadProc();
        });
    } catch (const std::system_error&) {
        return false;
    }
    return true;
}

void CAcquisitionThread::WakeForStop()
{
    // Taking the lock orders the cleared flag before the waiters' next look at it, so
    // that a waiter about to wait cannot miss the wake-up.
    { std::lock_guard<std::mutex> lock(m_lock); }
    m_wake.notify_all();
}

void CAcquisitionThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

void CAcquisitionThread::StopAndJoin()
{
    if (m_thread.joinable()) {
        m_runFlag = 0;
        WakeForStop();
        Join();
    }
}

void CAcquisitionThread::WaitUntilStopOr(std::chrono::steady_clock::time_point until)
{
    std::unique_lock<std::mutex> lock(m_lock);
    m_wake.wait_until(lock, until, [this] { return !Running(); });
}

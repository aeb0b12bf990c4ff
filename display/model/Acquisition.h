// The data path of a run, the part in which the two editions of the display differ.
//
// A run as the trace window drives it: the channels are built, the run flag is set,
// Start starts the acquisition's thread; Stop clears the run flag and calls
// WakeForStop; the thread appends packets to the channels under the data lock until
// it sees the flag cleared, then posts command 556 through AcquisitionUi as its last
// act.  The command's handler calls Join and only then deletes the channels.
#pragma once

#include "display/model/DisplayClock.h"

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class CTraceData;

// What the acquisition thread may do to the window: only post the end of the run.
class AcquisitionUi {
public:
    virtual ~AcquisitionUi() = default;
    // Posts command 556 (queued); called once, by the acquisition thread, as it ends.
    virtual void PostAcquisitionEnded() = 0;
};

// What a run reads of the settings, copied when it starts: a running acquisition
// keeps the server, port and buffered time it began with.
struct AcquisitionJob {
    std::string server;
    int port = 0;
    int bufferedTime = 0;
    DisplayClock clock;  // whole seconds of UTC
};

class CAcquisition {
public:
    virtual ~CAcquisition() = default;
    // Starts the acquisition thread for the channels of traces.  False when it cannot
    // be started: nothing runs then and nothing will be posted.
    virtual bool Start(CTraceData& traces, const AcquisitionJob& job, AcquisitionUi& ui) = 0;
    // The run flag has just been cleared: cut every wait short.
    virtual void WakeForStop() = 0;
    // Waits until the acquisition thread has ended; at once when none runs.
    virtual void Join() = 0;
};

// An acquisition that runs one thread of its own per run, below the user-interface
// thread.  The thread reads the run's traces and job and posts the end of the run
// through its window; its waits end when WakeForStop follows the cleared run flag.
class CAcquisitionThread : public CAcquisition {
public:
    bool Start(CTraceData& traces, const AcquisitionJob& job, AcquisitionUi& ui) final;
    void WakeForStop() final;
    void Join() final;

protected:
    explicit CAcquisitionThread(std::atomic<int>& runFlag) : m_runFlag(runFlag) {}
    // A thread still running is stopped and joined.  The thread runs the derived
    // class's code, so the derived class's destructor calls this.
    void StopAndJoin();
    // Clears what the previous run left, before the thread starts.
    virtual void ResetRun() {}
    virtual void ThreadProc() = 0;
    bool Running() const { return m_runFlag.load() != 0; }
    // Waits until the time, or until the run has ended.
    void WaitUntilStopOr(std::chrono::steady_clock::time_point until);

    std::atomic<int>& m_runFlag;
    CTraceData* m_traces = nullptr;
    AcquisitionUi* m_ui = nullptr;
    AcquisitionJob m_job;
    // Taken around every wait for the end of the run (derived classes may guard more
    // with it), so that a waiter about to wait cannot miss WakeForStop.
    std::mutex m_lock;
    std::condition_variable m_wake;

private:
    std::thread m_thread;
};

// Makes the acquisition of one run; the run flag is the process-wide one, the only
// stop signal of a run.
using AcquisitionFactory = std::unique_ptr<CAcquisition> (*)(std::atomic<int>& runFlag);

// Runs the calling thread below the user-interface thread.
void LowerThreadPriority();

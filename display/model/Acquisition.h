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
#include <memory>
#include <string>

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

// Makes the acquisition of one run; the run flag is the process-wide one, the only
// stop signal of a run.
using AcquisitionFactory = std::unique_ptr<CAcquisition> (*)(std::atomic<int>& runFlag);

// Runs the calling thread below the user-interface thread.
void LowerThreadPriority();

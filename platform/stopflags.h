// A stop asked for from one thread of a call that runs on another, in the two forms
// the client libraries look at: a cancel flag that stops once set (the Plen layer's
// PLEN_ATTR.cancel, and so every Wex call) and a run flag that stops once cleared (the
// Vask client's vask_SetCancel(&run, 0), the Vorn display's way).  The flags start as
// "go on", so a call that starts after the stop still sees it.
#pragma once

#include <atomic>

struct StopFlags {
    std::atomic<unsigned char> cancel{0};
    std::atomic<int> run{1};

    void Stop()
    {
        cancel = 1;
        run = 0;
    }
    bool Stopped() const { return cancel.load() != 0; }
};

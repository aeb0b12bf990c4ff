// The trace window's two time windows: the displayed one, shown in the bands, and the
// buffered one, whose data are kept.  At each refresh the buffered window ends at the
// current time; the displayed window is live (it ends there too), held (the user moved
// it into the past with the overview strip) or at the buffer start (a held window the
// buffer start has caught up with, which from then on begins at the buffer start).
#pragma once

struct TimeWindow {
    double displayedStart = 0;  // D0
    double displayedEnd = 0;    // D1
    double bufferedStart = 0;   // B0
    double bufferedEnd = 0;     // B1
    bool operator==(const TimeWindow&) const = default;
};

// One refresh's step: decides the displayed window from the buffered window of the
// refresh before, then moves the buffered window to end at now (the clock minus the
// delay, whole seconds).
//  - displayed end at or after the buffered end (live): [now - displayedTime, now];
//  - else buffered start at or after the displayed start (held window reached by the
//    buffer start): [now - bufferedTime, now - bufferedTime + displayedTime];
//  - else the displayed window stays.
void AdvanceTimeWindow(TimeWindow& window, double now, int displayedTime, int bufferedTime);

// A click in the overview strip at time t: the displayed window centred on t (its
// start a whole second), kept inside the buffered window; it is live again when it
// ends at the buffered end.
void CentreDisplayedWindow(TimeWindow& window, double t, int displayedTime);

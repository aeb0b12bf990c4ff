/*
 * Implements the two moves of the trace window's time windows: the advance made at each refresh,
 * and the recentring of the displayed window after a click in the overview strip.
 */
#include "display/model/TimeWindow.h"

#include <cmath>

void AdvanceTimeWindow(TimeWindow& window, double now, int displayedTime, int bufferedTime)
{
    // This live test compares against the buffered end of the refresh before, because bufferedEnd
    // is only moved to now further down.
    if (window.displayedEnd >= window.bufferedEnd) {
        window.displayedEnd = now;
        window.displayedStart = now - displayedTime;
    } else if (window.bufferedStart >= window.displayedStart) {
        // For example, with now 1000, bufferedTime 600 and displayedTime 60, the displayed window
        // becomes [400, 460].
        window.displayedStart = now - bufferedTime;
        window.displayedEnd = window.displayedStart + displayedTime;
    }
    window.bufferedEnd = now;
    window.bufferedStart = now - bufferedTime;
}

void CentreDisplayedWindow(TimeWindow& window, double t, int displayedTime)
{
    // floor makes the start a whole second: t 100.7 with displayedTime 60 gives floor(70.7) = 70,
    // so the window is [70, 130].
    window.displayedStart = std::floor(t - displayedTime * 0.5);
    window.displayedEnd = window.displayedStart + displayedTime;
    if (window.displayedEnd > window.bufferedEnd) {
        window.displayedEnd = window.bufferedEnd;
        window.displayedStart = window.bufferedEnd - displayedTime;
    }
    // This clamp runs after the end clamp, so when displayedTime is longer than the buffer the
    // start wins and the end passes the buffered end.
    if (window.displayedStart < window.bufferedStart) {
        window.displayedStart = window.bufferedStart;
        window.displayedEnd = window.bufferedStart + displayedTime;
    }
}

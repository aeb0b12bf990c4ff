/*
 * Window rules on four epoch times, where −1 means unset. Segment loads accumulate the data range
 * and then finish it. The scale and shift commands move the window, then widen the data range so
 * that it still contains the window.
 */
#include "viewer/model/DataViewTime.h"

#include <array>
#include <cmath>
#include <limits>

bool WindowCommandsAllowed(const DataViewWindow& w)
{
    // Any end still at kUnsetTime (−1) blocks the commands.
    return w.windowStart >= 0 && w.windowEnd >= 0 && w.dataStart >= 0 && w.dataEnd >= 0;
}

void WidenDataRange(DataViewWindow& w)
{
    if (w.windowStart < w.dataStart)
        w.dataStart = w.windowStart;
    if (w.windowEnd > w.dataEnd)
        w.dataEnd = w.windowEnd;
}

bool ScaleWindow(DataViewWindow& w, double f)
{
    if (!WindowCommandsAllowed(w))
        return false;
    const double c = (w.windowStart + w.windowEnd) / 2;
    // 100..160 scaled by 1.5 has centre 130 and half 45, so it becomes 85..175.
    const double h = (w.windowEnd - w.windowStart) / 2 * f;
    w.windowStart = c - h;
    w.windowEnd = c + h;
    WidenDataRange(w);
    return true;
}

bool ShiftWindow(DataViewWindow& w, int direction)
{
    if (!WindowCommandsAllowed(w))
        return false;
    const double len = w.windowEnd - w.windowStart;
    if (direction < 0) {
        w.windowStart -= 0.2 * len;
        // Each branch moves one end and rebuilds the other from len, so 100..160 shifted later
        // becomes 112..172.
        w.windowEnd = w.windowStart + len;
    } else {
        w.windowEnd += 0.2 * len;
        w.windowStart = w.windowEnd - len;
    }
    WidenDataRange(w);
    return true;
}

void AddSegmentToRange(DataViewWindow& w, double time, double endtime)
{
    // The unset test lets the first segment replace −1 even when its time is later.
    if (w.dataStart == kUnsetTime || time < w.dataStart)
        w.dataStart = time;
    if (w.dataEnd == kUnsetTime || endtime > w.dataEnd)
        w.dataEnd = endtime;
}

void FinishTimeRange(DataViewWindow& w)
{
    w.dataStart -= 1.0;
    w.dataEnd += 1.0;
    // Data 1000..1600 becomes 999..1601; an unset window end (−1) falls outside that range and
    // takes the matching data end.
    if (w.windowStart < w.dataStart || w.windowStart > w.dataEnd)
        w.windowStart = w.dataStart;
    if (w.windowEnd < w.dataStart || w.windowEnd > w.dataEnd)
        w.windowEnd = w.dataEnd;
}

double LimitWindowLength(double d, double samprate, int maxCounts)
{
    // At 40 samples per second, d = 3600 and maxCounts = 100000 would need 144000 samples, so the
    // length becomes 2500 s.
    if (samprate > 0 && samprate * d > maxCounts)
        return maxCounts / samprate;
    return d;
}

std::int64_t TickStep(double windowLength)
{
    static constexpr std::array<std::int64_t, 11> kTicks = {1, 5, 10, 20, 30, 60, 300, 600, 1200, 1800, 3600};
    const double tenth = windowLength * 0.1;
    for (std::int64_t t : kTicks)
        if (static_cast<double>(t) >= tenth)
            return t;
    // For a 100000 s window the tenth is 10000, which integer division turns into 2 whole hours,
    // so the step is 7200.
    return ClampToInt64(tenth) / 3600 * 3600;
}

double TimeAtColumn(const DataViewWindow& w, int x, int divisor)
{
    // x − 100 is the column counted from the left edge of the trace area.
    return w.windowStart + (x - kLabelColumnWidth) * (w.windowEnd - w.windowStart) / divisor;
}

std::int64_t ClampToInt64(double v)
{
    if (std::isnan(v))
        return 0;
    // 2^63 is exactly representable; anything at or beyond it does not fit.
    constexpr double kLimit = 9223372036854775808.0;
    if (v >= kLimit)
        return std::numeric_limits<std::int64_t>::max();
    if (v <= -kLimit)
        return std::numeric_limits<std::int64_t>::min();
    return static_cast<std::int64_t>(v);
}

/*
 * Builds the data-processing window's time axis and maps clicks to times. PickAxisTicks picks a
 * step of 1, 60 or 3600 seconds through PickTicksMode, and PickTimeAt turns a click's x into the t
 * that the two shift functions take.
 */
#include "display/model/DBPickGeometry.h"

#include <cmath>

namespace {

constexpr int kAxisLeft = 103;
constexpr double kLargestTime = 1e15;

// Rejects empty, reversed, non-finite or huge spans, which keeps the tick loop bounded.
bool Usable(double d0, double d1)
{
    return d1 > d0 && std::isfinite(d0) && std::isfinite(d1) && std::fabs(d0) < kLargestTime
           && std::fabs(d1) < kLargestTime;
}

} // namespace

PickTickMode PickTicksMode(int width, double span)
{
    const double pixels = width - 104;
    if (std::trunc(pixels / span) >= 3)
        return PickTickMode::kSeconds;
    if (std::trunc(60 * pixels / span) >= 1)
        return PickTickMode::kMinutes;
    return PickTickMode::kHours;
}

void PickAxisTicks(double d0, double d1, int width, std::vector<PickTick>& ticks)
{
    ticks.clear();
    if (!Usable(d0, d1))
        return;
    const double span = d1 - d0;
    const PickTickMode mode = PickTicksMode(width, span);
    // Only the seconds a mode marks are visited.
    const std::int64_t step = mode == PickTickMode::kSeconds ? 1 : mode == PickTickMode::kMinutes ? 60 : 3600;
    std::int64_t s = static_cast<std::int64_t>(std::trunc(d0));
    // Rounds s up to the next multiple of step. For s = 130 and step 60 the remainder is 10,
    // giving 180; for s = -90 it is -30, giving -60.
    const std::int64_t remainder = s % step;
    if (remainder != 0)
        s += remainder > 0 ? step - remainder : -remainder;
    for (; s < d1; s += step) {
        const int x = static_cast<int>(std::trunc((s - d0) * (width - 104) / span + kAxisLeft));
        if (s % 3600 == 0)
            ticks.push_back({s, x, 12, true});
        else if (s % 60 == 0)
            ticks.push_back({s, x, 8, true});
        else
            ticks.push_back({s, x, 4, false});
    }
}

bool PickTimeAt(const ChannelList& items, double d0, double d1, int x, double& t)
{
    if (items.empty())
        return false;
    const CBandRect& trace = items.front()->traceRect;
    if (trace.right == trace.left)
        return false;
    // Linear interpolation across the trace rectangle: x at trace.left gives d0, and x at
    // trace.right gives d1.
    t = d0 + (d1 - d0) * (x - trace.left) / (trace.right - trace.left);
    return true;
}

void PickShiftForward(double t, double& d0, double& d1)
{
    const double shift = t - d0;
    d0 += shift;
    d1 += shift;
}

void PickShiftBack(double t, double& d0, double& d1)
{
    const double shift = t - d0;
    d0 -= shift;
    d1 -= shift;
}

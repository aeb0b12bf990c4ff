// The data-processing window's geometry: its items are laid out as the trace window
// lays out its channels (LayoutChannels, above an axis strip kPickAxisHeight high),
// its time axis marks seconds, minutes or hours by how many pixels a second gets, and
// a click moves its own time window.
#pragma once

#include "display/model/TraceGeometry.h"

#include <cstdint>
#include <vector>

inline constexpr int kPickAxisHeight = 30;

// Seconds when a second gets three pixels or more of the axis (width - 104 pixels
// wide); minutes when a minute gets one; hours otherwise.
enum class PickTickMode { kSeconds, kMinutes, kHours };
PickTickMode PickTicksMode(int width, double span);

// A tick of the axis at epoch second `second`: `length` pixels down from the top of
// the strip (12 at full hours, 8 at full minutes, 4 at other seconds), labelled at
// full hours, and at full minutes unless only hours are marked.
struct PickTick {
    std::int64_t second;
    int x;  // trunc((s - D0) * (width - 104) / (D1 - D0) + 103)
    int length;
    bool labelled;
    bool operator==(const PickTick&) const = default;
};
// The ticks of every whole second from trunc(D0) while below D1, in the mode of the
// span; none for a span of 0 or less.
void PickAxisTicks(double d0, double d1, int width, std::vector<PickTick>& ticks);

// The time under x on the scale of the first item's trace rectangle.  False when
// there is no item, or its rectangle has no width: a click there does nothing.
bool PickTimeAt(const ChannelList& items, double d0, double d1, int x, double& t);

// A left click at time t makes t the window's start; a right click moves the window
// back by as much.
void PickShiftForward(double t, double& d0, double& d1);
void PickShiftBack(double t, double& d0, double& d1);

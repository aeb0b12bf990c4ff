// Where the trace window draws what: the band layout, the mappings of time to x and of
// sample value to pixel row, the trace of a channel as strokes, the boxes over the
// parts of the displayed window without data, the ticks of the time axis, the
// channel's vertical range (fit, zoom, shift) and the overview strip's mappings.
//
// Heights are measured upward from the window's bottom edge; the pixel row of a
// height h is H - h, H the window's height.  Everything that reads packets or ranges
// runs under the trace window's data lock, held by the caller.
//
// Samples are timed by each packet's own interval (the Wex display), or, where a
// function is given a channel interval above 0, by that one interval, 1 / the
// channel's samples per second (the Vorn display).  Timed by the channel, a trace
// also breaks where time steps back, and the part of the window after the last
// packet is shaded even when the channel has none.
#pragma once

#include "display/model/TimeWindow.h"
#include "display/model/TraceChannel.h"
#include "display/model/TraceStrokes.h"

#include <cstdint>
#include <memory>
#include <vector>

using ChannelList = std::vector<std::unique_ptr<CTraceChannel>>;

// Label column of a band, and the trace rectangle to its right.
inline constexpr int kLabelWidth = 100;
// A channel fits its range to all its samples at every drawing until this many
// packets have arrived.
inline constexpr int kAutoFitPackets = 5;

// Bands stacked above an axis strip axisHeight high, channel 0 lowest, each
// (height - axisHeight) / n high; the remainder stays empty above the highest band.
void LayoutChannels(ChannelList& channels, int width, int height, int axisHeight);

// The first channel whose band holds the height h (bounds included), or -1.
int ChannelAtHeight(const ChannelList& channels, int h);

// The interval a display draws a channel with: 0 (each packet's own) unless the
// display times by channel rate, then 1 / samplesPerSecond.  False when such a
// channel has no usable rate: its trace and gaps are not drawn.
bool DrawingInterval(bool byChannelRate, double samplesPerSecond, double& interval);

// Where a trace is drawn: its rectangle and the values at its bottom and top.
struct TracePlacement {
    CBandRect trace;
    std::int32_t rangeMin;
    std::int32_t rangeMax;
};
TracePlacement PlacementOf(const CTraceChannel& channel);

// x of time t in the trace rectangle: trunc((t - D0) * (R - L) / (D1 - D0) + L).
int XOfTime(double t, double d0, double d1, const CBandRect& trace);
// The pixel row of a sample: v clamped into the range, then
// H - trunc((v - min) * (T - B) / (max - min)) - B, in 64-bit integers.
int RowOfSample(std::int32_t v, const TracePlacement& placement, int height);
int RowOfSample(std::int32_t v, const CTraceChannel& channel, int height);

// The channel's samples within [D0, D1] as strokes in yellow: a sample is joined to
// the one before when it follows it by no more than 1.1 sample intervals (a step back
// in time joins as well, unless timed by the channel); packets are taken in their
// order of arrival, and a packet's samples after D1 are not visited.  Drawn in the
// channel's own placement, or in another (the data-processing window's).
void ChannelStrokes(const CTraceChannel& channel, const TracePlacement& placement, double d0, double d1, int height,
                    CStrokeList& strokes, double channelInterval = 0);
void ChannelStrokes(const CTraceChannel& channel, double d0, double d1, int height, CStrokeList& strokes,
                    double channelInterval = 0);

// A box over a part of the displayed window without data, from x left to x right
// (left <= right), both within the trace rectangle.
struct GapBox {
    int left;
    int right;
    bool operator==(const GapBox&) const = default;
};
void GapBoxes(const CTraceChannel& channel, const CBandRect& trace, double d0, double d1, std::vector<GapBox>& boxes,
              double channelInterval = 0);
void GapBoxes(const CTraceChannel& channel, double d0, double d1, std::vector<GapBox>& boxes,
              double channelInterval = 0);

// The time axis: ticks fall on the whole epoch seconds that are multiples of the
// step, trunc(0.1 * (D1 - D0)) or 1, and map the displayed window onto x 103 to
// width - 1.  Whether a tick is drawn depends on its labels (the painter's part).
struct AxisTick {
    std::int64_t second;
    int x;
    bool operator==(const AxisTick&) const = default;
};
std::int64_t AxisStep(double d0, double d1);
void AxisTicks(double d0, double d1, int width, std::vector<AxisTick>& ticks);

// The vertical range.  Ranges are computed in 64 bits, held to the 32-bit limits and
// always keep min < max.
enum FitMode { kFitDisplayed = 0, kFitBuffered = 1 };
// To the channel's samples within [D0, D1] (kFitDisplayed) or all of them: the first
// sample v gives v - 1 to v + 1, later ones widen it; without samples the range stays.
void FitChannelRange(CTraceChannel& channel, FitMode mode, double d0, double d1, double channelInterval = 0);
// About half as high around the middle.
void ZoomInChannel(CTraceChannel& channel);
// About twice as high.
void ZoomOutChannel(CTraceChannel& channel);
// About a tenth of the range; lowering the range moves the trace up on the screen.
void ShiftChannelUp(CTraceChannel& channel);
void ShiftChannelDown(CTraceChannel& channel);

// The read-out under the mouse: the first channel whose trace rectangle holds
// (x, h) (bounds included), the amplitude and the time there.  False outside.
struct TraceReadout {
    int channel;
    int amplitude;
    double time;
};
bool ReadoutAt(const ChannelList& channels, const TimeWindow& window, int x, int h, TraceReadout& readout);

// The overview strip, width W and height H, shows the buffered window on its inner
// rectangle, x 4 to W - 4.
struct OverviewMap {
    double b0;
    double b1;
    int width;
    int height;
    // Nothing is drawn or read while the buffered window is empty or the strip is 8
    // pixels wide or less.
    bool Usable() const { return b1 > b0 && width > 8; }
    // x of time t, rounded.
    int X(double t) const;
    // The time under x.
    double TimeAt(int x) const;
};
// The selected channel's samples within [B0, B1] on the strip's own scale (exactly
// their extremes, widened by 1 on each side when flat): strokes joined while a
// sample follows the one before by no more than 1.1 intervals.  Nothing without
// samples.
void OverviewStrokes(const CTraceChannel& channel, const OverviewMap& map, CStrokeList& strokes,
                     double channelInterval = 0);

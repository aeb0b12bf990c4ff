// Time-window arithmetic of the data view, kept free of widgets so every rule can be
// checked on plain numbers.
#pragma once

#include <cstdint>

// Width of the data view's label column, x 0 to 99, left of the trace area; the
// time axis, the zoom bands and the crosshair keep their own offsets from its edge.
inline constexpr int kLabelColumnWidth = 100;

// The value that marks a window or data-range end as "not set".
inline constexpr double kUnsetTime = -1.0;

// The time window on show and the data range it lives in (epoch seconds).
struct DataViewWindow {
    double windowStart = kUnsetTime;
    double windowEnd = kUnsetTime;
    double dataStart = kUnsetTime;
    double dataEnd = kUnsetTime;
};

// The horizontal commands act only on a loaded view: true when none of the four
// times is below 0.
bool WindowCommandsAllowed(const DataViewWindow& w);

// Widens the data range so that it contains the window.
void WidenDataRange(DataViewWindow& w);

// Scales the window about its centre by f (2/3 expands the view, 1.5 contracts it)
// and widens the data range. Does nothing and returns false unless WindowCommandsAllowed.
bool ScaleWindow(DataViewWindow& w, double f);

// Moves the window by a fifth of its length, earlier (direction < 0) or later
// (direction > 0), and widens the data range. Does nothing and returns false unless
// WindowCommandsAllowed.
bool ShiftWindow(DataViewWindow& w, int direction);

// Accumulates the data range over segments, one call per segment: the earliest
// start and the latest end seen so far.
void AddSegmentToRange(DataViewWindow& w, double time, double endtime);

// Finishes the data range (one second of margin on each side) and clamps the window,
// still unset, into it, so the window becomes the whole data range.
void FinishTimeRange(DataViewWindow& w);

// Window length cut so that a segment of samprate samples per second spans at most
// maxCounts samples; d unchanged when it already does.
double LimitWindowLength(double d, double samprate, int maxCounts);

// Seconds between labelled ticks for a window of the given length: the first entry
// of the tick table not below a tenth of it, or whole hours beyond the table.
std::int64_t TickStep(double windowLength);

// The time under a trace-area column x of a view whose trace area spans `divisor`
// pixels per window length (the formulas use W - 101, W - 102 or W - 105).
double TimeAtColumn(const DataViewWindow& w, int x, int divisor);

// Converts a double to a 64-bit integer, truncating toward zero, clamped to the
// type's range (NaN gives 0), so no out-of-range value is ever converted.
std::int64_t ClampToInt64(double v);

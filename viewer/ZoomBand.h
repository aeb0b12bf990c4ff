// The arithmetic of the data view's mouse rules: plain clicks that move the window, the
// time and amplitude zoom bands, the middle-button pan and the crosshair read-outs.
// Plain numbers only, so every rule can be checked without a window.
#pragma once

#include "viewer/model/DataViewAmplitude.h"
#include "viewer/model/Trace.h"

#include <QPoint>

// A time window in epoch seconds.
struct TimeSpan {
    double start = 0;
    double end = 0;
    bool operator==(const TimeSpan&) const = default;
};

// A plain left click: the clicked time t becomes the window start.
TimeSpan ClickMoveLater(TimeSpan w, double t);
// A plain right click: the window moves earlier by the time from its start to t.
TimeSpan ClickMoveEarlier(TimeSpan w, double t);

// A time zoom-out band whose edges lie at times a < b of window w: the old window is
// shown between the two edges.
TimeSpan TimeZoomOut(TimeSpan w, double a, double b);

// An amplitude zoom-in band from row lo to hi (upward y, lo < hi) over a trace plotted
// in `plot` with range r: the values under the two edges become the range. False when
// the plot has no height to map from.
bool AmpZoomIn(AmpRange r, const TraceBox& plot, int lo, int hi, AmpRange& result);
// The zoom-out band: the old range is shown between the two edges. False when both
// edges map to the same value (the band is too thin to scale by) or the plot has no
// height.
bool AmpZoomOut(AmpRange r, const TraceBox& plot, int lo, int hi, AmpRange& result);

// The sample value under row yb of a trace plotted in `plot` with range r (0 when the
// plot has no height).
int AmplitudeAt(int yb, const TraceBox& plot, AmpRange r);

// The time a horizontal drag of dx pixels moves a window of length `length` across a
// span of `pixels` columns (0 when the span is empty).
double DragTime(int dx, double length, int pixels);

// Where the crosshair's time read-out (w x h) goes for a cursor at column x of a view
// W x H: centred on x, kept between column 102 and W - 3, just above the bottom.
QPoint TimeReadoutCorner(int x, int w, int h, int viewWidth, int viewHeight);
// The amplitude read-out: its right edge at column 100, centred on the cursor's row.
QPoint AmpReadoutCorner(int yb, int w, int h, int viewHeight);

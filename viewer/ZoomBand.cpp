/*
 * Plain arithmetic behind the data view's mouse rules. The time rules return new windows. The
 * amplitude helpers map an upward row linearly across a plot box, its bottom row to min and its
 * top row to max. The zoom-outs stretch the old window or range so that it fills the band.
 */
#include "ZoomBand.h"

#include "viewer/model/DataViewTime.h"

#include <cstdint>

// Both ends move by t − start, so 100..160 clicked at 130 gives 130..190.
TimeSpan ClickMoveLater(TimeSpan w, double t)
{
    const double d = t - w.start;
    return {w.start + d, w.end + d};
}

TimeSpan ClickMoveEarlier(TimeSpan w, double t)
{
    const double d = t - w.start;
    return {w.start - d, w.end - d};
}

TimeSpan TimeZoomOut(TimeSpan w, double a, double b)
{
    const double length = w.end - w.start;
    // With w = 0..100 and edges 25 and 75, the start is 0 − 25·100/50 = −50 and the length
    // 100·100/50 = 200, so 0..100 lands where the edges were.
    const double start = w.start - (a - w.start) * length / (b - a);
    return {start, start + length * length / (b - a)};
}

bool AmpZoomIn(AmpRange r, const TraceBox& plot, int lo, int hi, AmpRange& result)
{
    const double p = double(plot.top) - plot.bottom;
    if (!(p > 0))
        return false;
    const double scale = (double(r.max) - r.min) / p;
    // Adding 0.5 before ClampToInt truncates. Range −3000..3000 on rows 0..600 with lo 350 and hi
    // 400 gives 1000.5 → 1000 and 500.5 → 500, so the result is 500..1000.
    result.max = ClampToInt((hi - plot.bottom) * scale + r.min + 0.5);
    result.min = ClampToInt((lo - plot.bottom) * scale + r.min + 0.5);
    return true;
}

bool AmpZoomOut(AmpRange r, const TraceBox& plot, int lo, int hi, AmpRange& result)
{
    const std::int64_t p = std::int64_t(plot.top) - plot.bottom;
    if (p <= 0)
        return false;
    const std::int64_t range = std::int64_t(r.max) - r.min;
    // The values under the edges, in integer arithmetic as the band is measured.
    const std::int64_t a = r.min + (lo - std::int64_t(plot.bottom)) * range / p;
    const std::int64_t b = r.min + (hi - std::int64_t(plot.bottom)) * range / p;
    if (a == b)
        return false;
    // Range 0..600 over 600 rows with edges 150 and 450 gives a = 150 and b = 450, so the result
    // is −300..900.
    const double newMin = double(r.min) - double(a - r.min) * double(range) / double(b - a);
    result.min = ClampToInt(newMin);
    result.max = ClampToInt(double(result.min) + double(range) * double(range) / double(b - a));
    return true;
}

int AmplitudeAt(int yb, const TraceBox& plot, AmpRange r)
{
    const double p = double(plot.top) - plot.bottom;
    if (!(p > 0))
        return 0;
    return ClampToInt((yb - plot.bottom) * (double(r.max) - r.min) / p + r.min + 0.5);
}

double DragTime(int dx, double length, int pixels)
{
    return pixels > 0 ? dx * length / pixels : 0.0;
}

QPoint TimeReadoutCorner(int x, int w, int h, int viewWidth, int viewHeight)
{
    int left = x - w / 2;
    // The right limit is applied first, so in a view too narrow for both limits the left limit of
    // column 102 wins.
    if (left + w > viewWidth - 3)
        left = viewWidth - 3 - w;
    if (left < kLabelColumnWidth + 2)
        left = kLabelColumnWidth + 2;
    return QPoint(left, viewHeight - h - 2);
}

QPoint AmpReadoutCorner(int yb, int w, int h, int viewHeight)
{
    // yb counts upward, so viewHeight − yb is the cursor's screen row; the box is centred on it.
    return QPoint(kLabelColumnWidth - w, viewHeight - yb - h / 2);
}

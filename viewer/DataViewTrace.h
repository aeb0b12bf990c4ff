// How a trace's samples become a picture: the walk over every sample inside the time
// window (inverted and filtered as shown), and the polyline built from it with one
// vertical stroke per pixel column, so a trace costs at most a few line segments per
// column whatever its sample rate.
#pragma once

#include "DataViewAmplitude.h"
#include "DataViewGdi.h"
#include "viewer/Filter.h"
#include "viewer/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

// What decides which samples are shown and how they are transformed.
struct SampleWalk {
    double windowStart = 0;
    double windowEnd = 0;
    bool invert = false;
    int filterIndex = -1;  // -1 for no filter
};

// The index range [first, end) of a segment's samples that can lie inside the window,
// cut to the segment's own samples; empty when the segment does not meet the window.
// The end reaches one sample past the window end, so rounding never loses the last
// in-window sample; the walk's time test drops what lies outside.
struct SampleSpan {
    std::int32_t first = 0;
    std::int32_t end = 0;
};
SampleSpan WindowSpan(double segStart, std::int32_t nsamp, double rate, double windowStart, double windowEnd);

// Calls onSample(t, v, filtered) for every sample of the trace with
// windowStart <= t <= windowEnd, segment by segment in the trace's order. v has its
// sign changed when invert is set and, with a filter, went through the process-wide
// filter as a float, primed once with the first in-window sample of the whole trace.
// A trace whose rate is not a positive number has no timed samples and calls nothing.
template <class OnSample>
void ForEachWindowSample(CTrace& trace, const SampleWalk& walk, OnSample&& onSample)
{
    const double r = trace.rate;
    if (!(r > 0) || !std::isfinite(r))
        return;
    const double interval = 1 / r;
    bool filtered = false;
    if (walk.filterIndex >= 0) {
        SetupFilter(interval, walk.filterIndex);
        filtered = CurrentFilter() != nullptr;
    }
    bool primed = false;
    for (int k = 0; k < trace.SegmentCount(); ++k) {
        CWfdiscSegment& seg = trace.Segment(k);
        const double s = seg.row().time;
        const SampleSpan span = WindowSpan(s, seg.row().nsamp, r, walk.windowStart, walk.windowEnd);
        if (span.end <= span.first)
            continue;
        seg.OpenDataFile();
        bool pastWindow = false;
        for (std::int32_t index = span.first; index < span.end && !pastWindow;) {
            const int n = seg.ReadSamples(index, span.end - index);
            if (n <= 0)
                break;
            const std::int32_t* samples = seg.samples();
            for (int j = 0; j < n; ++j) {
                const double t = (index + j) * interval + s;
                if (t < walk.windowStart)
                    continue;
                if (t > walk.windowEnd) {
                    pastWindow = true;
                    break;
                }
                double v = walk.invert ? -double(samples[j]) : double(samples[j]);
                if (filtered) {
                    float f = static_cast<float>(v);
                    if (!primed) {
                        PrimeFilter(f);
                        primed = true;
                    }
                    FilterSample(f);
                    v = f;
                }
                onSample(t, v, filtered);
            }
            index += n;
        }
        seg.CloseDataFile();
    }
    if (filtered)
        FreeFilter();
}

// Where a trace is drawn and how values map to rows.
struct PlotMapping {
    double windowStart = 0;
    double windowEnd = 0;
    TraceBox plot;
    int height = 0;      // H: a y counted upward is drawn at row H - y
    int axisHeight = 0;
    bool clip = true;    // clipping on: values limited to the range
    AmpRange range;
    double rate = 1;     // samples per second, for the gap rule
};

// The polyline of one trace: pen moves, lines (end pixel left out) and the end pixels
// of runs, built sample by sample with one vertical stroke per pixel column.
class TracePolyline {
public:
    enum class Op : std::uint8_t { Move, Line, Dot };
    struct Step {
        int x;
        int y;
        Op op;
    };

    // Starts a new polyline; the step buffer keeps its capacity between traces.
    void Begin(const PlotMapping& mapping);
    void AddSample(double t, double v);
    // Draws the pending column and marks the end of the last run.
    void Finish();

    const std::vector<Step>& Steps() const { return m_steps; }
    void Paint(gdi::Dc& dc) const;

private:
    int Column(double t) const;
    int Row(double v) const;
    void FlushColumn();

    PlotMapping m_map;
    double m_xScale = 0;
    double m_yScale = 0;
    std::vector<Step> m_steps;
    bool m_hasColumn = false;
    int m_prevX = -1;
    int m_colMin = 0;  // smallest and largest row of the current column
    int m_colMax = 0;
    double m_prevTime = -1.0;
};

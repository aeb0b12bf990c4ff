// A trace's in-window samples as the pictures need them: consecutive samples that
// fall in one pixel column become one run holding their first, last, smallest and
// largest value. Both the amplitude scan and the drawing of a redraw work from the
// runs, so the samples are read once per redraw and a day-long trace costs a few runs
// per column. Within a segment the columns of the samples are found by
// searching, and each column's extremes come from one tight pass over its samples.
#pragma once

#include "viewer/model/DataViewAmplitude.h"
#include "viewer/model/Filter.h"
#include "viewer/model/Trace.h"

#include <cstdint>
#include <limits>
#include <vector>

// What decides which samples are shown and how they are transformed.
struct SampleWalk {
    double windowStart = 0;
    double windowEnd = 0;
    bool invert = false;
    int filterIndex = -1;  // -1 for no filter
    bool operator==(const SampleWalk&) const = default;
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

// The pixel column of a time: (t - origin) * scale / divisor + left, rounded. The view
// passes its precomputed pixels per second with a divisor of 1 (which changes no
// bit), the preview strip its width and the data range's length.
struct ColumnMap {
    double origin = 0;
    double scale = 0;
    double divisor = 1;
    int left = 0;
    int operator()(double t) const { return ClampToInt((t - origin) * scale / divisor + left + 0.5); }
    bool operator==(const ColumnMap&) const = default;
};

struct SampleRun {
    int x;
    double firstTime;
    double lastTime;
    double first;  // values as drawn: inverted and filtered as the walk says
    double last;
    double min;
    double max;
};

class SampleRuns {
public:
    // Never split a column's samples at a gap in time.
    static constexpr double kNoGap = std::numeric_limits<double>::infinity();

    // Replaces the runs with those of every sample of the trace with
    // windowStart <= t <= windowEnd, segment by segment in the trace's order. v has its
    // sign changed when invert is set and, with a filter, went through the filter as a
    // float, primed once with the first in-window sample of the whole trace.
    // Samples join the run before them when they share its column and follow its last
    // sample by no more than `gap` seconds. A trace whose rate is not a positive number
    // has no timed samples and gives no runs.
    void Collect(CTrace& trace, const SampleWalk& walk, const ColumnMap& column, double gap = kNoGap);

    const std::vector<SampleRun>& Runs() const { return m_runs; }
    // The extremes of the values, each truncated to an integer.
    AmpExtremes Extremes() const;

private:
    struct Segment;
    void CollectSegment(CWfdiscSegment& seg, const Segment& where, bool& primed);
    // Runs the values first .. end of a chunk, inverted if need be, through the filter
    // into m_filterValues at the same positions.
    void FilterChunk(const std::int32_t* samples, int first, int end, bool& primed);
    // Adds the values first .. end of a chunk that starts at sample `index`, with their
    // signs changed when negate is set: a run per column found by searching, or value
    // by value where the segment's times do not allow searching.
    template <class T>
    void AddValues(const Segment& where, const T* values, std::int32_t index, int first, int end, bool negate);
    void AddSample(int x, double t, double v);
    void AddBlock(const SampleRun& block);

    std::vector<SampleRun> m_runs;  // capacity kept between collections
    std::vector<float> m_filterValues;  // one chunk's filtered values, capacity kept
    FilterPass m_filter;
    SampleWalk m_walk;
    ColumnMap m_column;
    double m_gap = kNoGap;
    bool m_filtered = false;
};

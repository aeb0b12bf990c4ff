#include "viewer/model/TraceRuns.h"

#include <algorithm>
#include <cmath>

namespace {

// The first index of begin .. end at which a condition that turns true once and stays
// true holds, or end.
template <class Condition>
int FirstWhere(int begin, int end, Condition holds)
{
    while (begin < end) {
        const int mid = begin + (end - begin) / 2;
        if (holds(mid))
            end = mid;
        else
            begin = mid + 1;
    }
    return begin;
}

// The smallest and largest of values[begin .. end - 1] (end > begin). Four of each are
// kept apart, so that each comparison need not wait for the one before it.
template <class T>
void ValueExtremes(const T* values, int begin, int end, T& lo, T& hi)
{
    T l[4] = {values[begin], values[begin], values[begin], values[begin]};
    T h[4] = {l[0], l[0], l[0], l[0]};
    int i = begin + 1;
    for (; i + 4 <= end; i += 4) {
        for (int k = 0; k < 4; ++k) {
            l[k] = std::min(l[k], values[i + k]);
            h[k] = std::max(h[k], values[i + k]);
        }
    }
    for (; i < end; ++i) {
        l[0] = std::min(l[0], values[i]);
        h[0] = std::max(h[0], values[i]);
    }
    lo = std::min(std::min(l[0], l[1]), std::min(l[2], l[3]));
    hi = std::max(std::max(h[0], h[1]), std::max(h[2], h[3]));
}

// A sample index found in double, held to 0 .. n before it is converted (NaN gives 0).
std::int32_t ClampIndex(double v, std::int32_t n)
{
    if (!(v > 0))
        return 0;
    return v >= n ? n : static_cast<std::int32_t>(v);
}

} // namespace

SampleSpan WindowSpan(double segStart, std::int32_t nsamp, double rate, double windowStart, double windowEnd)
{
    if (nsamp <= 0 || !(rate > 0))
        return {};
    const double segEnd = segStart + nsamp / rate;
    const bool meets = (segStart <= windowStart && windowStart <= segEnd) ||
                       (windowStart < segStart && segStart <= windowEnd);
    if (!meets)
        return {};
    const double first = windowStart > segStart ? std::floor((windowStart - segStart) * rate) : 0;
    return {ClampIndex(first, nsamp), ClampIndex(std::floor((windowEnd - segStart) * rate) + 2, nsamp)};
}

// Where a segment's samples lie in time, and whether its columns may be searched for:
// when runs split at gaps, that needs sample times so evenly spaced that no two
// neighbours can be more than the gap apart.
struct SampleRuns::Segment {
    double start;
    double rate;
    double interval;  // 1 / rate
    bool searchable;

    double Time(std::int32_t index) const { return index * interval + start; }
};

void SampleRuns::Collect(CTrace& trace, const SampleWalk& walk, const ColumnMap& column, double gap)
{
    m_runs.clear();
    m_walk = walk;
    m_column = column;
    m_gap = gap;
    m_filtered = false;
    const double r = trace.rate;
    if (!(r > 0) || !std::isfinite(r))
        return;
    const double interval = 1 / r;
    if (walk.filterIndex >= 0) {
        m_filter.SetupFilter(interval, walk.filterIndex);
        m_filtered = m_filter.CurrentFilter() != nullptr;
    }
    bool primed = false;
    for (int k = 0; k < trace.SegmentCount(); ++k) {
        CWfdiscSegment& seg = trace.Segment(k);
        const double s = seg.row().time;
        // Each time is off by at most a few units in the last place of the largest
        // time of the segment; neighbours then differ by less than interval + bound.
        const double bound = (std::fabs(s) + seg.row().nsamp * interval) * 0x1p-49;
        const bool evenlySpaced = gap == kNoGap || interval + bound <= gap;
        CollectSegment(seg, {s, r, interval, evenlySpaced}, primed);
    }
    if (m_filtered)
        m_filter.FreeFilter();
}

void SampleRuns::CollectSegment(CWfdiscSegment& seg, const Segment& where, bool& primed)
{
    const SampleSpan span =
        WindowSpan(where.start, seg.row().nsamp, where.rate, m_walk.windowStart, m_walk.windowEnd);
    if (span.end <= span.first)
        return;
    seg.OpenDataFile();
    bool pastWindow = false;
    for (std::int32_t index = span.first; index < span.end && !pastWindow;) {
        const int n = seg.ReadSamples(index, span.end - index);
        if (n <= 0)
            break;
        // Times grow with the index, so the chunk's samples inside the window are one
        // stretch [first, end).
        const int first = FirstWhere(0, n, [&](int i) { return !(where.Time(index + i) < m_walk.windowStart); });
        const int end = FirstWhere(first, n, [&](int i) { return where.Time(index + i) > m_walk.windowEnd; });
        if (m_filtered) {
            FilterChunk(seg.samples(), first, end, primed);
            AddValues(where, m_filterValues.data(), index, first, end, false);
        } else {
            AddValues(where, seg.samples(), index, first, end, m_walk.invert);
        }
        pastWindow = end < n;
        index += n;
    }
    seg.CloseDataFile();
}

void SampleRuns::FilterChunk(const std::int32_t* samples, int first, int end, bool& primed)
{
    if (end <= first)
        return;
    m_filterValues.resize(static_cast<size_t>(end));
    for (int i = first; i < end; ++i)
        m_filterValues[i] = static_cast<float>(m_walk.invert ? -double(samples[i]) : double(samples[i]));
    if (!primed) {
        m_filter.PrimeFilter(m_filterValues[first]);
        primed = true;
    }
    m_filter.FilterSamples(m_filterValues.data() + first, end - first);
}

template <class T>
void SampleRuns::AddValues(const Segment& where, const T* values, std::int32_t index, int first, int end, bool negate)
{
    const auto value = [negate](T v) { return negate ? -double(v) : double(v); };
    if (!where.searchable) {
        for (int i = first; i < end; ++i) {
            const double t = where.Time(index + i);
            AddSample(m_column(t), t, value(values[i]));
        }
        return;
    }
    for (int j = first; j < end;) {
        const double t = where.Time(index + j);
        const int x = m_column(t);
        // Columns grow or shrink with the time, so those of column x are one stretch too.
        const int next = FirstWhere(j + 1, end, [&](int i) { return m_column(where.Time(index + i)) != x; });
        T lo;
        T hi;
        ValueExtremes(values, j, next, lo, hi);
        const double first = value(values[j]);
        const double last = value(values[next - 1]);
        const double tLast = where.Time(index + next - 1);
        AddBlock(negate ? SampleRun{x, t, tLast, first, last, value(hi), value(lo)}
                        : SampleRun{x, t, tLast, first, last, value(lo), value(hi)});
        j = next;
    }
}

void SampleRuns::AddSample(int x, double t, double v)
{
    AddBlock({x, t, t, v, v, v, v});
}

void SampleRuns::AddBlock(const SampleRun& block)
{
    if (!m_runs.empty()) {
        SampleRun& run = m_runs.back();
        if (run.x == block.x && block.firstTime - run.lastTime <= m_gap) {
            run.lastTime = block.lastTime;
            run.last = block.last;
            run.min = std::min(run.min, block.min);
            run.max = std::max(run.max, block.max);
            return;
        }
    }
    m_runs.push_back(block);
}

AmpExtremes SampleRuns::Extremes() const
{
    AmpExtremes extremes;
    for (const SampleRun& run : m_runs) {
        extremes.Add(ClampToInt(run.min));
        extremes.Add(ClampToInt(run.max));
    }
    return extremes;
}

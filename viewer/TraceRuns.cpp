#include "TraceRuns.h"

#include "viewer/Filter.h"

#include <algorithm>
#include <cmath>

namespace {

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
// that needs unfiltered values and, when runs split at gaps, sample times so evenly
// spaced that no two neighbours can be more than the gap apart.
struct SampleRuns::Segment {
    double start;
    double interval;
    bool blocks;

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
        SetupFilter(interval, walk.filterIndex);
        m_filtered = CurrentFilter() != nullptr;
    }
    bool primed = false;
    for (int k = 0; k < trace.SegmentCount(); ++k) {
        CWfdiscSegment& seg = trace.Segment(k);
        const double s = seg.row().time;
        // Each time is off by at most a few units in the last place of the largest
        // time of the segment; neighbours then differ by less than interval + bound.
        const double bound = (std::fabs(s) + seg.row().nsamp * interval) * 0x1p-49;
        const bool evenlySpaced = gap == kNoGap || interval + bound <= gap;
        CollectSegment(seg, {s, interval, !m_filtered && evenlySpaced}, primed);
    }
    if (m_filtered)
        FreeFilter();
}

void SampleRuns::CollectSegment(CWfdiscSegment& seg, const Segment& where, bool& primed)
{
    const SampleSpan span =
        WindowSpan(where.start, seg.row().nsamp, 1 / where.interval, m_walk.windowStart, m_walk.windowEnd);
    if (span.end <= span.first)
        return;
    seg.OpenDataFile();
    bool pastWindow = false;
    for (std::int32_t index = span.first; index < span.end && !pastWindow;) {
        const int n = seg.ReadSamples(index, span.end - index);
        if (n <= 0)
            break;
        const std::int32_t* samples = seg.samples();
        for (int j = 0; j < n;) {
            const double t = where.Time(index + j);
            if (t < m_walk.windowStart) {
                ++j;
                continue;
            }
            if (t > m_walk.windowEnd) {
                pastWindow = true;
                break;
            }
            const int x = m_column(t);
            if (where.blocks) {
                const int end = ColumnEnd(where, index, j, n, x);
                AddBlock(BlockRun(samples + j, end - j, x, t, where.Time(index + end - 1)));
                j = end;
            } else {
                AddSample(x, t, Value(samples[j], primed));
                ++j;
            }
        }
        index += n;
    }
    seg.CloseDataFile();
}

int SampleRuns::ColumnEnd(const Segment& where, std::int32_t index, int j, int n, int x) const
{
    // Times grow with the index and columns with the time, so the samples of column x
    // inside the window are one stretch from j: gallop past its end, then bisect.
    const auto inColumn = [&](int i) {
        const double t = where.Time(index + i);
        return !(t > m_walk.windowEnd) && m_column(t) == x;
    };
    int inside = j;
    int step = 1;
    int outside = j + 1;
    while (outside < n && inColumn(outside)) {
        inside = outside;
        step *= 2;
        outside = inside + step;
    }
    outside = std::min(outside, n);
    while (outside - inside > 1) {
        const int mid = inside + (outside - inside) / 2;
        (inColumn(mid) ? inside : outside) = mid;
    }
    return outside;
}

SampleRun SampleRuns::BlockRun(const std::int32_t* samples, int count, int x, double firstTime,
                               double lastTime) const
{
    std::int32_t lo = samples[0];
    std::int32_t hi = samples[0];
    for (int i = 1; i < count; ++i) {
        lo = std::min(lo, samples[i]);
        hi = std::max(hi, samples[i]);
    }
    const double sign = m_walk.invert ? -1.0 : 1.0;
    const double first = sign * samples[0];
    const double last = sign * samples[count - 1];
    return m_walk.invert ? SampleRun{x, firstTime, lastTime, first, last, -double(hi), -double(lo)}
                         : SampleRun{x, firstTime, lastTime, first, last, double(lo), double(hi)};
}

double SampleRuns::Value(std::int32_t sample, bool& primed) const
{
    double v = m_walk.invert ? -double(sample) : double(sample);
    if (!m_filtered)
        return v;
    float f = static_cast<float>(v);
    if (!primed) {
        PrimeFilter(f);
        primed = true;
    }
    FilterSample(f);
    return f;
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

#include "display/model/TraceGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

constexpr double kJoinFactor = 1.1;

// Casts a finite or infinite double to int, truncating toward zero and holding it to
// the range of int.
int TruncToInt(double v)
{
    if (!(v >= INT_MIN))
        return std::isnan(v) ? 0 : INT_MIN;
    if (v > INT_MAX)
        return INT_MAX;
    return static_cast<int>(v);
}

double SampleTime(const CDataPacket& packet, int i, double interval)
{
    return packet.startTime + i * interval;
}

// An index estimate held to [low, high] (a NaN gives low).
int ClampIndex(double estimate, int low, int high)
{
    if (!(estimate > low))
        return low;
    return estimate < high ? static_cast<int>(estimate) : high;
}

// The samples of a packet with low <= t <= high: [first, end).  Times grow with the
// index, so the walk "skip the samples before low, stop at the first after high" takes
// exactly these.  The bounds are estimated by arithmetic and then checked with the
// very time formula of the walk, so that finding them costs nothing per sample.
struct SampleSpan {
    int first;
    int end;
};
SampleSpan SpanWithin(const CDataPacket& packet, double interval, double low, double high)
{
    const int n = packet.sampleCount;
    int first = ClampIndex(std::floor((low - packet.startTime) / interval), 0, n);
    while (first > 0 && SampleTime(packet, first - 1, interval) >= low)
        --first;
    while (first < n && SampleTime(packet, first, interval) < low)
        ++first;
    int end = ClampIndex(std::floor((high - packet.startTime) / interval) + 1, first, n);
    while (end > first && SampleTime(packet, end - 1, interval) > high)
        --end;
    while (end < n && SampleTime(packet, end, interval) <= high)
        ++end;
    return {first, end};
}

// A packet's samples with the interval they are drawn with.
struct TimedSpan {
    const CDataPacket& packet;
    double interval;
    SampleSpan span;
    double Time(int i) const { return SampleTime(packet, i, interval); }
};

// Calls visit(TimedSpan) for every packet with samples in [low, high], in list
// order, timed by channelInterval or, when that is 0, by each packet's own interval.
// A packet without a usable interval has no timed samples.
template <class Visit>
void ForEachSpanIn(const CTraceChannel& channel, double low, double high, double channelInterval, Visit visit)
{
    const std::vector<CPacketTimes>& times = channel.PacketTimes();
    for (size_t k = 0; k < times.size(); ++k) {
        const double interval = channelInterval > 0 ? channelInterval : times[k].sampleInterval;
        if (!(interval > 0) || !std::isfinite(interval))
            continue;
        // Most of a buffer lies before the window: such a packet costs one look at
        // its times.
        const double last = channelInterval > 0 && times[k].sampleCount > 0
                                ? times[k].startTime + (times[k].sampleCount - 1) * interval
                                : times[k].lastSampleTime;
        if (last < low)
            continue;
        const CDataPacket& packet = *channel.Packets()[k];
        if (packet.samples == nullptr)
            continue;
        const SampleSpan span = SpanWithin(packet, interval, low, high);
        if (span.first < span.end)
            visit(TimedSpan{packet, interval, span});
    }
}

// The extremes of samples [first, end).
void Extremes(const std::int32_t* samples, int first, int end, std::int32_t& low, std::int32_t& high)
{
    low = high = samples[first];
    for (int i = first + 1; i < end; ++i) {
        low = std::min(low, samples[i]);
        high = std::max(high, samples[i]);
    }
}

// The samples of a span as strokes: the points of one pixel column become one stroke
// over their rows.  columnOf(t) maps a time to its column and grows with t;
// columnStart(x) estimates the time from which columnOf gives x or more (NaN when it
// cannot); rowOf(v) maps a value to its row and falls as the value grows.  Samples of
// one packet follow each other by one interval, so only a packet's first sample may
// start a new line: previous is the time of the sample drawn before; a step back in
// time breaks the line when breakOnStepBack.  The strokes are those of the samples
// added one by one, but only a column's first, smallest, largest and last values are
// mapped to rows.  Where many samples share a column its end is found by arithmetic
// and checked with columnOf; where few do, each sample's column is looked at.
template <class ColumnOf, class ColumnStart, class RowOf>
void AddSpanStrokes(const TimedSpan& timed, double& previous, bool breakOnStepBack, double secondsPerColumn,
                    ColumnOf columnOf, ColumnStart columnStart, RowOf rowOf, CStrokeList& strokes)
{
    constexpr double kSearchFrom = 8;  // samples per column
    const CDataPacket& packet = timed.packet;
    const SampleSpan span = timed.span;
    const double interval = timed.interval;
    const bool search = secondsPerColumn >= kSearchFrom * interval;
    const std::int32_t* samples = packet.samples;
    int x = columnOf(timed.Time(span.first));
    for (int i = span.first; i < span.end;) {
        int next = i + 1;
        int nextX = x;
        if (search) {
            next = ClampIndex(std::ceil((columnStart(x + 1) - packet.startTime) / interval), i + 1, span.end);
            while (next > i + 1 && columnOf(timed.Time(next - 1)) > x)
                --next;
        }
        while (next < span.end && (nextX = columnOf(timed.Time(next))) <= x)
            ++next;
        const double step = timed.Time(i) - previous;
        const bool joined = step <= kJoinFactor * interval && !(breakOnStepBack && step < 0);
        strokes.Add(x, rowOf(samples[i]), joined);
        if (next > i + 1) {
            std::int32_t low = 0;
            std::int32_t high = 0;
            Extremes(samples, i, next, low, high);
            strokes.Add(x, rowOf(low), true);
            strokes.Add(x, rowOf(high), true);
            strokes.Add(x, rowOf(samples[next - 1]), true);
        }
        previous = timed.Time(next - 1);
        i = next;
        x = nextX;
    }
}

// Stores a range computed in 64 bits: each end held to the 32-bit limits, and min
// kept below max.
void StoreRange(CTraceChannel& channel, std::int64_t low, std::int64_t high)
{
    low = std::clamp<std::int64_t>(low, INT32_MIN, INT32_MAX);
    high = std::clamp<std::int64_t>(high, INT32_MIN, INT32_MAX);
    if (low >= high) {
        if (low < INT32_MAX)
            high = low + 1;
        else
            low = high - 1;
    }
    channel.rangeMin = static_cast<std::int32_t>(low);
    channel.rangeMax = static_cast<std::int32_t>(high);
}

std::int64_t Middle(const CTraceChannel& channel)
{
    return (std::int64_t(channel.rangeMax) + channel.rangeMin) / 2;
}

std::int64_t HalfHeight(const CTraceChannel& channel)
{
    return (std::int64_t(channel.rangeMax) - channel.rangeMin) / 2;
}

void ShiftChannel(CTraceChannel& channel, int direction)
{
    const std::int64_t half = HalfHeight(channel);
    const std::int64_t step = std::max<std::int64_t>(half / 5, 1);
    const std::int64_t middle = Middle(channel) + direction * step;
    StoreRange(channel, middle - half, middle + half);
}

} // namespace

void LayoutChannels(ChannelList& channels, int width, int height, int axisHeight)
{
    if (channels.empty())
        return;
    const int bandHeight = (height - axisHeight) / static_cast<int>(channels.size());
    for (size_t i = 0; i < channels.size(); ++i) {
        CTraceChannel& channel = *channels[i];
        channel.bandRect.left = 2;
        channel.bandRect.right = width - 1;
        channel.bandRect.bottom = axisHeight + static_cast<int>(i) * bandHeight;
        channel.bandRect.top = channel.bandRect.bottom + bandHeight - 1;
        channel.traceRect.left = channel.bandRect.left + kLabelWidth + 2;
        channel.traceRect.right = channel.bandRect.right - 1;
        channel.traceRect.bottom = channel.bandRect.bottom + 1;
        channel.traceRect.top = channel.bandRect.top - 1;
    }
}

int ChannelAtHeight(const ChannelList& channels, int h)
{
    for (size_t i = 0; i < channels.size(); ++i)
        if (channels[i]->bandRect.bottom <= h && h <= channels[i]->bandRect.top)
            return static_cast<int>(i);
    return -1;
}

int XOfTime(double t, double d0, double d1, const CBandRect& trace)
{
    if (!(d1 > d0))
        return trace.left;
    return TruncToInt((t - d0) * (trace.right - trace.left) / (d1 - d0) + trace.left);
}

TracePlacement PlacementOf(const CTraceChannel& channel)
{
    return {channel.traceRect, channel.rangeMin, channel.rangeMax};
}

int RowOfSample(std::int32_t v, const TracePlacement& placement, int height)
{
    const std::int64_t low = placement.rangeMin;
    const std::int64_t high = placement.rangeMax;
    const std::int64_t value = std::clamp<std::int64_t>(v, low, high);
    const CBandRect& trace = placement.trace;
    const std::int64_t span = high > low ? high - low : 1;
    const std::int64_t rise = (value - low) * (trace.top - trace.bottom) / span;
    return static_cast<int>(height - rise - trace.bottom);
}

int RowOfSample(std::int32_t v, const CTraceChannel& channel, int height)
{
    return RowOfSample(v, PlacementOf(channel), height);
}

bool DrawingInterval(bool byChannelRate, double samplesPerSecond, double& interval)
{
    interval = 0;
    if (!byChannelRate)
        return true;
    if (!(samplesPerSecond > 0) || !std::isfinite(1 / samplesPerSecond))
        return false;
    interval = 1 / samplesPerSecond;
    return true;
}

void ChannelStrokes(const CTraceChannel& channel, const TracePlacement& placement, double d0, double d1, int height,
                    CStrokeList& strokes, double channelInterval)
{
    strokes.Clear();
    const CBandRect& trace = placement.trace;
    const auto columnOf = [&](double t) { return XOfTime(t, d0, d1, trace); };
    const auto columnStart = [&](int x) { return d0 + (x - trace.left) * (d1 - d0) / (trace.right - trace.left); };
    const auto rowOf = [&](std::int32_t v) { return RowOfSample(v, placement, height); };
    double previous = -1.0;
    const double secondsPerColumn = (d1 - d0) / (trace.right - trace.left);
    ForEachSpanIn(channel, d0, d1, channelInterval, [&](const TimedSpan& timed) {
        AddSpanStrokes(timed, previous, channelInterval > 0, secondsPerColumn, columnOf, columnStart, rowOf, strokes);
    });
    strokes.Finish();
}

void ChannelStrokes(const CTraceChannel& channel, double d0, double d1, int height, CStrokeList& strokes,
                    double channelInterval)
{
    ChannelStrokes(channel, PlacementOf(channel), d0, d1, height, strokes, channelInterval);
}

void GapBoxes(const CTraceChannel& channel, const CBandRect& trace, double d0, double d1, std::vector<GapBox>& boxes,
              double channelInterval)
{
    boxes.clear();
    const auto box = [&](int a, int b) {
        a = std::clamp(a, trace.left, trace.right);
        b = std::clamp(b, trace.left, trace.right);
        boxes.push_back({std::min(a, b), std::max(a, b)});
    };
    double cursor = d0;
    // Timed by the channel's rate, the part after the last packet is shaded even when
    // there is no packet at all.
    double lastInterval = channelInterval > 0 ? channelInterval : -1;
    for (const CPacketTimes& packet : channel.PacketTimes()) {
        const double interval = channelInterval > 0 ? channelInterval : packet.sampleInterval;
        if (cursor > packet.endTime)
            continue;
        // A packet the cursor lies in covers up to where its next sample would be,
        // as one that starts at the cursor does; taking its last sample's time would
        // mark a false gap after it wherever the wire's microseconds put its start a
        // little early.
        if (cursor > packet.startTime) {
            cursor = packet.endTime + interval;
            continue;
        }
        if (packet.startTime - cursor > interval)
            box(XOfTime(cursor, d0, d1, trace), XOfTime(packet.startTime, d0, d1, trace));
        cursor = packet.startTime + packet.sampleCount * interval;
        lastInterval = interval;
    }
    if (lastInterval >= 0 && d1 - cursor > lastInterval)
        box(XOfTime(cursor, d0, d1, trace), trace.right);
}

void GapBoxes(const CTraceChannel& channel, double d0, double d1, std::vector<GapBox>& boxes, double channelInterval)
{
    GapBoxes(channel, channel.traceRect, d0, d1, boxes, channelInterval);
}

std::int64_t AxisStep(double d0, double d1)
{
    const double step = std::trunc(0.1 * (d1 - d0));
    return step >= 1 && step < 1e15 ? static_cast<std::int64_t>(step) : 1;
}

void AxisTicks(double d0, double d1, int width, std::vector<AxisTick>& ticks)
{
    ticks.clear();
    if (!(d1 > d0) || !std::isfinite(d0) || !std::isfinite(d1) || std::fabs(d0) > 1e15 || std::fabs(d1) > 1e15)
        return;
    const std::int64_t step = AxisStep(d0, d1);
    std::int64_t s = static_cast<std::int64_t>(std::trunc(d0));
    const std::int64_t remainder = s % step;
    if (remainder != 0)
        s += remainder > 0 ? step - remainder : -remainder;
    for (; s < d1; s += step)
        ticks.push_back({s, TruncToInt((s - d0) * (width - 104) / (d1 - d0) + 103)});
}

void FitChannelRange(CTraceChannel& channel, FitMode mode, double d0, double d1, double channelInterval)
{
    constexpr double kAll = std::numeric_limits<double>::infinity();
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool any = false;
    const auto widen = [&](const TimedSpan& timed) {
        const std::int32_t* samples = timed.packet.samples;
        // The first sample looked at gives its value plus and minus one.
        if (!any) {
            low = std::int64_t(samples[timed.span.first]) - 1;
            high = std::int64_t(samples[timed.span.first]) + 1;
            any = true;
        }
        std::int32_t spanLow = 0;
        std::int32_t spanHigh = 0;
        Extremes(samples, timed.span.first, timed.span.end, spanLow, spanHigh);
        low = std::min<std::int64_t>(low, spanLow);
        high = std::max<std::int64_t>(high, spanHigh);
    };
    if (mode == kFitDisplayed)
        ForEachSpanIn(channel, d0, d1, channelInterval, widen);
    else
        ForEachSpanIn(channel, -kAll, kAll, channelInterval, widen);
    if (any)
        StoreRange(channel, low, high);
}

void ZoomInChannel(CTraceChannel& channel)
{
    const std::int64_t middle = Middle(channel);
    const std::int64_t quarter = HalfHeight(channel) / 2;
    std::int64_t low = middle - quarter;
    std::int64_t high = middle + quarter;
    if (low == high) {
        --low;
        ++high;
    }
    StoreRange(channel, low, high);
}

void ZoomOutChannel(CTraceChannel& channel)
{
    const std::int64_t middle = Middle(channel);
    std::int64_t twice = 2 * HalfHeight(channel);
    if (twice == 0)
        twice = 1;
    StoreRange(channel, middle - twice, middle + twice);
}

void ShiftChannelUp(CTraceChannel& channel)
{
    ShiftChannel(channel, -1);
}

void ShiftChannelDown(CTraceChannel& channel)
{
    ShiftChannel(channel, +1);
}

bool ReadoutAt(const ChannelList& channels, const TimeWindow& window, int x, int h, TraceReadout& readout)
{
    for (size_t i = 0; i < channels.size(); ++i) {
        const CTraceChannel& channel = *channels[i];
        const CBandRect& r = channel.traceRect;
        if (x < r.left || x > r.right || h < r.bottom || h > r.top)
            continue;
        const double rise = r.top > r.bottom ? double(h - r.bottom) / (r.top - r.bottom) : 0;
        const double across = r.right > r.left ? double(x - r.left) / (r.right - r.left) : 0;
        readout.channel = static_cast<int>(i);
        readout.amplitude =
            TruncToInt((double(channel.rangeMax) - channel.rangeMin) * rise + channel.rangeMin + 0.5);
        readout.time = window.displayedStart + (window.displayedEnd - window.displayedStart) * across;
        return true;
    }
    return false;
}

int OverviewMap::X(double t) const
{
    return TruncToInt(4 + (width - 8) * (t - b0) / (b1 - b0) + 0.5);
}

double OverviewMap::TimeAt(int x) const
{
    return b0 + (b1 - b0) * (x - 4) / (width - 8);
}

void OverviewStrokes(const CTraceChannel& channel, const OverviewMap& map, CStrokeList& strokes,
                     double channelInterval)
{
    strokes.Clear();
    if (!map.Usable())
        return;
    std::int32_t low = 0;
    std::int32_t high = 0;
    bool any = false;
    ForEachSpanIn(channel, map.b0, map.b1, channelInterval, [&](const TimedSpan& timed) {
        std::int32_t spanLow = 0;
        std::int32_t spanHigh = 0;
        Extremes(timed.packet.samples, timed.span.first, timed.span.end, spanLow, spanHigh);
        low = any ? std::min(low, spanLow) : spanLow;
        high = any ? std::max(high, spanHigh) : spanHigh;
        any = true;
    });
    if (!any)
        return;
    // A flat trace runs through the middle.
    const double bottom = low == high ? low - 1.0 : low;
    const double top = low == high ? high + 1.0 : high;
    const auto columnOf = [&](double t) { return map.X(t); };
    const auto columnStart = [&](int x) { return map.b0 + (x - 4.5) * (map.b1 - map.b0) / (map.width - 8); };
    const auto rowOf = [&](std::int32_t v) {
        return map.height - TruncToInt((v - bottom) * (map.height - 8) / (top - bottom) + 4 + 0.5);
    };
    double previous = -1.0;
    const double secondsPerColumn = (map.b1 - map.b0) / (map.width - 8);
    ForEachSpanIn(channel, map.b0, map.b1, channelInterval, [&](const TimedSpan& timed) {
        AddSpanStrokes(timed, previous, channelInterval > 0, secondsPerColumn, columnOf, columnStart, rowOf, strokes);
    });
    strokes.Finish();
}

#include "display/model/TraceGeometry.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <limits>

namespace {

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

double SampleTime(const CDataPacket& packet, int i)
{
    return packet.startTime + i * static_cast<double>(packet.sampleInterval);
}

// An index at or before the packet's first sample with t >= low, every sample before
// it earlier than low, found by arithmetic and checked with the very time formula of
// the walk, so skipping costs nothing per sample.
int FirstIndexFrom(const CDataPacket& packet, double low)
{
    const double interval = packet.sampleInterval;
    if (!(interval > 0) || !std::isfinite(interval))
        return 0;
    const double estimate = std::floor((low - packet.startTime) / interval);
    int i = estimate > 0 ? static_cast<int>(std::min<double>(estimate, packet.sampleCount)) : 0;
    while (i > 0 && SampleTime(packet, i - 1) >= low)
        --i;
    while (i < packet.sampleCount && SampleTime(packet, i) < low)
        ++i;
    return i;
}

// Calls visit(t, v, interval) for every sample with low <= t <= high, packet by packet
// in list order; a sample after high ends its packet.
template <class Visit>
void ForEachSampleIn(const CTraceChannel& channel, double low, double high, Visit visit)
{
    for (const auto& packet : channel.packets) {
        if (packet->sampleCount <= 0 || packet->samples == nullptr)
            continue;
        const double interval = packet->sampleInterval;
        for (int i = FirstIndexFrom(*packet, low); i < packet->sampleCount; ++i) {
            const double t = SampleTime(*packet, i);
            if (t < low)
                continue;
            if (t > high)
                break;
            visit(t, packet->samples[i], interval);
        }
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

constexpr double kJoinFactor = 1.1;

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

int RowOfSample(std::int32_t v, const CTraceChannel& channel, int height)
{
    const std::int64_t low = channel.rangeMin;
    const std::int64_t high = channel.rangeMax;
    const std::int64_t value = std::clamp<std::int64_t>(v, low, high);
    const CBandRect& trace = channel.traceRect;
    const std::int64_t span = high > low ? high - low : 1;
    const std::int64_t rise = (value - low) * (trace.top - trace.bottom) / span;
    return static_cast<int>(height - rise - trace.bottom);
}

void ChannelStrokes(const CTraceChannel& channel, double d0, double d1, int height, CStrokeList& strokes)
{
    strokes.Clear();
    double previous = -1.0;
    ForEachSampleIn(channel, d0, d1, [&](double t, std::int32_t v, double interval) {
        const bool joined = t - previous <= kJoinFactor * interval;
        strokes.Add(XOfTime(t, d0, d1, channel.traceRect), RowOfSample(v, channel, height), joined);
        previous = t;
    });
    strokes.Finish();
}

void GapBoxes(const CTraceChannel& channel, double d0, double d1, std::vector<GapBox>& boxes)
{
    boxes.clear();
    const CBandRect& trace = channel.traceRect;
    const auto box = [&](int a, int b) {
        a = std::clamp(a, trace.left, trace.right);
        b = std::clamp(b, trace.left, trace.right);
        boxes.push_back({std::min(a, b), std::max(a, b)});
    };
    double cursor = d0;
    double lastInterval = -1;
    for (const auto& packet : channel.packets) {
        const double interval = packet->sampleInterval;
        if (cursor > packet->endTime)
            continue;
        if (cursor > packet->startTime) {
            cursor = packet->endTime;
            continue;
        }
        if (packet->startTime - cursor > interval)
            box(XOfTime(cursor, d0, d1, trace), XOfTime(packet->startTime, d0, d1, trace));
        cursor = packet->startTime + packet->sampleCount * interval;
        lastInterval = interval;
    }
    if (lastInterval >= 0 && d1 - cursor > lastInterval)
        box(XOfTime(cursor, d0, d1, trace), trace.right);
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

void FitChannelRange(CTraceChannel& channel, FitMode mode, double d0, double d1)
{
    constexpr double kAll = std::numeric_limits<double>::infinity();
    std::int64_t low = 0;
    std::int64_t high = 0;
    bool any = false;
    const auto widen = [&](double, std::int32_t v, double) {
        if (!any) {
            low = std::int64_t(v) - 1;
            high = std::int64_t(v) + 1;
            any = true;
            return;
        }
        low = std::min<std::int64_t>(low, v);
        high = std::max<std::int64_t>(high, v);
    };
    if (mode == kFitDisplayed)
        ForEachSampleIn(channel, d0, d1, widen);
    else
        ForEachSampleIn(channel, -kAll, kAll, widen);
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

void OverviewStrokes(const CTraceChannel& channel, const OverviewMap& map, CStrokeList& strokes)
{
    strokes.Clear();
    if (!map.Usable())
        return;
    double low = 0;
    double high = 0;
    bool any = false;
    ForEachSampleIn(channel, map.b0, map.b1, [&](double, std::int32_t v, double) {
        low = any ? std::min<double>(low, v) : v;
        high = any ? std::max<double>(high, v) : v;
        any = true;
    });
    if (!any)
        return;
    if (low == high) {
        low -= 1;
        high += 1;
    }
    double previous = -1.0;
    ForEachSampleIn(channel, map.b0, map.b1, [&](double t, std::int32_t v, double interval) {
        const int row = map.height - TruncToInt((v - low) * (map.height - 8) / (high - low) + 4 + 0.5);
        strokes.Add(map.X(t), row, t - previous <= kJoinFactor * interval);
        previous = t;
    });
    strokes.Finish();
}

/*
 * Checks the geometry behind the trace window: how channels are stacked into bands, how times and
 * sample values become pixel columns and rows, where axis ticks fall, how samples become move,
 * line and column strokes and pixel runs, where gap boxes go, and how vertical ranges are fitted,
 * zoomed and shifted. Most tests are tables of cases on one fixed trace, kTrace, over a 0 to 600 s
 * window. The overview strip's OverviewMap is checked both for its mapping and for its strokes.
 * Two tests compare the column-merging stroke builders against StrokesOfEverySample, which adds
 * every sample one by one, over MixedChannel's dense, sparse, late and overlapping packets.
 */
#include "display/model/FrameLayout.h"
#include "display/model/TraceGeometry.h"

#include "DisplayTestSupport.h"

#include <climits>
#include <functional>
#include <gtest/gtest.h>

namespace {

// A trace 600 pixels wide over a 600-second window, 100 rows high over the range 0 to
// 100 in a window 200 rows high: x = 104 + whole seconds, row = 199 - value.
constexpr CBandRect kTrace{104, 704, 1, 101};
// Passed as the window height; with kTrace's rows 1 to 101 the range's minimum 0 lands on row 199
// and its maximum 100 on row 99.
constexpr int kHeight = 200;
// The displayed window 0 to 600 s over kTrace's 600 columns gives one column per second, so t = 10
// lands on x 114.
constexpr double kD0 = 0;
constexpr double kD1 = 600;

std::unique_ptr<CTraceChannel> Channel()
{
    return MakeTestChannel(kTrace, 0, 100);
}

// No sample interval is passed, so ChannelStrokes runs with its default.
std::vector<StrokeOp> Strokes(const CTraceChannel& channel)
{
    CStrokeList strokes;
    ChannelStrokes(channel, kD0, kD1, kHeight, strokes);
    return strokes.Ops();
}

// Move and Line repeat y as y2 so they compare equal to one-row ops; only Column spans y to y2.
StrokeOp Move(int x, int y) { return {StrokeOp::Move, x, y, y}; }
StrokeOp Line(int x, int y) { return {StrokeOp::Line, x, y, y}; }
StrokeOp Column(int x, int y, int y2) { return {StrokeOp::Column, x, y, y2}; }

} // namespace

TEST(TraceLayout, BandsAboveTheAxisStrip)
{
    ChannelList channels;
    for (int i = 0; i < 3; ++i)
        channels.push_back(std::make_unique<CTraceChannel>());
    // The 400 − 34 = 366 rows below row 34 split into three bands of 122; each trace rectangle
    // starts at x 104 and sits one pixel inside its band's other edges.
    LayoutChannels(channels, 500, 400, 34);
    EXPECT_EQ(channels[0]->bandRect, (CBandRect{2, 499, 34, 155}));
    EXPECT_EQ(channels[1]->bandRect, (CBandRect{2, 499, 156, 277}));
    EXPECT_EQ(channels[2]->bandRect, (CBandRect{2, 499, 278, 399}));
    EXPECT_EQ(channels[1]->traceRect, (CBandRect{104, 498, 157, 276}));

    const struct {
        int h;
        int channel;
    } clicks[] = {{34, 0}, {155, 0}, {156, 1}, {399, 2}, {33, -1}, {400, -1}};
    for (const auto& click : clicks)
        EXPECT_EQ(ChannelAtHeight(channels, click.h), click.channel) << click.h;
}

TEST(TraceLayout, FrameChildrenBetweenTheBars)
{
    // The trace starts at row 27 and takes 518 rows, ending at 545 where the 35-row overview strip
    // begins; the strip ends at 580, 20 rows above the bottom.
    const FramePlaces places = PlaceFrameChildren(800, 600, 20, 26);
    EXPECT_EQ(places.trace, (ChildPlace{0, 27, 800, 518}));
    EXPECT_EQ(places.overview, (ChildPlace{0, 545, 800, 35}));
}

TEST(TraceMapping, TimeToX)
{
    const CBandRect trace{104, 504, 35, 154};
    // Over 100 s the 400 columns give 4 per second: 1050 gives 104 + 50 × 4 = 304 and 1000.26
    // gives 105.04, truncated to 105; a time before d0 falls left of the trace (999 gives 100),
    // and an empty window (d0 = d1) puts every time at the left edge.
    const struct {
        double t;
        double d0;
        double d1;
        int x;
    } cases[] = {
        {1000, 1000, 1100, 104}, {1050, 1000, 1100, 304}, {1100, 1000, 1100, 504},
        {1000.26, 1000, 1100, 105}, {999, 1000, 1100, 100}, {1050, 1000, 1000, 104},
    };
    for (const auto& c : cases)
        EXPECT_EQ(XOfTime(c.t, c.d0, c.d1, trace), c.x) << c.t;
}

TEST(TraceMapping, ValueToRowInSixtyFourBits)
{
    // With height 400 and trace rows 35 to 154 the minimum maps to 400 − 35 = 365 and the maximum
    // to 400 − 154 = 246; 0 lands midway at 305.5, rounded to 306. Values outside the range clamp
    // to the edges, and the full 32-bit range, whose span does not fit in 32 bits, must give the
    // same rows.
    const struct {
        std::int32_t min;
        std::int32_t max;
        std::int32_t v;
        int row;
    } cases[] = {
        {-100, 100, -100, 365}, {-100, 100, 100, 246}, {-100, 100, 0, 306},
        {-100, 100, 500, 246},  {-100, 100, -500, 365}, {INT32_MIN, INT32_MAX, INT32_MAX, 246},
        {INT32_MIN, INT32_MAX, INT32_MIN, 365}, {INT32_MIN, INT32_MAX, 0, 306},
    };
    for (const auto& c : cases) {
        const auto channel = MakeTestChannel({104, 504, 35, 154}, c.min, c.max);
        EXPECT_EQ(RowOfSample(c.v, *channel, 400), c.row) << c.min << ".." << c.max << " " << c.v;
    }
}

TEST(TimeAxis, StepsAndTicks)
{
    // Each step is a tenth of the span in whole seconds, never below one: 60 s gives 6, and both 9
    // s and 10.5 s give 1.
    const struct {
        double span;
        std::int64_t step;
    } steps[] = {{60, 6}, {9, 1}, {10.5, 1}, {3600, 360}, {86400, 8640}};
    for (const auto& s : steps)
        EXPECT_EQ(AxisStep(1000, 1000 + s.span), s.step) << s.span;

    // Ticks fall on multiples of the step, 6 for 60 s: the first after 1000.5 is 1002, the last
    // before 1060.5 is 1056, ten in all.
    std::vector<AxisTick> ticks;
    AxisTicks(1000.5, 1060.5, 704, ticks);
    ASSERT_EQ(ticks.size(), 10u);
    EXPECT_EQ(ticks.front(), (AxisTick{1002, 118}));
    EXPECT_EQ(ticks.back(), (AxisTick{1056, 658}));

    // Past 2038 the seconds need 64 bits.
    AxisTicks(4102444800.0, 4102444860.0, 704, ticks);
    ASSERT_EQ(ticks.size(), 10u);
    // This window starts on a multiple of 6, so its first tick is its own start.
    EXPECT_EQ(ticks.front(), (AxisTick{4102444800LL, 103}));
    EXPECT_EQ(ticks[1].second, 4102444806LL);
}

TEST(TraceStrokes, JoinsSamplesThatFollowWithinATenthMore)
{
    // A sample joins the one before with a Line when it comes at most 1.1 intervals later, else a
    // Move starts a new line; a packet earlier in time gives a negative difference and also joins.
    // Rows follow 199 − value, clamped to rows 99 to 199.
    const struct {
        const char* name;
        std::vector<std::pair<double, std::vector<std::int32_t>>> packets;  // start, samples at 1 s
        std::vector<StrokeOp> ops;
    } cases[] = {
        {"one packet", {{10, {0, 10, 20}}}, {Move(114, 199), Line(115, 189), Line(116, 179)}},
        {"a missing sample breaks the line", {{10, {0}}, {12, {10}}}, {Move(114, 199), Move(116, 189)}},
        {"1.05 s still joins", {{10, {0}}, {11.05, {10}}}, {Move(114, 199), Line(115, 189)}},
        {"a packet from the past joins back", {{20, {0, 0}}, {10, {0}}},
         {Move(124, 199), Line(125, 199), Line(114, 199)}},
        {"beyond the range: the edges", {{10, {500, -500}}}, {Move(114, 99), Line(115, 199)}},
        {"before D0 skipped, after D1 not visited", {{-2, {1, 2, 3}}, {599, {4, 5, 6}}},
         {Move(104, 196), Move(703, 195), Line(704, 194)}},
        {"an empty packet draws nothing", {{10, {}}}, {}},
    };
    // In the before-D0 case only t 0 (value 3, row 196), 599 and 600 are drawn; 601 stops that
    // packet.
    for (const auto& c : cases) {
        auto channel = Channel();
        for (const auto& [start, samples] : c.packets)
            channel->AddPacket(MakeTestPacket(start, 1.0, samples));
        EXPECT_EQ(Strokes(*channel), c.ops) << c.name;
    }
}

TEST(TraceStrokes, SamplesOfOneColumnBecomeOneStroke)
{
    auto channel = Channel();
    // Four samples at 10 to 10.75 s share column 114, so they become a Move to the first, one
    // Column over their rows 149 to 199 and a Move to the last (30 gives row 169); the line to 11
    // s goes on from there.
    channel->AddPacket(MakeTestPacket(10, 0.25, {0, 50, 10, 30, 0}));
    EXPECT_EQ(Strokes(*channel),
              (std::vector<StrokeOp>{Move(114, 199), Column(114, 149, 199), Move(114, 169), Line(115, 199)}));
}

TEST(GapBoxes, PartsOfTheWindowWithoutData)
{
    // A packet covers from its start to one interval past its last sample: 100 samples from 20 s
    // cover 20 to 120 s and leave the boxes 104 to 124 and 224 to 704. Packets inside ground
    // already covered are skipped, and a start a millionth of a second before the covered end
    // still counts as following it.
    const struct {
        const char* name;
        std::vector<std::pair<double, int>> packets;  // start, sample count at 1 s
        std::vector<GapBox> boxes;
    } cases[] = {
        {"gap at the start and after the data", {{20, 100}}, {{104, 124}, {224, 704}}},
        {"no packets", {}, {}},
        {"only a packet reaching in from before D0", {{-100, 150}}, {}},
        {"following packets leave no gap", {{0, 10}, {10, 10}}, {{124, 704}}},
        {"a packet after D1: the box ends at the trace's edge", {{1000, 10}}, {{104, 704}}},
        {"a packet the cursor has passed is skipped", {{0, 100}, {5, 10}, {100, 500}}, {}},
        {"a packet that starts a moment early leaves no gap after it", {{0, 10}, {9.999999, 10}, {20, 10}},
         {{134, 704}}},
    };
    for (const auto& c : cases) {
        auto channel = Channel();
        for (const auto& [start, count] : c.packets)
            channel->AddPacket(MakeTestPacket(start, 1.0, Flat(count, 1)));
        std::vector<GapBox> boxes;
        GapBoxes(*channel, kD0, kD1, boxes);
        EXPECT_EQ(boxes, c.boxes) << c.name;
    }
}

TEST(VerticalRange, FitZoomAndShift)
{
    // Binds the mode into a scaler over kD0 to kD1, so fits share the table with ZoomInChannel and
    // the rest.
    const auto fit = [](FitMode mode) { return [mode](CTraceChannel& c) { FitChannelRange(c, mode, kD0, kD1); }; };
    // Fitting seeds the range with the first sample ± 1 and widens it for the others (-5 then 40
    // gives -6 to 40). Zooming halves or doubles the span about its middle, shifting moves both
    // ends by a tenth of the span (600 for 6000), and results stay inside the 32-bit limits, a
    // one-wide range widening instead of collapsing.
    const struct {
        const char* name;
        std::int32_t min;
        std::int32_t max;
        std::vector<std::int32_t> samples;  // at t = 10, 11, ...; the last one after D1
        std::function<void(CTraceChannel&)> scale;
        std::int32_t newMin;
        std::int32_t newMax;
    } cases[] = {
        {"fit a flat trace", -3000, 3000, {17, 17, 17}, fit(kFitDisplayed), 16, 18},
        {"the first sample widens only its own value", -3000, 3000, {-5, 40}, fit(kFitDisplayed), -6, 40},
        {"no samples: unchanged", -3000, 3000, {}, fit(kFitDisplayed), -3000, 3000},
        {"zoom in", -3000, 3000, {}, ZoomInChannel, -1500, 1500},
        {"zoom out", -3000, 3000, {}, ZoomOutChannel, -6000, 6000},
        {"shift up", -3000, 3000, {}, ShiftChannelUp, -3600, 2400},
        {"shift down", -3000, 3000, {}, ShiftChannelDown, -2400, 3600},
        {"zoom in on 0 to 1 widens", 0, 1, {}, ZoomInChannel, -1, 1},
        {"zoom out at the 32-bit limits", INT32_MIN, INT32_MAX, {}, ZoomOutChannel, INT32_MIN, INT32_MAX},
        {"zoom out near the top limit", 2000000000, 2100000000, {}, ZoomOutChannel, 1950000000, INT32_MAX},
        {"zoom in at the top limit", INT32_MAX - 1, INT32_MAX, {}, ZoomInChannel, INT32_MAX - 2, INT32_MAX},
        {"shift past the bottom limit", INT32_MIN, INT32_MIN + 10, {}, ShiftChannelUp, INT32_MIN, INT32_MIN + 9},
        {"fit the largest value", 0, 1, {INT32_MAX}, fit(kFitDisplayed), INT32_MAX - 1, INT32_MAX},
        {"fit the smallest value", 0, 1, {INT32_MIN}, fit(kFitDisplayed), INT32_MIN, INT32_MIN + 1},
    };
    for (const auto& c : cases) {
        auto channel = MakeTestChannel(kTrace, c.min, c.max);
        // A case without samples gets no packet at all, so its fit must leave the range unchanged.
        if (!c.samples.empty())
            channel->AddPacket(MakeTestPacket(10, 1.0, c.samples));
        c.scale(*channel);
        EXPECT_EQ(channel->rangeMin, c.newMin) << c.name;
        EXPECT_EQ(channel->rangeMax, c.newMax) << c.name;
    }
}

TEST(VerticalRange, FitDisplayedLooksOnlyAtTheWindow)
{
    // The displayed fit sees only 5, 7 and the 8 at exactly D1, seeded to 4..6 and widened to 8;
    // the buffered fit seeds on the first 900 as 899..901 and widens down to -900.
    auto channel = Channel();
    channel->AddPacket(MakeTestPacket(-10, 1.0, {900, 900}));  // before D0
    channel->AddPacket(MakeTestPacket(100, 1.0, {5, 7}));
    channel->AddPacket(MakeTestPacket(600, 1.0, {8, -900}));  // the second after D1
    FitChannelRange(*channel, kFitDisplayed, kD0, kD1);
    EXPECT_EQ(channel->rangeMin, 4);
    EXPECT_EQ(channel->rangeMax, 8);
    FitChannelRange(*channel, kFitBuffered, kD0, kD1);
    EXPECT_EQ(channel->rangeMin, -900);
    EXPECT_EQ(channel->rangeMax, 901);
}

TEST(TraceReadout, AmplitudeAndTimeUnderTheMouse)
{
    ChannelList channels;
    channels.push_back(MakeTestChannel({104, 504, 35, 154}));
    // Column 304 is halfway, time 1050; h 154, the trace's bottom row, reads the maximum 100 and h
    // 35, its top row, reads near the minimum. Points left of the trace (x 103) or above it (h 34)
    // give no readout.
    const TimeWindow window{1000, 1100, 0, 1100};
    TraceReadout readout{};
    ASSERT_TRUE(ReadoutAt(channels, window, 304, 154, readout));
    EXPECT_EQ(readout.amplitude, 100);
    EXPECT_EQ(readout.time, 1050);
    ASSERT_TRUE(ReadoutAt(channels, window, 504, 35, readout));
    EXPECT_EQ(readout.amplitude, -99);  // -100 + 0.5, truncated toward zero
    EXPECT_EQ(readout.time, 1100);
    EXPECT_FALSE(ReadoutAt(channels, window, 103, 100, readout));
    EXPECT_FALSE(ReadoutAt(channels, window, 200, 34, readout));
}

TEST(OverviewStrip, MapsTheBufferedWindow)
{
    // The numbers fit a four-column margin each side, 400 columns for 3600 s: X(3540) = 4 + 393.3,
    // giving 397, X(3600) = 404 and TimeAt(204) = 1800. Width 8 leaves no columns and is unusable,
    // 9 leaves one, and an empty span is unusable too.
    const OverviewMap map{0, 3600, 408, 35};
    EXPECT_EQ(map.X(3540), 397);
    EXPECT_EQ(map.X(3600), 404);
    EXPECT_EQ(map.TimeAt(204), 1800);
    EXPECT_TRUE(map.Usable());
    EXPECT_FALSE((OverviewMap{0, 3600, 8, 35}.Usable()));
    EXPECT_TRUE((OverviewMap{0, 3600, 9, 35}.Usable()));
    EXPECT_FALSE((OverviewMap{100, 100, 408, 35}.Usable()));
}

TEST(OverviewStrip, FlatTraceRunsThroughTheMiddle)
{
    const OverviewMap map{0, 3600, 408, 35};
    auto channel = Channel();
    CStrokeList strokes;
    // A channel without packets strokes nothing.
    OverviewStrokes(*channel, map, strokes);
    EXPECT_TRUE(strokes.Ops().empty());

    // 2000 samples of 5 run from 100 s to 2099 s; with no spread between their low and high every
    // row is 17, the middle of 35.
    channel->AddPacket(MakeTestPacket(100, 1.0, Flat(2000, 5)));
    OverviewStrokes(*channel, map, strokes);
    ASSERT_FALSE(strokes.Ops().empty());
    for (const StrokeOp& op : strokes.Ops())
        EXPECT_EQ(op.y, 17);
    EXPECT_EQ(strokes.Ops().front(), Move(map.X(100), 17));
    EXPECT_EQ(strokes.Ops().back().x, map.X(2099));
}

namespace {

// The strokes of every sample added one by one, as the trace is specified.
std::vector<StrokeOp> StrokesOfEverySample(const CTraceChannel& channel, double d0, double d1,
                                           const std::function<int(double)>& columnOf,
                                           const std::function<int(std::int32_t)>& rowOf)
{
    CStrokeList strokes;
    double previous = -1.0;
    for (const auto& packet : channel.Packets()) {
        for (int i = 0; i < packet->sampleCount; ++i) {
            const double t = packet->startTime + i * double(packet->sampleInterval);
            if (t < d0)
                continue;
            // Only this packet's samples end here; later packets, which may start earlier, are
            // still walked.
            if (t > d1)
                break;
            // Packets are visited in stored order, so a late packet joins back to whichever sample
            // was visited last.
            strokes.Add(columnOf(t), rowOf(packet->samples[i]), t - previous <= 1.1 * packet->sampleInterval);
            previous = t;
        }
    }
    strokes.Finish();
    return strokes.Ops();
}

// Packets of every kind a buffer holds: dense and sparse, reaching in from before the
// window and out after it, with a gap, and one that arrived late.
std::unique_ptr<CTraceChannel> MixedChannel(const CBandRect& trace, std::int32_t min, std::int32_t max)
{
    auto channel = MakeTestChannel(trace, min, max);
    // Values spread over -1000 to 1000 (modulo 2001, minus 1000), each seed giving its own
    // sequence, so the narrower ranges the tests give clamp some samples.
    const auto wave = [](int n, int seed) {
        std::vector<std::int32_t> v(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            v[static_cast<size_t>(i)] = static_cast<std::int32_t>(((i * 7919 + seed * 104729) % 2001) - 1000);
        return v;
    };
    channel->AddPacket(MakeTestPacket(-30, 0.01, wave(6000, 1)));   // 100 samples/s across D0
    channel->AddPacket(MakeTestPacket(30, 0.01, wave(9000, 2)));
    channel->AddPacket(MakeTestPacket(150, 0.01, wave(3000, 3)));   // after a gap
    // Added after the 30 s packet though it starts inside it at 100 s, so strokes jump back in
    // time.
    channel->AddPacket(MakeTestPacket(100, 0.025, wave(400, 4)));   // late, 40 samples/s
    channel->AddPacket(MakeTestPacket(200, 1.0, wave(300, 5)));     // 1 sample/s
    channel->AddPacket(MakeTestPacket(560, 0.005, wave(12000, 6))); // across D1
    return channel;
}

} // namespace

TEST(TraceStrokes, ColumnsEqualTheStrokesOfEverySample)
{
    // 600 columns (one second each), 56 columns (about 11 s each, many samples per column) and
    // 5000 columns (several per second) exercise both merged and single-sample columns.
    for (const CBandRect trace : {kTrace, CBandRect{104, 160, 1, 101}, CBandRect{104, 5104, 1, 101}}) {
        const auto channel = MixedChannel(trace, -800, 900);
        const auto expected = StrokesOfEverySample(
            *channel, kD0, kD1, [&](double t) { return XOfTime(t, kD0, kD1, trace); },
            [&](std::int32_t v) { return RowOfSample(v, *channel, kHeight); });
        // Guards against a reference that draws nothing, which would let the comparison pass
        // empty.
        ASSERT_GT(expected.size(), 10u);
        EXPECT_EQ(Strokes(*channel), expected) << trace.right;
    }
}

TEST(OverviewStrip, ColumnsEqualTheStrokesOfEverySample)
{
    for (const int width : {60, 408, 1900}) {
        const OverviewMap map{-20, 580, width, 35};
        const auto channel = MixedChannel(kTrace, 0, 1);
        std::int32_t low = INT32_MAX;
        std::int32_t high = INT32_MIN;
        // The first pass only gathers the lowest and highest samples within b0..b1; the expected
        // rows then run from 31 for the low up to 4 for the high, 27 rows above a 4-row margin,
        // rounded. The channel's range 0..1 plays no part.
        StrokesOfEverySample(*channel, map.b0, map.b1, [](double) { return 0; }, [&](std::int32_t v) {
            low = std::min(low, v);
            high = std::max(high, v);
            return 0;
        });
        const auto expected = StrokesOfEverySample(
            *channel, map.b0, map.b1, [&](double t) { return map.X(t); },
            [&](std::int32_t v) { return 35 - int((v - double(low)) * 27 / (double(high) - low) + 4 + 0.5); });
        CStrokeList strokes;
        OverviewStrokes(*channel, map, strokes);
        EXPECT_EQ(strokes.Ops(), expected) << width;
    }
}

TEST(TraceStrokes, PixelRunsLeaveOutTheEndOfEachLine)
{
    CStrokeList strokes;
    // The third argument joins the point to the previous one; false starts a new line.
    strokes.Add(0, 0, false);
    strokes.Add(5, 2, true);   // a line along x: its last pixel is x 4
    strokes.Add(5, 1, true);   // the column 1 to 4, the line goes on from row 3
    strokes.Add(5, 4, true);
    strokes.Add(5, 3, true);
    strokes.Add(4, 10, true);  // along y: its last pixel is row 9
    // The closing Move starts a new line and adds no run of its own.
    strokes.Add(9, 10, false);
    strokes.Finish();
    std::vector<PixelRun> runs;
    strokes.PixelRuns(runs);
    EXPECT_EQ(runs, (std::vector<PixelRun>{{0, 0, 4, 2}, {5, 1, 5, 4}, {5, 3, 4, 9}}));
}

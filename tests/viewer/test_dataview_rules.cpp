// The data view's arithmetic on plain numbers: time-window commands, data range and
// sample-count limit, tick steps, amplitude rules and the sample span of a segment.
#include "viewer/model/DataViewAmplitude.h"
#include "viewer/model/DataViewTime.h"
#include "viewer/model/TraceRuns.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <ostream>

// Google Test finds this overload by argument-dependent lookup and uses it to print AmpRange
// values as "min..max" in failure messages.
void PrintTo(const AmpRange& r, std::ostream* os)
{
    *os << r.min << ".." << r.max;
}

namespace {

// The expected window is listed in DataViewWindow's member order: window start, window end, data
// start, data end.
struct WindowCase {
    const char* name;
    void (*command)(DataViewWindow&);
    DataViewWindow expected;
};

TEST(DataViewWindowTest, HorizontalCommandsMoveTheWindowAndWidenTheDataRange)
{
    // Starting from window 100 .. 200 inside data 90 .. 210. Scaling keeps the centre 150, so a
    // factor of 1.5 turns the half-length 50 into 75 and gives 75 .. 225. A shift moves the window
    // by a fifth of its length, 20 s. When the window passes the data range, the data range grows
    // to cover it, and it never shrinks.
    const WindowCase cases[] = {
        {"expand", [](DataViewWindow& w) { ScaleWindow(w, 2.0 / 3.0); }, {100 + 50.0 / 3, 200 - 50.0 / 3, 90, 210}},
        {"contract", [](DataViewWindow& w) { ScaleWindow(w, 1.5); }, {75, 225, 75, 225}},
        {"shift left", [](DataViewWindow& w) { ShiftWindow(w, -1); }, {80, 180, 80, 210}},
        {"shift right", [](DataViewWindow& w) { ShiftWindow(w, 1); }, {120, 220, 90, 220}},
    };
    for (const WindowCase& c : cases) {
        DataViewWindow w{100, 200, 90, 210};
        c.command(w);
        // The window edges use EXPECT_NEAR because 50 / 3 is not exact in a double.
        EXPECT_NEAR(w.windowStart, c.expected.windowStart, 1e-9) << c.name;
        EXPECT_NEAR(w.windowEnd, c.expected.windowEnd, 1e-9) << c.name;
        EXPECT_DOUBLE_EQ(w.dataStart, c.expected.dataStart) << c.name;
        EXPECT_DOUBLE_EQ(w.dataEnd, c.expected.dataEnd) << c.name;
    }
}

TEST(DataViewWindowTest, CommandsDoNothingOnAnUnloadedView)
{
    // No channel chosen: data -2 .. 0 and the window unset.
    DataViewWindow w;
    FinishTimeRange(w);
    EXPECT_EQ(w.dataStart, -2.0);
    EXPECT_EQ(w.dataEnd, 0.0);
    EXPECT_EQ(w.windowStart, -1.0);
    EXPECT_EQ(w.windowEnd, -1.0);
    const DataViewWindow before = w;
    // ScaleWindow and ShiftWindow return false on an unset window and leave it as it was.
    EXPECT_FALSE(ScaleWindow(w, 1.5));
    EXPECT_FALSE(ShiftWindow(w, 1));
    EXPECT_EQ(w.windowStart, before.windowStart);
    EXPECT_EQ(w.dataEnd, before.dataEnd);
}

TEST(DataViewWindowTest, DataRangeGetsASecondOfMarginAndBecomesTheWindow)
{
    DataViewWindow w;
    // The segments' union is 900 .. 1600. FinishTimeRange then adds one second on each side and
    // makes the window equal to the data range.
    AddSegmentToRange(w, 1000, 1300);
    AddSegmentToRange(w, 900, 1100);
    AddSegmentToRange(w, 1200, 1600);
    FinishTimeRange(w);
    EXPECT_EQ(w.dataStart, 899.0);
    EXPECT_EQ(w.dataEnd, 1601.0);
    EXPECT_EQ(w.windowStart, 899.0);
    EXPECT_EQ(w.windowEnd, 1601.0);
}

TEST(DataViewWindowTest, SampleCountLimitCutsTheWindowForTheFastestSegment)
{
    struct Case {
        double rate;
        int limit;
        double expected;
    };
    // LimitWindowLength caps the length at limit / rate. For example, 6000 / 100 = 60 s and 6000 /
    // 20 = 300 s. A length already under the cap, or a rate of 0, keeps the full 602 s.
    const Case cases[] = {
        {100, 6000, 60},       // 602 s at 100/s is too many samples
        {20, 6000, 300},
        {100, 100 * 602, 602}, // enough: the whole range stays
        {0, 6000, 602},        // a segment without a rate limits nothing
    };
    for (const Case& c : cases)
        EXPECT_DOUBLE_EQ(LimitWindowLength(602, c.rate, c.limit), c.expected) << c.rate << " " << c.limit;
}

TEST(DataViewTickTest, StepIsTheFirstTableEntryAboveATenthOrWholeHours)
{
    // At 11 s a tenth is 1.1, which gives step 5, while 10 s gives exactly 1. At 15 h the tenth,
    // 5400 s, is cut to a whole number of hours, 3600. A huge length saturates at the largest
    // multiple of 3600 that fits in int64.
    const std::pair<double, std::int64_t> cases[] = {
        {0.5, 1},      {10, 1},        {11, 5},       {60, 10},        {2 * 3600, 1200},
        {15 * 3600, 3600}, {20 * 3600, 7200}, {36000, 3600}, {36001, 3600}, {1e30, std::numeric_limits<std::int64_t>::max() / 3600 * 3600},
    };
    for (const auto& [length, step] : cases)
        EXPECT_EQ(TickStep(length), step) << length;
}

TEST(DataViewAmplitudeTest, NormalizeKeepsEveryRangeDrawable)
{
    struct Case {
        std::int64_t min, max;
        AmpRange expected;
    };
    // Equal ends widen by one count on each side, but at INT_MAX or INT_MIN the pair moves inward
    // instead of overflowing. Reversed ends are swapped, and ends beyond 32 bits are clamped.
    const Case cases[] = {
        {-5, 5, {-5, 5}},
        {7, 7, {6, 8}},       // a constant signal sits in the middle of its plot
        {0, 1, {0, 1}},
        {9, 3, {3, 9}},
        {INT_MAX, INT_MAX, {INT_MAX - 2, INT_MAX}},
        {INT_MIN, INT_MIN, {INT_MIN, INT_MIN + 2}},
        {-(std::int64_t(1) << 40), std::int64_t(1) << 40, {INT_MIN, INT_MAX}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NormalizeRange(c.min, c.max), c.expected) << c.min << ".." << c.max;
}

TEST(DataViewAmplitudeTest, GainScalesTheSavedRangeAboutItsCentre)
{
    struct Case {
        AmpRange saved;
        double gain;
        AmpRange expected;
    };
    // A gain above 1 narrows the saved range about its centre, and a gain below 1 widens it. A
    // result of less than one count still comes back as -1 .. 1, and the extreme case is clamped
    // to INT_MIN + 1 .. INT_MAX.
    const Case cases[] = {
        {{-100, 100}, 2.0, {-50, 50}},
        {{0, 99}, 0.5, {-50, 150}},
        {{-3000, 3000}, 2.0, {-1500, 1500}},
        {{-3, 3}, 100.0, {-1, 1}},  // shrunk to nothing: still drawable
        {{INT_MIN, INT_MAX}, 1e-6, {INT_MIN + 1, INT_MAX}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(GainRange(c.saved, c.gain), c.expected) << c.saved.min << ".." << c.saved.max << " x" << c.gain;
}

TEST(DataViewAmplitudeTest, VerticalCommands)
{
    struct Case {
        const char* name;
        AmpRange (*command)(AmpRange);
        AmpRange from;
        AmpRange expected;
    };
    // Expand multiplies the half-range by 5/6, so 3000 becomes 2500, and contract undoes it with
    // 6/5. A shift moves the range by a tenth of its span, so a span of 4 rounds to no move. A
    // shift that would pass INT_MAX leaves the range unchanged.
    const Case cases[] = {
        {"expand", ExpandRange, {-3000, 3000}, {-2500, 2500}},
        {"expand keeps a half-range of 2", ExpandRange, {0, 3}, {-1, 3}},
        {"contract", ContractRange, {-2500, 2500}, {-3000, 3000}},
        {"contract a tiny range", ContractRange, {5, 6}, {4, 6}},
        {"shift down", [](AmpRange r) { return ShiftRange(r, -1); }, {0, 100}, {-10, 90}},
        {"shift up", [](AmpRange r) { return ShiftRange(r, 1); }, {0, 100}, {10, 110}},
        {"shift rounds to nothing", [](AmpRange r) { return ShiftRange(r, -1); }, {0, 4}, {0, 4}},
        {"expand at the limits", ExpandRange, {INT_MIN, INT_MAX}, {-1789569706, 1789569706}},
        {"contract at the limits", ContractRange, {INT_MIN, INT_MAX}, {INT_MIN + 1, INT_MAX}},
        {"shift at the top", [](AmpRange r) { return ShiftRange(r, 1); }, {INT_MAX - 100, INT_MAX}, {INT_MAX - 100, INT_MAX}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.command(c.from), c.expected) << c.name;
}

TEST(DataViewAmplitudeTest, ExtremesOfNoSampleAreMinusOneToOne)
{
    // With no sample added, the extremes default to -1 .. 1. The magnitude of INT_MIN is 2^31,
    // which needs the int64 return type, and SymmetricRange clamps it back to the 32-bit limits.
    AmpExtremes none;
    EXPECT_EQ(none.min, -1);
    EXPECT_EQ(none.max, 1);
    AmpExtremes some;
    for (int v : {-50, 200, 7})
        some.Add(v);
    EXPECT_EQ(some.min, -50);
    EXPECT_EQ(some.max, 200);
    EXPECT_EQ(some.Magnitude(), 200);
    AmpExtremes lowest;
    lowest.Add(INT_MIN);
    EXPECT_EQ(lowest.Magnitude(), std::int64_t(1) << 31);
    EXPECT_EQ(SymmetricRange(lowest.Magnitude()), (AmpRange{INT_MIN, INT_MAX}));
}

TEST(DataViewSpanTest, EverySampleInsideTheWindowIsRead)
{
    struct Case {
        const char* name;
        double ws, we;
        SampleSpan expected;  // segment of 10 samples at 1/s from t = 0
    };
    const Case cases[] = {
        {"whole segment", 0, 9, {0, 10}},
        {"window ends on a sample", 0, 5, {0, 7}},
        {"window starts between samples", 2.5, 5, {2, 7}},
        {"window ends after the segment", 3, 100, {3, 10}},
        {"window before the segment", -20, -10, {0, 0}},
        {"window after the segment", 11, 20, {0, 0}},
        {"segment starts inside the window", -5, 2, {0, 4}},
        {"window end not a number", 0, std::nan(""), {0, 0}},
        {"huge window", -1e300, 1e300, {0, 10}},
    };
    for (const Case& c : cases) {
        // The span is half-open over sample indices. A start between samples takes the sample
        // before it, so 2.5 gives 2. The end reaches one sample past the window, so an end of 5
        // gives 7. No overlap, or a NaN end, gives 0 .. 0.
        const SampleSpan span = WindowSpan(0, 10, 1.0, c.ws, c.we);
        EXPECT_EQ(span.first, c.expected.first) << c.name;
        EXPECT_EQ(span.end, c.expected.end) << c.name;
    }
}

} // namespace

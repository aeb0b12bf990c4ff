// The main frame, the trace window and the overview strip, with an acquisition that
// only records, on the offscreen platform.
#include "controls/CommandEvent.h"
#include "display/MainFrame.h"
#include "display/OverviewWnd.h"
#include "display/TraceWnd.h"
#include "util/util.h"

#include "DisplayTestSupport.h"
#include "FrameTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QStatusBar>
#include <QTest>
#include <QToolBar>
#include <gtest/gtest.h>

namespace {

// The fixture runs the Wex frame with a recording acquisition. BHN is merged unselected, so a run
// builds only two channels: ABC BHZ and DEF HHZ.
class Frame : public FakeFrameTest {
protected:
    Frame() : FakeFrameTest(kWexEdition) {}

    void SetUp() override
    {
        rig.stationList.MergeChannel("ABC", "BHZ", "00", 100, 1);
        rig.stationList.MergeChannel("ABC", "BHN", "00", 100, 0);
        rig.stationList.MergeChannel("DEF", "HHZ", "  ", 100, 1);
        FakeFrameTest::SetUp();
    }

    // Appends a packet of samples at 1 s to channel i, as the acquisition would.
    void Deliver(int i, double start, const std::vector<std::int32_t>& samples)
    {
        // Channels are shared with the acquisition thread, so packets go in under DataLock. The
        // index is into the channels built by a run, so OnRun must come first.
        std::lock_guard<std::mutex> lock(Data().DataLock());
        Data().Channels()[static_cast<size_t>(i)]->AddPacket(MakeTestPacket(start, 1.0, samples));
    }
};

// Tool bar contents are listed by object name, with "-" for separators; the stopped bar has four
// entries and the running bar has nine.
const std::vector<QString> kStoppedButtons = {"32771", "32772", "-", "57664"};
const std::vector<QString> kRunningButtons = {"32775", "-",     "32773", "32782", "32776",
                                              "32777", "-",     "32778", "32779"};

} // namespace

TEST_F(Frame, RunWithoutSelectedChannelsSaysSo)
{
    // With no channels left, Run (32771 carries the "Run" tooltip) shows a stop-icon message box,
    // keeps the stopped buttons and never starts the acquisition.
    rig.stationList.RemoveAll();
    frame->OnCommand(32771);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "No channels selected");
    EXPECT_EQ(ui.messageBoxes[0].flags & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_EQ(ToolBarButtons(), kStoppedButtons);
    EXPECT_EQ(rig.runFlag, 0);
    EXPECT_EQ(rig.acquisitionLog.starts, 0);
}

TEST_F(Frame, RunStopAndTheEndOfTheRun)
{
    EXPECT_EQ(ToolBarButtons(), kStoppedButtons);
    EXPECT_EQ(frame->Action(32771)->toolTip(), "Run");
    EXPECT_EQ(frame->Action(32771)->statusTip(), "Run Skellan");
    // The job copies the server from the settings at Run time. Its bufferedTime of 3600 is the
    // settings value left untouched.
    rig.settings.server = "wex.example";
    frame->OnCommand(32771);
    EXPECT_EQ(ToolBarButtons(), kRunningButtons);
    EXPECT_EQ(rig.runFlag, 1);
    EXPECT_TRUE(frame->TimerActive());
    EXPECT_EQ(rig.acquisitionLog.starts, 1);
    EXPECT_EQ(rig.acquisitionLog.job.server, "wex.example");
    EXPECT_EQ(rig.acquisitionLog.job.bufferedTime, 3600);
    ASSERT_EQ(Data().Channels().size(), 2u);
    EXPECT_EQ(Data().Channels()[1]->stationName, "DEF");
    EXPECT_EQ(Data().Channels()[1]->locationCode, "  ");
    EXPECT_EQ(Data().SelectedIndex(), 0);

    // Stop clears runFlag, halts the timer and wakes the acquisition once. Channels and running
    // buttons stay in place because nothing has been joined yet.
    frame->OnCommand(32775);
    EXPECT_EQ(rig.runFlag, 0);
    EXPECT_FALSE(frame->TimerActive());
    EXPECT_EQ(rig.acquisitionLog.wakes, 1);
    // The running buttons stay until the acquisition has ended.
    EXPECT_EQ(ToolBarButtons(), kRunningButtons);
    EXPECT_EQ(Data().Channels().size(), 2u);

    // Only once the acquisition has ended and been joined do the buttons revert, the channels
    // empty and both bitmaps get released.
    EndRun();
    EXPECT_EQ(ToolBarButtons(), kStoppedButtons);
    EXPECT_EQ(rig.acquisitionLog.joins, 1);
    EXPECT_TRUE(Data().Channels().empty());
    EXPECT_TRUE(frame->TraceWnd()->Bitmap().isNull());
    EXPECT_TRUE(frame->OverviewWnd()->Bitmap().isNull());
}

TEST_F(Frame, AThreadThatCannotStartLeavesTheDisplayStopped)
{
    // With the thread start refused, OnRun must leave everything as before the run: no flag, no
    // timer, no channels.
    rig.acquisitionLog.refuseStart = true;
    frame->OnRun();
    EXPECT_EQ(ToolBarButtons(), kStoppedButtons);
    EXPECT_EQ(rig.runFlag, 0);
    EXPECT_FALSE(frame->TimerActive());
    EXPECT_TRUE(Data().Channels().empty());
}

TEST_F(Frame, RefreshesArePacedByTheTimer)
{
    // rig.now starts where t0 + 12 is, so each refresh sets bufferedEnd to now - 12. At tick 4,
    // now is the start plus 4, which gives t0 + 4; ticks between refreshes leave the value
    // unchanged.
    rig.settings.refreshTime = 2;
    rig.settings.delay = 12;
    frame->OnRun();
    std::vector<double> ends;
    for (int tick = 1; tick <= 7; ++tick) {
        rig.now += 1;
        frame->OnTimer();
        ends.push_back(Data().Window().bufferedEnd);
    }
    const double t0 = 1118145600.0 - 12;
    // Refreshes at ticks 1, 4 and 7.
    EXPECT_EQ(ends, (std::vector<double>{t0 + 1, t0 + 1, t0 + 1, t0 + 4, t0 + 4, t0 + 4, t0 + 7}));
    EXPECT_FALSE(frame->TraceWnd()->Bitmap().isNull());
    // After OnStop a timer tick no longer refreshes, so bufferedEnd stays at t0 + 7 even 10 s
    // later.
    frame->OnStop();
    rig.now += 10;
    frame->OnTimer();
    EXPECT_EQ(Data().Window().bufferedEnd, t0 + 7);
}

TEST_F(Frame, RefreshDrawsBandsTracesGapsAndTheAxis)
{
    frame->OnRun();
    const double d1 = rig.now - 12;  // the live edge; the window shows the last minute
    // Channel 0 gets 61 zero samples covering the whole minute at one per second, then thirty
    // one-sample packets of plus or minus 1000 over the same times.
    Deliver(0, d1 - 60, std::vector<std::int32_t>(61, 0));
    for (int i = 0; i < 30; ++i)
        Deliver(0, d1 - 60 + i, {i % 2 == 0 ? 1000 : -1000});  // packets 1..30: no automatic fit
    // Four samples from d1 - 30 cover only the second half of the displayed minute for channel 1.
    Deliver(1, d1 - 30, {0, 500, -500, 250});                   // the second half only
    frame->OnTimer();
    const QImage bitmap = frame->TraceWnd()->Bitmap();
    ASSERT_EQ(bitmap.size(), frame->TraceWnd()->size());
    const int h = bitmap.height();
    const CTraceChannel& lower = *Data().Channels()[0];
    const CTraceChannel& upper = *Data().Channels()[1];
    // rows turns a band rect, which counts up from the bottom, into image rows by flipping top
    // against h.
    const auto rows = [h](const CBandRect& r) { return QRect(r.left, h - r.top, r.right - r.left, r.top - r.bottom); };

    // A 5 by 5 block inside the lower band, 10 px from its left edge and 30 rows below its top,
    // must be entirely grey.
    EXPECT_EQ(CountPixels(bitmap, QRect(lower.bandRect.left + 10, h - lower.bandRect.top + 30, 5, 5), kGreyPixel), 25);
    EXPECT_GT(CountPixels(bitmap, rows(lower.traceRect), kYellowPixel), 100);
    EXPECT_GT(CountPixels(bitmap, rows(upper.traceRect), kYellowPixel), 10);
    EXPECT_EQ(lower.rangeMin, -3000);  // thirty packets: the range is left alone
    EXPECT_EQ(upper.rangeMin, -500);   // a single packet: fitted to its samples
    EXPECT_EQ(upper.rangeMax, 500);
    // The first half of the upper band has no data: shaded.
    const QRect firstHalf(upper.traceRect.left + 5, h - upper.traceRect.top + 5,
                          (upper.traceRect.right - upper.traceRect.left) / 2 - 10, 10);
    EXPECT_EQ(CountPixels(bitmap, firstHalf, kGapPixel), firstHalf.width() * firstHalf.height());
    EXPECT_GT(CountPixels(bitmap, rows(upper.traceRect), kNavyPixel), 0);
    // The axis: its frame, and labelled ticks past the label column.
    const int axisTop = h - (frame->TraceWnd()->AxisHeight() - 1);
    EXPECT_EQ(CountPixels(bitmap, QRect(200, axisTop, 100, 1), kWhitePixel), 100);
    const std::vector<int> ticks = frame->TraceWnd()->TickPositions();
    ASSERT_FALSE(ticks.empty());
    for (const int x : ticks)
        EXPECT_GT(x, 100);
}

TEST_F(Frame, ScalingCommandsActOnTheSelectedChannelOrAllWithShift)
{
    // The shift query is replaced by a lambda so the test decides whether Shift is held.
    bool shift = false;
    frame->TraceWnd()->SetShiftKeyQuery([&shift] { return shift; });
    frame->OnRun();
    // Five zero samples per channel, so a buffered fit later collapses both ranges to -1..1.
    for (int i = 0; i < 5; ++i)
        for (int c = 0; c < 2; ++c)
            Deliver(c, rig.now - 30 + i, {0});
    frame->OnTimer();
    const auto ranges = [this] {
        std::vector<std::pair<int, int>> all;
        for (const auto& channel : Data().Channels())
            all.emplace_back(channel->rangeMin, channel->rangeMax);
        return all;
    };
    using R = std::vector<std::pair<int, int>>;
    // Both channels start at plus or minus 3000. Expand halves only the selected channel 0;
    // contract with Shift doubles both, giving 3000 and 6000.
    frame->OnCommand(32776);  // expand: the selected channel
    EXPECT_EQ(ranges(), (R{{-1500, 1500}, {-3000, 3000}}));
    shift = true;
    frame->OnCommand(32777);  // contract: all
    EXPECT_EQ(ranges(), (R{{-3000, 3000}, {-6000, 6000}}));
    // The selected range moves by a tenth of its span: -3000..3000 spans 6000, so it moves by 600
    // to -3600..2400, and 32778 moves it back.
    frame->OnCommand(32779);  // shift up: the selected one only, Shift or not
    EXPECT_EQ(ranges(), (R{{-3600, 2400}, {-6000, 6000}}));
    frame->OnCommand(32778);
    EXPECT_EQ(ranges(), (R{{-3000, 3000}, {-6000, 6000}}));
    frame->OnCommand(32782);  // fit buffered, all
    EXPECT_EQ(ranges(), (R{{-1, 1}, {-1, 1}}));
    // With no channel selected, expand without Shift changes nothing.
    Data().SetSelectedIndex(-1);
    frame->OnCommand(32776);
    EXPECT_EQ(ranges(), (R{{-1, 1}, {-1, 1}}));
}

TEST_F(Frame, AClickOnABandSelectsItsChannel)
{
    frame->OnRun();
    frame->OnTimer();
    CTraceWnd* trace = frame->TraceWnd();
    const CBandRect band = Data().Channels()[1]->bandRect;
    int updates = 0;
    QObject::connect(trace, &CTraceWnd::updateView, [&updates] { ++updates; });
    // The click's y is flipped because band coordinates count from the bottom. Selection moves to
    // channel 1 and updateView fires exactly once.
    QTest::mouseClick(trace, Qt::LeftButton, {}, QPoint(50, trace->height() - (band.bottom + band.top) / 2));
    EXPECT_EQ(Data().SelectedIndex(), 1);
    EXPECT_EQ(updates, 1);
    // A click 5 px above the bottom lands in the axis strip: the selection stays and no further
    // updateView is emitted.
    QTest::mouseClick(trace, Qt::LeftButton, {}, QPoint(50, trace->height() - 5));  // the axis strip
    EXPECT_EQ(Data().SelectedIndex(), 1);
    EXPECT_EQ(updates, 1);
}

TEST_F(Frame, OverviewClickMovesTheDisplayedWindow)
{
    frame->OnRun();
    frame->OnTimer();
    COverviewWnd* overview = frame->OverviewWnd();
    const TimeWindow before = Data().Window();
    ASSERT_FALSE(overview->Bitmap().isNull());
    const int w = overview->width();
    // OverviewMap maps x across the buffered window. A release at w/2 centres a 60 s window there
    // with a floored start; for example, a time of 1000.7 gives 970..1030.
    const OverviewMap map{before.bufferedStart, before.bufferedEnd, w, overview->height()};
    overview->OnLButtonUp(w / 2);
    const TimeWindow held = Data().Window();
    EXPECT_EQ(held.displayedStart, std::floor(map.TimeAt(w / 2) - 30));
    EXPECT_EQ(held.displayedEnd, held.displayedStart + 60);
    // The next refresh keeps a held window where it is.
    rig.now += 2;
    frame->OnTimer();
    frame->OnTimer();
    EXPECT_EQ(Data().Window().displayedStart, held.displayedStart);

    // At x 3 the status text stays empty, while at x 4 it shows the buffered start formatted by
    // dttostr.
    overview->OnMouseMove(3);
    EXPECT_EQ(frame->StatusText(), "");
    overview->OnMouseMove(4);
    EXPECT_EQ(frame->StatusText(), QLatin1String(dttostr(Data().Window().bufferedStart, 1)));
}

TEST_F(Frame, ChildrenKeepTheirPlacesWhenTheFrameIsResized)
{
    // After a resize, the overview is 35 px high and sits flush with the client's bottom. The
    // trace starts at y 1, fills the full width and ends where the overview begins.
    frame->resize(900, 640);
    QApplication::processEvents();
    const QRect trace = frame->TraceWnd()->geometry();
    const QRect overview = frame->OverviewWnd()->geometry();
    const QWidget* client = frame->centralWidget();
    EXPECT_EQ(overview.height(), 35);
    EXPECT_EQ(overview.bottom() + 1, client->height());
    EXPECT_EQ(trace.top(), 1);
    EXPECT_EQ(trace.bottom() + 1, overview.top());
    EXPECT_EQ(trace.width(), client->width());
}

TEST_F(Frame, ClosingDuringARunEndsIt)
{
    // Closing mid-run does the whole stop: flag cleared, one wake, one join and the channels
    // emptied.
    frame->OnRun();
    frame->close();
    EXPECT_EQ(rig.runFlag, 0);
    EXPECT_EQ(rig.acquisitionLog.wakes, 1);
    EXPECT_EQ(rig.acquisitionLog.joins, 1);
    EXPECT_TRUE(Data().Channels().empty());
}

TEST(TraceWindow, TinyWindowsAreNotDrawn)
{
    DisplayRig rig;
    // In these cases only the 29 by 29 window gets no bitmap, while 30 by 10 and 10 by 30 are both
    // drawn.
    const struct {
        int w;
        int h;
        bool drawn;
    } cases[] = {{29, 29, false}, {30, 10, true}, {10, 30, true}};
    for (const auto& c : cases) {
        CTraceWnd trace(rig.context);
        trace.resize(c.w, c.h);
        trace.Redraw();
        EXPECT_EQ(!trace.Bitmap().isNull(), c.drawn) << c.w << "x" << c.h;
    }
}

// The data view's mouse and key rules: the band, click and pan arithmetic on plain
// numbers, then tables of mouse events sent to a view and the windows they leave, the
// label drag, the overlay pixels of bands and crosshair, and the read-outs.
#include "tests/viewer/test_frame_fixture.h"

#include "viewer/MouseHandler.h"
#include "viewer/ScrollLock.h"
#include "viewer/TextLabel.h"
#include "viewer/ZoomBand.h"
#include "util/util.h"
#include "support/FakeUiServices.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <functional>
#include <vector>

namespace {

// ------------------------------------------------------------------ arithmetic

TEST(ZoomBandArithmetic, ClicksAndTimeBandsMoveTheWindowAsTheRulesSay)
{
    // A left click makes the clicked time the window's start (1200 .. 2200). A right click moves
    // the window earlier by the same 200 s that the click lay past the start (800 .. 1800).
    const TimeSpan w{1000, 2000};
    EXPECT_EQ(ClickMoveLater(w, 1200), (TimeSpan{1200, 2200}));
    EXPECT_EQ(ClickMoveEarlier(w, 1200), (TimeSpan{800, 1800}));
    // The old window lands between the band's edges at 1100 and 1200.
    EXPECT_EQ(TimeZoomOut(w, 1100, 1200), (TimeSpan{0, 10000}));
}

// Plot rows count upward from the plot's bottom at 100 to its top at 300, so the 2000-unit range
// spreads over 200 rows, 10 units per row.
TEST(ZoomBandArithmetic, AmplitudeBands)
{
    const TraceBox plot{100, 1100, 100, 300};
    AmpRange r;
    // Zooming in makes the band's rows 150 .. 250, about -500 .. 500 of the old range, the new
    // range.
    ASSERT_TRUE(AmpZoomIn({-1000, 1000}, plot, 150, 250, r));
    EXPECT_EQ(r, (AmpRange{-499, 500}));  // -499.5 truncates toward zero

    // Zooming out stretches the range so that the old 2000 units fill the band's 100 rows: the
    // plot's 200 rows then span 4000 units.
    ASSERT_TRUE(AmpZoomOut({-1000, 1000}, plot, 150, 250, r));
    EXPECT_EQ(r, (AmpRange{-2000, 2000}));  // the old range now spans rows 150 .. 250
    // A band whose edges map to one value gives nothing to scale by.
    EXPECT_FALSE(AmpZoomOut({0, 10}, plot, 150, 151, r));
    // A plot without height maps nothing.
    EXPECT_FALSE(AmpZoomIn({0, 10}, TraceBox{100, 1100, 200, 200}, 200, 200, r));

    // Row 200 is the plot's middle and reads 0; the top row reads the range maximum.
    EXPECT_EQ(AmplitudeAt(200, plot, {-1000, 1000}), 0);
    EXPECT_EQ(AmplitudeAt(300, plot, {-1000, 1000}), 1000);
}

TEST(ZoomBandArithmetic, ReadoutsStayInsideTheTraceArea)
{
    // x is the cursor column, w is the read-out's width and left is the expected left edge; the
    // text height, view width and view height are the same for every case.
    struct Case {
        int x, w;
        int left;
    } cases[] = {
        {500, 60, 470},   // centred on the cursor
        {110, 60, 102},   // never left of column 102
        {1090, 60, 1038}, // never past W - 3
    };
    // 500 - 60 / 2 gives 470. At 110 the centred edge 80 is raised to 102. At 1090 the right edge
    // 1120 would pass 1101 - 3 = 1098, so left becomes 1098 - 60 = 1038. The top is always 234 -
    // 13 - 2 = 219.
    for (const Case& c : cases)
        EXPECT_EQ(TimeReadoutCorner(c.x, c.w, 13, 1101, 234), QPoint(c.left, 234 - 13 - 2)) << c.x;
    // The amplitude read-out ends just before column 100, with left 100 - 30 = 70, and its top
    // sits 6 rows above the cursor's widget row 234 - 100.
    EXPECT_EQ(AmpReadoutCorner(100, 30, 13, 234), QPoint(70, 234 - 100 - 6));
    // A drag turns columns into seconds by the window length over 996 pixels; a zero pixel width
    // yields 0 instead of dividing.
    EXPECT_DOUBLE_EQ(DragTime(100, 1000, 996), 100 * 1000.0 / 996);
    EXPECT_EQ(DragTime(100, 1000, 0), 0);
}

// ------------------------------------------------------------------ events on a view

constexpr int kWidth = 1101;  // trace area 100 .. 1100: one second per column below
constexpr int kHeight = 234;

// sendEvent delivers the event synchronously, so the view has handled it when this returns; held
// is the set of buttons down during the event.
void SendMouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, Qt::MouseButtons held, int x, int y,
               Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    QMouseEvent e(type, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), button, held, mods);
    QCoreApplication::sendEvent(&w, &e);
}

void Click(QWidget& w, Qt::MouseButton b, int x, int y, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    SendMouse(w, QEvent::MouseButtonPress, b, b, x, y, mods);
    SendMouse(w, QEvent::MouseButtonRelease, b, Qt::NoButton, x, y, mods);
}

// Each test starts with a 1101 x 234 view showing 1000 .. 2000 of one 1001-sample channel at one
// sample per second from time 1000.
class MouseTest : public testing::Test {
protected:
    MouseTest()
    {
        AcceptEveryChannel(view);
        view.resize(kWidth, kHeight);
        table.Add("AAA", "BHZ", 1000, 1, 1001, [](int j) { return (j % 20) * 100 - 1000; });
        EXPECT_TRUE(view.LoadWfdisc(table.Write()));
        ShowWindow(view, 1000, 2000, 990, 2010);
    }
    // Clears the forced Scroll Lock state that several tests set, so it does not leak into later
    // tests.
    ~MouseTest() override { SetScrollLockOverride(std::nullopt); }

    TimeSpan Window() const { return {view.Window().windowStart, view.Window().windowEnd}; }
    // The tests give y counted up from the widget's bottom, as plot boxes and crosshairY do, while
    // widget events count rows from the top.
    int Row(int yb) const { return kHeight - yb; }

    // Members are built in declaration order, so the mouse handler is built last, after the view
    // it attaches to, and is destroyed first.
    FakeUiServices ui;
    SampleTable table;
    CDataView view;
    std::vector<QString> status;
    // Every status text is appended, so the tests read the newest one with status.back().
    CDataViewMouse mouse{&view, [this](const QString& text) { status.push_back(text); }};
};

TEST_F(MouseTest, ClicksBandsAndPanningLeaveTheseWindows)
{
    enum Kind { Press, Release, Move };
    struct Event {
        Kind kind;
        Qt::MouseButton button;
        int x;
        Qt::KeyboardModifiers mods = Qt::NoModifier;
        int y = 100;  // a row of the trace's plot
    };
    struct Case {
        const char* name;
        std::vector<Event> events;
        TimeSpan window;
    };
    // The pan that a 100-column middle drag gives, as in DragTime: 100 * 1000 / 996 s. Dragging
    // right moves the window earlier by that amount.
    const double panned = 100 * 1000.0 / 996;
    // Column 100 is time 1000 and each column is one second, so a band between columns 200 and 300
    // becomes 1100 .. 1200 whichever end comes first, and a click at column 50 starts the window
    // at 950. Moves without a press, and a middle press that cancels a band, leave the next left
    // click a plain one.
    const Case cases[] = {
        {"plain left click", {{Press, Qt::LeftButton, 300}}, {1200, 2200}},
        {"plain right click", {{Press, Qt::RightButton, 300}}, {800, 1800}},
        {"a plain click left of the trace area", {{Press, Qt::LeftButton, 50, Qt::NoModifier, kHeight - 5}}, {950, 1950}},
        {"shift+left band ended by a left click", {{Press, Qt::LeftButton, 200, Qt::ShiftModifier}, {Move, Qt::NoButton, 250}, {Press, Qt::LeftButton, 300}}, {1100, 1200}},
        {"shift+left band ended by a right click", {{Press, Qt::LeftButton, 300, Qt::ShiftModifier}, {Press, Qt::RightButton, 200}}, {1100, 1200}},
        {"shift+right band zooms out", {{Press, Qt::RightButton, 200, Qt::ShiftModifier}, {Press, Qt::LeftButton, 300}}, {0, 10000}},
        {"a band of no width changes nothing", {{Press, Qt::LeftButton, 200, Qt::ShiftModifier}, {Press, Qt::LeftButton, 200}}, {1000, 2000}},
        {"middle drag of 100 columns", {{Press, Qt::MiddleButton, 500}, {Move, Qt::MiddleButton, 600}, {Release, Qt::MiddleButton, 600}}, {1000 - panned, 2000 - panned}},
        {"middle press and release in place", {{Press, Qt::MiddleButton, 500}, {Release, Qt::MiddleButton, 500}}, {1000, 2000}},
        {"a middle drag that began outside the view", {{Move, Qt::MiddleButton, 500}, {Move, Qt::MiddleButton, 600}, {Release, Qt::MiddleButton, 600}}, {1000, 2000}},
        {"the middle button cancels a pending band", {{Press, Qt::LeftButton, 200, Qt::ShiftModifier}, {Press, Qt::MiddleButton, 500}, {Release, Qt::MiddleButton, 500}, {Press, Qt::LeftButton, 300}}, {1200, 2200}},
    };
    for (const Case& c : cases) {
        ShowWindow(view, 1000, 2000, 990, 2010);
        // The running set of pressed buttons, so each press and release reports what is still
        // down.
        Qt::MouseButtons held;
        for (const Event& e : c.events) {
            const QEvent::Type type = e.kind == Press ? QEvent::MouseButtonPress
                                     : e.kind == Release ? QEvent::MouseButtonRelease : QEvent::MouseMove;
            if (e.kind == Press)
                held |= e.button;
            if (e.kind == Release)
                held &= ~Qt::MouseButtons(e.button);
            // Moves carry no changing button and report the case's button as held, which lets a
            // drag run with a middle button never pressed in the view; presses and releases carry
            // their button and the running set.
            SendMouse(view, type, e.kind == Move ? Qt::NoButton : e.button, e.kind == Move ? Qt::MouseButtons(e.button) : held,
                      e.x, e.y, e.mods);
        }
        // The pan is a fraction of a second, hence the tolerance.
        EXPECT_NEAR(Window().start, c.window.start, 1e-6) << c.name;
        EXPECT_NEAR(Window().end, c.window.end, 1e-6) << c.name;
        // Whatever the sequence, no pan is left running and no band is left waiting.
        EXPECT_FALSE(view.Mouse().panning) << c.name;
        EXPECT_FALSE(mouse.BandPending()) << c.name;
    }
}

TEST_F(MouseTest, AmplitudeBandsRescaleTheTraceUnderThem)
{
    view.SetAmpFixed();
    CTrace& trace = view.TraceAt(0);
    trace.rangeMin = -1000;
    trace.rangeMax = 1000;
    const TraceBox plot = trace.plot;
    // Ctrl+left at the plot's bottom, then a click at its middle: the lower half fills the plot.
    const int mid = (plot.bottom + plot.top) / 2;
    // Ctrl with the left button starts an amplitude zoom-in band at the plot's bottom row.
    Click(view, Qt::LeftButton, 500, Row(plot.bottom), Qt::ControlModifier);
    ASSERT_TRUE(view.Mouse().ampZoomIn);
    Click(view, Qt::LeftButton, 700, Row(mid));
    AmpRange zoomed;
    // The expected range comes from the same arithmetic on rows bottom .. mid, so the view must
    // have used this trace's plot and both click rows.
    ASSERT_TRUE(AmpZoomIn({-1000, 1000}, plot, plot.bottom, mid, zoomed));
    EXPECT_EQ((AmpRange{trace.rangeMin, trace.rangeMax}), zoomed);
    // The lower half of -1000 .. 1000 ends near 0, well under 100.
    EXPECT_LT(zoomed.max, 100);

    // Ctrl outside every plot area (the time axis) starts no band.
    Click(view, Qt::LeftButton, 500, Row(5), Qt::ControlModifier);
    EXPECT_FALSE(mouse.BandPending());
    // The Ctrl click leaves the time window where it was.
    EXPECT_EQ(Window(), (TimeSpan{1000, 2000}));

    // Esc cancels a Ctrl+right band: nothing is rescaled by the next click.
    const AmpRange before{trace.rangeMin, trace.rangeMax};
    Click(view, Qt::RightButton, 500, Row(mid), Qt::ControlModifier);
    ASSERT_TRUE(view.Mouse().ampZoomOut);
    // 27 is the Esc character code.
    mouse.OnChar(27);
    EXPECT_FALSE(mouse.BandPending());
    EXPECT_EQ((AmpRange{trace.rangeMin, trace.rangeMax}), before);
}

TEST_F(MouseTest, PendingBandsAreDrawnInvertedAndDroppedWithANewPicture)
{
    const QImage plain = Grab(view);
    // A Shift+left click starts a time band at column 200, and the move stretches it to column
    // 300.
    Click(view, Qt::LeftButton, 200, 100, Qt::ShiftModifier);
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 300, 100);
    const QImage banded = Grab(view);
    // Inside the band the RGB bits are inverted and alpha is kept. The band covers columns 200
    // through 299, so column 300 under the cursor and column 199 stay as drawn.
    for (int x : {200, 250, 299})
        EXPECT_EQ(banded.pixel(x, 10), plain.pixel(x, 10) ^ 0x00FFFFFF) << x;
    EXPECT_EQ(banded.pixel(300, 10), plain.pixel(300, 10));
    EXPECT_EQ(banded.pixel(199, 10), plain.pixel(199, 10));

    view.Render();  // e.g. a menu command: the band is gone with the old picture
    EXPECT_FALSE(mouse.BandPending());
    EXPECT_EQ(Grab(view).pixel(250, 10), plain.pixel(250, 10));
}

TEST_F(MouseTest, DraggingOverLabelsTogglesEachLabelPassed)
{
    // Three short channels replace the fixture's table, giving three display entries.
    SampleTable three;
    for (const char* chan : {"BHZ", "BHN", "BHE"})
        three.Add("AAA", chan, 1000, 1, 100, [](int) { return 0; });
    ASSERT_TRUE(view.LoadWfdisc(three.Write()));
    // The widget row at the middle of the plot of the trace that display entry `entry` shows.
    auto rowOf = [&](int entry) {
        const TraceBox& plot = view.TraceAt(view.DisplayList().TraceAt(entry)).plot;
        return Row((plot.bottom + plot.top) / 2);
    };
    // Column 50 lies over the labels, left of the trace area, and the press toggles entry 0.
    SendMouse(view, QEvent::MouseButtonPress, Qt::LeftButton, Qt::LeftButton, 50, rowOf(0));
    // Each label the drag enters toggles: 1 on, 2 on, then 1 off again; the release over 1 toggles
    // nothing more.
    for (int entry : {1, 2, 1})
        SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::LeftButton, 50, rowOf(entry));
    SendMouse(view, QEvent::MouseButtonRelease, Qt::LeftButton, Qt::NoButton, 50, rowOf(1));
    EXPECT_TRUE(view.DisplayList().IsSelected(0));
    EXPECT_FALSE(view.DisplayList().IsSelected(1));
    EXPECT_TRUE(view.DisplayList().IsSelected(2));
    EXPECT_FALSE(view.Mouse().labelDrag);
    EXPECT_EQ(Window(), (TimeSpan{999, 1100}));  // label clicks never move the window
}

TEST_F(MouseTest, PositionIsReportedAndScrollLockShowsTheCrosshair)
{
    const TraceBox plot = view.TraceAt(0).plot;
    const int yb = plot.bottom + 40;
    const QImage plain = Grab(view);

    SetScrollLockOverride(false);
    // With Scroll Lock off, a move only reports the position: column 600 is time 1500, and the
    // amplitude is read at row yb against trace 0's range.
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 600, Row(yb));
    const int a = AmplitudeAt(yb, plot, {view.TraceAt(0).rangeMin, view.TraceAt(0).rangeMax});
    ASSERT_FALSE(status.empty());
    EXPECT_EQ(status.back(), QStringLiteral("A:%1 T:%2").arg(a).arg(QString::fromLatin1(dttostr(1500, 1))));
    EXPECT_EQ(view.Mouse().crosshairX, -1);
    EXPECT_FALSE(view.TimeReadout()->isVisibleTo(&view));

    SetScrollLockOverride(true);
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 600, Row(yb));
    // With Scroll Lock on, the crosshair follows the cursor, kept as a column and a bottom-up row.
    EXPECT_EQ(view.Mouse().crosshairX, 600);
    EXPECT_EQ(view.Mouse().crosshairY, yb);
    EXPECT_TRUE(view.TimeReadout()->isVisibleTo(&view));
    // The time read-out places column 600 at 498 of 996 pixels past the window start, half of 1000
    // s, so it also reads 1500.
    EXPECT_EQ(view.TimeReadout()->Text(), QString::fromLatin1(dttostr(1000 + 498 * 1000.0 / 996, 1)));
    EXPECT_EQ(view.AmpReadout()->Text(), QString::number(a));
    // The amplitude read-out ends at column 99, just left of the trace area.
    EXPECT_EQ(view.AmpReadout()->geometry().right(), 99);
    // The dotted grey crosshair is XOR-ed over the picture, starting just above the axis.
    const QImage crossed = Grab(view);
    // The vertical line's lowest pixel is two rows above the axis.
    const int firstRow = kHeight - view.AxisHeight() - 2;
    EXPECT_EQ(crossed.pixel(600, firstRow), plain.pixel(600, firstRow) ^ 0x00C0C0C0);
    // The next row up is a gap in the dotted line.
    EXPECT_EQ(crossed.pixel(600, firstRow - 1), plain.pixel(600, firstRow - 1));

    // Over the time axis the crosshair follows and the amplitude read-out goes.
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 700, Row(5));
    EXPECT_EQ(view.Mouse().crosshairX, 700);
    EXPECT_FALSE(view.AmpReadout()->isVisibleTo(&view));

    // Removing the crosshair also hides the time read-out.
    mouse.RemoveCrosshair();
    EXPECT_EQ(view.Mouse().crosshairX, -1);
    EXPECT_FALSE(view.TimeReadout()->isVisibleTo(&view));
}

TEST_F(MouseTest, ScrollLockGoingOffTakesTheCrosshairLinesWithTheReadouts)
{
    const int yb = view.TraceAt(0).plot.bottom + 40;
    const QImage plain = Grab(view);
    struct Case {
        const char* how;
        std::function<void()> notice;
    } cases[] = {
        {"the next mouse move", [&] { SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 650, Row(yb)); }},
        {"the watch while the mouse rests", [&] { mouse.CheckScrollLock(); }},
        // With Scroll Lock still on, a band begun hides the read-outs and so the lines.
        {"a band begun", [&] {
             // Scroll Lock is forced on again here, so only the band, not the key state, can take
             // the crosshair away.
             SetScrollLockOverride(true);
             Click(view, Qt::LeftButton, 300, Row(yb), Qt::ShiftModifier);
             SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 650, Row(yb));
             mouse.OnChar(27);  // Esc takes the band away again
         }},
    };
    for (const Case& c : cases) {
        SetScrollLockOverride(true);
        SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 600, Row(yb));
        ASSERT_EQ(view.Mouse().crosshairX, 600) << c.how;
        ASSERT_TRUE(view.TimeReadout()->isVisibleTo(&view));
        ASSERT_NE(Grab(view), plain);
        SetScrollLockOverride(false);
        c.notice();
        EXPECT_EQ(view.Mouse().crosshairX, -1) << c.how;
        EXPECT_FALSE(view.TimeReadout()->isVisibleTo(&view)) << c.how;
        EXPECT_FALSE(view.AmpReadout()->isVisibleTo(&view)) << c.how;
        // The picture must match, pixel for pixel, the one grabbed before any crosshair.
        EXPECT_EQ(Grab(view), plain) << c.how;
    }
    // While Scroll Lock stays on, the watch leaves the crosshair where it is.
    SetScrollLockOverride(true);
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 600, Row(yb));
    mouse.CheckScrollLock();
    EXPECT_EQ(view.Mouse().crosshairX, 600);
}

TEST_F(MouseTest, ReadoutsFollowTheTraceDrawnUnderTheCursorAfterReordering)
{
    SampleTable two;
    two.Add("AAA", "BHZ", 1000, 1, 100, [](int j) { return j; });          // range 0 .. 99
    two.Add("BBB", "BHZ", 1000, 1, 100, [](int j) { return j * 100; });    // range 0 .. 9900
    ASSERT_TRUE(view.LoadWfdisc(two.Write()));
    // Both labels are marked, trace 0 and then trace 1, before KeepSelected reorders the display
    // list.
    view.ClickLabel(0);
    view.ClickLabel(1);
    view.KeepSelected();  // the last marked comes lowest: entry 0 now shows trace 1
    ASSERT_EQ(view.DisplayList().TraceAt(0), 1);

    SetScrollLockOverride(true);
    const TraceBox plot = view.TraceAt(1).plot;
    // The top row of trace 1's plot reads that trace's maximum, 9900, where trace 0 would read 99.
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::NoButton, 600, Row(plot.top));
    EXPECT_EQ(view.AmpReadout()->Text(), QStringLiteral("9900"));
    EXPECT_TRUE(status.back().startsWith(QStringLiteral("A:9900 ")));
}

// A fresh view with no table and no picture, whose window start is -1.
TEST(MouseWithoutPicture, NothingPansBeforeTheFirstTracePicture)
{
    CDataView view;
    view.resize(kWidth, kHeight);
    CDataViewMouse mouse(&view, nullptr);
    SendMouse(view, QEvent::MouseButtonPress, Qt::MiddleButton, Qt::MiddleButton, 500, 100);
    SendMouse(view, QEvent::MouseMove, Qt::NoButton, Qt::MiddleButton, 600, 100);
    EXPECT_FALSE(view.Mouse().panning);
    SendMouse(view, QEvent::MouseButtonRelease, Qt::MiddleButton, Qt::NoButton, 600, 100);
    EXPECT_EQ(view.Window().windowStart, -1.0);
    // Without traces a plain click moves nothing, but time bands still start.
    Click(view, Qt::LeftButton, 300, 100);
    EXPECT_EQ(view.Window().windowStart, -1.0);
    Click(view, Qt::LeftButton, 300, 100, Qt::ShiftModifier);
    EXPECT_TRUE(mouse.BandPending());
}

} // namespace

// The main frame: gain steps, child layout, menu ids and texts, the amplitude popup's
// title and checks, the clip item, the trace commands, command 700, the status pane
// and the Shift and Scroll Lock keys that remove the crosshair.
#include "tests/viewer/test_frame_fixture.h"

#include "viewer/MainFrame.h"
#include "viewer/PreviewWnd.h"
#include "viewer/ScrollLock.h"
#include "viewer/SplashWindow.h"
#include "viewer/TextLabel.h"
#include "support/FakeUiServices.h"

#include <QAction>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QToolBar>

namespace {

// "x" or "X" after GAIN multiplies by the number and "/" divides, so "/0.5" gives 2. A comma or a
// space serves as the decimal point. An unknown operator, a missing number, zero or a negative
// number makes the text invalid, and the factor is checked only for valid texts.
TEST(GainStep, ItemTextsGiveTheseFactors)
{
    struct Case {
        const char* text;
        bool valid;
        double factor;
    } cases[] = {
        {"GAIN/2", true, 0.5},     {"GAINx2", true, 2},       {"GAINX2", true, 2},
        {"GAINx1.1", true, 1.1},   {"GAINx1.10", true, 1.1},  {"GAINx1.05", true, 1.05},
        {"GAIN/0.5", true, 2},     {"GAINx1,5", true, 1.5},   {"GAINx1 5", true, 1.5},
        {"GAIN*2", false, 0},      {"GAINx", false, 0},       {"GAIN/0", false, 0},
        {"GAINx0.0", false, 0},    {"GAINx-2", false, 0},     {"GAIN", false, 0},
    };
    for (const Case& c : cases) {
        double factor = 0;
        EXPECT_EQ(ParseGainStep(QString::fromLatin1(c.text), factor), c.valid) << c.text;
        if (c.valid) {
            EXPECT_DOUBLE_EQ(factor, c.factor) << c.text;
        }
    }
}

TEST(FrameLayout, ViewOverPreviewAboveTheStatusBar)
{
    // Of a 700-row height with 20 in the third argument, 680 rows go to the children. The view
    // runs from row 1 for 644 rows, and the 35-row preview starts directly below it at row 645.
    const FrameChildRects rects = LayoutFrameChildren(800, 700, 20, 0);
    EXPECT_EQ(rects.view, QRect(0, 1, 800, 644));
    EXPECT_EQ(rects.preview, QRect(0, 645, 800, 35));
}

class FrameTest : public testing::Test {
protected:
    // Turned off once for the suite, before any frame is built.
    static void SetUpTestSuite() { CSplashWindow::EnableSplash(false); }

    // Every frame's view accepts all channels and has no sample-count limit, so loading a table
    // needs no choice from a user.
    explicit FrameTest(ViewerCommandLine commandLine = {}) : frame(std::move(commandLine))
    {
        AcceptEveryChannel(*frame.View());
    }

    // Assumes the action exists; tests that are unsure assert on Action first.
    QString Text(int id) const { return frame.Action(id)->text(); }

    // Declared before frame, so it is built before the frame and destroyed after it.
    FakeUiServices ui;
    CMainFrame frame;
};

TEST_F(FrameTest, MenusCarryTheirIdsAndTexts)
{
    QStringList titles;
    for (QAction* popup : frame.menuBar()->actions())
        titles << popup->text();
    // The third title belongs to the amplitude popup and changes with its mode, as the next test
    // shows.
    EXPECT_EQ(titles, (QStringList{"File", "Traces", "Ampl:A", "Filters", "Commands", "&Help"}));
    const std::pair<int, const char*> items[] = {
        {57601, "Open..."},  {32771, "Select channels..."}, {32805, "Print"},      {32802, "Exit"},
        {32785, "Select"},   {32786, "Delete"},             {32787, "Original"},   {32788, "Select All"},
        {32790, "Delete All"}, {32791, "Fixed"},            {32792, "Auto"},       {32796, "Auto0"},
        {32797, "Auto1"},    {32795, "AutoA"},              {32794, "Clip off"},   {32798, "Invert"},
        {32799, "Gain=1"},   {32804, "none"},               {5500, "0.02 LP"},     {5510, "5.0-10.0 BP"},
        {32803, "Fit"},      {32801, "Set Time"},           {57664, "&About Lorvane..."},
    };
    // 5500 and 5510 are the first and last filter items, naming table entries 0 and 10.
    for (const auto& [id, text] : items) {
        ASSERT_NE(frame.Action(id), nullptr) << id;
        EXPECT_EQ(Text(id), QString::fromLatin1(text)) << id;
    }
    // The toolbar is hidden at start; the preview has a tooltip and the view has none.
    EXPECT_FALSE(frame.ToolBar()->isVisible());
    EXPECT_EQ(frame.Preview()->toolTip(), QStringLiteral("Preview Window"));
    EXPECT_TRUE(frame.View()->toolTip().isEmpty());
}

TEST_F(FrameTest, AmplitudeCommandsRetitleThePopupAndCheckTheirItem)
{
    struct Case {
        int id;
        const char* title;
        int mode;
    } cases[] = {
        {32796, "Ampl:A0", 2}, {32797, "Ampl:A1", 3}, {32795, "Ampl:AA", 4}, {32792, "Ampl:A", 1}, {32791, "Ampl:Fx", 0},
    };
    // The Auto item is checked before any command.
    EXPECT_TRUE(frame.Action(32792)->isChecked());  // right after start-up
    // Each command sets the mode, puts its short name in the popup title and checks only its own
    // item. The last case returns to Fixed, titled Ampl:Fx, with mode 0.
    for (const Case& c : cases) {
        frame.Action(c.id)->trigger();
        EXPECT_EQ(frame.AmpPopup()->title(), QString::fromLatin1(c.title));
        EXPECT_EQ(frame.View()->AmpModeValue(), c.mode);
        for (int other : {32791, 32792, 32796, 32797, 32795})
            EXPECT_EQ(frame.Action(other)->isChecked(), other == c.id) << c.id << " " << other;
    }
    // The retitled popup is still the popup with all its items.
    EXPECT_EQ(frame.menuBar()->actions().at(2)->menu(), frame.AmpPopup());
    EXPECT_GE(frame.AmpPopup()->actions().size(), 8);
}

TEST_F(FrameTest, ClipItemNamesTheNewState)
{
    // Clipping is on at start and the item reads Clip off. Each command flips the state, and the
    // item then names the state just set.
    EXPECT_FALSE(frame.View()->ClippingOff());
    frame.OnCommand(32794);
    EXPECT_TRUE(frame.View()->ClippingOff());
    EXPECT_EQ(Text(32794), QStringLiteral("Clip Off"));
    frame.OnCommand(32794);
    EXPECT_EQ(Text(32794), QStringLiteral("Clip On"));
}

TEST_F(FrameTest, GainStepsAccumulateUntilGainOne)
{
    // The items get ids from 5000 in the given order. Only "x2" and "/2" parse, so 5002 to 5004
    // leave the gain unchanged.
    BuildGainMenu(frame.AmpPopup(), {"x2", "/2", "*2", "x", "/0"});
    struct Step {
        int id;
        double gain;
    } steps[] = {
        {5000, 2}, {5000, 4}, {5001, 2}, {5002, 2}, {5003, 2}, {5004, 2}, {32799, 1},
    };
    // Gains accumulate: 1 × 2 = 2, × 2 = 4, then / 2 = 2. The Gain=1 item, 32799, resets the gain
    // to 1.
    for (const Step& s : steps) {
        frame.OnCommand(s.id);
        EXPECT_DOUBLE_EQ(frame.View()->Gain(), s.gain) << s.id;
    }
}

TEST_F(FrameTest, TraceCommandsMarkDeleteAndRestore)
{
    SampleTable table;
    // Three channels of one station, with 60 samples each at one per second.
    for (const char* chan : {"BHZ", "BHN", "BHE"})
        table.Add("ABC", chan, 1000, 1, 60, [](int j) { return j; });
    ASSERT_TRUE(frame.View()->LoadWfdisc(table.Write()));
    CDisplayList& display = frame.View()->DisplayList();

    frame.OnCommand(32788);  // Select All
    EXPECT_TRUE(display.IsSelected(2));
    frame.OnCommand(32790);  // Delete All: the marks go, the traces stay
    EXPECT_EQ(display.Count(), 3);
    EXPECT_FALSE(display.IsSelected(0));

    // Clicking the label marks the trace at position 1.
    frame.View()->ClickLabel(1);
    frame.OnCommand(32786);  // Delete: the marked trace leaves the display
    EXPECT_EQ(display.Count(), 2);
    // With trace 1 gone, position 1 now holds trace 2.
    EXPECT_EQ(display.TraceAt(1), 2);
    frame.OnCommand(32787);  // Original
    EXPECT_EQ(display.Count(), 3);
    EXPECT_EQ(display.TraceAt(1), 1);
}

TEST_F(FrameTest, StatusPaneWidensForLongTexts)
{
    // The pane starts with a nonzero width, and a text of 200 characters widens it.
    const int initial = frame.ReadoutPane()->minimumWidth();
    EXPECT_GT(initial, 0);
    frame.SetStatusText(QStringLiteral("A:1 T:Feb 01, 2005 07:08:09.123"));
    EXPECT_EQ(frame.StatusText(), QStringLiteral("A:1 T:Feb 01, 2005 07:08:09.123"));
    frame.SetStatusText(QString(200, QLatin1Char('W')));
    EXPECT_GT(frame.ReadoutPane()->minimumWidth(), initial);
}

TEST_F(FrameTest, ReleasingShiftRemovesTheCrosshair)
{
    // A crosshairX of -1 means no crosshair; releasing Shift sets it so from any position.
    frame.View()->Mouse().crosshairX = 500;
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Shift, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &release);
    EXPECT_EQ(frame.View()->Mouse().crosshairX, -1);
}

TEST_F(FrameTest, ScrollLockKeyTurnsTheCrosshairOnWhereTheDisplayTellsNothing)
{
    // The result is compared with the state before the press, not with a fixed value, and a second
    // press restores that state.
    const bool before = ScrollLockOn();
    QKeyEvent press(QEvent::KeyPress, Qt::Key_ScrollLock, Qt::NoModifier);
    QCoreApplication::sendEvent(&frame, &press);
    EXPECT_NE(ScrollLockOn(), before);
    QCoreApplication::sendEvent(&frame, &press);
    EXPECT_EQ(ScrollLockOn(), before);
}

TEST_F(FrameTest, ScrollLockKeyTurningItOffTakesTheCrosshairAway)
{
    SampleTable table;
    table.Add("AAA", "BHZ", 1000, 1, 1001, [](int j) { return (j % 20) * 100 - 1000; });
    CDataView& view = *frame.View();
    view.resize(800, 300);
    ASSERT_TRUE(view.LoadWfdisc(table.Write()));
    QKeyEvent press(QEvent::KeyPress, Qt::Key_ScrollLock, Qt::NoModifier);
    // Presses the key first if it is on, so the test starts with it off and takes a picture
    // without a crosshair.
    if (ScrollLockOn())
        QCoreApplication::sendEvent(&frame, &press);
    ASSERT_FALSE(ScrollLockOn());
    const QImage plain = Grab(view);

    QCoreApplication::sendEvent(&frame, &press);  // on
    // A point in the middle of the client width, a third of the way down.
    const QPoint at((view.ClientRight() + 1) / 2, view.ClientHeight() / 3);
    QMouseEvent move(QEvent::MouseMove, at, view.mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&view, &move);
    ASSERT_EQ(view.Mouse().crosshairX, at.x());
    // The crosshair is drawn, so the picture differs from the plain one.
    ASSERT_NE(Grab(view), plain);

    QCoreApplication::sendEvent(&frame, &press);  // off, the mouse resting
    // Turning the key off with the mouse at rest clears the crosshair, hides the time readout and
    // restores the plain picture exactly.
    EXPECT_EQ(view.Mouse().crosshairX, -1);
    EXPECT_FALSE(view.TimeReadout()->isVisibleTo(&view));
    EXPECT_EQ(Grab(view), plain);
}

TEST_F(FrameTest, ToolbarAndFilterCommandsReachTheView)
{
    struct Case {
        int id;
        double start, end;
    } cases[] = {
        {32780, 100 + 50.0 / 3, 200 - 50.0 / 3},  // expand horizontal
        {32779, 75, 225},                         // contract horizontal
        {32774, 80, 180},                         // shift left
        {32775, 120, 220},                        // shift right
        {32782, 100, 200},                        // no operation
        {32781, 100, 200},                        // no operation
    };
    for (const Case& c : cases) {
        // Each case starts from a window of 100 to 200 over data from 90 to 210.
        frame.View()->Window() = DataViewWindow{100, 200, 90, 210};
        // Expanding narrows the window to two thirds about its centre, 116.67 to 183.33, and
        // contracting widens it by half, to 75 to 225. The shifts move it by a fifth of its width,
        // 20. The no-op commands still report being handled, while an unknown id returns false.
        EXPECT_TRUE(frame.OnCommand(c.id));
        EXPECT_NEAR(frame.View()->Window().windowStart, c.start, 1e-9) << c.id;
        EXPECT_NEAR(frame.View()->Window().windowEnd, c.end, 1e-9) << c.id;
    }
    EXPECT_FALSE(frame.OnCommand(12345));

    // Filter items carry 5500 plus the table index, so 5508 selects index 8, and the none item
    // sets the index to -1.
    frame.Action(5508)->trigger();
    EXPECT_EQ(frame.View()->FilterIndex(), 8);
    frame.Action(32804)->trigger();
    EXPECT_EQ(frame.View()->FilterIndex(), -1);
}

TEST_F(FrameTest, ANewSizeRedrawsThePictures)
{
    SampleTable table;
    table.Add("ABC", "BHZ", 1000, 1, 60, [](int j) { return j; });
    frame.resize(800, 600);
    frame.show();
    ASSERT_TRUE(frame.View()->LoadWfdisc(table.Write()));
    frame.resize(1000, 700);
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    // After two rounds of events the trace picture is 100 pixels narrower than the view. The view
    // also ends where the 35-row preview begins.
    EXPECT_EQ(frame.View()->TraceBitmap().width(), frame.View()->width() - 100);
    EXPECT_EQ(frame.View()->geometry().bottom() + 1, frame.Preview()->geometry().top());
    EXPECT_EQ(frame.Preview()->height(), 35);
}

TEST(FrameCommandLine, Command700OpensTheNamedTableOrAsksForOne)
{
    // There is no fixture here, so the splash is turned off by hand, and ui lives across all three
    // frames.
    CSplashWindow::EnableSplash(false);
    FakeUiServices ui;
    SampleTable table;
    table.Add("ABC", "BHZ", 1000, 1, 60, [](int j) { return j; });
    const QString path = table.Write();

    {
        CMainFrame frame(ParseViewerCommandLine({path}));
        AcceptEveryChannel(*frame.View());
        // The command is posted, so nothing loads until the posted events are delivered.
        PostCommand(&frame, ID_OPEN_COMMAND_LINE);
        QCoreApplication::sendPostedEvents(&frame);
        EXPECT_EQ(frame.View()->TablePath(), path);
        EXPECT_EQ(frame.View()->TraceCount(), 1);
    }
    {
        // With no path on the command line, the command asks the chooser once and loads the path
        // it returns.
        CMainFrame frame;
        AcceptEveryChannel(*frame.View());
        int asked = 0;
        frame.SetTableChooser([&](QWidget*) {
            ++asked;
            return path;
        });
        frame.OnCommand(ID_OPEN_COMMAND_LINE);
        EXPECT_EQ(asked, 1);
        EXPECT_EQ(frame.View()->TablePath(), path);
    }
    {
        // A missing file shows exactly one error box with this text. The frame, though shown, ends
        // up not visible.
        CMainFrame frame(ParseViewerCommandLine({QStringLiteral("/no/such.wfdisc")}));
        frame.show();
        frame.OnCommand(ID_OPEN_COMMAND_LINE);
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, QStringLiteral("File '/no/such.wfdisc'not found"));
        EXPECT_EQ(ui.messageBoxes[0].caption, QStringLiteral("Error"));
        EXPECT_FALSE(frame.isVisible());
    }
}

} // namespace

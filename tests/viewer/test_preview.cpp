// The preview strip: where a click puts the window, the dotted window marker, the
// miniature of the current trace with its breaks, and the status read-out.
#include "tests/viewer/test_frame_fixture.h"

#include "viewer/PreviewWnd.h"
#include "util/util.h"
#include "support/FakeUiServices.h"

#include <QCoreApplication>
#include <QMouseEvent>

#include <cmath>

namespace {

constexpr int kStripWidth = 1008;  // plot area 4 .. 1004: one second per column below
constexpr int kStripHeight = 35;
const QRgb kWhitePixel = qRgb(0xFF, 0xFF, 0xFF);
const QRgb kYellowPixel = qRgb(0xFF, 0xFF, 0);

void SendMouse(QWidget& w, QEvent::Type type, Qt::MouseButton button, int x, int y)
{
    QMouseEvent e(type, QPointF(x, y), w.mapToGlobal(QPointF(x, y)), button, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(&w, &e);
}

// Whether column x holds the colour inside the strip's frame.
bool ColumnHas(const QImage& image, int x, QRgb colour)
{
    for (int y = 2; y < image.height() - 2; ++y)
        if (image.pixel(x, y) == colour)
            return true;
    return false;
}

class PreviewTest : public testing::Test {
protected:
    PreviewTest()
    {
        AcceptEveryChannel(view);
        view.resize(600, 200);
        preview.resize(kStripWidth, kStripHeight);
    }

    FakeUiServices ui;
    CDataView view;
    QString status;
    CPreviewWnd preview{&view, [this](const QString& text) { status = text; }};
};

TEST_F(PreviewTest, AClickCentresTheWindowInsideTheDataRange)
{
    struct Case {
        int x;
        double start, end;          // window before the click
        double newStart, newEnd;
    } cases[] = {
        {904, 100, 200, 850, 950},
        {1000, 100, 200, 900, 1000},  // held at the data end
        {4, 100, 200, 0, 100},        // held at the data start
        {500, 0, 2000, 0, 2000},      // longer than the data: starts at the data start
    };
    for (const Case& c : cases) {
        view.Window() = DataViewWindow{c.start, c.end, 0, 1000};
        SendMouse(preview, QEvent::MouseButtonRelease, Qt::LeftButton, c.x, 10);
        EXPECT_DOUBLE_EQ(view.Window().windowStart, c.newStart) << c.x;
        EXPECT_DOUBLE_EQ(view.Window().windowEnd, c.newEnd) << c.x;
    }
}

TEST_F(PreviewTest, TheMarkerFramesTheWindowOverBackgroundAndFrameAlone)
{
    // Before a table is loaded: no marker, and the mouse reports nothing.
    preview.Render();
    EXPECT_FALSE(ColumnHas(Grab(preview), 104, kWhitePixel));
    SendMouse(preview, QEvent::MouseMove, Qt::NoButton, 500, 10);
    EXPECT_TRUE(status.isEmpty());

    view.Window() = DataViewWindow{100, 200, 0, 1000};
    const QImage strip = Grab(preview);
    EXPECT_EQ(strip.pixel(104, kStripHeight - 4), kWhitePixel);
    EXPECT_EQ(strip.pixel(204, kStripHeight - 6), kWhitePixel);
    EXPECT_EQ(strip.pixel(150, 4), kWhitePixel);
    EXPECT_FALSE(ColumnHas(strip, 300, kWhitePixel));
    EXPECT_EQ(strip.pixel(300, 17), qRgb(0, 0, 0xC0));
    EXPECT_FALSE(ColumnHas(strip, 300, kYellowPixel));  // no current trace, no miniature

    // With no miniature drawn the amplitude reads 0.
    SendMouse(preview, QEvent::MouseMove, Qt::NoButton, 504, 10);
    EXPECT_EQ(status, QStringLiteral("A:0 T:%1").arg(QString::fromLatin1(dttostr(500, 1))));
}

TEST_F(PreviewTest, TheMiniatureBreaksAtGapsAndFollowsTheCurrentTrace)
{
    SampleTable table;
    auto wave = [](int j) { return static_cast<std::int32_t>(1000 * std::sin(j * 0.3)); };
    table.Add("ABC", "BHZ", 1000, 20, 200, wave);  // 1000 .. 1009.95
    table.Add("ABC", "BHZ", 1020, 20, 200, wave);  // 10 s later
    ASSERT_TRUE(view.LoadWfdisc(table.Write()));
    preview.Render();
    EXPECT_FALSE(ColumnHas(preview.Bitmap(), preview.ColumnOf(1005), kYellowPixel));  // no current trace yet

    view.ClickLabel(0);  // makes the trace current, which redraws the strip
    preview.Render();
    const QImage strip = preview.Bitmap();
    EXPECT_TRUE(ColumnHas(strip, preview.ColumnOf(1005), kYellowPixel));
    EXPECT_TRUE(ColumnHas(strip, preview.ColumnOf(1025), kYellowPixel));
    for (double t = 1010.5; t < 1019.5; t += 0.5)
        EXPECT_FALSE(ColumnHas(strip, preview.ColumnOf(t), kYellowPixel)) << t;
    int lo = wave(0);
    int hi = wave(0);
    for (int j = 1; j < 200; ++j) {
        lo = std::min(lo, wave(j));
        hi = std::max(hi, wave(j));
    }
    EXPECT_EQ(preview.MiniatureMax(), hi);
    EXPECT_EQ(preview.MiniatureMin(), lo);

    // The top of the plot area reads the miniature's maximum.
    SendMouse(preview, QEvent::MouseMove, Qt::NoButton, 504, 4);
    EXPECT_TRUE(status.startsWith(QStringLiteral("A:%1 T:").arg(hi)));
}

TEST_F(PreviewTest, AFlatTraceRunsThroughTheMiddle)
{
    SampleTable table;
    table.Add("ABC", "BHZ", 1000, 1, 100, [](int) { return 7; });
    ASSERT_TRUE(view.LoadWfdisc(table.Write()));
    view.ClickLabel(0);
    preview.Render();
    EXPECT_EQ(preview.Bitmap().pixel(preview.ColumnOf(1050), kStripHeight - kStripHeight / 2), kYellowPixel);
}

} // namespace

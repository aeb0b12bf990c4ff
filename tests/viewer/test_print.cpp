// The printout: page metrics, strips bottom-up, the time axis ticks, the footer text,
// and a whole print job into a PDF file (one landscape page, document name).
#include "tests/viewer/test_frame_fixture.h"

#include "viewer/TracePrinter.h"
#include "support/FakeUiServices.h"

#include <QFile>
#include <QPrinter>
#include <QRegularExpression>

#include <cstdlib>
#include <ctime>

namespace {

const QRgb kInk = qRgb(0, 0, 0);

// A white page of 10 pixels per millimetre, landscape letter size.
QImage BlankPage()
{
    QImage page(2790, 2160, QImage::Format_RGB32);
    page.fill(Qt::white);
    return page;
}

// A text as the PDF writer stores it in the document information.
QByteArray PdfText(const char* text)
{
    // Each character is preceded by a zero byte, which matches big-endian UTF-16 only for ASCII
    // text.
    QByteArray utf16;
    for (const char* c = text; *c; ++c)
        utf16.append('\0').append(*c);
    return utf16;
}

// Vertical black lines crossing `row`: runs of black pixels along it.
int InkRuns(const QImage& page, int row)
{
    int runs = 0;
    for (int x = 0; x < page.width(); ++x)
        runs += page.pixel(x, row) == kInk && (x == 0 || page.pixel(x - 1, row) != kInk);
    return runs;
}

class PrintTest : public testing::Test {
protected:
    PrintTest() { AcceptEveryChannel(view); }
    // The dialog runner and the clock are static, so they are reset for the next test.
    ~PrintTest() override
    {
        CTracePrinter::SetDialogRunner(nullptr);
        CTracePrinter::SetClock(nullptr);
    }

    FakeUiServices ui;
    CDataView view;
    CTracePrinter printer{view};
};

TEST_F(PrintTest, PageMetricsFollowThePrintersPixelsPerMillimetre)
{
    // 6600 px over 279 mm and 5100 px over 216 mm: 30 mm give 709.7 and 708.3 pixels, kept as 709
    // and 708, and 8 mm give 188.9, kept as 188.
    printer.SetPage(6600, 5100, 279, 216);
    EXPECT_EQ(printer.HorizontalPixels(30), 709);
    EXPECT_EQ(printer.VerticalPixels(30), 708);
    EXPECT_EQ(printer.HeaderBand(), 472);
    EXPECT_EQ(printer.VerticalPixels(8), 188);  // the header font
}

TEST_F(PrintTest, TimeAxisLabelsWholeStepsFromTheirFirstMultiple)
{
    struct Case {
        const char* name;
        double start, end;
        int left;
        int gridLines;
    } cases[] = {
        {"600 s from a whole minute: the end itself is no tick", 1200000000, 1200000600, 300, 10},
        {"a label left of the page is dropped, later ones stay", 1200000000, 1200000600, 0, 9},
        {"ticks before 1970 are left out", -300, 300, 300, 5},
        {"a window zoomed out far: whole steps of hours", 1e9, 2e9, 300, 10},
    };
    for (const Case& c : cases) {
        QImage page = BlankPage();
        QPainter painter(&page);
        printer.SetPage(page.width(), page.height(), 279, 216);
        view.Window() = DataViewWindow{c.start, c.end, c.start, c.end};
        printer.PrintTimeAxis(painter, c.start, c.end, c.left, page.width(), 300);
        painter.end();
        // Vertical grid lines are counted across the middle row. Ten lines over a 600 s window
        // from a whole minute, with the end excluded, means one line per 60 s up to 540 s. For
        // -300 .. 300 only the five from 0 s onward remain.
        EXPECT_EQ(InkRuns(page, page.height() / 2), c.gridLines) << c.name;
    }
}

TEST_F(PrintTest, TimeLabelsStayOnThePage)
{
    // 601 s from a whole minute: the last tick lies a few pixels inside the right edge,
    // where a label centred on it would be cut.
    const double start = 1200000000;
    const double end = start + 601;
    SampleTable table;
    table.Add("ABC", "BHZ", start, 1, 602, [](int j) { return (j % 40) * 50 - 1000; });
    ASSERT_TRUE(view.LoadWfdisc(table.Write()));
    view.Window() = DataViewWindow{start, end, start, end};

    // The page is the top left of a larger picture: ink beyond it would be lost on paper.
    const QImage page = BlankPage();
    // 400 spare pixels to the right and below catch any ink drawn past the page's edges.
    QImage picture(page.width() + 400, page.height() + 400, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    printer.SetPage(page.width(), page.height(), 279, 216);
    printer.PrintPage(painter, QStringLiteral("Header"));
    painter.end();

    // Below the axis: the time labels and the footer.
    int rightmostLabelInk = -1;
    // Rows from just below the axis line, where the labels and footer go, down to the picture's
    // bottom.
    for (int y = page.height() - printer.VerticalMargin() + 1; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) {
            if (picture.pixel(x, y) != kInk)
                continue;
            ASSERT_TRUE(page.rect().contains(x, y)) << "ink off the page at " << x << "," << y;
            rightmostLabelInk = std::max(rightmostLabelInk, x);
        }
    }
    // Where the tick at 600 s of the 601 s window falls: that fraction of the width past the left
    // margin, plus the margin.
    const int lastTick = static_cast<int>(600.0 * (page.width() - printer.HorizontalMargin()) / 601) +
                         printer.HorizontalMargin();
    EXPECT_EQ(picture.pixel(lastTick, page.height() - printer.VerticalMargin() - 1), kInk) << "the tick keeps its place";
    // Label ink still reaches within 20 px of the right edge, so the last label is not dropped.
    EXPECT_GT(rightmostLabelInk, page.width() - 20) << "the last tick's labels end at the page's edge";
}

TEST_F(PrintTest, DisplayEntryZeroIsPrintedInTheLowestStrip)
{
    SampleTable table;
    table.Add("LOW", "BHZ", 1000, 1, 100, [](int) { return 0; });
    table.Add("TOP", "BHZ", 1000, 1, 100, [](int) { return 2400; });
    ASSERT_TRUE(view.LoadWfdisc(table.Write()));
    view.SetAmpFixed();  // the printout keeps these ranges
    // Both traces share -3000 .. 3000, so each sample's row can be computed here.
    for (int k = 0; k < view.TraceCount(); ++k) {
        view.TraceAt(k).rangeMin = -3000;
        view.TraceAt(k).rangeMax = 3000;
    }
    ASSERT_EQ(view.TraceAt(view.DisplayList().TraceAt(0)).station, "LOW");

    QImage page = BlankPage();
    QPainter painter(&page);
    printer.SetPage(page.width(), page.height(), 279, 216);
    printer.PrintPage(painter, QStringLiteral("Header"));
    painter.end();

    const int H = page.height();
    // g is each strip's height: the page height left after the bottom margin, header band and
    // header text, split between the two traces.
    const int g = (H - printer.VerticalMargin() - printer.HeaderBand() - printer.HeaderTextHeight()) / 2;
    // Entry e's strip begins e * g above the bottom margin. Within it, -3000 .. 3000 maps linearly
    // from one row above its bottom to 5 mm below its top, rounded by + 0.5, and H minus that
    // value gives the image row.
    auto rowOf = [&](int entry, int value) {
        const int bottom = entry * g + printer.VerticalMargin() + 1;
        const int top = entry * g + printer.VerticalMargin() + g - printer.VerticalPixels(5) - 1;
        return H - static_cast<int>((value + 3000.0) * (top - bottom) / 6000 + bottom + 0.5);
    };
    const int x = page.width() * 3 / 4;
    // LOW's zeros are inked in strip 0 and TOP's 2400 in strip 1, not the other way round.
    EXPECT_EQ(page.pixel(x, rowOf(0, 0)), kInk);
    EXPECT_EQ(page.pixel(x, rowOf(1, 2400)), kInk);
    EXPECT_NE(page.pixel(x, rowOf(1, 0)), kInk);
    EXPECT_NE(page.pixel(x, rowOf(0, 2400)), kInk);
}

TEST_F(PrintTest, FooterNamesFilterRuleTableAndTime)
{
    // With UTC as the zone, the footer's local time equals the fixed clock's time.
    setenv("TZ", "UTC", 1);
    tzset();
    CTracePrinter::SetClock([] { return std::time_t(1117024496); });  // 2005-05-25 12:34:56
    // Before a table is loaded, the footer shows no filter, automatic amplitudes and an empty file
    // name.
    EXPECT_EQ(printer.FooterText(), QStringLiteral("Filter:none, Amp:Auto\nFile: 12:34:56  Wednesday, May 25, 2005"));

    SampleTable table;
    table.Add("ABC", "BHZ", 1000, 1, 10, [](int j) { return j; });
    const QString path = table.Write();
    ASSERT_TRUE(view.LoadWfdisc(path));
    view.SetFilter(8);
    view.SetAmpFixed();
    // After loading, the footer names the chosen filter, fixed amplitudes and the table's path.
    EXPECT_EQ(printer.FooterText(),
              QStringLiteral("Filter:1.0-5.0 BP, Amp:Fixed\nFile:%1 12:34:56  Wednesday, May 25, 2005").arg(path));
}

TEST_F(PrintTest, APrintJobWritesOneLandscapePageNamedLorvaneOutput)
{
    SampleTable table;
    table.Add("ABC", "BHZ", 1000, 20, 2000, [](int j) { return (j % 40) * 50 - 1000; });
    ASSERT_TRUE(view.LoadWfdisc(table.Write()));
    const QString pdf = table.Folder() + QStringLiteral("/out.pdf");

    bool asked = false;
    // The runner is asked, and because it returns false no PDF is written.
    CTracePrinter::SetDialogRunner([&](QWidget*, QPrinter&, QString&) {
        asked = true;
        return false;  // Cancel
    });
    printer.PrintJob();
    EXPECT_TRUE(asked);
    EXPECT_FALSE(QFile::exists(pdf));

    // This runner sends the job to the PDF file and sets the page header.
    CTracePrinter::SetDialogRunner([&](QWidget*, QPrinter& target, QString& header) {
        target.setOutputFormat(QPrinter::PdfFormat);
        target.setOutputFileName(pdf);
        header = QStringLiteral("Station ABC");
        return true;
    });
    printer.PrintJob();
    QFile file(pdf);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray bytes = file.readAll();
    // Page objects are counted with each delimiter that may follow /Type /Page, which leaves out
    // /Type /Pages.
    EXPECT_EQ(bytes.count("/Type /Page\n") + bytes.count("/Type /Page\r") + bytes.count("/Type /Page/") +
                  bytes.count("/Type /Page "),
              1);
    const QRegularExpressionMatch box =
        QRegularExpression(QStringLiteral("/MediaBox \\[0 0 ([0-9.]+) ([0-9.]+)\\]")).match(QString::fromLatin1(bytes));
    ASSERT_TRUE(box.hasMatch());
    EXPECT_GT(box.captured(1).toDouble(), box.captured(2).toDouble());  // landscape
    EXPECT_TRUE(bytes.contains("/Title")) << "no document title";
    // The title is compared as the zero-byte-interleaved text that PdfText builds.
    EXPECT_TRUE(bytes.contains(PdfText("Lorvane Output"))) << "the title is not the document name";
}

} // namespace

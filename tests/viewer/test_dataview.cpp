// The data view on small fixture tables written by the tests: loading, the channel
// choice, the window, the amplitude rules and the vertical commands, and the pixels of
// its bitmaps (trace area, label column, time axis and grid).
#include "viewer/DataView.h"
#include "viewer/TextLabel.h"

#include "support/FakeUiServices.h"
#include "util/wfdiscio.h"
#include "support/scratch_folder.h"

#include <QFile>
#include <QPainter>
#include <QDir>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

namespace {

constexpr double kT0 = 1000000000.0;  // 2001-09-09 01:46:40, a multiple of 20 s
const QRgb kBlue = qRgb(0, 0, 0xC0);
const QRgb kYellowPixel = qRgb(0xFF, 0xFF, 0);
const QRgb kBlackPixel = qRgb(0, 0, 0);
const QRgb kGreyBox = qRgb(0xC0, 0xC0, 0xC0);

struct Segment {
    std::string sta;
    std::string chan;
    double time;
    double rate;
    std::vector<std::int32_t> samples;
};

// Writes a wfdisc table and its "i4" sample files into a temporary folder.
class FixtureTable {
public:
    FixtureTable() { EXPECT_FALSE(m_scratch.path().empty()); }

    void Add(const Segment& s)
    {
        const std::string dfile = "seg" + std::to_string(m_count++) + ".w";
        std::ofstream data(m_dir.filePath(QString::fromStdString(dfile)).toStdString(), std::ios::binary);
        for (std::int32_t v : s.samples) {
            const auto u = static_cast<std::uint32_t>(v);
            const char bytes[4] = {char(u & 0xFF), char((u >> 8) & 0xFF), char((u >> 16) & 0xFF), char(u >> 24)};
            data.write(bytes, 4);
        }
        WfdiscRow row = WFDISC_NULL_ROW;
        std::snprintf(row.sta, sizeof row.sta, "%s", s.sta.c_str());
        std::snprintf(row.chan, sizeof row.chan, "%s", s.chan.c_str());
        row.time = s.time;
        row.nsamp = static_cast<std::int32_t>(s.samples.size());
        row.samprate = static_cast<float>(s.rate);
        row.endtime = s.time + (row.nsamp - 1) / s.rate;
        std::snprintf(row.datatype, sizeof row.datatype, "i4");
        std::snprintf(row.dir, sizeof row.dir, "%s", m_dir.path().toStdString().c_str());
        std::snprintf(row.dfile, sizeof row.dfile, "%s", dfile.c_str());
        row.foff = 0;
        char line[WFDISC_LINE_BYTES + 1];
        EXPECT_EQ(wfdiscFormatLine(&row, line, sizeof line), int(WFDISC_LINE_BYTES));
        m_rows += line;
    }

    QString Write()
    {
        const QString path = m_dir.filePath("table.wfdisc");
        std::ofstream(path.toStdString()) << m_rows;
        return path;
    }

    QString Folder() const { return m_dir.path(); }

private:
    ScratchFolder m_scratch{"viewer_dataview"};
    QDir m_dir{QString::fromStdString(m_scratch.path())};
    std::string m_rows;
    int m_count = 0;
};

std::vector<std::int32_t> Constant(int n, std::int32_t v)
{
    return std::vector<std::int32_t>(n, v);
}

// A view of a fixed size whose channel dialog and settings answer from the test.
class DataViewTest : public testing::Test {
protected:
    DataViewTest()
    {
        view.resize(301, 134);
        view.SetChannelChooser([this](QWidget*, CStationCatalog& catalog) {
            if (chooseChannels)
                chooseChannels(catalog);
            return acceptDialog;
        });
        view.SetMaxCountsReader([this] { return maxCounts; });
        QObject::connect(&view, &CDataView::previewRedrawRequested, [this] { ++previewRedraws; });
    }

    void Load(FixtureTable& table) { ASSERT_TRUE(view.LoadWfdisc(table.Write())); }

    // Shows exactly start .. end and draws anew.
    void ShowWindow(double start, double end)
    {
        view.Window().windowStart = start;
        view.Window().windowEnd = end;
        view.Render();
    }

    AmpRange Range(int trace) { return {view.TraceAt(trace).rangeMin, view.TraceAt(trace).rangeMax}; }

    // Columns of one bitmap row that hold the trace pen's colour.
    static std::vector<int> YellowColumns(const QImage& image, int row)
    {
        std::vector<int> columns;
        for (int x = 0; x < image.width(); ++x)
            if (image.pixel(x, row) == kYellowPixel)
                columns.push_back(x);
        return columns;
    }

    static int CountColour(const QImage& image, QRect area, QRgb colour)
    {
        int n = 0;
        area &= image.rect();
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                n += image.pixel(x, y) == colour;
        return n;
    }

    QImage Screen()
    {
        QImage screen(view.size(), QImage::Format_RGB32);
        screen.fill(Qt::magenta);
        QPainter painter(&screen);
        view.PaintPicture(painter);
        return screen;
    }

    FakeUiServices ui;
    CDataView view;
    bool acceptDialog = true;
    std::function<void(CStationCatalog&)> chooseChannels;
    int maxCounts = 1000000;
    int previewRedraws = 0;
};

TEST_F(DataViewTest, WindowStartsAtTheDataAndIsCutToTheSampleCountLimit)
{
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 20, Constant(20 * 600 + 1, 1)});
    table.Add({"ABC", "BHN", kT0 + 5, 100, Constant(100 * 595 + 1, 1)});
    const QString path = table.Write();

    maxCounts = 6000;
    ASSERT_TRUE(view.LoadWfdisc(path));
    EXPECT_EQ(view.Window().dataStart, kT0 - 1);
    EXPECT_EQ(view.Window().dataEnd, kT0 + 601);
    EXPECT_EQ(view.Window().windowStart, kT0 - 1);
    EXPECT_DOUBLE_EQ(view.Window().windowEnd, kT0 + 59);

    maxCounts = 100 * 602;
    ASSERT_TRUE(view.LoadWfdisc(path));
    EXPECT_DOUBLE_EQ(view.Window().windowEnd, kT0 + 601);

    maxCounts = 0;  // not a usable limit: the default 6000 holds
    ASSERT_TRUE(view.LoadWfdisc(path));
    EXPECT_DOUBLE_EQ(view.Window().windowEnd, kT0 + 59);

    view.Fit();
    EXPECT_DOUBLE_EQ(view.Window().windowEnd, kT0 + 601);
    EXPECT_EQ(view.TablePath(), path);

    // The set-time dialog is offered whole seconds and its answer is taken as it is.
    view.Window().windowStart = kT0 + 0.75;
    double offeredStart = 0;
    double offeredDuration = 0;
    view.SetTimeWindowChooser([&](QWidget*, double& start, double& duration) {
        offeredStart = start;
        offeredDuration = duration;
        start = kT0 + 100;
        duration = 30;
        return true;
    });
    view.SetTimeWindow();
    EXPECT_EQ(offeredStart, kT0);
    EXPECT_EQ(offeredDuration, 600);
    EXPECT_EQ(view.Window().windowStart, kT0 + 100);
    EXPECT_EQ(view.Window().windowEnd, kT0 + 130);
    EXPECT_EQ(view.Window().dataStart, kT0 - 1);
}

TEST_F(DataViewTest, ChannelsAreMatchedExactlyAndRechosenTracesKeepTheirState)
{
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(10, 5)});
    table.Add({"ABC", "bhz", kT0 + 100, 1, Constant(10, 5)});
    table.Add({"XYZ", "BHZ", kT0, 1, Constant(10, 5)});
    Load(table);
    ASSERT_EQ(view.TraceCount(), 2);
    EXPECT_EQ(view.TraceAt(0).channel, "BHZ");
    EXPECT_EQ(view.TraceAt(0).SegmentCount(), 1);  // the bhz row is not BHZ's
    EXPECT_EQ(view.Segments().Count(), 3);

    // Drop XYZ, then take it back: ABC keeps its trace, XYZ comes last, marks are gone.
    view.SetAmpFixed();
    view.TraceAt(0).rangeMin = -7;
    view.ClickLabel(0);
    chooseChannels = [](CStationCatalog& c) { c.Channel(1, 0).selected = 0; };
    ASSERT_TRUE(view.SelectChannels());
    ASSERT_EQ(view.TraceCount(), 1);
    chooseChannels = [](CStationCatalog& c) { c.Channel(1, 0).selected = 1; };
    ASSERT_TRUE(view.SelectChannels());
    ASSERT_EQ(view.TraceCount(), 2);
    EXPECT_EQ(view.TraceAt(0).rangeMin, -7);
    EXPECT_EQ(view.TraceAt(1).station, "XYZ");
    EXPECT_EQ(view.DisplayList().Count(), 2);
    EXPECT_EQ(view.DisplayList().IsSelected(0), 0);
}

TEST_F(DataViewTest, StripsShareTheHeightAboveTheAxisFromTheBottomUp)
{
    view.resize(700, 600);
    FixtureTable table;
    for (const char* sta : {"S0", "S1", "S2", "S3", "S4"})
        table.Add({sta, "BHZ", kT0, 1, Constant(10, 0)});
    Load(table);
    ASSERT_EQ(view.AxisHeight(), 34);
    const int h = (600 - 34) / 5;
    for (int i : {0, 4}) {
        const CTrace& trace = view.TraceAt(view.DisplayList().TraceAt(i));
        EXPECT_EQ(trace.strip.bottom, 34 + i * h) << i;
        EXPECT_EQ(trace.strip.top, 34 + i * h + h - 1) << i;
        EXPECT_EQ(trace.strip.right, 698) << i;
        EXPECT_EQ(trace.plot.bottom, trace.strip.bottom + 1) << i;
        EXPECT_EQ(trace.plot.top, trace.strip.top - 1) << i;
        EXPECT_EQ(trace.plot.left, 100) << i;
        EXPECT_EQ(trace.plot.right, 699) << i;
    }
    EXPECT_EQ(view.TraceAt(view.DisplayList().TraceAt(0)).station, "S0");  // entry 0 is the lowest
}

TEST_F(DataViewTest, SegmentWithoutSampleFileCountsForTheRangeButDrawsNothing)
{
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(100, 0)});
    table.Add({"ABC", "BHZ", kT0 + 150, 1, Constant(100, 0)});
    ASSERT_TRUE(QFile::remove(table.Folder() + "/seg1.w"));
    Load(table);
    EXPECT_EQ(view.Window().dataEnd, kT0 + 150 + 99 + 1);
    const std::vector<int> columns = YellowColumns(view.TraceBitmap(), 50);
    ASSERT_FALSE(columns.empty());
    EXPECT_LT(columns.back(), 100);  // only the first segment, in the left half
}

// A row whose time, sample rate or sample count holds no number keeps the null value;
// such rows stay out of the catalogue, and the good rows are drawn and fitted.
TEST_F(DataViewTest, RowsThatCannotBeShownAreLeftOutAndTheRestIsDrawn)
{
    struct Case {
        const char* field;
        int column;
        int width;
    } cases[] = {{"time", 16, 17}, {"nsamp", 79, 8}, {"samprate", 88, 11}};
    for (const Case& c : cases) {
        FixtureTable table;
        table.Add({"ABC", "BHZ", kT0, 1, Constant(100, 0)});
        table.Add({"ABC", "BHZ", kT0 + 300, 1, Constant(100, 0)});  // spoiled below
        table.Add({"BAD", "BHZ", kT0 + 400, 1, Constant(100, 0)});  // spoiled below
        table.Add({"XYZ", "BHZ", kT0 + 50, 1, Constant(100, 0)});
        const QString path = table.Write();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadWrite));
        QByteArray text = file.readAll();
        for (int row : {1, 2})
            text.replace(row * int(WFDISC_LINE_BYTES) + c.column, c.width, QByteArray(c.width, 'x'));
        file.seek(0);
        file.write(text);
        file.close();

        ASSERT_TRUE(view.LoadWfdisc(path)) << c.field;
        EXPECT_EQ(view.Segments().Count(), 2) << c.field;
        ASSERT_EQ(view.Catalog().StationCount(), 2) << c.field;
        EXPECT_EQ(view.Catalog().Station(0).name, "ABC");
        EXPECT_EQ(view.Catalog().Station(1).name, "XYZ");
        for (int pass = 0; pass < 2; ++pass) {
            EXPECT_EQ(view.Window().dataStart, kT0 - 1) << c.field;
            EXPECT_EQ(view.Window().dataEnd, kT0 + 149 + 1) << c.field;
            EXPECT_EQ(view.Window().windowStart, kT0 - 1) << c.field;
            EXPECT_EQ(view.Window().windowEnd, kT0 + 150) << c.field;
            const QImage traces = view.TraceBitmap();
            for (int i = 0; i < 2; ++i) {
                const TraceBox plot = view.TraceAt(i).plot;
                const QRect rows(0, 134 - plot.top, traces.width(), plot.top - plot.bottom + 1);
                EXPECT_GT(CountColour(traces, rows, kYellowPixel), 50) << c.field << " trace " << i;
            }
            view.Fit();
        }
    }
}

TEST_F(DataViewTest, FailedOpenAndCancelledDialogLeaveTheViewDrawnEmpty)
{
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(200, 0)});
    Load(table);
    ASSERT_FALSE(YellowColumns(view.TraceBitmap(), 50).empty());

    previewRedraws = 0;
    EXPECT_FALSE(view.LoadWfdisc(table.Folder() + "/missing.wfdisc"));
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Wfdisc file open error");
    EXPECT_EQ(ui.messageBoxes[0].caption, "Data View");
    EXPECT_EQ(ui.messageBoxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(view.TraceCount(), 0);
    EXPECT_EQ(view.Window().windowStart, -1.0);
    EXPECT_EQ(CountColour(view.TraceBitmap(), view.TraceBitmap().rect(), kYellowPixel), 0);
    EXPECT_EQ(previewRedraws, 1);

    Load(table);
    acceptDialog = false;
    previewRedraws = 0;
    EXPECT_FALSE(view.LoadWfdisc(table.Write()));
    EXPECT_EQ(view.TraceCount(), 0);
    EXPECT_EQ(view.Catalog().StationCount(), 1);  // catalogue and segments stay for a new choice
    EXPECT_EQ(view.Segments().Count(), 1);
    EXPECT_EQ(CountColour(view.TraceBitmap(), view.TraceBitmap().rect(), kYellowPixel), 0);
    EXPECT_EQ(previewRedraws, 1);

    // Cancelling a later choice changes nothing.
    acceptDialog = true;
    ASSERT_TRUE(view.SelectChannels());
    acceptDialog = false;
    EXPECT_FALSE(view.SelectChannels());
    EXPECT_EQ(view.TraceCount(), 1);
}

TEST_F(DataViewTest, AmplitudeModesSetRangeAndSavedRange)
{
    FixtureTable table;
    table.Add({"AAA", "BHZ", kT0, 1, {-50, 200, 0}});
    table.Add({"BBB", "BHZ", kT0, 1, {-300, 100, 0}});
    Load(table);
    struct Case {
        const char* name;
        void (CDataView::*mode)();
        AmpRange first, second;
    };
    const Case cases[] = {
        {"Auto", &CDataView::SetAmpAuto, {-50, 200}, {-300, 100}},
        {"Auto0", &CDataView::SetAmpAuto0, {-200, 200}, {-300, 300}},
        {"AutoA", &CDataView::SetAmpAutoA, {-300, 300}, {-300, 300}},
        {"Auto1", &CDataView::SetAmpAuto1, {-50, 200}, {-50, 200}},
        {"Fixed keeps what is shown", &CDataView::SetAmpFixed, {-50, 200}, {-50, 200}},
    };
    for (const Case& c : cases) {
        (view.*c.mode)();
        view.Render();
        EXPECT_EQ(Range(0), c.first) << c.name;
        EXPECT_EQ(Range(1), c.second) << c.name;
        EXPECT_EQ(view.TraceAt(0).savedMin, c.first.min) << c.name;
    }

    view.SetAmpAuto();
    ShowWindow(kT0 + 100, kT0 + 200);  // no sample in the window
    EXPECT_EQ(Range(0), (AmpRange{-1, 1}));

    ShowWindow(kT0, kT0 + 3);
    view.ToggleInvert();  // every sample scanned with its sign changed
    EXPECT_EQ(Range(0), (AmpRange{-200, 50}));
}

TEST_F(DataViewTest, GainAppliesToSavedRangesInEveryMode)
{
    view.SetAmpFixed();
    view.SetGain(2.0, 1);
    FixtureTable table;
    table.Add({"AAA", "BHZ", kT0, 1, Constant(5, 1)});
    Load(table);
    EXPECT_EQ(Range(0), (AmpRange{-1500, 1500}));

    view.SetGain(0.0, 1);  // a step to a gain of 0 is ignored
    EXPECT_EQ(view.Gain(), 2.0);
    view.SetGain(4.0, 0);
    EXPECT_EQ(view.Gain(), 1.0);
    EXPECT_EQ(Range(0), (AmpRange{-1500, 1500}));  // gain 1 under Fixed leaves ranges alone
}

TEST_F(DataViewTest, FilteredScanSeesFilteredValues)
{
    // A step from 0 to 1000 at sample 100; the window starts after it.
    std::vector<std::int32_t> step(400, 1000);
    std::fill(step.begin(), step.begin() + 100, 0);
    FixtureTable table;
    table.Add({"AAA", "BHZ", kT0, 20, step});
    Load(table);
    ShowWindow(kT0 + 10, kT0 + 19);
    EXPECT_EQ(Range(0), (AmpRange{999, 1001}));
    // A band-pass primed with the window's first sample, not the segment's, sees a
    // constant and gives 0.
    view.SetFilter(6);
    EXPECT_EQ(Range(0), (AmpRange{-1, 1}));
    // Over the step itself it rings.
    ShowWindow(kT0, kT0 + 19);
    EXPECT_GT(Range(0).max - Range(0).min, 100);
}

TEST_F(DataViewTest, VerticalCommandsActOnMarkedAndCurrentTraces)
{
    FixtureTable table;
    table.Add({"AAA", "BHZ", kT0, 1, Constant(5, 1)});
    table.Add({"BBB", "BHZ", kT0, 1, Constant(5, 1)});
    view.SetAmpFixed();
    Load(table);
    ASSERT_EQ(view.CurrentTrace(), -1);

    view.SelectAllTraces();
    view.ContractVertical();  // no current trace yet: nothing
    view.ShiftDown();
    EXPECT_EQ(Range(0), (AmpRange{-3000, 3000}));

    view.UnselectAllTraces();
    const TraceBox plot = view.TraceAt(1).plot;
    const int label = view.HitTestLabel(50, (plot.bottom + plot.top) / 2);
    ASSERT_EQ(label, 1);
    view.ClickLabel(label);  // marks entry 1 and makes its trace current
    EXPECT_EQ(view.CurrentTrace(), 1);
    EXPECT_EQ(view.DisplayList().IsSelected(1), 1);

    view.ExpandVertical();
    EXPECT_EQ(Range(1), (AmpRange{-2500, 2500}));
    EXPECT_EQ(Range(0), (AmpRange{-3000, 3000}));
    view.ContractVertical();
    EXPECT_EQ(Range(1), (AmpRange{-3000, 3000}));
    view.ShiftDown();
    EXPECT_EQ(Range(1), (AmpRange{-3600, 2400}));
    view.ShiftUp();
    EXPECT_EQ(Range(1), (AmpRange{-3000, 3000}));

    // Deleting the current trace's entry hands "current" to the lowest strip's trace.
    view.DeleteSelected();
    EXPECT_EQ(view.CurrentTrace(), 0);
    EXPECT_EQ(view.DisplayList().Count(), 1);
}

// One trace of two segments at one sample per second with an 11-second gap, on a view
// whose plot spans one pixel per second: columns are seconds from kT0.
TEST_F(DataViewTest, TraceRunsInYellowAndBreaksAtAGap)
{
    view.resize(210, 134);
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(50, 0)});
    table.Add({"ABC", "BHZ", kT0 + 60, 1, Constant(50, 0)});
    Load(table);
    ShowWindow(kT0, kT0 + 109);
    const QImage traces = view.TraceBitmap();
    ASSERT_EQ(traces.size(), QSize(110, 134 - view.AxisHeight()));

    // A constant signal is a flat line through the middle of its plot.
    const TraceBox plot = view.TraceAt(0).plot;
    const int row = 134 - (plot.bottom + plot.top + 1) / 2;
    std::vector<int> expected;
    for (int x = 0; x < 110; ++x)
        if (x < 50 || x >= 60)
            expected.push_back(x);
    EXPECT_EQ(YellowColumns(traces, row), expected);  // the last sample's column included
    EXPECT_EQ(traces.pixel(30, 10), kBlue);
    EXPECT_EQ(CountColour(traces, traces.rect(), kYellowPixel), int(expected.size()));
}

TEST_F(DataViewTest, LastColumnShowsItsFullExtent)
{
    // Ten samples per pixel column, flat until a steep rise in the last column.
    view.resize(210, 134);
    FixtureTable table;
    std::vector<std::int32_t> rise(1200, 0);
    for (int i = 1081; i < 1200; ++i)
        rise[i] = (i - 1080) * 10;
    table.Add({"ABC", "BHZ", kT0, 100, rise});
    view.SetAmpFixed();
    Load(table);
    view.TraceAt(0).rangeMin = 0;
    view.TraceAt(0).rangeMax = 100;
    ShowWindow(kT0, kT0 + 10.9);  // ends on sample 1090, the value 100
    const QImage traces = view.TraceBitmap();
    const int last = traces.width() - 1;
    const int H = 134;
    // Rows of the values 100 (plot top) down to 60, all inside the last column.
    const int topRow = H - view.TraceAt(0).plot.top;
    const int rowOf60 = H - int(60 * 0.97 + 35.5);
    for (int row = topRow; row <= rowOf60; ++row)
        EXPECT_EQ(traces.pixel(last, row), kYellowPixel) << row;
}

TEST_F(DataViewTest, TraceRedrawnAloneLeavesNothingOfItsOldPicture)
{
    view.resize(210, 134);
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(110, 1500)});
    view.SetAmpFixed();
    Load(table);
    ShowWindow(kT0, kT0 + 109);
    const QImage before = view.TraceBitmap();
    const int oldRow = 134 - int(4500 * 97.0 / 6000 + 35.5);
    ASSERT_EQ(YellowColumns(before, oldRow).size(), 110u);
    view.ClickLabel(0);
    view.ExpandVertical();
    EXPECT_TRUE(YellowColumns(view.TraceBitmap(), oldRow).empty());
}

// Several strips are drawn side by side on the worker threads; drawing each trace again
// alone, one after the other, must change no pixel of that picture.
TEST_F(DataViewTest, StripsDrawnSideBySideGiveThePictureOfOneAfterTheOther)
{
    view.resize(410, 300);
    FixtureTable table;
    for (int c = 0; c < 4; ++c) {
        std::vector<std::int32_t> samples(6000);
        for (size_t i = 0; i < samples.size(); ++i)
            samples[i] = static_cast<std::int32_t>(3000 * std::sin(i * 0.01 * (c + 1)) + (i * 7919 % 1001) - 500);
        table.Add({"ABC", "BH" + std::string(1, char('A' + c)), kT0, 20, samples});
    }
    Load(table);
    struct Case {
        const char* what;
        int filter;
        bool fixedRange;  // a range the samples overrun, so clipping holds them to the plot
    } cases[] = {{"unfiltered", -1, false}, {"band-pass", 8, false}, {"clipped", -1, true}, {"filtered and clipped", 3, true}};
    for (const Case& c : cases) {
        view.SetAmpAuto();
        view.SetFilter(c.filter);
        if (c.fixedRange) {
            view.SetAmpFixed();
            for (int k = 0; k < view.TraceCount(); ++k) {
                view.TraceAt(k).rangeMin = -1000;
                view.TraceAt(k).rangeMax = 1000;
            }
        }
        ShowWindow(kT0 + 10, kT0 + 290);
        const QImage sideBySide = view.TraceBitmap();
        ASSERT_GT(CountColour(sideBySide, sideBySide.rect(), kYellowPixel), 1000) << c.what;
        for (int i = 0; i < view.DisplayList().Count(); ++i)
            view.RedrawTrace(i);
        EXPECT_TRUE(view.TraceBitmap() == sideBySide) << c.what;
    }
}

TEST_F(DataViewTest, ClippingKeepsValuesInsideTheStripUnlessTurnedOff)
{
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(300, 5000)});
    view.SetAmpFixed();
    Load(table);
    ShowWindow(kT0, kT0 + 100);
    const int H = 134;
    const int plotTopRow = H - view.TraceAt(0).plot.top;
    EXPECT_FALSE(YellowColumns(view.TraceBitmap(), plotTopRow).empty());
    EXPECT_EQ(view.ToggleClip(), 1);
    EXPECT_FALSE(YellowColumns(view.TraceBitmap(), 0).empty());
    EXPECT_TRUE(YellowColumns(view.TraceBitmap(), plotTopRow).empty());
}

TEST_F(DataViewTest, LabelColumnShowsBoxBracketAndSelectionMark)
{
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0, 1, Constant(10, 0)});
    Load(table);
    const int H = 134;
    const TraceBox strip = view.TraceAt(0).strip;
    const int top = H - strip.top;
    const int bottom = H - strip.bottom;
    const QImage labels = view.LabelBitmap();
    ASSERT_EQ(labels.size(), QSize(100, H));
    EXPECT_EQ(labels.pixel(2, top + 3), kGreyBox);
    EXPECT_EQ(labels.pixel(98, top + 30), kGreyBox);
    EXPECT_EQ(labels.pixel(99, top + 30), kBlue);  // the box's dark blue right column
    EXPECT_EQ(labels.pixel(50, bottom), kBlue);     // below the box: the time axis band
    // The bracket: a vertical line at x 92 and two ticks to x 95 at its ends.
    for (int y = top + 9; y <= bottom - 8; ++y)
        EXPECT_EQ(labels.pixel(92, y), kBlackPixel) << y;
    for (int x = 92; x <= 95; ++x) {
        EXPECT_EQ(labels.pixel(x, top + 8), kBlackPixel) << x;
        EXPECT_EQ(labels.pixel(x, bottom - 8), kBlackPixel) << x;
    }
    EXPECT_EQ(labels.pixel(96, top + 8), kGreyBox);
    EXPECT_GT(CountColour(labels, QRect(5, top + 8, 86, 13), kBlackPixel), 0);  // the maximum

    view.ClickLabel(0);
    const QImage screen = Screen();
    const int boxTop = H - (strip.top - 4);
    const int boxBottom = H - (strip.bottom + 4);
    EXPECT_EQ(screen.pixel(50, boxTop), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(screen.pixel(4, (boxTop + boxBottom) / 2), qRgb(0x80, 0x80, 0x80));
    EXPECT_EQ(screen.pixel(96, (boxTop + boxBottom) / 2), qRgb(0xFF, 0xFF, 0xFF));
    EXPECT_GT(CountColour(screen, QRect(4, boxBottom - 13, 12, 13), qRgb(0xFF, 0, 0)), 0);  // "1" in red
}

TEST_F(DataViewTest, TimeAxisLabelsWholeTicksAndDrawsTheGrid)
{
    view.resize(1101, 200);  // window columns 0 .. 1000 of the axis
    FixtureTable table;
    table.Add({"ABC", "BHZ", kT0 - 30, 1, Constant(100, 0)});
    Load(table);

    ShowWindow(kT0, kT0 + 60);  // step 10: a tick every 1000/6 pixels
    EXPECT_EQ(view.TickStep(), 10);
    EXPECT_EQ(view.TickPositions(), (std::vector<int>{266, 433, 599, 766, 932}));  // the first label would cross x = -1
    const QImage axis = view.AxisBitmap();
    ASSERT_EQ(axis.size(), QSize(1000, view.AxisHeight()));
    EXPECT_EQ(axis.pixel(500, 1), qRgb(0xFF, 0xFF, 0xFF));  // frame top
    EXPECT_EQ(axis.pixel(999, 10), kBlackPixel);            // frame right
    EXPECT_GT(CountColour(axis, QRect(333 - 20, 2, 41, 2 * 13 + 2), qRgb(0xFF, 0xFF, 0xFF)), 10);

    const QImage screen = Screen();
    const int gridRows = 200 - view.AxisHeight() - 1;
    EXPECT_GE(CountColour(screen, QRect(433, 1, 1, gridRows), qRgb(0xFF, 0xFF, 0xFF)), gridRows / 2 - 1);

    ShowWindow(kT0 + 0.2, kT0 + 0.7);  // no whole second
    EXPECT_TRUE(view.TickPositions().empty());
}

TEST(DataViewTickLabelTest, LinesAreTimeOfDayOverYearAndDay)
{
    struct Case {
        double t;
        bool labelled;
        const char* line1;
        const char* line2;
    };
    const Case cases[] = {
        {kT0, true, "01:46:40", "2001252"},
        {0, true, "00:00:00", "1970001"},
        {-10, false, "", ""},
    };
    for (const Case& c : cases) {
        QString a;
        QString b;
        EXPECT_EQ(TickLabelLines(c.t, a, b), c.labelled) << c.t;
        EXPECT_EQ(a, c.line1);
        EXPECT_EQ(b, c.line2);
    }
}

TEST(DataViewTickLabelTest, TicksBefore1970GetNoLabel)
{
    CDataView view;
    view.resize(1101, 200);
    view.SetAmpFixed();
    view.Window() = {-30, 30, -30, 30};
    view.Render();
    // -30 .. 20 step 10: only 0, 10 and 20 are labelled.
    EXPECT_EQ(view.TickPositions(), (std::vector<int>{599, 766, 932}));
}

TEST(TextLabelTest, SizesItselfToItsTextAndKeepsItsCorner)
{
    QWidget parent;
    CTextLabel label(&parent);
    label.setGeometry(30, 40, 100, 100);
    label.SetText("12:00:00");
    const QSize one = label.size();
    EXPECT_GT(one.width(), 20);
    EXPECT_EQ(one.height(), 13);
    label.SetText("12:00:00.000 longer");
    EXPECT_GT(label.width(), one.width());
    EXPECT_EQ(label.pos(), QPoint(30, 40));
    label.SetText("two\nlines");
    EXPECT_EQ(label.height(), 26);
    label.SetText("");
    EXPECT_EQ(label.size(), QSize(0, 0));
    EXPECT_EQ(label.pos(), QPoint(30, 40));

    label.SetText("7");
    QImage picture(label.size(), QImage::Format_RGB32);
    label.render(&picture);
    EXPECT_EQ(picture.pixel(0, 0), kYellowPixel);
}

} // namespace

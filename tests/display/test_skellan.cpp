// Skellan, the Vorn display, on the offscreen platform: what its frame, pages and
// bands do otherwise than SkellanWex's, the data-processing window that command 32780
// opens, and a run against the Vorn test server in its live, open-ended mode.
#include "controls/CommandEvent.h"
#include "controls/ReportList.h"
#include "display/DBPickView.h"
#include "display/MainFrame.h"
#include "display/PropertySheet.h"
#include "display/SelectChan.h"
#include "display/SettingsPages.h"
#include "display/TraceWnd.h"
#include "vask/vask.h"

#include "FrameTestSupport.h"
#include "DisplayTestSupport.h"
#include "support/FakeUiServices.h"
#include "support/stop_during_call.h"
#include "support/peer_sockets.h"
#include "VornTestSupport.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// The station list of the settings file: STA1 BHZ and STA2 SHZ selected.
void WriteStations(const std::string& iniPath, bool selectBhn = false)
{
    // Three channels go into the file but only BHN's last argument changes with selectBhn, so the
    // file holds two selected channels by default and three when selectBhn is true, as the channel
    // counts and CountSelected in the tests below show.
    CSelectionList list;
    list.MergeChannel("STA1", "BHZ", "", 100, 1);
    list.MergeChannel("STA1", "BHN", "", 40, selectBhn ? 1 : 0);
    list.MergeChannel("STA2", "SHZ", "", 20, 1);
    list.SaveToIni(iniPath, false);
}

class SkellanFrame : public FakeFrameTest {
protected:
    // The base fixture is built for the Vorn edition; the SkellanWexFrame test below uses a
    // DisplayRig without it and gets the other behaviour for command 32780.
    SkellanFrame() : FakeFrameTest(kVornEdition) {}

    void SetUp() override
    {
        // The file is written before the base SetUp runs, so whatever that SetUp builds already
        // finds the stations.
        WriteStations(rig.context.iniPath);
        FakeFrameTest::SetUp();
    }
};

} // namespace

TEST_F(SkellanFrame, EveryRunReadsTheChannelsFromTheSettingsFile)
{
    // Command 32771 starts a run: in the next test it raises acquisitionLog.starts and runFlag to
    // 1.
    frame->OnCommand(32771);
    EXPECT_EQ(ToolBarButtons(),
              (std::vector<QString>{"32775", "-", "32773", "32776", "32777", "-", "32778", "32779"}));
    // Only the selected channels become trace channels, so unselected BHN is left out and index 1
    // is STA2 SHZ with the empty location and the rate of 20 it was written with.
    ASSERT_EQ(Data().Channels().size(), 2u);
    EXPECT_EQ(Data().Channels()[1]->stationName, "STA2");
    EXPECT_EQ(Data().Channels()[1]->channelName, "SHZ");
    EXPECT_EQ(Data().Channels()[1]->locationCode, "");
    EXPECT_EQ(Data().Channels()[1]->samplesPerSecond, 20);
    // Command 32775 and EndRun close the first run, so the second 32771 starts a fresh run rather
    // than acting on a running one.
    frame->OnCommand(32775);
    EndRun();

    WriteStations(rig.context.iniPath, true);
    frame->OnCommand(32771);
    // BHN now counts, so the second run took the rewritten file instead of keeping the channel
    // list of the first.
    EXPECT_EQ(Data().Channels().size(), 3u);
    frame->OnCommand(32775);
    EndRun();
}

TEST_F(SkellanFrame, RunWithoutSelectedChannelsStartsARunAllTheSame)
{
    CSelectionList none;
    // An empty selection list saved over the file: the run still starts with one acquisition
    // start, no message box and no channels.
    none.SaveToIni(rig.context.iniPath, false);
    frame->OnCommand(32771);
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(rig.acquisitionLog.starts, 1);
    EXPECT_EQ(rig.runFlag, 1);
    EXPECT_TRUE(Data().Channels().empty());
}

TEST_F(SkellanFrame, OneFitCommandOverAllBufferedData)
{
    // The action for 32773 carries the same text as status tip and as tool tip.
    EXPECT_EQ(frame->Action(32773)->statusTip(), "Fit signal to window");
    EXPECT_EQ(frame->Action(32773)->toolTip(), "Fit signal to window");
    // OnRun and one OnTimer come first so that channel 0 and the time window exist before packets
    // are added.
    frame->OnRun();
    frame->OnTimer();
    const TimeWindow window = Data().Window();
    {
        // Packets are added under DataLock, the mutex the fixture below also holds when it changes
        // the window.
        std::lock_guard<std::mutex> lock(Data().DataLock());
        CTraceChannel& channel = *Data().Channels()[0];
        // Five packets, so that no drawing fits the range by itself; the extremes lie
        // before the displayed window.
        channel.AddPacket(MakeTestPacket(window.displayedStart - 30, 0.01, {-900, 800}));
        for (int i = 0; i < 4; ++i)
            channel.AddPacket(MakeTestPacket(window.displayedStart + i, 0.01, {5, 6}));
    }
    frame->OnCommand(32773);
    EXPECT_EQ(Data().Channels()[0]->rangeMin, -901);  // the first sample widens its own value
    // The maximum of 800 comes from the packet before the window, which shows the fit reads all
    // buffered packets.
    EXPECT_EQ(Data().Channels()[0]->rangeMax, 800);
    // On this frame OnCommand gives false for 32782; the fitting is checked on 32773 only.
    EXPECT_FALSE(frame->OnCommand(32782));
}

TEST_F(SkellanFrame, AChannelWithoutDataIsShadedAcrossItsTrace)
{
    frame->OnRun();
    frame->OnTimer();
    const QImage bitmap = frame->TraceWnd()->Bitmap();
    ASSERT_FALSE(bitmap.isNull());
    const CBandRect& r = Data().Channels()[0]->traceRect;
    // The band rectangle's y grows upward, so top is turned into an image row as height minus top;
    // the rectangle is then shrunk by 1 pixel left and right and 2 top and bottom to stay off the
    // frame. For top 200, bottom 100 and a 300-row bitmap it covers rows 102 to 197.
    const QRect inside(r.left + 1, bitmap.height() - r.top + 2, r.right - r.left - 2, r.top - r.bottom - 4);
    // After one timer tick and no packets, every pixel inside must be the gap colour.
    EXPECT_EQ(CountPixels(bitmap, inside, kGapPixel), inside.width() * inside.height());
}

TEST_F(SkellanFrame, Command32780OpensDataProcessingWindowsThatCloseWithTheFrame)
{
    frame->OnRun();
    frame->OnTimer();
    // Two posted 32780 commands, delivered by processEvents, give two separate windows, each built
    // from the trace channels and the frame's displayed window with item 0 selected.
    PostCommand(frame.get(), 32780);
    PostCommand(frame.get(), 32780);
    QApplication::processEvents();
    const std::vector<CDBPickView*> views = frame->DataProcessingWindows();
    ASSERT_EQ(views.size(), 2u);
    for (CDBPickView* view : views) {
        EXPECT_EQ(view->windowTitle(), "DBPick ;-)");
        EXPECT_TRUE(view->isWindow());
        EXPECT_TRUE(view->isVisible());
        ASSERT_EQ(view->Items().size(), 2u);
        EXPECT_EQ(view->Items()[1]->stationName, "STA2");
        EXPECT_EQ(view->Start(), Data().Window().displayedStart);
        EXPECT_EQ(view->End(), Data().Window().displayedEnd);
        EXPECT_EQ(view->SelectedItem(), 0);
    }
    // Nothing carries the command: no action of the frame has it.
    EXPECT_EQ(frame->Action(32780), nullptr);
    // A window the user closes goes; the frame closes the others with itself.
    views[0]->close();
    // The frame drops a window from its list only once the close has been processed, so the count
    // is checked after processEvents.
    QApplication::processEvents();
    EXPECT_EQ(frame->DataProcessingWindows().size(), 1u);
    QPointer<CDBPickView> left = frame->DataProcessingWindows()[0];
    frame->close();
    // A QPointer turns null only when the object is destroyed, so this proves the frame deleted
    // the remaining window with itself rather than hiding it.
    EXPECT_TRUE(left.isNull());
}

TEST(SkellanWexFrame, HasNoDataProcessingWindow)
{
    DisplayRig rig;
    MainFrame frame(rig.context);
    EXPECT_FALSE(frame.OnCommand(32780));
    EXPECT_TRUE(frame.DataProcessingWindows().empty());
}

namespace {

// A data-processing window over a trace window of its own, 704 pixels wide (an axis
// of 600 pixels), 300 high.
class DataProcessingWindow : public ::testing::Test {
protected:
    // Each test gets a CTraceWnd of its own over the fixture's rig; the view is built over it in
    // Open.
    void SetUp() override { trace = std::make_unique<CTraceWnd>(rig.context); }

    // The displayed span is set under DataLock before the view is built, because the view takes
    // its Start and End from the trace window. A later Open replaces the view, and the old one is
    // destroyed by make_unique's assignment.
    void Open(double d0, double d1)
    {
        {
            std::lock_guard<std::mutex> lock(trace->Data().DataLock());
            TimeWindow& window = trace->Data().Window();
            window.displayedStart = d0;
            window.displayedEnd = d1;
        }
        view = std::make_unique<CDBPickView>(rig.context, trace.get());
        // The size is set before BuildFromDisplay so that the layout and the pixel positions the
        // tests use come from 704 by 300.
        view->resize(704, 300);
        view->BuildFromDisplay();
    }
    void AddChannel(const char* sta, const char* chn, double rate)
    {
        trace->Data().AddTraceChannel(sta, chn, "", rate);
    }

    // White pixels of column x in the axis strip below its frame, above the labels.
    int TickPixels(int x)
    {
        const QImage bitmap = view->Bitmap();
        const int h = bitmap.height();
        // The counted rows run from h-28 to h-18. A tick loses one pixel to this strip, so a tick
        // of 4 counts 3, one of 8 counts 7, and one of 12 counts 11.
        return CountPixels(bitmap, QRect(x, h - 28, 1, 11), kWhitePixel);
    }

    int Yellow(int item)
    {
        const QImage bitmap = view->Bitmap();
        const CBandRect& r = view->Items()[size_t(item)]->traceRect;
        // The item's traceRect is flipped into image rows the same way as in the frame test above,
        // and only yellow pixels are counted.
        return CountPixels(bitmap, QRect(r.left, bitmap.height() - r.top, r.right - r.left, r.top - r.bottom),
                           kYellowPixel);
    }

    DisplayRig rig{kVornEdition};
    std::unique_ptr<CTraceWnd> trace;
    std::unique_ptr<CDBPickView> view;
};

} // namespace

TEST_F(DataProcessingWindow, SecondTicksOverAMinuteMinuteTicksOverAnHour)
{
    AddChannel("STA1", "BHZ", 100);
    // At 60 s over 600 pixels from x 103, x 403 is 3570 + 30 = 3600 and x 413 is 3601, while x 408
    // is half a second in and gets no tick.
    Open(3570, 3630);
    // 10 pixels a second from x 103 on: the hour at 403, the second after it at 413.
    EXPECT_EQ(TickPixels(403), 11);  // 12 pixels long
    EXPECT_EQ(TickPixels(413), 3);   // 4
    EXPECT_EQ(TickPixels(408), 0);
    // x 403 is now 3660, a whole minute.
    Open(3630, 3690);
    EXPECT_EQ(TickPixels(403), 7);  // a full minute: 8
    // 3600 s over 600 pixels: x 403 is 1800 + 300 × 6 = 3600, x 413 is 3660, a minute, and x 408
    // is 3630, which has no tick.
    Open(1800, 5400);
    // 6 seconds a pixel: hours and minutes only.
    EXPECT_EQ(TickPixels(403), 11);
    EXPECT_EQ(TickPixels(413), 7);
    EXPECT_EQ(TickPixels(408), 0);
}

TEST_F(DataProcessingWindow, ClicksMoveTheWindowAndSelectBands)
{
    AddChannel("STA1", "BHZ", 100);
    AddChannel("STA2", "SHZ", 20);
    Open(1000, 1060);
    const CBandRect trace0 = view->Items()[0]->traceRect;
    const int middle = (trace0.left + trace0.right) / 2;
    // The click time is interpolated over the trace width. For a trace from 103 to 703, middle is
    // 403 and t is 1000 + 60 × 300 / 600 = 1030.
    const double t = 1000 + 60.0 * (middle - trace0.left) / (trace0.right - trace0.left);
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(middle, 150));
    // A left click makes the clicked time the new start and keeps the 60 s length.
    EXPECT_DOUBLE_EQ(view->Start(), t);
    EXPECT_DOUBLE_EQ(view->End(), t + 60);
    QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(middle, 150));
    // A right click brings back the span the window was opened with.
    EXPECT_DOUBLE_EQ(view->Start(), 1000);
    EXPECT_DOUBLE_EQ(view->End(), 1060);

    // In the label column a click selects the band under it and moves nothing.
    const CBandRect band1 = view->Items()[1]->bandRect;
    // x 50 lies in the label column; the band's middle is flipped from band coordinates into
    // widget rows as height minus the midpoint.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(50, view->height() - (band1.bottom + band1.top) / 2));
    EXPECT_EQ(view->SelectedItem(), 1);
    EXPECT_EQ(view->Start(), 1000);
}

TEST_F(DataProcessingWindow, BandsShowTheTraceWindowsChannelsByPosition)
{
    AddChannel("STA1", "BHZ", 100);
    AddChannel("STA2", "SHZ", 0);  // no rate: skipped
    for (const auto& channel : trace->Data().Channels())
        channel->AddPacket(MakeTestPacket(1000, 0.01, std::vector<std::int32_t>(6000, 0)));
    Open(1000, 1060);
    EXPECT_GT(Yellow(0), 300);
    // The rate-less channel still has a band, item 1, but nothing is drawn in it.
    EXPECT_EQ(Yellow(1), 0);

    // The run ended: the bands stay, without traces.
    trace->Data().RemoveAllChannels();
    // The view keeps the items it took at BuildFromDisplay. After the trace window drops its
    // channels, a redraw keeps both bands and finds nothing to draw.
    view->Redraw();
    EXPECT_EQ(view->Items().size(), 2u);
    EXPECT_EQ(Yellow(0), 0);
}

TEST_F(DataProcessingWindow, NothingToDrawOrToMove)
{
    // No items: the axis alone, and a click in the time area changes nothing.
    Open(1000, 1060);
    EXPECT_TRUE(view->Items().empty());
    EXPECT_FALSE(view->Bitmap().isNull());
    // Without channels the axis is still drawn: x 403 is 1030, a second tick counting 3.
    EXPECT_EQ(TickPixels(403), 3);
    // With no items, neither click changes the span.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(400, 150));
    QTest::mouseClick(view.get(), Qt::RightButton, {}, QPoint(400, 150));
    EXPECT_EQ(view->Start(), 1000);

    // A window without length (before any run): no ticks.
    AddChannel("STA1", "BHZ", 100);
    // With start equal to end, no column of the time area gets a tick.
    Open(0, 0);
    for (int x = 104; x < 700; ++x)
        ASSERT_EQ(TickPixels(x), 0) << x;

    // A trace without width: clicks are ignored.
    Open(1000, 1060);
    // A width of 106 leaves a trace of zero width, the left edge equal to the right.
    view->resize(106, 300);
    view->Redraw();  // a window not shown is told of its new size only when it shows
    ASSERT_EQ(view->Items()[0]->traceRect.left, view->Items()[0]->traceRect.right);
    // With no width to interpolate over, the click leaves Start at 1000.
    QTest::mouseClick(view.get(), Qt::LeftButton, {}, QPoint(105, 150));
    EXPECT_EQ(view->Start(), 1000);
}

namespace {

class SkellanSheet : public SheetTest {
protected:
    SkellanSheet() : SheetTest(kVornEdition) {}

    void SetUp() override
    {
        // The file is written before SheetTest::SetUp, so the channels page built there lists its
        // stations.
        WriteStations(rig.context.iniPath);
        SheetTest::SetUp();
    }

    bool HasLabel(const char* text)
    {
        // The labels are found by their exact text among all QLabel children of the sheet, since
        // they are not looked up by id.
        for (const QLabel* label : sheet->findChildren<QLabel*>())
            if (label->text() == QLatin1String(text))
                return true;
        return false;
    }
};

} // namespace

TEST_F(SkellanSheet, ChannelsPageReadsAndWritesTheFileOnly)
{
    CReportList* stations = channels->StationList();
    CReportList* list = channels->ChannelList();
    EXPECT_EQ(Button(1003)->text(), "Load config from Vorn server");
    EXPECT_EQ(list->columnCount(), 2);
    EXPECT_EQ(list->headerItem()->text(1), "Samp./sec.");
    // Two stations are listed; the channel list shows the current station's two channels, with
    // rates given to two decimals, so 40 becomes "40.00".
    ASSERT_EQ(stations->ItemCount(), 2);
    EXPECT_TRUE(stations->StateImageList().isEmpty());  // no station marks
    ASSERT_EQ(list->ItemCount(), 2);
    EXPECT_EQ(list->ItemText(1, 0), "BHN");
    EXPECT_EQ(list->ItemText(1, 1), "40.00");

    const QRect row = list->visualItemRect(list->topLevelItem(1));
    // visualItemRect is in viewport coordinates, so the click goes to the viewport. Clicking x 5
    // on BHN's row sets its state image to 2.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, row.center().y()));
    EXPECT_EQ(list->ItemStateImage(1), 2);
    Button(1)->click();
    CSelectionList reread;
    reread.LoadFromIni(rig.context.iniPath, false);
    // Button 1 writes the file: BHN now counts with the two selected channels the file already
    // had.
    EXPECT_EQ(reread.CountSelected(), 3);
    EXPECT_EQ(fileContents(rig.context.iniPath).find("LCODE"), std::string::npos);
    // The page writes no location code and leaves rig.stationList untouched.
    EXPECT_TRUE(rig.stationList.stations.empty());  // the next Run reads the file
}

TEST_F(SkellanSheet, LoadFromTheVornServer)
{
    VornServerConfig config;
    config.stations = {{"XYZ", 1, 2, 3, 0, {{"BHZ", 40, 4, VASK_BIG_ENDIAN}, {"LHZ", 1, 4, VASK_BIG_ENDIAN}}}};
    // The data span is 60 s long; the server offers one station, XYZ, with BHZ at 40 and LHZ at 1
    // sample per second.
    config.dataBegin = 1117584000.0;
    config.dataEnd = config.dataBegin + 60;
    config.idleTimeoutMs = 10000;
    VornServer server(config);
    ASSERT_TRUE(server.start());
    rig.settings.server = "127.0.0.1";
    rig.settings.port = server.port();
    Button(1003)->click();
    // Loading from the server shows no message, starts no run, enables Apply and replaces the
    // file's two stations with the server's one.
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(rig.runFlag, 0);
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    ASSERT_EQ(channels->StationList()->ItemCount(), 1);
    EXPECT_EQ(channels->ChannelList()->ItemText(1, 0), "LHZ");
    EXPECT_EQ(channels->ChannelList()->ItemText(1, 1), "1.00");

    // Against a refused port, the one error message names the load, and the list from the earlier
    // load stays.
    rig.settings.port = refusedLoopbackPort();
    Button(1003)->click();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Load Config from Vorn server error");
    EXPECT_EQ(ui.messageBoxes[0].caption, "ERROR");
    EXPECT_EQ(channels->StationList()->ItemCount(), 1);
}

TEST_F(SkellanSheet, TheCloseBoxStopsALoadFromAStalledServer)
{
    VornServerConfig config;
    config.stations = {{"XYZ", 1, 2, 3, 0, {{"BHZ", 40, 4, VASK_BIG_ENDIAN}}}};
    config.idleTimeoutMs = 10000;
    // The server stalls at the confirm step, so the load would block without the close below.
    config.faults.confirm = VornServerFaults::Confirm::Stall;
    VornServer server(config);
    ASSERT_TRUE(server.start());
    rig.settings.server = "127.0.0.1";
    rig.settings.port = server.port();
    // StopDuringCall closes the sheet while the click is still inside the load.
    StopDuringCall stop([this] { sheet->close(); });
    Button(1003)->click();
    // The close can only have run if the load processes events.
    ASSERT_TRUE(stop.stopped()) << "the sheet processes events during the load";
    EXPECT_LT(stop.sinceStop(), std::chrono::seconds(1));
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(rig.runFlag, 0);
    // The stopped load keeps the file's two stations and shows no error. Apply stays disabled and
    // the sheet stays shown, so the close stopped the load rather than the sheet.
    EXPECT_EQ(channels->StationList()->ItemCount(), 2);
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SkellanSheet, NetworkAndDisplayPagesOfTheVornDisplay)
{
    ASSERT_TRUE(sheet->SetActivePage(kDisplay));
    EXPECT_TRUE(HasLabel("Buffereded window size (sec.)"));
    // The display page starts at 10 and 60; the network page's port starts at 14002.
    EXPECT_EQ(Edit(1006)->text(), "10");
    EXPECT_EQ(Edit(1007)->text(), "60");
    ASSERT_TRUE(sheet->SetActivePage(kNetwork));
    EXPECT_TRUE(HasLabel("Vorn Server"));
    EXPECT_EQ(Edit(1005)->text(), "14002");
    Edit(1005)->setText("30001");
    // 30001 is outside 10000..30000, so leaving the page is refused with a message.
    EXPECT_FALSE(sheet->SetActivePage(kChannels));
    ASSERT_FALSE(ui.messageBoxes.empty());
    EXPECT_EQ(ui.messageBoxes[0].text, "Please enter an integer between 10000 and 30000.");
    ui.messageBoxes.clear();
    Edit(1005)->setText("30000");
    // 30000 is the upper bound and is accepted; applying writes it to rig.settings.port.
    EXPECT_TRUE(sheet->OnApplyNow());
    EXPECT_EQ(rig.settings.port, 30000);
}

namespace {

class SkellanEndToEnd : public LiveFrameTest {
protected:
    SkellanEndToEnd() : LiveFrameTest(kVornEdition) {}

    void SetUp() override
    {
        // The station file must exist before LiveFrameTest::SetUp, so the run sees two channels.
        WriteStations(rig.context.iniPath);
        LiveFrameTest::SetUp();
    }
};

} // namespace

TEST_F(SkellanEndToEnd, ScrollsTheLiveStreamsOfTheServer)
{
    const VornServerConfig config = VornLiveServer();
    VornServer server(config);
    ASSERT_TRUE(server.start());
    RunAgainst(server.port());
    // This waits up to 10000 for every channel to have recent data; the timer tick then draws it.
    ASSERT_TRUE(WaitFor([this] { return EveryChannelHasRecentData(); }, 10000));
    frame->OnTimer();

    const QImage bitmap = frame->TraceWnd()->Bitmap();
    ASSERT_FALSE(bitmap.isNull());
    CTraceData& data = frame->TraceWnd()->Data();
    ASSERT_EQ(data.Channels().size(), 2u);
    for (const auto& channel : data.Channels()) {
        const CBandRect& r = channel->traceRect;
        const QRect rect(r.left, bitmap.height() - r.top, r.right - r.left, r.top - r.bottom);
        // Each trace must be more than half covered in yellow, so each stream is drawn over most
        // of its width.
        EXPECT_GT(CountPixels(bitmap, rect, kYellowPixel), rect.width() / 2) << channel->channelName;
    }
    // The data-processing window shows the same channels.
    PostCommand(frame.get(), 32780);
    QApplication::processEvents();
    ASSERT_EQ(frame->DataProcessingWindows().size(), 1u);
    EXPECT_FALSE(frame->DataProcessingWindows()[0]->Bitmap().isNull());

    // Stopping takes at most a second and empties the channel list; the whole run used a single
    // server connection.
    EXPECT_LE(StopSeconds(), 1.0);
    EXPECT_TRUE(data.Channels().empty());
    EXPECT_EQ(server.connectionCount(), 1);
}

TEST_F(SkellanEndToEnd, StopEndsARunWithinASecondWhateverTheServerDoes)
{
    // The refused port and a server that stalls its packets must each still let the run stop
    // within a second.
    EXPECT_LE(StopSecondsAfterAWhile(refusedLoopbackPort()), 1.0) << "stopped server";

    VornServerConfig config = VornLiveServer();
    // Packets stall on the fault connection selected below.
    config.faults.packet = VornServerFaults::Packet::Stall;
    config.faults.faultConnection = -1;
    VornServer silent(config);
    ASSERT_TRUE(silent.start());
    EXPECT_LE(StopSecondsAfterAWhile(silent.port()), 1.0) << "silent server";
}

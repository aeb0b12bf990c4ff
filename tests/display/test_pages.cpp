// The settings sheet "Set All Parameters" and its three pages on the offscreen platform.
#include "controls/ReportList.h"
#include "display/PropertySheet.h"
#include "display/SelectChan.h"
#include "display/SettingsPages.h"

#include "FrameTestSupport.h"
#include "support/FakeUiServices.h"
#include "support/peer_sockets.h"
#include "support/stop_during_call.h"
#include "wexserver.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabBar>
#include <QTest>
#include <gtest/gtest.h>

namespace {

// The fixture has three channels with only ABC BHZ selected. BHN's rate of 0 and DEF LHZ's rate of
// 0.1 exercise the rate column's formatting.
class SettingsSheet : public SheetTest {
protected:
    SettingsSheet() : SheetTest(kWexEdition) {}

    void SetUp() override
    {
        rig.settings.server = "wex.example";
        rig.stationList.MergeChannel("ABC", "BHZ", "00", 20, 1);
        rig.stationList.MergeChannel("ABC", "BHN", "00", 0, 0);
        rig.stationList.MergeChannel("DEF", "LHZ", "  ", 0.1, 0);
        SheetTest::SetUp();
    }

    // File returns the ini file's text, which the tests expect to be empty as long as the sheet
    // has written nothing.
    std::string File() { return fileContents(rig.context.iniPath); }

    // Clicks the channel list at x in row's strip (y of the row's middle).
    void ClickChannelRow(int row, int x)
    {
        // visualItemRect gives the row's strip in viewport coordinates. The tests click at x 5 for
        // the check box and at x 60 for the text.
        CReportList* list = channels->ChannelList();
        const QRect rect = list->visualItemRect(list->topLevelItem(row));
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(x, rect.center().y()));
    }
};

} // namespace

TEST_F(SettingsSheet, PagesStartFromTheSettings)
{
    // SetActivePage returns true when the switch happens. The edits start from the settings, and
    // Apply stays disabled until something changes.
    ASSERT_TRUE(sheet->SetActivePage(kDisplay));
    EXPECT_EQ(Edit(1006)->text(), "60");
    EXPECT_EQ(Edit(1007)->text(), "3600");
    EXPECT_EQ(Edit(1008)->text(), "1");
    EXPECT_EQ(Edit(1009)->text(), "12");
    ASSERT_TRUE(sheet->SetActivePage(kNetwork));
    EXPECT_EQ(Edit(1004)->text(), "wex.example");
    EXPECT_EQ(Edit(1005)->text(), "39136");
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
}

TEST_F(SettingsSheet, LeavingAPageChecksItsValues)
{
    const struct {
        const char* name;
        std::vector<std::pair<int, const char*>> edits;
        int focus;
        const char* message;
    } cases[] = {
        {"not a number", {{1007, "abc"}}, 1007, "Please enter an integer."},
        {"the buffered window is checked first", {{1006, "0"}, {1007, "0"}}, 1007,
         "Please enter an integer between 1 and 86400."},
        {"refresh time 0", {{1008, "0"}}, 1008, "Please enter an integer between 1 and 60."},
        {"delay of more than an hour", {{1009, "3601"}}, 1009, "Please enter an integer between 0 and 3600."},
        {"port below the range", {{1005, "9999"}}, 1005, "Please enter an integer between 10000 and 60000."},
        {"port above the range", {{1005, "60001"}}, 1005, "Please enter an integer between 10000 and 60000."},
    };
    // Each case reruns SetUp for a fresh sheet and clears the recorded boxes. Edit 1005 belongs to
    // the Network page and every other edit to Display.
    for (const auto& c : cases) {
        SetUp();
        ui.messageBoxes.clear();
        const int page = c.edits.front().first == 1005 ? kNetwork : kDisplay;
        ASSERT_TRUE(sheet->SetActivePage(page));
        for (const auto& [id, text] : c.edits)
            Edit(id)->setText(QLatin1String(text));
        // Another tab, then OK: both stay on the page.
        EXPECT_FALSE(sheet->SetActivePage(kChannels)) << c.name;
        Button(1)->click();
        EXPECT_EQ(sheet->ActiveIndex(), page) << c.name;
        EXPECT_TRUE(sheet->isVisible()) << c.name;
        ASSERT_EQ(ui.messageBoxes.size(), 2u) << c.name;
        EXPECT_EQ(ui.messageBoxes[0].text, QLatin1String(c.message)) << c.name;
        EXPECT_EQ(sheet->focusWidget(), Edit(c.focus)) << c.name;
    }
    // Across all the rejected cases nothing reaches the ini file.
    EXPECT_EQ(File(), "");
}

TEST_F(SettingsSheet, OkAppliesThePagesThatWereOpened)
{
    // The values at each range limit (86400, 1, 60 and 0) are accepted and OK closes the sheet.
    ASSERT_TRUE(sheet->SetActivePage(kDisplay));
    Edit(1006)->setText("86400");
    Edit(1007)->setText("1");
    Edit(1008)->setText("60");
    Edit(1009)->setText("0");
    Button(1)->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(rig.settings.displayedTime, 86400);
    EXPECT_EQ(rig.settings.bufferedTime, 1);
    EXPECT_EQ(rig.settings.refreshTime, 60);
    EXPECT_EQ(rig.settings.delay, 0);
    // The Network page was never opened: its keys are not written.
    EXPECT_EQ(File(), "[-STATIONS-]\r\nN=2\r\nSTATION0=ABC\r\nSTATION1=DEF\r\n"
                      "[ABC]\r\nN=2\r\nCH0=BHZ\r\nCH0.SpS=20.0000\r\nCH0.LCODE=00\r\nCH0.Selected=1\r\n"
                      "CH1=BHN\r\nCH1.SpS=0.0000\r\nCH1.LCODE=00\r\nCH1.Selected=0\r\n"
                      "[DEF]\r\nN=1\r\nCH0=LHZ\r\nCH0.SpS=0.1000\r\nCH0.LCODE=\r\nCH0.Selected=0\r\n"
                      "[-CONFIG-]\r\nDISPLAYEDTIME=86400\r\nBUFFEREDTIME=1\r\nREFRESHTIME=60\r\nDELAY=0\r\n");
}

TEST_F(SettingsSheet, NetworkPageTakesAnEmptyServerAndThePortsAtTheLimits)
{
    // Each port limit gets a fresh sheet. An empty server is accepted, and OnApplyNow returns true
    // and writes SERVER and PORT at once.
    for (const char* port : {"10000", "60000"}) {
        SetUp();
        ASSERT_TRUE(sheet->SetActivePage(kNetwork));
        Edit(1004)->setText("");
        Edit(1005)->setText(QLatin1String(port));
        EXPECT_TRUE(sheet->OnApplyNow()) << port;
        EXPECT_EQ(rig.settings.server, "");
        EXPECT_EQ(rig.settings.port, std::atoi(port));
        EXPECT_NE(File().find(std::string("[-CONFIG-]\r\nSERVER=\r\nPORT=") + port + "\r\n"), std::string::npos);
    }
    EXPECT_TRUE(ui.messageBoxes.empty());
}

TEST_F(SettingsSheet, ApplyIsEnabledByAChangeAndWritesAtOnce)
{
    // Apply is enabled by an edit and disabled again once it has written; unlike OK, it leaves the
    // sheet open.
    ASSERT_TRUE(sheet->SetActivePage(kDisplay));
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    QTest::keyClicks(Edit(1009), "5");  // 12 becomes 125
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    sheet->ApplyButton()->click();
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
    EXPECT_EQ(rig.settings.delay, 125);
    EXPECT_NE(File().find("DELAY=125"), std::string::npos);
}

TEST_F(SettingsSheet, ChannelRowsShowTheWorkingCopy)
{
    CReportList* stations = channels->StationList();
    CReportList* list = channels->ChannelList();
    ASSERT_EQ(stations->ItemCount(), 2);
    // Station state image 2 marks a station with a selected channel and 1 one without. Rates show
    // two decimals, and a rate of 0 shows "-".
    EXPECT_EQ(stations->ItemStateImage(0), 2);  // ABC has a selected channel
    EXPECT_EQ(stations->ItemStateImage(1), 1);
    ASSERT_EQ(list->ItemCount(), 2);
    EXPECT_EQ(list->ItemText(0, 0), "BHZ");
    EXPECT_EQ(list->ItemText(0, 1), "00");
    EXPECT_EQ(list->ItemText(0, 2), "20.00");
    EXPECT_EQ(list->ItemText(1, 2), "-");
    EXPECT_EQ(list->ItemStateImage(0), 2);
    // Making DEF current refills the channel list with DEF's single channel.
    stations->setCurrentItem(stations->topLevelItem(1));
    EXPECT_EQ(channels->CurrentStation(), "DEF");
    ASSERT_EQ(list->ItemCount(), 1);
    EXPECT_EQ(list->ItemText(0, 2), "0.10");
}

TEST_F(SettingsSheet, CheckBoxClicksToggleTheMarks)
{
    CReportList* list = channels->ChannelList();
    // Box clicks toggle the working copy, and the station's image follows its channels. The global
    // list changes only when the page is applied.
    ClickChannelRow(0, 5);  // on BHZ's box: unselected, and so is the station
    EXPECT_EQ(list->ItemStateImage(0), 1);
    EXPECT_EQ(channels->WorkingCopy().CountSelected(), 0);
    EXPECT_EQ(channels->StationList()->ItemStateImage(0), 1);
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    ClickChannelRow(1, 5);  // BHN's box
    EXPECT_EQ(list->ItemStateImage(1), 2);
    EXPECT_EQ(channels->StationList()->ItemStateImage(0), 2);
    // A click on a channel's text changes nothing.
    ClickChannelRow(1, 60);
    EXPECT_EQ(list->ItemStateImage(1), 2);
    EXPECT_EQ(channels->WorkingCopy().CountSelected(), 1);
    // The global list changes only when the page is applied.
    EXPECT_EQ(rig.stationList.CountSelected(), 1);
    EXPECT_TRUE(rig.stationList.stations[0]->channels[0]->selected);
}

TEST_F(SettingsSheet, ClickBelowTheRowsInTheBoxStripOnlyEnablesApply)
{
    CReportList* list = channels->ChannelList();
    // A click in the box strip below the last row toggles nothing, yet it still enables Apply.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, QPoint(5, list->viewport()->height() - 3));
    EXPECT_EQ(channels->WorkingCopy().CountSelected(), 1);
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
}

TEST_F(SettingsSheet, CancelDropsTheWorkingCopy)
{
    ClickChannelRow(0, 5);
    ClickChannelRow(1, 5);
    // Button 2 closes the sheet without applying: both marks stay as they were and nothing is
    // written.
    Button(2)->click();
    EXPECT_FALSE(sheet->isVisible());
    EXPECT_EQ(rig.stationList.stations[0]->channels[0]->selected, 1);
    EXPECT_EQ(rig.stationList.stations[0]->channels[1]->selected, 0);
    EXPECT_EQ(File(), "");
}

TEST_F(SettingsSheet, OkMakesTheWorkingCopyTheStationList)
{
    // Selecting BHN and pressing OK gives two selected channels, both in memory and in the ini
    // file read back.
    ClickChannelRow(1, 5);
    Button(1)->click();
    EXPECT_EQ(rig.stationList.CountSelected(), 2);
    CSelectionList reread;
    reread.LoadFromIni(rig.context.iniPath);
    EXPECT_EQ(reread.CountSelected(), 2);
}

TEST_F(SettingsSheet, LoadFromTheServerReplacesTheWorkingCopy)
{
    // The loaded list replaces the working copy with two stations in the order XYZ then QRS, all
    // unselected. Blank locations keep their two spaces, and Apply is enabled.
    WexServerConfig config;
    config.streams = {{"XYZ", "BHZ", "00", 40}, {"XYZ", "BHN", "  ", 40}, {"QRS", "LHZ", "  ", 1}};
    config.dataBegin = 1117584000.0;
    config.dataEnd = config.dataBegin + 60;
    config.idleTimeoutMs = 10000;
    WexServer server(config);
    ASSERT_TRUE(server.start());
    rig.settings.server = "127.0.0.1";
    rig.settings.port = server.port();
    Button(1003)->click();
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_TRUE(sheet->ApplyButton()->isEnabled());
    const CSelectionList& copy = channels->WorkingCopy();
    ASSERT_EQ(copy.stations.size(), 2u);
    EXPECT_EQ(copy.stations[0]->name, "XYZ");
    EXPECT_EQ(copy.stations[0]->channels[1]->locationCode, "  ");
    EXPECT_EQ(copy.stations[1]->channels[0]->samplesPerSecond, 1);
    EXPECT_EQ(copy.CountSelected(), 0);
    EXPECT_EQ(channels->StationList()->ItemText(1, 0), "QRS");
    EXPECT_EQ(channels->ChannelList()->ItemText(0, 2), "40.00");
}

TEST_F(SettingsSheet, AFailedLoadShowsItsErrorAndKeepsTheList)
{
    rig.settings.server = "127.0.0.1";
    // A refused connection shows an error box captioned ERROR. It leaves the working copy and
    // Apply as they were.
    rig.settings.port = refusedLoopbackPort();
    Button(1003)->click();
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Load Config from server error");
    EXPECT_EQ(ui.messageBoxes[0].caption, "ERROR");
    EXPECT_EQ(ui.messageBoxes[0].flags & MB_ICONMASK, MB_ICONERROR);
    EXPECT_EQ(channels->WorkingCopy().stations.size(), 2u);
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
}

TEST_F(SettingsSheet, EscapeStopsALoadFromAStalledServerAndKeepsTheList)
{
    WexServerConfig config;
    config.streams = {{"XYZ", "BHZ", "00", 40}};
    config.dataBegin = 1117584000.0;
    config.dataEnd = config.dataBegin + 60;
    config.idleTimeoutMs = 10000;
    config.faults.listStall = true;
    WexServer server(config);
    ASSERT_TRUE(server.start());
    rig.settings.server = "127.0.0.1";
    rig.settings.port = server.port();
    // StopDuringCall presses Escape while the load is still in progress. That only works because
    // the sheet processes events during the load, which the assertion message states.
    StopDuringCall stop([this] { QTest::keyClick(sheet.get(), Qt::Key_Escape); });
    Button(1003)->click();
    ASSERT_TRUE(stop.stopped()) << "the sheet processes events during the load";
    // The load must end within a second of Escape, with no message. The list is kept and the sheet
    // stays open.
    EXPECT_LT(stop.sinceStop(), std::chrono::seconds(1));
    EXPECT_TRUE(ui.messageBoxes.empty());
    EXPECT_EQ(channels->WorkingCopy().stations.size(), 2u);
    EXPECT_EQ(channels->StationList()->ItemCount(), 2);
    EXPECT_FALSE(sheet->ApplyButton()->isEnabled());
    EXPECT_TRUE(sheet->isVisible());
}

TEST_F(SettingsSheet, ATabClickLeavesOnlyAPageThatChecksOut)
{
    // The tab bar is looked up by object name. Changing its index is subject to the same page
    // check as SetActivePage.
    auto* tabs = sheet->findChild<QTabBar*>(QStringLiteral("12320"));
    ASSERT_NE(tabs, nullptr);
    tabs->setCurrentIndex(kDisplay);
    EXPECT_EQ(sheet->ActiveIndex(), kDisplay);
    // 61 is outside 1..60, so the switch to Network is refused. Both the active page and the tab
    // index stay on Display and one message is shown.
    Edit(1008)->setText("61");
    tabs->setCurrentIndex(kNetwork);
    EXPECT_EQ(sheet->ActiveIndex(), kDisplay);
    EXPECT_EQ(tabs->currentIndex(), kDisplay);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    // Once the value is 60 the same tab change succeeds, and the Network page shows the configured
    // server.
    Edit(1008)->setText("60");
    tabs->setCurrentIndex(kNetwork);
    EXPECT_EQ(sheet->ActiveIndex(), kNetwork);
    EXPECT_EQ(Edit(1004)->text(), "wex.example");
}

// The taps' main dialog driven as a user would, on the offscreen platform: Quellor's
// against the Wex test server, Pellith's against the Vorn test server.
#include "tap/TapDlg.h"

#include "controls/DateTimeEdit.h"
#include "controls/ReportList.h"
#include "platform/profile.h"
#include "tap/PellithTraits.h"
#include "tap/QuellorTraits.h"
#include "tap/engine/TapConfig.h"
#include "tap/vorn/VornProtocol.h"
#include "tap/wex/WexProtocol.h"
#include "vask/vask.h"
#include "wex/wex.h"

#include "tap_files.h"
#include "support/FakeUiServices.h"
#include "support/stop_during_call.h"
#include "vornserver.h"
#include "wexserver.h"

#include <QApplication>
#include <QAction>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QDir>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMouseEvent>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QTimer>
#include <chrono>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <memory>

// Readable texts in failure messages.
inline void PrintTo(const QString& text, std::ostream* os)
{
    *os << '"' << text.toStdString() << '"';
}

namespace {

constexpr double kDayStart = 1117584000.0; // 2005-06-01 00:00:00

// The test server offers five streams on two stations, with one hour of data from kDayStart in
// one-second packets. The timeouts keep the server up through a whole test.
WexServerConfig ServerConfig()
{
    WexServerConfig config;
    config.streams = {{"DEMO1", "BHZ", "  ", 40},
                      {"DEMO1", "BHN", "  ", 40},
                      {"DEMO1", "HHZ", "  ", 100},
                      {"ABC", "BHZ", "00", 40},
                      {"ABC", "BHE", "00", 40}};
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + 3600;
    config.packetSeconds = 1;
    config.idleTimeoutMs = 30000;
    config.lifeMs = 120000;
    return config;
}

// The data connection (the second, after the catalogue query) breaks after five
// packets and reconnections are refused, so the worker asks what to do.
WexServerConfig BreakingServerConfig()
{
    WexServerConfig config = ServerConfig();
    config.faults.packet = WexServerFaults::Packet::Drop;
    config.faults.afterPackets = 5;
    config.faults.faultConnection = 1;
    config.faults.requestAlert = 7;
    config.faults.requestAlertFromConnection = 2;
    return config;
}

// Reconnections after a failure take milliseconds; their number is the tap's own.
void QuickParams(WEX_PARAMS& params)
{
    // Both waits are cut to 10 so the reconnection attempts do not slow the tests.
    params.retryWait = 10;
    params.attr.retryDelay = 10;
}

void Click(QPushButton* button)
{
    ASSERT_NE(button, nullptr);
    button->click();
}

// A press and release on a list row at x (viewport coordinates).
void ClickRow(CReportList* list, int row, int x)
{
    // The tests pass x = 4 to hit the row's check box and x = 60 to click beside it.
    const QRect r = list->visualItemRect(list->topLevelItem(row));
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(x, r.center().y()));
}

// Types digits into a date-time edit from its start; the edit puts the
// separators in by itself.
void TypeTime(CDateTimeEdit* edit, const char* digits)
{
    // Focus and cursor go to position 0 first, so the digits overwrite the edit from its start
    // whatever it held.
    edit->setFocus();
    edit->setCursorPosition(0);
    QTest::keyClicks(edit, digits);
}

class TapDialog : public ::testing::Test {
protected:
    // An empty settings file, so each test starts from the dialog's defaults unless it writes keys
    // itself.
    void SetUp() override { writeFileContents(ini, ""); }
    void TearDown() override
    {
        // The dialog is destroyed first. The current folder, which moves to the table's folder
        // while results show, is then restored for the next test.
        dlg.reset();
        vask_SetPause(nullptr);
        QDir::setCurrent(startFolder);
    }

    void StartServer(const WexServerConfig& config = ServerConfig())
    {
        server = std::make_unique<WexServer>(config);
        ASSERT_TRUE(server->start());
        // The server listens on a port of its own, written to the file so that the dialog opened
        // afterwards reads it.
        profileWriteString("-CONFIG-", "PORT", std::to_string(server->port()).c_str(), ini.c_str());
    }

    // Pellith against the Vorn test server, with its pauses between connection
    // attempts skipped.
    void StartVornServer(const VornServerConfig& config)
    {
        vornServer = std::make_unique<VornServer>(config);
        ASSERT_TRUE(vornServer->start());
        profileWriteString("-CONFIG-", "PORT", std::to_string(vornServer->port()).c_str(), ini.c_str());
        vask_SetPause([](int) { return true; });
    }
    void OpenPellith() { Open(kPellithTraits, vornProtocol); }

    void Open(const TapTraits& traits = kQuellorTraits) { Open(traits, protocol); }
    void Open(const TapTraits& traits, TapProtocol& tapProtocol)
    {
        // QuickParams is set on the default protocol object even when another protocol is passed.
        protocol.adjustParams = QuickParams;
        // The dialog reads the settings file as it is now, so tests write their keys before Open.
        dlg = std::make_unique<CTapDlg>(traits, tapProtocol, ini);
        dlg->show();
        // The lists, server box and time edits are found by object name and kept for the tests.
        stations = dlg->findChild<CReportList*>("1000");
        channels = dlg->findChild<CReportList*>("1001");
        combo = dlg->findChild<QComboBox*>("1024");
        begin = dlg->findChild<CDateTimeEdit*>("1009");
        end = dlg->findChild<CDateTimeEdit*>("1010");
        ASSERT_TRUE(stations && channels && combo && begin && end);
    }

    // Types the server's address and queries it.
    void Query()
    {
        // Cleared first, since the box may show a name from the history or the settings.
        combo->lineEdit()->clear();
        QTest::keyClicks(combo->lineEdit(), "127.0.0.1");
        // Button "1006" queries. The tests read the lists right after the click returns.
        Click(Button("1006"));
    }

    // Runs act on the next modal dialog once its event loop runs.  A timer that
    // found no dialog goes with the test.
    void WhenDialogOpens(std::function<void(QDialog*)> act)
    {
        // Parented to pending, so a timer whose dialog never opened is deleted with the fixture.
        auto* timer = new QTimer(&pending);
        timer->setInterval(5);
        // Every 5 ms it looks for an active modal dialog. The first one found is passed to act,
        // and the timer stops and deletes itself, so act runs once.
        QObject::connect(timer, &QTimer::timeout, [timer, act = std::move(act)] {
            if (auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                act(dialog);
            }
        });
        timer->start();
    }

    // Ticks ABC BHZ and sets a window of one minute in the server's data.
    void PrepareRun()
    {
        Query();
        TickStation("ABC");
        TickChannel("ABC", "BHZ");
        // Begin at kDayStart and end 60 seconds later, inside the server's hour of data.
        TypeTime(begin, "06012005000000");
        TypeTime(end, "06012005000100");
    }

    QPushButton* Button(const char* id) const { return dlg->findChild<QPushButton*>(id); }

    // Starts a retrieval into a table whose path an older table holds and waits until
    // it shows progress; the table's path, or "" when no progress showed.
    std::string StartRunOverAnOlderTable()
    {
        const std::string table = dir.file("t.wfdisc");
        writeFileContents(table, "an older table\n");
        // The next file dialog answers with this path; button "1035" starts the retrieval.
        ui.fileDialogAnswers.push_back(QString::fromStdString(table));
        Click(Button("1035"));
        auto* progress = dlg->findChild<QProgressBar*>("1007");
        // A value above zero shows the worker has begun receiving; up to 10 s is allowed.
        return QTest::qWaitFor([&] { return progress->value() > 0; }, 10000) ? table : std::string();
    }

    // The rows of the results dialog, their five columns joined by "|".
    static QStringList ResultRows(const QDialog* results)
    {
        QStringList rows;
        // A dialog without the list yields no rows.
        const auto* list = results->findChild<CReportList*>("1027");
        for (int i = 0; list && i < list->ItemCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < 5; ++c)
                texts << list->ItemText(i, c);
            rows << texts.join('|');
        }
        return rows;
    }

    QStringList Rows(const CReportList* list, int columns = 3) const
    {
        QStringList rows;
        for (int i = 0; i < list->ItemCount(); ++i) {
            QStringList texts;
            for (int c = 0; c < columns; ++c)
                texts << list->ItemText(i, c);
            // State image 2 marks a ticked row, printed as "[x]"; any other value prints as "[ ]".
            rows << texts.join('|') + (list->ItemStateImage(i) == 2 ? " [x]" : " [ ]");
        }
        return rows;
    }

    int RowOf(const CReportList* list, const QString& station, const QString& channel = QString()) const
    {
        for (int i = 0; i < list->ItemCount(); ++i) {
            // An empty channel matches the station's first row.
            if (list->ItemText(i, 0) == station && (channel.isEmpty() || list->ItemText(i, 1) == channel))
                return i;
        }
        // -1 when no row matches.
        return -1;
    }

    // x = 4 clicks the row's check box.
    void TickStation(const char* station) { ClickRow(stations, RowOf(stations, station), 4); }
    void TickChannel(const char* station, const char* channel)
    {
        ClickRow(channels, RowOf(channels, station, channel), 4);
    }

    // Waits up to 30 s while processing events, so modal dialogs and timers run meanwhile.
    void WaitForRunEnd() { ASSERT_TRUE(QTest::qWaitFor([this] { return !dlg->Retrieving(); }, 30000)); }

    std::vector<QString> MessageTexts() const
    {
        std::vector<QString> texts;
        for (const auto& box : ui.messageBoxes)
            texts.push_back(box.text);
        return texts;
    }

    std::string Setting(const char* section, const char* key) const
    {
        // "(missing)" stands for an absent key, so a test can tell absent from empty.
        return profileReadString(section, key, "(missing)", ini.c_str());
    }

    // Parent of the WhenDialogOpens timers; any still waiting go with it.
    QObject pending;
    ScratchFolder dir{"taptest"};
    std::string ini = dir.file("Quellor.ini");
    // Taken at construction, to check and restore the current folder.
    QString startFolder = QDir::currentPath();
    std::unique_ptr<WexServer> server;
    std::unique_ptr<VornServer> vornServer;
    FakeUiServices ui;
    // Open uses protocol by default and OpenPellith uses vornProtocol.
    CWexProtocol protocol;
    CVornProtocol vornProtocol;
    std::unique_ptr<CTapDlg> dlg;
    CReportList* stations = nullptr;
    CReportList* channels = nullptr;
    QComboBox* combo = nullptr;
    CDateTimeEdit* begin = nullptr;
    CDateTimeEdit* end = nullptr;
};

// A folder on PATH with an executable named like the viewer.
struct ViewerOnPath {
    // PATH is replaced by this folder alone, so the viewer lookup finds only the script; the
    // destructor restores the old value.
    explicit ViewerOnPath(const std::string& folder)
        : oldPath(std::getenv("PATH") ? std::getenv("PATH") : "")
        , program(folder + "/lorvane")
    {
        std::filesystem::create_directories(folder);
        // A shell script with no commands and owner permissions is enough to count as an
        // executable.
        writeFileContents(program, "#!/bin/sh\n");
        std::filesystem::permissions(program, std::filesystem::perms::owner_all);
        setenv("PATH", folder.c_str(), 1);
    }
    ~ViewerOnPath() { setenv("PATH", oldPath.c_str(), 1); }
    std::string oldPath;
    std::string program;
};

} // namespace

TEST_F(TapDialog, QueryTickRetrieveViewAndExit)
{
    StartServer();
    Open();
    Query();
    // A successful query shows no message box.
    EXPECT_EQ(MessageTexts(), std::vector<QString>{});
    // ABC comes before DEMO1 although the server's configuration lists DEMO1 first. No station is
    // open yet, so the channel list is empty.
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [ ]", "DEMO1 [ ]"}));
    EXPECT_EQ(channels->ItemCount(), 0);
    // The queried name went into the history at once.
    EXPECT_EQ(Setting("OVU SERVERS", "server1"), "127.0.0.1");

    TickStation("ABC");
    // Opening a station lists its channels unticked.
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|00 [ ]", "ABC|BHE|00 [ ]"}));
    TickChannel("ABC", "BHZ");
    TickStation("DEMO1");
    TickChannel("DEMO1", "HHZ");
    // A second station's channels follow the first's; the blank location shows as blanks.
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|00 [x]", "ABC|BHE|00 [ ]", "DEMO1|BHZ|   [ ]",
                                           "DEMO1|BHN|   [ ]", "DEMO1|HHZ|   [x]"}));
    // Column 3 shows the rate with three decimals.
    EXPECT_EQ(channels->ItemText(4, 3), "100.000");

    TypeTime(begin, "06012005000010");
    TypeTime(end, "06012005000110");
    // Begin is kDayStart + 10 and end kDayStart + 70, as the TIMEBEG and TIMEEND checks below
    // confirm.
    EXPECT_EQ(begin->text(), "06.01.2005 00:00:10");

    // A folder and a table name with blanks, to check that paths with blanks pass whole.
    const std::string data = dir.file("out put");
    std::filesystem::create_directory(data);
    const std::string table = data + "/day one.wfdisc";
    ui.fileDialogAnswers.push_back(QString::fromStdString(table));
    ViewerOnPath viewer(dir.file("bin"));
    QStringList results;
    bool disabledDuringResults = false;
    QString folderDuringResults;
    // Inspects the results dialog while it is open. The main window's Exit and server box must be
    // disabled and the current folder must be the table's; then button "1" starts the viewer.
    WhenDialogOpens([&](QDialog* shown) {
        results = ResultRows(shown);
        disabledDuringResults = !Button("2")->isEnabled() && !combo->isEnabled();
        folderDuringResults = QDir::currentPath();
        Click(shown->findChild<QPushButton*>("1"));
    });
    // The retrieval runs in a worker. Until it ends, the dialog reports Retrieving and keeps
    // querying disabled.
    Click(Button("1035"));
    EXPECT_TRUE(dlg->Retrieving());
    EXPECT_FALSE(Button("1006")->isEnabled());
    WaitForRunEnd();

    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_EQ(ui.fileDialogs[0].caption, "Select .wfdisc file name");
    EXPECT_EQ(ui.fileDialogs[0].filter, "wfdisc files (*.wfdisc)");
    EXPECT_EQ(ui.fileDialogs[0].defaultSuffix, "wfdisc");
    EXPECT_TRUE(ui.messageBoxes.empty()) << MessageTexts()[0].toStdString();
    // One result row for each ticked channel, its channel column holding code and location joined.
    EXPECT_EQ(results, QStringList({"ABC|BHZ00|40.000|06.01.2005 00:00:10|06.01.2005 00:01:10",
                                    "DEMO1|HHZ  |100.000|06.01.2005 00:00:10|06.01.2005 00:01:10"}));
    EXPECT_TRUE(disabledDuringResults);
    EXPECT_EQ(folderDuringResults.toStdString(), data); // the viewer starts in the table's folder
    ASSERT_EQ(ui.programs.size(), 1u);
    EXPECT_EQ(ui.programs[0].path, viewer.program);
    // The table path, blanks and all, is passed as one argument.
    EXPECT_EQ(ui.programs[0].args, std::vector<std::string>{table});
    // One table line for each ticked channel.
    EXPECT_EQ(ReadTableLines(table).size(), 2u);
    EXPECT_TRUE(std::filesystem::exists(data + "/DEMO1.HHZ.  .w"));
    // Once the results close, the starting folder is back.
    EXPECT_EQ(QDir::currentPath(), startFolder);
    EXPECT_TRUE(Button("1035")->isEnabled());
    // 1117584010 is kDayStart + 10 and 1117584070 is kDayStart + 70.
    EXPECT_EQ(Setting("-CONFIG-", "TIMEBEG"), "1117584010");
    EXPECT_EQ(Setting("-CONFIG-", "TIMEEND"), "1117584070");
    // The tick of ABC BHZ (CH0) was saved; BHE (CH1) was not ticked.
    EXPECT_EQ(Setting("ABC", "CH0.Selected"), "1");
    EXPECT_EQ(Setting("ABC", "CH1.Selected"), "0");

    // Exit closes the dialog with result 0 and saves the server, the table folder, the column
    // widths and the catalogue.
    Click(Button("2"));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_EQ(dlg->result(), 0);
    EXPECT_EQ(Setting("-CONFIG-", "SERVER"), "127.0.0.1");
    EXPECT_EQ(Setting("-CONFIG-", "WFDDIR"), data);
    // Six widths, one for each column of this tap's channel list.
    EXPECT_EQ(QString::fromStdString(Setting("Columns Width", "Width")).split(',').size(), 6);
    EXPECT_EQ(Setting("-STATIONS-", "N"), "2");
}

TEST_F(TapDialog, SelectionButtonsAndWildcardMask)
{
    StartServer();
    Open();
    Query();
    Click(Button("1033")); // Select all opens every station, ticks no channel
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [x]", "DEMO1 [x]"}));
    EXPECT_EQ(channels->ItemCount(), 5);
    EXPECT_FALSE(Rows(channels).join(' ').contains("[x]"));

    // The default mask, lower case as the edit makes it, ticks the upper-case codes.
    QString shownMask;
    WhenDialogOpens([&](QDialog* shown) {
        shownMask = shown->findChild<QLineEdit*>("1025")->text();
        Click(shown->findChild<QPushButton*>("1"));
    });
    // Button "1026" opens the mask dialog.
    Click(Button("1026"));
    EXPECT_EQ(shownMask, "bh?");
    // "bh?" ticks the BH channels of both stations and leaves HHZ.
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|00 [x]", "ABC|BHE|00 [x]", "DEMO1|BHZ|   [x]",
                                           "DEMO1|BHN|   [x]", "DEMO1|HHZ|   [ ]"}));

    // Neither the keyboard nor a click beside the box toggles a channel.
    channels->setFocus();
    // Space on the current row and a click at x = 60 both leave row 4 unticked.
    channels->setCurrentItem(channels->topLevelItem(4));
    QTest::keyClick(channels, Qt::Key_Space);
    ClickRow(channels, 4, 60);
    EXPECT_TRUE(Rows(channels)[4].endsWith("[ ]"));

    Click(Button("1014")); // Clear unticks everything, keeps the stations open, saves
    EXPECT_EQ(channels->ItemCount(), 5);
    EXPECT_FALSE(Rows(channels).join(' ').contains("[x]"));
    EXPECT_EQ(Setting("ABC", "CH0.Selected"), "0");
    // The station stays open and is saved as selected.
    EXPECT_EQ(Setting("ABC", "Selected"), "1");

    TickStation("DEMO1"); // closing a station removes its rows only
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|00 [ ]", "ABC|BHE|00 [ ]"}));
    // Button "1034" unticks every station, which empties the channel list.
    Click(Button("1034"));
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [ ]", "DEMO1 [ ]"}));
    EXPECT_EQ(channels->ItemCount(), 0);
}

TEST_F(TapDialog, GetDataRefusesBadSelectionsAndTimes)
{
    StartServer();
    Open();
    Query();
    struct Case {
        const char* name;
        bool tick;
        const char* begin;
        const char* end;
        const char* message;
        const char* focus; // the edit that gets the focus
    };
    // Each row says whether ABC BHZ is ticked, gives the two times and the expected message, and
    // names the edit that should then hold the focus. Equal begin and end are refused like an end
    // before the begin. Month 13 is refused by the edit's own check, which has its own text and
    // caption and no beep.
    const Case cases[] = {
        {"nothing ticked", false, "06012005000000", "06012005010000", "Not channel selected", nullptr},
        {"begin before 1970", true, "12311969235959", "06012005010000", "Wrong time interval", "1009"},
        {"end before 1970", true, "06012005000000", "01011900000000", "Wrong time interval", "1010"},
        {"end before begin", true, "06012005010000", "06012005000000", "Wrong time interval", "1009"},
        {"empty window", true, "06012005010000", "06012005010000", "Wrong time interval", "1009"},
        {"no such month", true, "13012005000000", "06012005010000", "Введено ошибочное время", "1009"},
    };
    for (const Case& c : cases) {
        // Each case starts with no station open and nothing ticked.
        Click(Button("1034"));
        Click(Button("1014"));
        if (c.tick) {
            TickStation("ABC");
            TickChannel("ABC", "BHZ");
        }
        TypeTime(begin, c.begin);
        TypeTime(end, c.end);
        ui.messageBoxes.clear();
        ui.beeps.clear();
        Click(Button("1035"));
        ASSERT_EQ(ui.messageBoxes.size(), 1u) << c.name;
        EXPECT_EQ(ui.messageBoxes[0].text, QString::fromUtf8(c.message)) << c.name;
        // The dialog's own boxes follow a beep; the edit's check has none.
        EXPECT_EQ(ui.beeps.empty(), ui.messageBoxes[0].caption != "Quellor") << c.name;
        if (c.focus) {
            EXPECT_EQ(dlg->focusWidget(), dlg->findChild<CDateTimeEdit*>(c.focus)) << c.name;
        }
        // A refused request never reaches the file dialog or starts a worker.
        EXPECT_TRUE(ui.fileDialogs.empty()) << c.name;
        EXPECT_FALSE(dlg->Retrieving()) << c.name;
    }
    // The last case's box carries the time edit's caption, not the dialog's.
    EXPECT_EQ(ui.messageBoxes[0].caption, "Ошибка");

    // Cancelling the save dialog gives the controls back; times and ticks are saved.
    TypeTime(begin, "06012005000000");
    TypeTime(end, "06012005010000");
    // No file answer is queued, so the fake file dialog cancels.
    Click(Button("1035"));
    ASSERT_EQ(ui.fileDialogs.size(), 1u);
    EXPECT_TRUE(Button("1035")->isEnabled());
    EXPECT_FALSE(dlg->Retrieving());
    // The times and ticks were saved before the file dialog: kDayStart and kDayStart + 3600.
    EXPECT_EQ(Setting("-CONFIG-", "TIMEBEG"), "1117584000");
    EXPECT_EQ(Setting("-CONFIG-", "TIMEEND"), "1117587600");
    EXPECT_EQ(Setting("ABC", "CH0.Selected"), "1");
    EXPECT_EQ(QDir::currentPath(), startFolder);
}

TEST_F(TapDialog, ExitIsRefusedWhileTheWorkerAsks)
{
    StartServer(BreakingServerConfig());
    Open();
    PrepareRun();
    ui.fileDialogAnswers.push_back(QString::fromStdString(dir.file("t.wfdisc")));
    // Abort answers the worker's question.
    ui.messageBoxAnswers.push_back(IDABORT);
    bool stayedOpen = false;
    QString statusAtQuestion;
    // Runs inside the message box call, while the worker waits for its answer.
    ui.onMessageBox = [&](const FakeUiServices::MessageBoxCall& box) {
        if (!box.text.startsWith("Vorn server i/o error"))
            return;
        EXPECT_EQ(box.flags, MB_ABORTRETRYIGNORE);
        EXPECT_EQ(box.caption, "Quellor");
        statusAtQuestion = dlg->findChild<QLabel*>("1015")->text();
        // The worker waits for this answer: the window must not go away now.
        Click(Button("2"));
        // Exit, OnExit, Escape and the close box are all tried while the question is open.
        dlg->OnExit();
        QTest::keyClick(dlg.get(), Qt::Key_Escape);
        dlg->close();
        stayedOpen = dlg->isVisible();
    };
    Click(Button("1035"));
    WaitForRunEnd();

    EXPECT_TRUE(stayedOpen);
    // The re-requests were refused: the lost connection and two refused tries end the
    // reading, and the status line told of the tries.
    EXPECT_EQ(statusAtQuestion, "Reconnecting to 127.0.0.1, try 2");
    // Each refused try came with a beep.
    EXPECT_GE(ui.beeps.size(), 3u);
    EXPECT_EQ(Setting("-CONFIG-", "SERVER"), "(missing)"); // Exit saved nothing
    ASSERT_EQ(ui.messageBoxes.size(), 1u); // Abort ends the run without a further box
    EXPECT_TRUE(ui.programs.empty());
    // Abort leaves no table behind.
    EXPECT_FALSE(std::filesystem::exists(dir.file("t.wfdisc")));

    // Once the run is over, Exit closes the window.
    Click(Button("2"));
    EXPECT_FALSE(dlg->isVisible());
}

TEST_F(TapDialog, ExitDuringARetrievalAsksWhetherToStopIt)
{
    WexServerConfig config = ServerConfig();
    config.faults.packet = WexServerFaults::Packet::StallMidFrame; // then silence for good
    config.faults.afterPackets = 3;
    config.faults.faultConnection = 1;
    StartServer(config);
    Open();
    PrepareRun();
    // The run is under way once progress shows, and the older table is still in place.
    const std::string table = StartRunOverAnOlderTable();
    ASSERT_FALSE(table.empty());
    EXPECT_TRUE(Button("2")->isEnabled());
    EXPECT_FALSE(Button("1035")->isEnabled());
    EXPECT_FALSE(combo->isEnabled());

    // No: the run goes on, whichever way the user tried to leave.
    const std::pair<const char*, std::function<void()>> ways[] = {
        {"Exit", [&] { Click(Button("2")); }},
        {"Escape", [&] { QTest::keyClick(dlg.get(), Qt::Key_Escape); }},
        {"close box", [&] { dlg->close(); }},
    };
    for (const auto& [name, leave] : ways) {
        ui.messageBoxes.clear();
        // One No answer is queued for each way of leaving, matching one question each time.
        ui.messageBoxAnswers.push_back(IDNO);
        leave();
        ASSERT_EQ(ui.messageBoxes.size(), 1u) << name;
        EXPECT_EQ(ui.messageBoxes[0].text, "A retrieval is running. Stop it?") << name;
        EXPECT_EQ(ui.messageBoxes[0].caption, "Quellor") << name;
        EXPECT_EQ(ui.messageBoxes[0].flags, MB_YESNO | MB_ICONQUESTION) << name;
        EXPECT_TRUE(dlg->isVisible()) << name;
        EXPECT_TRUE(dlg->Retrieving()) << name;
    }

    // Yes: stopped within a second, then Exit goes on as usual.
    ui.messageBoxes.clear();
    ui.messageBoxAnswers.push_back(IDYES);
    const auto clicked = std::chrono::steady_clock::now();
    dlg->close();
    // Yes stops the stalled worker within a second, then the window closes.
    EXPECT_LT(std::chrono::steady_clock::now() - clicked, std::chrono::seconds(1));
    EXPECT_FALSE(dlg->isVisible());
    EXPECT_FALSE(dlg->Retrieving());
    EXPECT_EQ(ui.messageBoxes.size(), 1u); // no error, no results
    // The older table was not overwritten and no data file was made.
    EXPECT_EQ(fileContents(table), "an older table\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("ABC.BHZ.00.w")));
    EXPECT_EQ(QDir::currentPath(), startFolder);
    // Exit's usual saves still happened.
    EXPECT_EQ(Setting("-CONFIG-", "SERVER"), "127.0.0.1");
    EXPECT_EQ(Setting("-CONFIG-", "TIMEBEG"), "1117584000");
    QTest::qWait(50); // the stopped worker's end, posted last, is dropped
    EXPECT_TRUE(ui.messageBoxes.size() == 1u && ui.programs.empty());
}

// A run that ends while the user thinks the stop question over has nothing left to
// stop: whatever the answer, its results come after the question and the window stays.
TEST_F(TapDialog, ARunThatEndsWhileTheStopQuestionIsOpenEndsAsUsualWhateverTheAnswer)
{
    StartServer();
    Open();
    PrepareRun();
    auto* progress = dlg->findChild<QProgressBar*>("1007");
    // Once answering No and once Yes; each pass needs its own table and file answer.
    for (const int answer : {IDNO, IDYES}) {
        const std::string table = dir.file(answer == IDNO ? "no.wfdisc" : "yes.wfdisc");
        ui.fileDialogAnswers.push_back(QString::fromStdString(table));
        ui.messageBoxes.clear();
        bool resultsDuringQuestion = false;
        bool resultsShown = false;
        // While the question is notionally open, waits until the run has ended plus 20 ms, then
        // records whether the results had already shown.
        ui.onMessageBox = [&](const FakeUiServices::MessageBoxCall&) {
            // The run's last call hides the progress bar; its end is heard meanwhile.
            EXPECT_TRUE(QTest::qWaitFor([&] { return !progress->isVisible(); }, 10000));
            QTest::qWait(20);
            resultsDuringQuestion = resultsShown;
        };
        // The results close with "2", their Exit, so no viewer starts.
        WhenDialogOpens([&](QDialog* shown) {
            resultsShown = shown->windowTitle() == "Results";
            Click(shown->findChild<QPushButton*>("2"));
        });
        Click(Button("1035"));
        // The answer is queued after the run starts and before Exit asks.
        ui.messageBoxAnswers.push_back(answer);
        Click(Button("2"));
        ui.onMessageBox = nullptr;
        EXPECT_FALSE(resultsDuringQuestion) << answer;
        EXPECT_TRUE(resultsShown) << answer;
        EXPECT_TRUE(dlg->isVisible()) << answer;
        EXPECT_FALSE(dlg->Retrieving()) << answer;
        EXPECT_TRUE(Button("1035")->isEnabled()) << answer;
        // Only the question was shown: no error box.
        EXPECT_EQ(ui.messageBoxes.size(), 1u) << answer;
        // The run completed: one table line for the ticked channel.
        EXPECT_EQ(ReadTableLines(table).size(), 1u) << answer;
        EXPECT_EQ(QDir::currentPath(), startFolder) << answer;
    }
}

// The same with the real question box: it goes away by itself when the run ends.
TEST_F(TapDialog, ARunThatEndsWhileTheStopQuestionIsOpenClosesTheQuestion)
{
    StartServer();
    Open();
    PrepareRun();
    ui.fileDialogAnswers.push_back(QString::fromStdString(dir.file("t.wfdisc")));
    Click(Button("1035"));

    // Without fake UI services, the dialog shows real message boxes.
    setUiServices(nullptr);
    bool questionShown = false;
    bool resultsShown = false;
    QTimer watch;
    // Every 5 ms, notes whether the stop question is up and closes the results with "2" when they
    // appear.
    QObject::connect(&watch, &QTimer::timeout, [&] {
        auto* shown = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (auto* box = qobject_cast<QMessageBox*>(shown)) {
            questionShown = box->text() == "A retrieval is running. Stop it?";
        } else if (shown && shown->windowTitle() == "Results") {
            resultsShown = true;
            Click(shown->findChild<QPushButton*>("2"));
        }
    });
    watch.start(5);
    // A question that stayed open would hold the test here until this answers it.
    bool stayedOpen = false;
    // If a question is still up after 10 s, it clicks No and notes that; the test expects this
    // never to happen.
    QTimer fallback;
    fallback.setSingleShot(true);
    QObject::connect(&fallback, &QTimer::timeout, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            stayedOpen = true;
            box->button(QMessageBox::No)->click();
        }
    });
    fallback.start(10000);
    Click(Button("2"));
    WaitForRunEnd();
    watch.stop();
    // The fake services go back for the rest of the test and the fixture.
    setUiServices(&ui);

    EXPECT_TRUE(questionShown);
    EXPECT_FALSE(stayedOpen);
    EXPECT_TRUE(resultsShown);
    EXPECT_TRUE(dlg->isVisible());
    EXPECT_EQ(ReadTableLines(dir.file("t.wfdisc")).size(), 1u);
}

TEST_F(TapDialog, IgnoreShowsWhatArrivedAndTheResultsExitStartsNothing)
{
    StartServer(BreakingServerConfig());
    Open();
    PrepareRun();
    ViewerOnPath viewer(dir.file("bin"));
    // Ignore converts what arrived and shows the results; their Exit starts nothing.
    ui.fileDialogAnswers.push_back(QString::fromStdString(dir.file("t.wfdisc")));
    ui.messageBoxAnswers.push_back(IDIGNORE);
    bool resultsShown = false;
    WhenDialogOpens([&](QDialog* shown) {
        resultsShown = shown->windowTitle() == "Results";
        Click(shown->findChild<QPushButton*>("2"));
    });
    Click(Button("1035"));
    WaitForRunEnd();
    EXPECT_TRUE(resultsShown);
    // The results' Exit starts no viewer.
    EXPECT_TRUE(ui.programs.empty());
    EXPECT_EQ(ReadTableLines(dir.file("t.wfdisc")).size(), 1u);

    EXPECT_EQ(QDir::currentPath(), startFolder);
}

TEST_F(TapDialog, HistoryChoiceTimesAndFailedQueries)
{
    StartServer();
    profileWriteString("OVU SERVERS", "server1", "127.0.0.1", ini.c_str());
    // server3 without server2 leaves a gap in the numbering.
    profileWriteString("OVU SERVERS", "server3", "127.0.0.2", ini.c_str());
    Open();
    ASSERT_EQ(combo->count(), 2); // the gap in the numbering is no entry

    // Choosing a history entry queries it.
    combo->setFocus();
    // With no current entry, Down selects the first history entry, which queries it.
    combo->setCurrentIndex(-1);
    QTest::keyClick(combo, Qt::Key_Down);
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [ ]", "DEMO1 [ ]"}));
    TickStation("ABC");
    // Before the times are known a double click leaves the window alone.
    const QString shownBegin = begin->text();
    // x = 60 is beside the check box, so the double click does not toggle the row.
    auto doubleClickFirstChannel = [this] {
        const QRect r = channels->visualItemRect(channels->topLevelItem(0));
        QTest::mouseDClick(channels->viewport(), Qt::LeftButton, Qt::NoModifier, QPoint(60, r.center().y()));
    };
    doubleClickFirstChannel();
    EXPECT_EQ(begin->text(), shownBegin);
    // Button "1023" fetches the stations' times, which fill columns 4 and 5.
    Click(Button("1023"));
    EXPECT_EQ(channels->ItemText(0, 4), "06.01.2005 00:00:00");
    EXPECT_EQ(channels->ItemText(0, 5), "06.01.2005 01:00:00");
    // Now that the times are known, the double click copies the channel's times into the two
    // edits.
    doubleClickFirstChannel();
    EXPECT_EQ(begin->text(), "06.01.2005 00:00:00");
    EXPECT_EQ(end->text(), "06.01.2005 01:00:00");
    EXPECT_TRUE(Rows(channels)[0].endsWith("[ ]"));

    // Down selects the second entry, where no server listens.
    QTest::keyClick(combo, Qt::Key_Down);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Load Config from Vorn server '127.0.0.2' error");
    EXPECT_EQ(ui.messageBoxes[0].caption, "Quellor");
    EXPECT_EQ(ui.messageBoxes[0].flags, MB_OK | MB_ICONSTOP);
    // One beep of type MB_OK came with the error box.
    EXPECT_EQ(ui.beeps, std::vector<unsigned>{MB_OK});

    // With the server gone, both the times button and a typed query fail.
    server->stop();
    ui.beeps.clear();
    Click(Button("1023")); // a failed state-of-health query only beeps
    EXPECT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.beeps.size(), 1u);
    Query();
    ASSERT_EQ(ui.messageBoxes.size(), 2u);
    EXPECT_EQ(ui.messageBoxes[1].text, "Load Config from Vorn server error");
    // The lists keep their state from before the failed query.
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [x]", "DEMO1 [ ]"}));
    EXPECT_EQ(channels->ItemCount(), 2);
    // Label "1015" is hidden when no query runs.
    EXPECT_FALSE(dlg->findChild<QLabel*>("1015")->isVisible());
}

TEST_F(TapDialog, EscapeOrTheCloseBoxStopsAQueryOfASilentServer)
{
    WexServerConfig config = ServerConfig();
    config.faults.silentFromConnection = 1; // the first query is answered, then nothing is
    StartServer(config);
    Open();
    Query();
    TickStation("ABC");
    // Kept to check that no stopped query changes either list.
    const QStringList stationRows = Rows(stations, 1);
    const QStringList channelRows = Rows(channels, 6);
    ASSERT_EQ(channelRows.size(), 2);
    const std::pair<const char*, std::function<void()>> stops[] = {
        {"Escape", [this] { QTest::keyClick(dlg.get(), Qt::Key_Escape); }},
        {"close box", [this] { dlg->close(); }},
    };
    // Both the query button "1006" and the times button "1023" are stopped in each way.
    for (const char* button : {"1006", "1023"}) {
        for (const auto& [how, pressStop] : stops) {
            SCOPED_TRACE(std::string(button) + " stopped by " + how);
            // StopDuringCall runs pressStop while the click is still in progress; stopped() and
            // sinceStop() report on it afterwards.
            StopDuringCall stop(pressStop);
            Click(Button(button));
            ASSERT_TRUE(stop.stopped()) << "the dialog processes events during the query";
            EXPECT_LT(stop.sinceStop(), std::chrono::seconds(1));
            EXPECT_TRUE(ui.messageBoxes.empty());
            EXPECT_TRUE(ui.beeps.empty());
            EXPECT_EQ(Rows(stations, 1), stationRows);
            EXPECT_EQ(Rows(channels, 6), channelRows);
            EXPECT_TRUE(dlg->isVisible());
            EXPECT_FALSE(dlg->findChild<QLabel*>("1015")->isVisible());
        }
    }
    // The history still holds a single entry.
    EXPECT_EQ(combo->count(), 1);
}

TEST_F(TapDialog, PellithStopsAQueryOfAStalledServer)
{
    // A catalogue saved earlier, with the one station OLD, which Open loads.
    profileWriteString("-STATIONS-", "N", "1", ini.c_str());
    profileWriteString("-STATIONS-", "STATION0", "OLD", ini.c_str());
    profileWriteString("OLD", "N", "1", ini.c_str());
    profileWriteString("OLD", "Selected", "1", ini.c_str());
    profileWriteString("OLD", "CH0", "BHZ", ini.c_str());
    profileWriteString("OLD", "CH0.SpS", "40", ini.c_str());
    VornServerConfig config;
    config.stations = {{"ABC", 40, 10, 300, 0, {{"BHZ", 100, 4, VASK_BIG_ENDIAN}}}};
    // The server stalls its answer to the query.
    config.faults.confirm = VornServerFaults::Confirm::Stall;
    StartVornServer(config);
    OpenPellith();
    ASSERT_EQ(Rows(channels), QStringList({"OLD|BHZ|40.000 [ ]"}));
    StopDuringCall stop([this] { QTest::keyClick(dlg.get(), Qt::Key_Escape); });
    Query();
    ASSERT_TRUE(stop.stopped());
    EXPECT_LT(stop.sinceStop(), std::chrono::seconds(1));
    EXPECT_TRUE(ui.messageBoxes.empty());
    // The stopped query leaves the loaded catalogue as it was.
    EXPECT_EQ(Rows(stations, 1), QStringList({"OLD [x]"}));
    EXPECT_EQ(Rows(channels), QStringList({"OLD|BHZ|40.000 [ ]"}));
    EXPECT_TRUE(dlg->isVisible());
}

TEST_F(TapDialog, TimesFromTheSettingsFile)
{
    // Whole seconds beyond 32 bits read back in full; the layout comes from the file.
    writeFileContents(ini, "[-CONFIG-]\r\nTIMEBEG=4102444800\r\nTIMEEND=4102448400\r\nTIMEFORMAT=1\r\n");
    Open();
    // 4102444800 is above the signed 32-bit range yet reads back in full. TIMEFORMAT=1 gives the
    // year and day-of-year layout named by the label.
    EXPECT_EQ(begin->text(), "2100.001 00:00:00");
    EXPECT_EQ(end->text(), "2100.001 01:00:00");
    EXPECT_EQ(dlg->findChild<QLabel*>("1022")->text(), "YYYY.DDD-hour:min:sec");
    // The second part needs a new dialog to reread the file.
    dlg.reset();

    // A time before 1970 is not converted: the edit stays empty and is refused.
    writeFileContents(ini, "[-CONFIG-]\r\nTIMEBEG=-86400\r\nTIMEEND=1117584000\r\n"
                        "[-STATIONS-]\r\nN=1\r\nSTATION0=ABC\r\n[ABC]\r\nN=1\r\nSelected=1\r\nCH0=BHZ\r\n"
                        "CH0.SpS=40.0000\r\nCH0.LCODE=00\r\nCH0.Selected=1\r\n");
    Open();
    // An empty edit shows its placeholder mask.
    EXPECT_EQ(begin->text(), "__.__.____ __:__:__");
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|00 [x]"}));
    Click(Button("1035"));
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Введено ошибочное время");
    EXPECT_TRUE(ui.fileDialogs.empty());
    // Exit is refused too until a time is typed; then it saves the new one.
    Click(Button("2"));
    EXPECT_EQ(ui.messageBoxes.size(), 2u);
    EXPECT_TRUE(dlg->isVisible());
    // The refused Exit saved nothing.
    EXPECT_EQ(Setting("-CONFIG-", "TIMEBEG"), "-86400");
    TypeTime(begin, "06012005000000");
    Click(Button("2"));
    EXPECT_FALSE(dlg->isVisible());
    // The typed begin is saved as kDayStart.
    EXPECT_EQ(Setting("-CONFIG-", "TIMEBEG"), "1117584000");
}

TEST_F(TapDialog, TimeEditsTakeDigitsOnly)
{
    Open();
    TypeTime(begin, "06012005123456");
    ASSERT_EQ(begin->text(), "06.01.2005 12:34:56");
    ui.beeps.clear();
    // After the first separator, so typed digits overwrite the next field.
    begin->setCursorPosition(3);
    QTest::keyClicks(begin, "x-");
    QTest::keyClick(begin, Qt::Key_Backspace);
    QTest::keyClick(begin, Qt::Key_Delete);
    QTest::keyClick(begin, Qt::Key_V, Qt::ControlModifier);
    EXPECT_EQ(begin->text(), "06.01.2005 12:34:56");
    // The two non-digit keys beep. Backspace, Delete and paste change nothing and make no sound.
    EXPECT_EQ(ui.beeps.size(), 2u);
    QTest::keyClicks(begin, "15");
    // Digits overwrite in place, and typing does not check the value.
    EXPECT_EQ(begin->text(), "06.15.2005 12:34:56");
}

TEST_F(TapDialog, OptionsSwitchTheTimeLayout)
{
    Open();
    TypeTime(begin, "06012005000000");
    TypeTime(end, "06022005000000");
    WhenDialogOpens([](QDialog* shown) {
        EXPECT_EQ(shown->windowTitle(), "Quellor Configuration");
        // Radio button "1022" chooses time format 2.
        shown->findChild<QRadioButton*>("1022")->setChecked(true);
        Click(shown->findChild<QPushButton*>("1"));
    });
    Click(Button("1011"));
    EXPECT_EQ(dlg->Settings().timeFormat, 2);
    EXPECT_EQ(Setting("-CONFIG-", "TIMEFORMAT"), "2");
    // The label and both edits switch to the new layout at once.
    EXPECT_EQ(dlg->findChild<QLabel*>("1022")->text(), "hour:min:sec DD/MM/YYYY");
    EXPECT_EQ(begin->text(), "00:00:00 01/06/2005");
    EXPECT_EQ(end->text(), "00:00:00 02/06/2005");
}

TEST_F(TapDialog, ViewerStartFailuresAreReported)
{
    Open();
    const std::string table = dir.file("with blank.wfdisc");
    {
        ViewerOnPath viewer(dir.file("bin"));
        dlg->StartViewer(table);
        ASSERT_EQ(ui.programs.size(), 1u);
        // The table path, with its blank, goes as one argument.
        EXPECT_EQ(ui.programs[0].args, std::vector<std::string>{table});
        EXPECT_TRUE(ui.messageBoxes.empty());

        // The fake start now fails, and the dialog reports the failure.
        ui.startProgramResult = false;
        dlg->StartViewer(table);
        ASSERT_EQ(ui.messageBoxes.size(), 1u);
        EXPECT_EQ(ui.messageBoxes[0].text, "The viewer could not be started: cannot start");
    }
    const std::string oldPath = std::getenv("PATH");
    // PATH holds only a folder without the viewer.
    setenv("PATH", dir.file("empty").c_str(), 1);
    dlg->StartViewer(table);
    setenv("PATH", oldPath.c_str(), 1);
    ASSERT_EQ(ui.messageBoxes.size(), 2u);
    EXPECT_EQ(ui.messageBoxes[1].text,
              "The viewer could not be started: lorvane was found neither beside Quellor nor on PATH");
    // The viewer was not found, so nothing was started and the count stays at 2.
    EXPECT_EQ(ui.programs.size(), 2u);
}

TEST_F(TapDialog, EnterQueriesFromTheServerNameElseGetsDataAndNeverCloses)
{
    StartServer();
    profileWriteString("-CONFIG-", "SERVER", "127.0.0.1", ini.c_str());
    profileWriteString("OVU SERVERS", "server1", "127.0.0.1", ini.c_str());
    Open();
    // The window must be active for the key clicks to reach the focused widget.
    QApplication::setActiveWindow(dlg.get());
    combo->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(stations->ItemCount(), 2);
    EXPECT_EQ(server->connectionCount(), 1); // one query, though the text is a history entry
    EXPECT_TRUE(ui.messageBoxes.empty());

    stations->setFocus();
    // Return outside the server box asks for data, which is refused here because nothing is
    // ticked; the window stays open.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Not channel selected");
    EXPECT_TRUE(dlg->isVisible());

    QString about;
    WhenDialogOpens([&](QDialog* shown) {
        about = shown->windowTitle();
        shown->reject();
    });
    // F1 opens the about box.
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(about, "About Quellor");
}

// A right click in a list works its check boxes like a left one; the dialog's
// own menu (the About entry) stays out of the lists.
TEST_F(TapDialog, RightClicksInTheListsToggleBoxesAndOpenNoMenu)
{
    StartServer();
    Open();
    Query();
    const auto rightClickBox = [](CReportList* list, int row) {
        const QRect r = list->visualItemRect(list->topLevelItem(row));
        // x = 4 hits the check box, as with ClickRow.
        QTest::mouseClick(list->viewport(), Qt::RightButton, Qt::NoModifier, QPoint(4, r.center().y()));
    };
    rightClickBox(stations, RowOf(stations, "ABC"));
    rightClickBox(channels, RowOf(channels, "ABC", "BHE"));
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [x]", "DEMO1 [ ]"}));
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|00 [ ]", "ABC|BHE|00 [x]"}));

    // A menu runs its own event loop; this closes it and notes that it was there.
    QStringList menus;
    QTimer closer;
    // Interval 0 fires whenever events are processed, so it also runs inside a menu's own event
    // loop.
    closer.setInterval(0);
    QObject::connect(&closer, &QTimer::timeout, [&menus] {
        if (QWidget* popup = QApplication::activePopupWidget()) {
            for (const QAction* action : popup->actions())
                menus << action->text();
            popup->close();
        }
    });
    closer.start();
    for (CReportList* list : {stations, channels}) {
        const QPoint at(4, 4);
        // Context menu events are sent straight to each list's viewport, as a right click would
        // raise them.
        QContextMenuEvent event(QContextMenuEvent::Mouse, at, list->viewport()->mapToGlobal(at));
        QApplication::sendEvent(list->viewport(), &event);
    }
    EXPECT_TRUE(menus.isEmpty()) << menus.join(", ").toStdString();
}

TEST_F(TapDialog, AnotherTapsTraitsGiveItsCaptionPortColumnsAndCatalogueKeys)
{
    // The file holds an LCODE key, which this tap does not use.
    writeFileContents(ini, "[-STATIONS-]\nN=1\nSTATION0=ABC\n[ABC]\nN=1\nSelected=1\nCH0=BHZ\nCH0.SpS=40\n"
                           "CH0.LCODE=00\nCH0.Selected=1\n");
    OpenPellith();

    EXPECT_EQ(dlg->windowTitle(), "Pellith");
    // The default port, since the file holds none.
    EXPECT_EQ(dlg->Settings().port, 14002);
    ASSERT_EQ(channels->columnCount(), 5);
    EXPECT_EQ(channels->headerItem()->text(2), "Samp./sec.");
    EXPECT_EQ(channels->headerItem()->text(4), "Tend.");
    // Without location codes a channel is its code alone, whatever the file holds.
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|40.000 [x]"}));

    WhenDialogOpens([](QDialog* options) {
        EXPECT_EQ(options->windowTitle(), "Pellith Configuration");
        auto* port = options->findChild<QLineEdit*>("1013");
        // This options dialog has the port edit under the same name, "1013".
        port->setText("32000");
        options->accept();
    });
    Click(Button("1011"));
    EXPECT_EQ(dlg->Settings().port, 32000);

    QString about;
    WhenDialogOpens([&](QDialog* shown) {
        about = shown->windowTitle();
        shown->reject();
    });
    QApplication::setActiveWindow(dlg.get());
    stations->setFocus();
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_F1);
    EXPECT_EQ(about, "About Pellith");

    // OnExit saves the catalogue and keeps the keys this tap ignores.
    dlg->OnExit();
    EXPECT_EQ(Setting("ABC", "CH0.LCODE"), "00") << "keys the tap does not use stay as they were";
    EXPECT_EQ(Setting("ABC", "CH0"), "BHZ");
}

TEST_F(TapDialog, PellithRetrievesFromAVornServerAndAsksWhetherToConvert)
{
    VornServerConfig config;
    // Channels with different rates, sample sizes and byte orders.
    config.stations = {{"ABC", 40, 10, 300, 0, {{"BHZ", 100, 4, VASK_BIG_ENDIAN}, {"BHN", 40, 2, VASK_BIG_ENDIAN}}},
                       {"DEMO1", 41, 11, 310, 0, {{"HHZ", 80, 4, VASK_LITTLE_ENDIAN}}}};
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + 3600;
    config.idleTimeoutMs = 30000;
    config.lifeMs = 120000;
    // The second retrieval (after the query, the times and the first retrieval)
    // breaks off.
    config.faults.packet = VornServerFaults::Packet::Drop;
    config.faults.afterPackets = 3;
    config.faults.faultConnection = 3;
    StartVornServer(config);
    OpenPellith();
    Query();
    // Every station comes opened, its channels unticked, in five columns.
    EXPECT_EQ(Rows(stations, 1), QStringList({"ABC [x]", "DEMO1 [x]"}));
    // Each channel's rate comes from the server's channel table: 100, 40 and 80.
    EXPECT_EQ(Rows(channels), QStringList({"ABC|BHZ|100.000 [ ]", "ABC|BHN|40.000 [ ]", "DEMO1|HHZ|80.000 [ ]"}));
    Click(Button("1023"));
    EXPECT_EQ(channels->ItemText(0, 3), "06.01.2005 00:00:00");
    EXPECT_EQ(channels->ItemText(0, 4), "06.01.2005 01:00:00");

    TickChannel("ABC", "BHZ");
    TypeTime(begin, "06012005000000");
    TypeTime(end, "06012005000100");
    const std::string table = dir.file("day.wfdisc");
    ui.fileDialogAnswers.push_back(QString::fromStdString(table));
    ViewerOnPath viewer(dir.file("bin"));
    QStringList results;
    WhenDialogOpens([&](QDialog* shown) {
        results = ResultRows(shown);
        Click(shown->findChild<QPushButton*>("1"));
    });
    Click(Button("1035"));
    WaitForRunEnd();
    EXPECT_TRUE(ui.messageBoxes.empty()) << MessageTexts()[0].toStdString();
    EXPECT_EQ(results, QStringList({"ABC|BHZ|100.000|06.01.2005 00:00:00|06.01.2005 00:01:00"}));
    ASSERT_EQ(ui.programs.size(), 1u);
    EXPECT_EQ(ui.programs[0].args, std::vector<std::string>{table});
    ASSERT_EQ(ReadTableLines(table).size(), 1u);
    // The 24 characters from position 213 hold the data file's name, made from the begin time and
    // the stream.
    EXPECT_EQ(ReadTableLines(table)[0].substr(213, 24), "20050601000000ABC-BHZ.w ");
    // 60 seconds at 100 samples per second, with both ends counted, gives 6001 samples of four
    // bytes each.
    EXPECT_EQ(fileContents(dir.file("20050601000000ABC-BHZ.w")).size(), 4u * 6001);

    // The connection breaks off: Cancel drops what arrived, with the error after it.
    ui.fileDialogAnswers.push_back(QString::fromStdString(dir.file("second.wfdisc")));
    // Cancel answers the worker's convert question.
    ui.messageBoxAnswers.push_back(IDCANCEL);
    Click(Button("1035"));
    WaitForRunEnd();
    ASSERT_EQ(ui.messageBoxes.size(), 2u);
    EXPECT_EQ(ui.messageBoxes[0].text, "Vorn server i/o error: no connection with peer\n Convert received packets?");
    // The convert question and the final error box have different captions.
    EXPECT_EQ(ui.messageBoxes[0].caption, "pellith");
    EXPECT_EQ(ui.messageBoxes[0].flags, MB_OKCANCEL);
    EXPECT_EQ(ui.messageBoxes[1].text, "Vorn server i/o error: no connection with peer");
    EXPECT_EQ(ui.messageBoxes[1].caption, "Pellith");
    // Cancel leaves no table.
    EXPECT_FALSE(std::filesystem::exists(dir.file("second.wfdisc")));
    EXPECT_EQ(ui.programs.size(), 1u);

    // A failed "Update times" says nothing, not even a beep.
    vornServer->stop();
    vornServer->wait();
    ui.beeps.clear();
    Click(Button("1023"));
    EXPECT_TRUE(ui.beeps.empty());
    // No box appeared either.
    EXPECT_EQ(ui.messageBoxes.size(), 2u);

    Click(Button("2"));
    // This tap writes no LCODE keys.
    EXPECT_EQ(ReadSettingsLines(ini).find("LCODE"), std::string::npos);
    // Five widths, one for each column of this tap's channel list.
    EXPECT_EQ(QString::fromStdString(Setting("Columns Width", "Width")).split(',').size(), 5);
}

TEST_F(TapDialog, PellithStopsAStalledRetrievalWithinASecond)
{
    VornServerConfig config;
    config.stations = {{"ABC", 40, 10, 300, 0, {{"BHZ", 100, 4, VASK_BIG_ENDIAN}}}};
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + 3600;
    config.faults.packet = VornServerFaults::Packet::Stall; // silence for good
    config.faults.afterPackets = 3;
    config.faults.faultConnection = 1;
    StartVornServer(config);
    OpenPellith();
    Query();
    TickChannel("ABC", "BHZ");
    TypeTime(begin, "06012005000000");
    TypeTime(end, "06012005000100");
    const std::string table = StartRunOverAnOlderTable();
    ASSERT_FALSE(table.empty());

    ui.messageBoxAnswers.push_back(IDYES);
    const auto pressed = std::chrono::steady_clock::now();
    // Escape, answered with Yes, stops the stalled run and closes the window within a second.
    QTest::keyClick(dlg.get(), Qt::Key_Escape);
    EXPECT_LT(std::chrono::steady_clock::now() - pressed, std::chrono::seconds(1));
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].text, "A retrieval is running. Stop it?");
    EXPECT_EQ(ui.messageBoxes[0].caption, "Pellith");
    EXPECT_FALSE(dlg->isVisible());
    // The older table is untouched and no data file was made.
    EXPECT_EQ(fileContents(table), "an older table\n");
    EXPECT_FALSE(std::filesystem::exists(dir.file("20050601000000ABC-BHZ.w")));
}

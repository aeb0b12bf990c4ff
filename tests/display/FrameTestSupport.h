// What the display's window tests share beyond DisplayGuiSupport.h: waiting while
// events are processed, the settings sheet, a frame whose runs only record, and a
// frame run against a test server.
#pragma once

#include "display/MainFrame.h"
#include "display/PropertySheet.h"
#include "display/SelectChan.h"
#include "display/SettingsPages.h"
#include "display/TraceWnd.h"

#include "DisplayGuiSupport.h"
#include "support/FakeUiServices.h"

#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QToolBar>
#include <ctime>
#include <gtest/gtest.h>
#include <memory>
#include <vector>

// Processes events until the condition holds; false after the timeout.
template <class Condition>
bool WaitFor(Condition condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QTest::qWait(10);
    }
    return true;
}

// The settings sheet "Set All Parameters" with its three pages, shown, the Channels
// page active.
enum SheetPage { kChannels = 0, kNetwork = 1, kDisplay = 2 };
inline std::unique_ptr<CPropertySheet> ShowSettingsSheet(DisplayContext& context, CSelectChan*& channels)
{
    auto sheet = std::make_unique<CPropertySheet>(QStringLiteral("Set All Parameters"));
    sheet->AddPage(channels = new CSelectChan(context));
    sheet->AddPage(new CNetworkPage(context));
    sheet->AddPage(new CDisplayParamDlg(context));
    sheet->SetActivePage(kChannels);
    sheet->resize(640, 400);
    sheet->show();
    return sheet;
}

// The settings sheet of the edition over a rig of its own.  A test fills the station
// list (or the settings file) before calling SetUp.
class SheetTest : public ::testing::Test {
protected:
    explicit SheetTest(const DisplayEdition& edition) : rig(edition) {}

    void SetUp() override { sheet = ShowSettingsSheet(rig.context, channels); }

    QLineEdit* Edit(int id) { return sheet->findChild<QLineEdit*>(QString::number(id)); }
    QPushButton* Button(int id) { return sheet->findChild<QPushButton*>(QString::number(id)); }

    DisplayRig rig;
    FakeUiServices ui;
    std::unique_ptr<CPropertySheet> sheet;
    CSelectChan* channels = nullptr;
};

// A frame of the context, shown at 1000 × 700.
inline std::unique_ptr<MainFrame> ShowFrame(DisplayContext& context)
{
    auto frame = std::make_unique<MainFrame>(context);
    frame->resize(1000, 700);
    frame->show();
    QApplication::processEvents();
    return frame;
}

// A frame of the edition whose runs use the recording acquisition.  A test fills the
// station list (or the settings file) before calling SetUp.
class FakeFrameTest : public ::testing::Test {
protected:
    explicit FakeFrameTest(const DisplayEdition& edition) : rig(edition) {}

    void SetUp() override
    {
        rig.UseFakeAcquisition();
        frame = ShowFrame(rig.context);
    }

    CTraceData& Data() { return frame->TraceWnd()->Data(); }

    // The toolbar's buttons by id, "-" for a separator.
    std::vector<QString> ToolBarButtons() const
    {
        std::vector<QString> ids;
        for (QAction* action : frame->ToolBar()->actions())
            ids.push_back(action->isSeparator() ? QStringLiteral("-") : action->objectName());
        return ids;
    }

    // Ends the run as the acquisition thread does.
    void EndRun()
    {
        rig.acquisitionLog.ui->PostAcquisitionEnded();
        QApplication::processEvents();
    }

    DisplayRig rig;
    FakeUiServices ui;
    std::unique_ptr<MainFrame> frame;
};

// A frame of the edition with its real acquisition, on the wall clock, run against a
// test server on loopback; a run still going is stopped at the end.  A test fills the
// station list (or the settings file) before calling SetUp.
class LiveFrameTest : public ::testing::Test {
protected:
    explicit LiveFrameTest(const DisplayEdition& edition) : rig(edition) {}

    void SetUp() override
    {
        rig.settings.server = "127.0.0.1";
        rig.now = static_cast<double>(std::time(nullptr));
        rig.context.clock = [] { return static_cast<double>(std::time(nullptr)); };
        frame = ShowFrame(rig.context);
    }

    void TearDown() override
    {
        if (frame->ToolBarId() == 134)
            StopSeconds();
    }

    void RunAgainst(int port)
    {
        rig.settings.port = port;
        frame->OnCommand(32771);
        ASSERT_EQ(frame->ToolBarId(), 134);
    }

    // Presses Stop; the seconds until command 556 has brought the stopped toolbar back.
    double StopSeconds()
    {
        QElapsedTimer timer;
        timer.start();
        frame->OnCommand(32775);
        WaitFor([this] { return frame->ToolBarId() == 128; }, 40000);
        return timer.elapsed() / 1000.0;
    }

    // Runs against the port and presses Stop once the run has had time to block in a
    // read or between two connection attempts; the seconds the stop took.
    double StopSecondsAfterAWhile(int port)
    {
        RunAgainst(port);
        QTest::qWait(1500);
        return StopSeconds();
    }

    // True once every channel has data in the last half of the window the next
    // refresh shows.
    bool EveryChannelHasRecentData()
    {
        const double recent = rig.context.clock() - rig.settings.delay - rig.settings.displayedTime / 2;
        CTraceData& data = frame->TraceWnd()->Data();
        std::lock_guard<std::mutex> lock(data.DataLock());
        for (const auto& channel : data.Channels())
            if (channel->Packets().empty() || channel->Packets().back()->endTime < recent)
                return false;
        return true;
    }

    DisplayRig rig;
    std::unique_ptr<MainFrame> frame;
};

// The tap window's side of a run: what a worker thread shows reaches the window at
// the window's own pace, and in order with the boxes and the end of the run.
#include "tap/TapWorkerLink.h"

#include "controls/CommandEvent.h"
#include "support/FakeUiServices.h"

#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <QTest>
#include <condition_variable>
#include <gtest/gtest.h>
#include <mutex>
#include <string>
#include <thread>

namespace {

// The dialog's status line and progress bar; counts the calls queued to it and hears
// the run's end.
class RunWindow : public QDialog {
public:
    RunWindow()
    {
        status->show();
        progress->setRange(0, 100);
        progress->show();
    }

    QLabel* status = new QLabel(this);
    QProgressBar* progress = new QProgressBar(this);
    int queuedCalls = 0;
    bool ended = false;

protected:
    bool event(QEvent* event) override
    {
        if (event->type() == QEvent::MetaCall)
            ++queuedCalls;
        if (event->type() == CCommandEvent::EventType() &&
            static_cast<CCommandEvent*>(event)->Command() == ID_FETCH_DONE)
            ended = true;
        return QDialog::event(event);
    }
};

class WorkerLink : public ::testing::Test {
protected:
    // Runs work on a worker thread while the window's event loop runs, until the
    // worker has posted the run's end.
    void RunWorker(const std::function<void()>& work)
    {
        link.RunStarted();
        std::thread worker(work);
        EXPECT_TRUE(QTest::qWaitFor([this] { return window.ended; }, 20000));
        worker.join();
    }

    FakeUiServices ui;
    RunWindow window;
    CTapWorkerLink link{&window, window.status, window.progress, "Pellith"};
};

TEST_F(WorkerLink, PacketsQueueNothingAndBoxesAndTheEndComeAfterWhatWasShown)
{
    constexpr int kPackets = 20000;
    QString statusAtBox;
    int progressAtBox = -1;
    ui.onMessageBox = [&](const FakeUiServices::MessageBoxCall&) {
        statusAtBox = window.status->text();
        progressAtBox = window.progress->value();
    };
    RunWorker([this] {
        for (int i = 0; i < kPackets; ++i) {
            link.SetProgress(i * 100 / kPackets);
            link.SetStatusText("ABC:BHZ " + std::to_string(i));
        }
        link.SetStatusText("Decoding data");
        link.ShowError("Data file write error");
        link.HideProgress();
        link.PostFetchDone();
    });

    // The box and the hiding, not one call per packet.
    EXPECT_LE(window.queuedCalls, 3);
    ASSERT_EQ(ui.messageBoxes.size(), 1u);
    EXPECT_EQ(ui.messageBoxes[0].caption, "Pellith");
    EXPECT_EQ(statusAtBox, "Decoding data");
    EXPECT_EQ(progressAtBox, (kPackets - 1) * 100 / kPackets);
    // Nothing shown before the end comes back after it.
    QTest::qWait(3 * CTapWorkerLink::kShowInterval.count());
    EXPECT_TRUE(window.status->isHidden());
    EXPECT_EQ(window.status->text(), "");
    EXPECT_TRUE(window.progress->isHidden());
    EXPECT_EQ(window.progress->value(), 0);
}

TEST_F(WorkerLink, TheWindowTakesTheNewestValuesWhileTheWorkerGoesOn)
{
    std::mutex lock;
    std::condition_variable changed;
    bool looked = false;
    link.RunStarted();
    std::thread worker([&] {
        link.SetProgress(10);
        link.SetStatusText("ABC:BHZ first");
        link.SetProgress(42);
        link.SetStatusText("ABC:BHZ newest");
        // The worker reads on and calls nothing until the window has looked.
        std::unique_lock<std::mutex> wait(lock);
        changed.wait(wait, [&] { return looked; });
        wait.unlock();
        link.HideProgress();
        link.PostFetchDone();
    });
    EXPECT_TRUE(QTest::qWaitFor(
        [this] { return window.status->text() == "ABC:BHZ newest" && window.progress->value() == 42; }, 5000));
    EXPECT_EQ(window.queuedCalls, 0);
    {
        std::lock_guard<std::mutex> guard(lock);
        looked = true;
    }
    changed.notify_one();
    EXPECT_TRUE(QTest::qWaitFor([this] { return window.ended; }, 5000));
    worker.join();
}

} // namespace

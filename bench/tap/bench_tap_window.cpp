// The window's side of a retrieval: a thread feeds the worker link as fast as a worker
// could, one progress position and one status text per packet, for the packets of a
// day of three channels at 100 samples per second (Quellor's 10-second packets, and
// Pellith's of 1024 data bytes), and ends the run as the worker does, while the
// dialog's event loop runs on the offscreen platform.  Timed from the first packet
// until the window has handled the run's end; set it beside a whole retrieval by the
// engine alone (bench_tap).  Halfway the worker asks a question: question_wait_ms is
// how long the box waited for what the window still had to do before it.
#include "controls/CommandEvent.h"
#include "support/FakeUiServices.h"
#include "tap/TapWorkerLink.h"
#include "util/util.h"

#include <QDialog>
#include <QEventLoop>
#include <QLabel>
#include <QProgressBar>
#include <QVBoxLayout>
#include <benchmark/benchmark.h>
#include <chrono>
#include <thread>

namespace {

constexpr double kDayStart = 1117584000.0;
constexpr double kDaySeconds = 86400.0;

// The tap dialog's status line and progress bar, and its way of hearing a run's end.
class RunWindow : public QDialog {
public:
    RunWindow()
    {
        progress->setRange(0, 100);
        auto* layout = new QVBoxLayout(this);
        layout->addWidget(progress);
        layout->addWidget(status);
        resize(1100, 80);
    }

    // Runs the event loop until the run's end has arrived.
    void WaitForEnd() { m_loop.exec(); }

    QLabel* status = new QLabel(this);
    QProgressBar* progress = new QProgressBar(this);

protected:
    void customEvent(QEvent* event) override
    {
        if (event->type() == CCommandEvent::EventType() &&
            static_cast<CCommandEvent*>(event)->Command() == ID_FETCH_DONE)
            m_loop.quit();
    }

private:
    QEventLoop m_loop;
};

// What a worker shows of a run of the given packets, spread evenly over the day, with
// a question halfway; returns the time the question waited.
std::chrono::duration<double> FeedRun(FetchUi& ui, long packets)
{
    std::chrono::duration<double> questionWait{0};
    char time[UTIL_DTTOSTR_BUFLEN];
    for (long i = 0; i < packets; ++i) {
        const double last = kDayStart + kDaySeconds * static_cast<double>(i + 1) / static_cast<double>(packets);
        ui.SetProgress(ProgressPercent(last, kDayStart, kDayStart + kDaySeconds));
        ui.SetStatusText(std::string("ABC:BHZ ") + utilDttostr(last, 0, time));
        if (i == packets / 2) {
            const auto asked = std::chrono::steady_clock::now();
            ui.AskOkCancel("Convert received packets?", "pellith");
            questionWait = std::chrono::steady_clock::now() - asked;
        }
    }
    ui.HideProgress();
    ui.PostFetchDone();
    return questionWait;
}

void BM_WindowSideOfADay(benchmark::State& state)
{
    FakeUiServices answers; // the question is answered at once
    RunWindow window;
    window.show();
    CTapWorkerLink link(&window, window.status, window.progress, "Pellith");
    double questionSeconds = 0;
    for (auto _ : state) {
        link.RunStarted();
        std::chrono::duration<double> wait{0};
        std::thread worker([&] { wait = FeedRun(link, state.range(0)); });
        window.WaitForEnd();
        worker.join();
        questionSeconds += wait.count();
    }
    state.counters["question_wait_ms"] = benchmark::Counter(questionSeconds * 1000.0, benchmark::Counter::kAvgIterations);
    state.counters["packets_per_second"] =
        benchmark::Counter(static_cast<double>(state.range(0)), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(BM_WindowSideOfADay)->ArgName("packets")->Arg(25920)->Arg(37520)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

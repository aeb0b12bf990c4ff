// The main dialog's side of a retrieval: the FetchUi the worker thread calls.
// What the worker only shows, the progress and the status text, it leaves in the link
// and the window takes the newest of it at a steady pace, however fast packets come,
// so the window's event queue drains and it repaints and answers the user at once.
// The rest are queued calls (hiding the progress, the cursor, the beep), blocking
// queued calls where the worker waits (the error boxes, the questions) and posted
// command 500 for the end; each of them first puts on screen what the worker showed
// before it.  While a run is being stopped nothing reaches the dialog any more and
// the questions are answered Abort or Cancel.
#pragma once

#include "tap/engine/Fetch.h"

#include <QString>
#include <QTimer>
#include <atomic>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>

class QDialog;
class QLabel;
class QProgressBar;

class CTapWorkerLink : public FetchUi
{
public:
    // How often the window takes what the worker shows while a run goes on: as
    // often as the eye follows a status line, far less often than packets come.
    static constexpr std::chrono::milliseconds kShowInterval{50};

    // caption: the tap's name, the caption of the boxes.
    CTapWorkerLink(QDialog* dialog, QLabel* status, QProgressBar* progress, const char* caption);

    // A run starts: its worker will post its end.
    void RunStarted();
    // True once the worker has posted its end: it touches nothing of the window any more.
    bool WorkerEnded() const { return m_workerDone; }
    // True while a run is being stopped: the dialog no longer hears from its worker.
    bool Closing() const { return m_closing; }
    // True while the worker waits for the answer to a box of its own: it cannot be
    // waited for until that box is closed.
    bool WorkerAsks() const { return m_asking; }

    // Stops the run and returns once its worker has ended (within a second): the
    // run is cancelled, and the worker's pending calls are answered quietly and its
    // end is dropped, so it never waits on the window and shows nothing more.  The
    // link then serves the next run.  Not while WorkerAsks().
    void StopRun(CTapRun& run);

    // The worker's thread: kept for the window to take.
    void SetProgress(int percent) override;
    void SetStatusText(const std::string& text) override;

    void HideProgress() override;
    void RestoreCursor() override;
    void ShowError(const std::string& text) override;
    FetchAnswer AskAbortRetryIgnore(const std::string& text) override;
    bool AskOkCancel(const std::string& text, const std::string& caption) override;
    void Beep() override;
    void PostFetchDone() override;

private:
    // The newest of what the worker shows that the window has not taken yet.
    struct Shown {
        int percent = 0;
        bool percentNew = false;
        std::string text;
        bool textNew = false;
    };

    // The window's thread: puts the newest progress and status text on screen.
    void TakeShown();
    // The window's thread, on the timer: TakeShown until the worker has ended.
    void OnShowTimer();
    // Runs fn on the window's thread once the event loop gets to it, after what the
    // worker showed before.
    void Queue(std::function<void()> fn);
    // Runs fn on the window's thread, after what the worker showed before, and
    // returns when it has run; fn shows a box the worker waits for.
    void Ask(const std::function<void()>& fn);

    QDialog* m_dialog;
    QLabel* m_status;
    QProgressBar* m_progress;
    QString m_caption;
    QTimer m_showTimer;
    std::mutex m_shownLock;
    Shown m_shown; // under m_shownLock
    std::atomic<bool> m_workerDone{true};
    std::atomic<bool> m_closing{false};
    bool m_asking = false; // the window's thread only
};

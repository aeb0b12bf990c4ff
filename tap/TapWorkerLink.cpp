/*
 * Connects the retrieval's worker thread to the dialog's GUI thread. The worker writes percent and
 * status text into m_shown under m_shownLock, and the GUI thread picks them up on a repeating
 * timer and before each posted call runs. Other requests are posted to the dialog: queued ones
 * return at once, while blocking ones wait until a message box is answered. m_closing turns posted
 * calls and timer ticks into no-ops while StopRun drains the queue, and PostFetchDone sets
 * m_workerDone as the worker's last act. RunStarted comes before each run, and StopRun cancels the
 * run and waits for it.
 */
#include "tap/TapWorkerLink.h"

#include "controls/CommandEvent.h"
#include "controls/UiServices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <thread>

CTapWorkerLink::CTapWorkerLink(QDialog* dialog, QLabel* status, QProgressBar* progress, const char* caption)
    : m_dialog(dialog)
    , m_status(status)
    , m_progress(progress)
    , m_caption(QLatin1String(caption))
{
    m_showTimer.setInterval(kShowInterval);
    // The timer itself is the context object, so the slot runs on the timer's thread and is
    // disconnected along with the timer.
    QObject::connect(&m_showTimer, &QTimer::timeout, &m_showTimer, [this] { OnShowTimer(); });
}

void CTapWorkerLink::RunStarted()
{
    {
        // What a stopped run left is not this run's to show.
        std::lock_guard<std::mutex> lock(m_shownLock);
        m_shown = Shown();
    }
    m_workerDone = false;
    m_showTimer.start();
}

void CTapWorkerLink::StopRun(CTapRun& run)
{
    if (m_workerDone)
        return;
    m_closing = true;
    m_showTimer.stop();
    run.Cancel();
    // Posted events are delivered while waiting, so a worker blocked in Ask gets its call run (and
    // skipped through m_closing) instead of waiting forever on this thread.
    while (!m_workerDone) {
        QCoreApplication::sendPostedEvents(m_dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the worker posted last, its end among it, goes unheard too.
    QCoreApplication::sendPostedEvents(m_dialog);
    m_closing = false;
}

void CTapWorkerLink::TakeShown()
{
    bool percentNew = false;
    bool textNew = false;
    int percent = 0;
    QString text;
    {
        std::lock_guard<std::mutex> lock(m_shownLock);
        // Swapping resets the flags under the lock, so each value is applied once; a percent set
        // twice between ticks shows only the second.
        std::swap(percentNew, m_shown.percentNew);
        std::swap(textNew, m_shown.textNew);
        percent = m_shown.percent;
        if (textNew)
            text = QString::fromStdString(m_shown.text);
    }
    if (percentNew)
        m_progress->setValue(percent);
    if (textNew)
        m_status->setText(text);
}

void CTapWorkerLink::OnShowTimer()
{
    if (m_closing)
        return;
    TakeShown();
    if (m_workerDone)
        m_showTimer.stop();
}

void CTapWorkerLink::Queue(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        m_dialog,
        [this, fn = std::move(fn)] {
            if (m_closing)
                return;
            TakeShown();
            fn();
        },
        Qt::QueuedConnection);
}

void CTapWorkerLink::Ask(const std::function<void()>& fn)
{
    QMetaObject::invokeMethod(
        m_dialog,
        [this, &fn] {
            if (m_closing)
                return;
            TakeShown();
            // m_asking stays true exactly as long as the box is open.
            m_asking = true;
            fn();
            m_asking = false;
        },
        Qt::BlockingQueuedConnection);
}

void CTapWorkerLink::SetProgress(int percent)
{
    std::lock_guard<std::mutex> lock(m_shownLock);
    m_shown.percent = percent;
    m_shown.percentNew = true;
}

void CTapWorkerLink::SetStatusText(const std::string& text)
{
    std::lock_guard<std::mutex> lock(m_shownLock);
    m_shown.text = text; // into the room of the texts before: no allocation per packet
    m_shown.textNew = true;
}

void CTapWorkerLink::HideProgress()
{
    Queue([this] {
        m_status->clear();
        m_progress->setValue(0);
        m_status->hide();
        m_progress->hide();
    });
}

void CTapWorkerLink::RestoreCursor()
{
    Queue([this] { m_dialog->unsetCursor(); });
}

void CTapWorkerLink::ShowError(const std::string& text)
{
    Ask([this, &text] {
        uiServices().messageBox(m_dialog, QString::fromStdString(text), m_caption, MB_OK | MB_ICONSTOP);
    });
}

FetchAnswer CTapWorkerLink::AskAbortRetryIgnore(const std::string& text)
{
    // Abort is also the answer when the window is going away.
    FetchAnswer answer = FetchAnswer::Abort;
    Ask([this, &text, &answer] {
        const int pressed =
            uiServices().messageBox(m_dialog, QString::fromStdString(text), m_caption, MB_ABORTRETRYIGNORE);
        // Any other button maps to Abort; for example, IDIGNORE gives Ignore and the close box
        // gives Abort.
        answer = pressed == IDRETRY ? FetchAnswer::Retry : pressed == IDIGNORE ? FetchAnswer::Ignore : FetchAnswer::Abort;
    });
    return answer;
}

bool CTapWorkerLink::AskOkCancel(const std::string& text, const std::string& caption)
{
    // Cancel is also the answer while the run is being stopped.
    bool ok = false;
    Ask([this, &text, &caption, &ok] {
        ok = uiServices().messageBox(m_dialog, QString::fromStdString(text), QString::fromStdString(caption),
                                     MB_OKCANCEL) == IDOK;
    });
    return ok;
}

void CTapWorkerLink::Beep()
{
    Queue([] { uiServices().beep(MB_OK); });
}

void CTapWorkerLink::PostFetchDone()
{
    // The dialog answers this command on its own thread, after the worker has let go of
    // everything.
    PostCommand(m_dialog, ID_FETCH_DONE);
    // Last: once this is seen the worker touches nothing of the window.
    m_workerDone = true;
}

#include "tap/TapWorkerLink.h"

#include "controls/CommandEvent.h"
#include "controls/UiServices.h"

#include <QCoreApplication>
#include <QDialog>
#include <QLabel>
#include <QProgressBar>
#include <chrono>
#include <thread>

CTapWorkerLink::CTapWorkerLink(QDialog* dialog, QLabel* status, QProgressBar* progress, const char* caption)
    : m_dialog(dialog)
    , m_status(status)
    , m_progress(progress)
    , m_caption(QLatin1String(caption))
{
}

void CTapWorkerLink::StopRun(CTapRun& run)
{
    if (m_workerDone)
        return;
    m_closing = true;
    run.Cancel();
    while (!m_workerDone) {
        QCoreApplication::sendPostedEvents(m_dialog);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // What the worker posted last, its end among it, goes unheard too.
    QCoreApplication::sendPostedEvents(m_dialog);
    m_closing = false;
}

void CTapWorkerLink::Queue(std::function<void()> fn)
{
    QMetaObject::invokeMethod(
        m_dialog,
        [this, fn = std::move(fn)] {
            if (!m_closing)
                fn();
        },
        Qt::QueuedConnection);
}

void CTapWorkerLink::SetProgress(int percent)
{
    Queue([this, percent] { m_progress->setValue(percent); });
}

void CTapWorkerLink::SetStatusText(const std::string& text)
{
    Queue([this, text = QString::fromStdString(text)] { m_status->setText(text); });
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
    QMetaObject::invokeMethod(
        m_dialog,
        [this, &text] {
            if (m_closing)
                return;
            m_asking = true;
            uiServices().messageBox(m_dialog, QString::fromStdString(text), m_caption, MB_OK | MB_ICONSTOP);
            m_asking = false;
        },
        Qt::BlockingQueuedConnection);
}

FetchAnswer CTapWorkerLink::AskAbortRetryIgnore(const std::string& text)
{
    // Abort is also the answer when the window is going away.
    FetchAnswer answer = FetchAnswer::Abort;
    QMetaObject::invokeMethod(
        m_dialog,
        [this, &text, &answer] {
            if (m_closing)
                return;
            m_asking = true;
            const int pressed =
                uiServices().messageBox(m_dialog, QString::fromStdString(text), m_caption, MB_ABORTRETRYIGNORE);
            m_asking = false;
            answer = pressed == IDRETRY ? FetchAnswer::Retry : pressed == IDIGNORE ? FetchAnswer::Ignore
                                                                                   : FetchAnswer::Abort;
        },
        Qt::BlockingQueuedConnection);
    return answer;
}

bool CTapWorkerLink::AskOkCancel(const std::string& text, const std::string& caption)
{
    // Cancel is also the answer while the run is being stopped.
    bool ok = false;
    QMetaObject::invokeMethod(
        m_dialog,
        [this, &text, &caption, &ok] {
            if (m_closing)
                return;
            m_asking = true;
            ok = uiServices().messageBox(m_dialog, QString::fromStdString(text), QString::fromStdString(caption),
                                         MB_OKCANCEL) == IDOK;
            m_asking = false;
        },
        Qt::BlockingQueuedConnection);
    return ok;
}

void CTapWorkerLink::Beep()
{
    Queue([] { uiServices().beep(MB_OK); });
}

void CTapWorkerLink::PostFetchDone()
{
    PostCommand(m_dialog, ID_FETCH_DONE);
    // Last: once this is seen the worker touches nothing of the window.
    m_workerDone = true;
}

#include "controls/StoppableCall.h"

#include "controls/WaitCursor.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QWidget>
#include <thread>

namespace {

// Eats the user's input to every window for as long as it lives, turning Escape and
// the close of a window into a stop.  A window closed under a running call would take
// with it what the call's caller is about to use.
class InputHold : public QObject {
public:
    explicit InputHold(StopFlags& stop)
        : m_stop(stop)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~InputHold() override { QCoreApplication::instance()->removeEventFilter(this); }
    InputHold(const InputHold&) = delete;
    InputHold& operator=(const InputHold&) = delete;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        switch (event->type()) {
        case QEvent::KeyPress:
            if (static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape)
                m_stop.Stop();
            return true;
        case QEvent::ShortcutOverride:
            // Accepted, so that no shortcut fires and the key arrives as a key press.
            event->accept();
            return true;
        case QEvent::Close:
            if (!IsUserWindow(watched))
                return false;
            event->ignore();
            m_stop.Stop();
            return true;
        case QEvent::KeyRelease:
        case QEvent::Shortcut:
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::NonClientAreaMouseButtonPress:
        case QEvent::NonClientAreaMouseButtonRelease:
        case QEvent::NonClientAreaMouseButtonDblClick:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::InputMethod:
        case QEvent::DragEnter:
        case QEvent::DragMove:
        case QEvent::Drop:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
        }
    }

private:
    // A window the user can close; tooltips and popups close by themselves.
    static bool IsUserWindow(QObject* object)
    {
        if (!object->isWidgetType())
            return false;
        const auto* widget = static_cast<QWidget*>(object);
        const Qt::WindowType type = widget->windowType();
        return widget->isWindow() && (type == Qt::Window || type == Qt::Dialog);
    }

    StopFlags& m_stop;
};

} // namespace

bool RunStoppableCall(StopFlags& stop, const std::function<void()>& call)
{
    const WaitCursor wait;
    const InputHold hold(stop);
    QEventLoop loop;
    // The quit is queued, so it is seen by the loop below even when the call ends
    // before the loop starts.
    std::thread worker([&] {
        call();
        QMetaObject::invokeMethod(&loop, &QEventLoop::quit, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    return !stop.Stopped();
}

#include "SplashWindow.h"

#include "ViewerApp.h"
#include "controls/Resources.h"

#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWindow>

namespace {

bool IsStartupInput(const QEvent* event)
{
    switch (event->type()) {
    case QEvent::KeyPress:
        return true;
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonDblClick:
    case QEvent::NonClientAreaMouseButtonPress:
    case QEvent::NonClientAreaMouseButtonDblClick: {
        const Qt::MouseButton button = static_cast<const QMouseEvent*>(event)->button();
        return button == Qt::LeftButton || button == Qt::RightButton || button == Qt::MiddleButton;
    }
    default:
        return false;
    }
}

} // namespace

void CSplashWindow::EnableSplash(bool enable)
{
    s_enabled = enable;
}

void CSplashWindow::ShowSplash(QWidget* owner)
{
    if (!s_enabled || s_instance)
        return;
    InitViewerResources();
    const QPixmap bitmap = LoadBitmapResource(s_bitmapName);
    if (bitmap.isNull()) {
        PostCommand(owner, ID_OPEN_COMMAND_LINE);
        return;
    }
    // The hiding timer starts once the splash is up: showing a window can run pending
    // timers, and on a slow machine a timer started earlier could end the splash inside show().
    s_instance = new CSplashWindow(owner, bitmap);
    s_instance->show();
    s_instance->StayAboveOwner();
    s_instance->repaint();
    QTimer::singleShot(s_showMs, s_instance, &CSplashWindow::HideSplash);
}

CSplashWindow::CSplashWindow(QWidget* owner, const QPixmap& bitmap)
    : QWidget(nullptr, Qt::SplashScreen | Qt::FramelessWindowHint)
    , m_owner(owner)
    , m_bitmap(bitmap)
{
    // Not a child of the frame: its destruction must be able to post to the frame.
    setAttribute(Qt::WA_QuitOnClose, false);
    setAttribute(Qt::WA_NoSystemBackground);
    setFixedSize(bitmap.deviceIndependentSize().toSize());
    const QRect over = owner ? owner->frameGeometry() : QRect(QPoint(0, 0), size());
    move(over.center() - rect().center());
    if (owner)
        owner->installEventFilter(this);
}

void CSplashWindow::StayAboveOwner()
{
    // The owner is a top-level window like the splash; as its transient the splash stays
    // above it under a window manager, and raising covers a display without one.
    if (m_owner && m_owner->windowHandle() && windowHandle())
        windowHandle()->setTransientParent(m_owner->windowHandle());
    raise();
}

bool CSplashWindow::eventFilter(QObject* watched, QEvent* event)
{
    // The owner's window is mapped only after its show event: raise the splash once that is done.
    if (watched == m_owner && event->type() == QEvent::Show)
        QTimer::singleShot(0, this, &CSplashWindow::StayAboveOwner);
    return QWidget::eventFilter(watched, event);
}

CSplashWindow::~CSplashWindow()
{
    if (s_instance == this)
        s_instance = nullptr;
    PostCommand(m_owner, ID_OPEN_COMMAND_LINE);
}

bool CSplashWindow::FilterStartupInput(QEvent* event)
{
    if (!s_instance)
        return false;
    if (event->type() == QEvent::ShortcutOverride) {
        // Keep shortcuts from firing; the key press that follows hides the splash.
        event->accept();
        return true;
    }
    if (!IsStartupInput(event))
        return false;
    HideSplash();
    return true;
}

void CSplashWindow::HideSplash()
{
    CSplashWindow* splash = s_instance;
    if (!splash)
        return;
    s_instance = nullptr;
    QPointer<QWidget> owner = splash->m_owner;
    splash->hide();
    // A timer slot of the splash itself may be the caller.
    splash->deleteLater();
    if (owner)
        owner->repaint();
}

void CSplashWindow::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawPixmap(0, 0, m_bitmap);
}

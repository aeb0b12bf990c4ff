/*
 * Draws the overview strip into an image held off screen and paints that image. Redraw reads the
 * buffered and displayed limits of the trace data under its data lock, then draws the background,
 * the frame, the selected channel's strokes and a white outline of the displayed span. It swaps
 * the finished image in under m_lock, so paintEvent and Bitmap only ever see a whole picture. The
 * mouse handlers map an x position to a time over the buffered span: releasing the left button
 * centres the displayed window there and redraws both windows, and moving sends that time as
 * status text.
 */
#include "display/OverviewWnd.h"

#include "controls/BlitBitmap.h"
#include "controls/GdiDc.h"
#include "controls/WaitCursor.h"
#include "display/BandDraw.h"
#include "display/DisplayColours.h"
#include "display/RealTimeApp.h"
#include "display/TraceWnd.h"

#include <QApplication>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kWindowId = 902;

} // namespace

COverviewWnd::COverviewWnd(DisplayContext& context, CTraceWnd* traceWnd, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_traceWnd(traceWnd)
{
    setObjectName(QString::number(kWindowId));
    setMouseTracking(true);
    // This grey shows wherever there is no bitmap: before the first redraw and after Clear.
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor(192, 192, 192));
    setPalette(background);
    setAutoFillBackground(true);
}

QImage COverviewWnd::Bitmap() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bitmap;
}

void COverviewWnd::Redraw()
{
    // With no run active, Redraw returns and the strip keeps its last picture.
    if (m_context.runFlag == 0)
        return;
    const int w = width();
    const int h = height();
    CTraceData& data = m_traceWnd->Data();
    // The buffered limits are filled in under the data lock before the map is checked for use.
    OverviewMap map{0, 0, w, h};
    {
        std::lock_guard<std::mutex> lock(data.DataLock());
        map.b0 = data.Window().bufferedStart;
        map.b1 = data.Window().bufferedEnd;
    }
    // Before the first refresh, or in a strip too narrow for its frame, there is
    // nothing to map.
    if (!map.Usable())
        return;
    WaitCursor wait;
    QImage bitmap(w, h, QImage::Format_RGB32);
    {
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        dc.FillRect(0, 0, w, h, kOverviewBlue);
        gdi::DrawStripFrame(dc, w, h);
        int x1 = 0;
        int x2 = 0;
        {
            std::lock_guard<std::mutex> lock(data.DataLock());
            // The ends of the displayed window become the x positions of the outline.
            x1 = map.X(data.Window().displayedStart);
            x2 = map.X(data.Window().displayedEnd);
            const CTraceChannel* selected = data.SelectedChannel();
            double interval = 0;
            // Without a selected channel or a usable drawing interval, the strokes are emptied, so
            // the strokes of an earlier picture are not played again.
            if (selected != nullptr
                && DrawingInterval(m_context.edition.timesByChannelRate, selected->samplesPerSecond, interval))
                OverviewStrokes(*selected, map, m_strokes, interval);
            else
                m_strokes.Clear();
        }
        // The strokes are kept in m_strokes, so they are played after the data lock is released.
        m_strokePainter.Play(painter, m_strokes, gdi::kYellow);
        painter.setPen(QPen(Qt::white, 2));
        // A closed outline with 5 points, 4 pixels in from the top and the bottom.
        const QPoint outline[] = {{x1, h - 4}, {x2, h - 4}, {x2, 4}, {x1, 4}, {x1, h - 4}};
        painter.drawPolyline(outline, 5);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bitmap = std::move(bitmap);
    }
    update();
}

void COverviewWnd::Clear()
{
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bitmap = QImage();
    }
    update();
}

void COverviewWnd::OnLButtonUp(int x)
{
    const int w = width();
    // A strip of 8 pixels or less is ignored. This click handler does not check the run flag, but
    // the Redraw that follows does.
    if (w <= 8)
        return;
    CTraceData& data = m_traceWnd->Data();
    {
        std::lock_guard<std::mutex> lock(data.DataLock());
        TimeWindow& window = data.Window();
        const OverviewMap map{window.bufferedStart, window.bufferedEnd, w, height()};
        // The displayed window is moved while the data lock is held, so the trace window cannot
        // read it half changed.
        CentreDisplayedWindow(window, map.TimeAt(x), m_context.settings.displayedTime);
    }
    Redraw();
    m_traceWnd->Redraw();
}

void COverviewWnd::OnMouseMove(int x)
{
    const int w = width();
    // Positions within 4 pixels of either edge give no time.
    if (m_context.runFlag == 0 || x < 4 || x > w - 4 || w <= 8)
        return;
    CTraceData& data = m_traceWnd->Data();
    double t = 0;
    {
        std::lock_guard<std::mutex> lock(data.DataLock());
        t = OverviewMap{data.Window().bufferedStart, data.Window().bufferedEnd, w, height()}.TimeAt(x);
    }
    emit statusText(TimeText(t, 1));
}

void COverviewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The lock is held while the image is drawn, so Redraw cannot swap it in the middle.
    std::lock_guard<std::mutex> lock(m_lock);
    BlitBitmap(painter, 0, 0, m_bitmap);
}

void COverviewWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // A new size needs a new picture, because the map depends on width and height.
    Redraw();
}

void COverviewWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint().x());
    QWidget::mouseReleaseEvent(event);
}

void COverviewWnd::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint().x());
    QWidget::mouseMoveEvent(event);
}

#include "PreviewWnd.h"

#include "controls/BlitBitmap.h"
#include "controls/WaitCursor.h"
#include "util/util.h"
#include "viewer/DataView.h"

#include <QMouseEvent>
#include <QPainter>

#include <algorithm>

namespace {

// The miniature as strokes: samples that fall in one column while the line runs on
// become one vertical stroke over their rows, so a day of samples costs a few
// strokes per column. The pixels are those of a line drawn from sample to sample.
class MiniatureStrokes {
public:
    explicit MiniatureStrokes(gdi::Dc& dc) : m_dc(dc) {}

    // A point at (x, row); joined: drawn to from the point before, else the pen moves.
    void Add(int x, int row, bool joined)
    {
        if (m_open && joined && x == m_x) {
            m_lo = std::min(m_lo, row);
            m_hi = std::max(m_hi, row);
            m_last = row;
            return;
        }
        Flush();
        if (m_open && joined)
            m_dc.LineTo(x, row);
        m_open = true;
        m_x = x;
        m_lo = m_hi = m_last = row;
    }

    void Flush()
    {
        if (!m_open)
            return;
        m_dc.FillRect(m_x, m_lo, m_x + 1, m_hi + 1, gdi::kYellow);
        m_dc.MoveTo(m_x, m_last);
    }

private:
    gdi::Dc& m_dc;
    bool m_open = false;
    int m_x = 0;
    int m_lo = 0;
    int m_hi = 0;
    int m_last = 0;
};

bool DataRangeSet(const DataViewWindow& w)
{
    return w.dataEnd > w.dataStart;
}

} // namespace

CPreviewWnd::CPreviewWnd(CDataView* view, StatusSink status, QWidget* parent)
    : QWidget(parent), m_view(view), m_status(std::move(status))
{
    setObjectName(QStringLiteral("902"));
    setMouseTracking(true);
    setAttribute(Qt::WA_OpaquePaintEvent);
}

QImage CPreviewWnd::Bitmap() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bitmap;
}

double CPreviewWnd::TimeAt(int x) const
{
    const DataViewWindow& w = m_view->Window();
    const int span = width() - 8;
    return span > 0 ? w.dataStart + (x - 4) * (w.dataEnd - w.dataStart) / span : w.dataStart;
}

ColumnMap CPreviewWnd::Columns() const
{
    const DataViewWindow& w = m_view->Window();
    return {w.dataStart, double(width() - 8), w.dataEnd - w.dataStart, 4};
}

int CPreviewWnd::ColumnOf(double t) const
{
    return Columns()(t);
}

void CPreviewWnd::Render()
{
    WaitCursor wait;
    const int w = width();
    const int h = height();
    QImage bitmap = gdi::MakeBitmap(w, h);
    if (!bitmap.isNull()) {
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        dc.FillRect(0, 0, w, h, gdi::kDarkBlue);
        gdi::DrawStripFrame(dc, w, h);
        DrawTrace(painter);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bitmap = bitmap;
    }
    update();
}

void CPreviewWnd::DrawTrace(QPainter& painter)
{
    const int current = m_view->CurrentTrace();
    const DataViewWindow& w = m_view->Window();
    if (current < 0 || current >= m_view->TraceCount() || !DataRangeSet(w))
        return;
    CTrace& trace = m_view->TraceAt(current);
    // Raw samples over the whole data range: neither inversion nor filter applies. A
    // gap in time breaks the line even inside a column.
    const SampleWalk walk{w.dataStart, w.dataEnd, false, -1};
    const double gap = 1.1 / trace.rate;
    m_runs.Collect(trace, walk, Columns(), gap);
    const AmpExtremes extremes = m_runs.Extremes();
    if (!extremes.any)
        return;
    m_max = extremes.max;
    m_min = extremes.min;

    gdi::Dc dc(painter);
    dc.SetPen(gdi::kYellow);
    MiniatureStrokes strokes(dc);
    const int h = height();
    const std::int64_t range = std::int64_t(m_max) - m_min;
    const auto row = [&](double v) {
        // A flat miniature runs through the middle of the plot area.
        const std::int64_t y = range > 0 ? (h - 8) * (std::int64_t(v) - m_min) / range + 4 : h / 2;
        return h - static_cast<int>(y);
    };
    double previous = -1.0;
    for (const SampleRun& run : m_runs.Runs()) {
        strokes.Add(run.x, row(run.first), run.firstTime - previous <= gap);
        // Rows fall or rise with the value; the run's last row is where the line goes on.
        for (const double v : {run.min, run.max, run.last})
            strokes.Add(run.x, row(v), true);
        previous = run.lastTime;
    }
    strokes.Flush();
}

void CPreviewWnd::DrawWindowMarker(QPainter& painter)
{
    const DataViewWindow& w = m_view->Window();
    if (!DataRangeSet(w))
        return;
    const int x1 = ColumnOf(w.windowStart);
    const int x2 = ColumnOf(w.windowEnd);
    const int h = height();
    gdi::Dc dc(painter);
    dc.SetPen(gdi::kWhite, true);
    dc.MoveTo(x1, h - 4);
    dc.LineTo(x2, h - 4);
    dc.LineTo(x2, 4);
    dc.LineTo(x1, 4);
    dc.LineTo(x1, h - 4);
}

void CPreviewWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    {
        std::lock_guard<std::mutex> lock(m_lock);
        BlitBitmap(painter, 0, 0, m_bitmap);
    }
    DrawWindowMarker(painter);
}

void CPreviewWnd::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    Render();
}

void CPreviewWnd::OnLButtonUp(int x)
{
    DataViewWindow& w = m_view->Window();
    const double centre = TimeAt(x);
    const double half = (w.windowEnd - w.windowStart) / 2;
    w.windowStart = centre - half;
    w.windowEnd = w.windowStart + 2 * half;
    if (w.windowEnd > w.dataEnd) {
        w.windowEnd = w.dataEnd;
        w.windowStart = w.dataEnd - 2 * half;
    }
    if (w.dataStart > w.windowStart) {
        w.windowStart = w.dataStart;
        w.windowEnd = w.dataStart + 2 * half;
    }
    update();
    m_view->Render();
}

void CPreviewWnd::OnMouseMove(int x, int y)
{
    const DataViewWindow& w = m_view->Window();
    if (w.windowStart < 0 || w.windowEnd < 0 || w.dataStart < 0 || w.dataEnd < 0 || !m_status)
        return;
    const int h = height();
    const int a = h > 8 ? ClampToInt((h - 4 - y) * (double(m_max) - m_min) / (h - 8) + m_min + 0.5) : m_min;
    m_status(QStringLiteral("A:%1 T:%2").arg(a).arg(QString::fromLatin1(dttostr(TimeAt(x), 1))));
}

void CPreviewWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint().x());
    QWidget::mouseReleaseEvent(event);
}

void CPreviewWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint p = event->position().toPoint();
    OnMouseMove(p.x(), p.y());
    QWidget::mouseMoveEvent(event);
}

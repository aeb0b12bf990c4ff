// The data view's pictures: strip layout, the full redraw into off-screen bitmaps, the
// drawing of one trace and the paint that only copies the bitmaps.
#include "DataView.h"

#include "controls/WaitCursor.h"

#include <QPainter>

#include <algorithm>
#include <cstring>

SampleWalk CDataView::Walk() const
{
    return {m_window.windowStart, m_window.windowEnd, m_invert, m_filterIndex};
}

ColumnMap CDataView::PlotColumns(const TraceBox& plot) const
{
    PlotMapping mapping;
    mapping.windowStart = m_window.windowStart;
    mapping.windowEnd = m_window.windowEnd;
    mapping.plot = plot;
    return TracePolyline::ColumnsOf(mapping);
}

const SampleRuns& CDataView::RunCache::Refresh(CTrace& trace, const SampleWalk& newWalk, const ColumnMap& newColumns)
{
    if (!valid || !(walk == newWalk) || !(columns == newColumns)) {
        runs.Collect(trace, newWalk, newColumns);
        walk = newWalk;
        columns = newColumns;
        valid = true;
    }
    return runs;
}

const SampleRuns& CDataView::RunsOf(int traceIndex, const ColumnMap& columns)
{
    if (m_runCache.size() < m_traces.size())
        m_runCache.resize(m_traces.size());
    return m_runCache[traceIndex].Refresh(*m_traces[traceIndex], Walk(), columns);
}

void CDataView::CollectShownRuns()
{
    if (m_runCache.size() < m_traces.size())
        m_runCache.resize(m_traces.size());
    // A trace shown twice is still one piece of work: no two pieces share a trace.
    std::vector<int> shown;
    for (int i = 0; i < m_display.Count(); ++i) {
        const int k = m_display.TraceAt(i);
        if (k >= 0 && k < TraceCount() && std::find(shown.begin(), shown.end(), k) == shown.end())
            shown.push_back(k);
    }
    const SampleWalk walk = Walk();
    m_workers.ForEach(static_cast<int>(shown.size()), [&](int piece) {
        const int k = shown[piece];
        m_runCache[k].Refresh(*m_traces[k], walk, PlotColumns(m_traces[k]->plot));
    });
}

void CDataView::DropRuns()
{
    for (RunCache& cache : m_runCache)
        cache.valid = false;
}

int CDataView::DisplayIndexOfTrace(int traceIndex) const
{
    for (int i = 0; i < m_display.Count(); ++i)
        if (m_display.TraceAt(i) == traceIndex)
            return i;
    return -1;
}

int CDataView::LayoutTraces()
{
    m_clientRight = width() - 1;
    m_clientHeight = height();
    const int n = m_display.Count();
    if (n == 0) {
        m_currentTrace = -1;
        return 0;
    }
    m_traceAreaLeft = kLabelColumnWidth;
    m_traceAreaRight = width() - 1;
    const int h = (m_clientHeight - m_axisHeight) / n;
    for (int i = 0; i < n; ++i) {
        CTrace& trace = *m_traces[m_display.TraceAt(i)];
        trace.strip.bottom = m_axisHeight + i * h;
        trace.strip.top = trace.strip.bottom + h - 1;
        trace.strip.left = 0;
        trace.strip.right = width() - 2;
        trace.plot.bottom = trace.strip.bottom + 1;
        trace.plot.top = trace.strip.top - 1;
        trace.plot.left = kLabelColumnWidth;
        trace.plot.right = width() - 1;
    }
    // The current trace is always one on show: the lowest strip's when its own left.
    if (m_currentTrace >= 0 && DisplayIndexOfTrace(m_currentTrace) < 0)
        m_currentTrace = m_display.TraceAt(0);
    return n;
}

void CDataView::Render()
{
    WaitCursor wait;
    // A redraw reads the samples afresh, once for both the amplitude rule and the drawing.
    DropRuns();
    const int previousCurrent = m_currentTrace;
    QImage bitmap = gdi::MakeBitmap(width() - kLabelColumnWidth, height() - m_axisHeight);
    bitmap.fill(colorFromRef(gdi::kDarkBlue));
    m_mouse.crosshairX = m_mouse.crosshairY = -1;
    // A pending zoom band was drawn over the old picture and measured in its window.
    m_mouse.timeZoomIn = m_mouse.timeZoomOut = m_mouse.ampZoomIn = m_mouse.ampZoomOut = false;
    const int n = LayoutTraces();
    // After the layout, so the runs are made in the columns the drawing uses; the
    // amplitude rule and the drawing below then only read them.
    CollectShownRuns();
    ApplyAmplitudeMode();
    DrawLabels();
    DrawTimeAxis(m_window.windowStart, m_window.windowEnd);
    if (n > 0 && !bitmap.isNull()) {
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        dc.SetPen(gdi::kBlack);
        dc.MoveTo(0, 0);
        dc.LineTo(0, m_clientHeight);
    }
    {
        std::lock_guard<std::mutex> lock(m_bitmapLock);
        m_traceBitmap = std::move(bitmap);
    }
    update();
    if (StripsKeepApart())
        DrawStripsSideBySide();
    else
        for (int i = 0; i < n; ++i)
            DrawTraceIntoBitmap(i);
    for (int i = 0; i < n; ++i) {
        const TraceBox& strip = m_traces[m_display.TraceAt(i)]->strip;
        update(QRect(QPoint(strip.left, m_clientHeight - strip.top), QPoint(strip.right, m_clientHeight - strip.bottom)));
    }
    // The preview strip shows the current trace, so it follows when the layout moved it.
    if (m_currentTrace != previousCurrent)
        NotifyPreviewRedraw();
}

void CDataView::DrawTraceIntoBitmap(int displayIndex)
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    if (m_traceBitmap.isNull())
        return;
    const CTrace& trace = *m_traces[m_display.TraceAt(displayIndex)];
    QPainter painter(&m_traceBitmap);
    gdi::Dc dc(painter);
    dc.SetOrigin(-kLabelColumnWidth, 0);
    DrawTrace(displayIndex, dc, m_axisHeight, trace.plot, trace.strip, m_clientHeight, false);
}

bool CDataView::StripsKeepApart() const
{
    // With clipping off a trace may draw over its neighbours; a plot of no height maps
    // values outside its strip.
    if (m_clipOff || m_display.Count() < 2)
        return false;
    for (int i = 0; i < m_display.Count(); ++i) {
        const CTrace& trace = *m_traces[m_display.TraceAt(i)];
        if (trace.plot.top < trace.plot.bottom)
            return false;
    }
    return true;
}

void CDataView::DrawStripsSideBySide()
{
    const int n = m_display.Count();
    int width = 0;
    {
        std::lock_guard<std::mutex> lock(m_bitmapLock);
        if (m_traceBitmap.isNull())
            return;
        width = m_traceBitmap.width();
    }
    if (m_stripPolylines.size() < static_cast<size_t>(n))
        m_stripPolylines.resize(static_cast<size_t>(n));
    // Each strip is drawn alone into a picture of its rows (the strip's background fill
    // covers them all and its trace draws nowhere else), then copied in over them.
    std::vector<QImage> strips(static_cast<size_t>(n));
    m_workers.ForEach(n, [&](int i) {
        const CTrace& trace = *m_traces[m_display.TraceAt(i)];
        QImage picture = gdi::MakeBitmap(width, trace.strip.top - trace.strip.bottom);
        QPainter painter(&picture);
        gdi::Dc dc(painter);
        dc.SetOrigin(-kLabelColumnWidth, -(m_clientHeight - trace.strip.top));
        DrawTraceWith(m_stripPolylines[static_cast<size_t>(i)], i, dc, m_axisHeight, trace.plot, trace.strip,
                      m_clientHeight, false);
        painter.end();
        strips[static_cast<size_t>(i)] = std::move(picture);
    });
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    for (int i = 0; i < n; ++i) {
        const QImage& picture = strips[static_cast<size_t>(i)];
        const int top = m_clientHeight - m_traces[m_display.TraceAt(i)]->strip.top;
        for (int row = 0; row < picture.height(); ++row)
            if (top + row >= 0 && top + row < m_traceBitmap.height())
                std::memcpy(m_traceBitmap.scanLine(top + row), picture.constScanLine(row),
                            static_cast<size_t>(picture.bytesPerLine()));
    }
}

void CDataView::DrawTrace(int displayIndex, gdi::Dc& dc, int axisHeight, const TraceBox& plot, const TraceBox& strip,
                          int height, bool printing)
{
    DrawTraceWith(m_polyline, displayIndex, dc, axisHeight, plot, strip, height, printing);
}

void CDataView::DrawTraceWith(TracePolyline& polyline, int displayIndex, gdi::Dc& dc, int axisHeight,
                              const TraceBox& plot, const TraceBox& strip, int height, bool printing)
{
    const int k = m_display.TraceAt(displayIndex);
    if (k < 0 || k >= TraceCount())
        return;
    CTrace& trace = *m_traces[k];
    dc.SetPen(printing ? gdi::kBlack : gdi::kYellow);
    if (!printing && !m_clipOff) {
        // The plot's last column lies past the strip's right edge; it is cleared too, so a
        // trace redrawn alone leaves nothing of its old picture there.
        const int right = std::max(strip.right, plot.right + 1);
        dc.FillRect(strip.left, height - strip.top, right, height - strip.bottom, gdi::kDarkBlue);
    }
    // A window of no length (or not a number) holds no column to draw in.
    if (!(m_window.windowEnd > m_window.windowStart))
        return;
    PlotMapping mapping;
    mapping.windowStart = m_window.windowStart;
    mapping.windowEnd = m_window.windowEnd;
    mapping.plot = plot;
    mapping.height = height;
    mapping.axisHeight = axisHeight;
    mapping.clip = !m_clipOff;
    mapping.range = NormalizeRange(trace.rangeMin, trace.rangeMax);
    mapping.rate = trace.rate;
    polyline.Begin(mapping);
    for (const SampleRun& run : RunsOf(k, polyline.Columns()).Runs())
        polyline.AddRun(run);
    polyline.Finish();
    polyline.Paint(dc);
}

void CDataView::RedrawTrace(int displayIndex)
{
    if (m_clipOff) {
        Render();
        return;
    }
    DrawTraceIntoBitmap(displayIndex);
    update();
}

QImage CDataView::TraceBitmap() const
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    return m_traceBitmap;
}

QImage CDataView::LabelBitmap() const
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    return m_labelBitmap;
}

QImage CDataView::AxisBitmap() const
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    return m_axisBitmap;
}

void CDataView::SetPanBitmap(QImage bitmap)
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    m_panBitmap = std::move(bitmap);
}

void CDataView::PaintPicture(QPainter& painter)
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    gdi::Dc dc(painter);
    if (!m_labelBitmap.isNull()) {
        painter.drawImage(0, 0, m_labelBitmap);
        for (int i = 0; i < m_display.Count(); ++i)
            if (m_display.IsSelected(i))
                DrawSelectionMark(i, dc);
    }
    const QImage& traces = m_mouse.panning && !m_panBitmap.isNull() ? m_panBitmap : m_traceBitmap;
    if (!traces.isNull())
        painter.drawImage(kLabelColumnWidth, 0, traces);
    if (!m_axisBitmap.isNull())
        painter.drawImage(kLabelColumnWidth, m_clientHeight - m_axisHeight, m_axisBitmap);
    dc.SetPen(gdi::kWhite, true);
    for (int x : m_tickPositions) {
        dc.MoveTo(x, m_clientHeight - m_axisHeight);
        dc.LineTo(x, 1);
    }
}

void CDataView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    PaintPicture(painter);
}

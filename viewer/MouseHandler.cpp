/*
 * Turns the data view's paint and mouse events into edits of the view's time window, trace ranges
 * and label marks. The event filter at the end routes every paint and mouse event of the view to
 * the On… handlers, and paints the view's picture followed by PaintOverlay. All band, pan and
 * crosshair state lives in the view's Mouse() record and the time span in its Window(), so the
 * handlers share state through the view. A Shift or Ctrl press starts a band, and the next press
 * of either button ends it. With Scroll Lock on, a crosshair follows the mouse, and a timer polls
 * Scroll Lock while it is shown.
 */
#include "MouseHandler.h"

#include "ScrollLock.h"
#include "ZoomBand.h"
#include "viewer/DataView.h"
#include "viewer/TextLabel.h"
#include "controls/BlitBitmap.h"
#include "controls/Resources.h"
#include "util/util.h"

#include <QMouseEvent>
#include <QPainter>

namespace {

// Cursor resource loaded for a middle-button pan; if it cannot be loaded the view keeps its
// current cursor.
constexpr int kPanCursor = 138;
constexpr std::uint32_t kPanBackground = 0x00C00080;  // purple where no trace picture is
constexpr std::uint32_t kCrosshairGrey = 0x00C0C0C0;
constexpr int kEscape = 27;
constexpr int kScrollLockWatchMs = 250;  // how often a shown crosshair asks for Scroll Lock

// Clears a band's flag; false when the band was not pending.
bool TakeBand(bool& pending)
{
    const bool was = pending;
    pending = false;
    return was;
}

// Same time format as the preview strip's status read-out.
QString TimeText(double t)
{
    return QString::fromLatin1(dttostr(t, 1));
}

} // namespace

// As a child QObject of the view, the handler is deleted with it. Mouse tracking delivers moves
// with no button held, which the position report and the crosshair need. The event filter sees the
// view's events before the view does.
CDataViewMouse::CDataViewMouse(CDataView* view, StatusSink status)
    : QObject(view), m_view(view), m_status(std::move(status))
{
    view->setMouseTracking(true);
    view->installEventFilter(this);
    // Scroll Lock can go off while the mouse rests, or in another program's window.
    m_scrollLockWatch.setInterval(kScrollLockWatchMs);
    connect(&m_scrollLockWatch, &QTimer::timeout, this, &CDataViewMouse::CheckScrollLock);
}

// Client rows count down from the top, while trace boxes and band rows count up from the bottom.
// For example, with a client height of 400, y = 100 gives yb = 300; PaintOverlay converts back
// with height - yb.
int CDataViewMouse::Yb(int y) const
{
    return m_view->ClientHeight() - y;
}

// ClientRight is the index of the last column, so the width is one more.
int CDataViewMouse::ViewWidth() const
{
    return m_view->ClientRight() + 1;
}

bool CDataViewMouse::BandPending() const
{
    const DataViewMouseState& s = m_view->Mouse();
    return s.timeZoomIn || s.timeZoomOut || s.ampZoomIn || s.ampZoomOut;
}

// Walks the display list in order and returns the first display index (not a trace index) whose
// plot box holds the point, with edges inclusive. Entries naming a trace that does not exist are
// skipped.
int CDataViewMouse::HitTestTrace(int x, int yb) const
{
    const CDisplayList& display = m_view->DisplayList();
    for (int i = 0; i < display.Count(); ++i) {
        const int k = display.TraceAt(i);
        if (k < 0 || k >= m_view->TraceCount())
            continue;
        const TraceBox& plot = m_view->TraceAt(k).plot;
        if (plot.bottom <= yb && yb <= plot.top && plot.left <= x && x <= plot.right)
            return i;
    }
    return -1;
}

// Checks in a fixed order: a label hit starts a label drag, then a pending band is ended by this
// press, and only then do the modifiers start new bands. Shift and Ctrl together start both a time
// band and an amplitude band. Later presses end them one at a time, the time band first.
void CDataViewMouse::OnLButtonDown(bool shift, bool ctrl, int x, int y)
{
    DataViewMouseState& s = m_view->Mouse();
    const int yb = Yb(y);
    const int label = m_view->HitTestLabel(x, yb);
    if (label >= 0) {
        s.labelDrag = true;
        s.lastDraggedLabel = label;
        m_view->ClickLabel(label);
        return;
    }
    // A pending band ends on the next press of either button, whatever keys are held.
    if (BandPending()) {
        EndPendingBand(x, yb);
        return;
    }
    if (shift) {
        s.bandStartX = s.bandEdgeX = x;
        s.timeZoomIn = true;
    }
    if (ctrl) {
        const int i = HitTestTrace(x, yb);
        if (i >= 0) {
            s.bandDisplayIndex = i;
            s.bandStartY = s.bandEdgeY = yb;
            s.ampZoomIn = true;
        }
    }
    // A plain click moves the window later; with no traces loaded the click does nothing.
    if (!shift && !ctrl && m_view->TraceCount() > 0)
        MoveWindow(x, true);
}

// Bands end on the next press, not on release, so a release only ends a label drag.
void CDataViewMouse::OnLButtonUp()
{
    m_view->Mouse().labelDrag = false;
}

// Unlike the left button, the right button never hits labels. Shift takes precedence over Ctrl, so
// Shift+Ctrl starts only a time zoom-out band.
void CDataViewMouse::OnRButtonDown(bool shift, bool ctrl, int x, int y)
{
    DataViewMouseState& s = m_view->Mouse();
    const int yb = Yb(y);
    if (BandPending()) {
        EndPendingBand(x, yb);
        return;
    }
    if (!shift && !ctrl) {
        if (m_view->TraceCount() > 0)
            MoveWindow(x, false);
    } else if (shift) {
        s.bandStartX = s.bandEdgeX = x;
        s.timeZoomOut = true;
    } else {
        // Ctrl outside every plot area starts no band.
        const int i = HitTestTrace(x, yb);
        if (i >= 0) {
            s.bandDisplayIndex = i;
            s.bandStartY = s.bandEdgeY = yb;
            s.ampZoomOut = true;
        }
    }
}

// Called only while a band is pending. The final branch ends the amplitude zoom-in band, the one
// remaining kind.
void CDataViewMouse::EndPendingBand(int x, int yb)
{
    const DataViewMouseState& s = m_view->Mouse();
    if (s.ampZoomOut)
        EndAmpBand(true, yb);
    else if (s.timeZoomOut)
        EndTimeBand(true, x);
    else if (s.timeZoomIn)
        EndTimeBand(false, x);
    else
        EndAmpBand(false, yb);
}

// Bands exist only as state painted in the overlay, so clearing the flags and repainting removes
// them.
void CDataViewMouse::ClearBands()
{
    DataViewMouseState& s = m_view->Mouse();
    s.timeZoomIn = s.timeZoomOut = s.ampZoomIn = s.ampZoomOut = false;
    m_view->update();
}

// The time under the click picks the new span. ClickMoveLater or ClickMoveEarlier keeps or changes
// the window relative to the old one, and WidenDataRange adjusts w before both redraws.
void CDataViewMouse::MoveWindow(int x, bool later)
{
    DataViewWindow& w = m_view->Window();
    const TimeSpan old{w.windowStart, w.windowEnd};
    const double t = m_view->TimeAt(x);
    const TimeSpan moved = later ? ClickMoveLater(old, t) : ClickMoveEarlier(old, t);
    w.windowStart = moved.start;
    w.windowEnd = moved.end;
    WidenDataRange(w);
    RedrawWindow();
}

// The preview strip is notified as well, since it shows the view's window.
void CDataViewMouse::RedrawWindow()
{
    m_view->Render();
    m_view->NotifyPreviewRedraw();
}

// A band of zero width only repaints to remove its overlay. The columns are ordered so a drag to
// the left works too. For example, a band from x = 300 back to x = 200 gives a = TimeAt(200) and b
// = TimeAt(300). Zoom-in makes [a, b] the window, while zoom-out hands a and b with the old window
// to TimeZoomOut.
void CDataViewMouse::EndTimeBand(bool zoomOut, int x)
{
    DataViewMouseState& s = m_view->Mouse();
    // The flag is cleared first, so even an early return repaints without the band.
    if (!TakeBand(zoomOut ? s.timeZoomOut : s.timeZoomIn))
        return;
    if (x == s.bandStartX) {
        m_view->update();
        return;
    }
    DataViewWindow& w = m_view->Window();
    const double a = m_view->TimeAt(std::min(x, s.bandStartX));
    const double b = m_view->TimeAt(std::max(x, s.bandStartX));
    const TimeSpan span = zoomOut ? TimeZoomOut({w.windowStart, w.windowEnd}, a, b) : TimeSpan{a, b};
    w.windowStart = span.start;
    w.windowEnd = span.end;
    if (zoomOut)
        WidenDataRange(w);
    RedrawWindow();
}

// The band's display index is resolved to a trace again at the end. A band of zero height, or one
// whose display entry no longer names a trace, only repaints.
void CDataViewMouse::EndAmpBand(bool zoomOut, int yb)
{
    DataViewMouseState& s = m_view->Mouse();
    if (!TakeBand(zoomOut ? s.ampZoomOut : s.ampZoomIn))
        return;
    const int k = m_view->DisplayList().TraceAt(s.bandDisplayIndex);
    AmpRange range;
    bool scaled = false;
    if (yb != s.bandStartY && k >= 0 && k < m_view->TraceCount()) {
        const CTrace& trace = m_view->TraceAt(k);
        const AmpRange old{trace.rangeMin, trace.rangeMax};
        const int lo = std::min(yb, s.bandStartY);
        const int hi = std::max(yb, s.bandStartY);
        // A zoom-out band whose edges map to one value has nothing to scale by: it is
        // refused like an empty one.
        scaled = zoomOut ? AmpZoomOut(old, trace.plot, lo, hi, range) : AmpZoomIn(old, trace.plot, lo, hi, range);
    }
    if (scaled)
        RescaleBandTrace(range);
    else
        m_view->update();
}

// Only this trace and the labels are redrawn, not the whole picture.
void CDataViewMouse::RescaleBandTrace(const AmpRange& range)
{
    DataViewMouseState& s = m_view->Mouse();
    CTrace& trace = m_view->TraceAt(m_view->DisplayList().TraceAt(s.bandDisplayIndex));
    trace.rangeMin = range.min;
    trace.rangeMax = range.max;
    // The trace is drawn anew, so whatever band is still pending goes with its picture.
    s.timeZoomIn = s.timeZoomOut = s.ampZoomIn = s.ampZoomOut = false;
    m_view->RedrawTrace(s.bandDisplayIndex);
    m_view->DrawLabels();
    m_view->update();
}

// Pending bands are cancelled before a pan can start.
void CDataViewMouse::OnMButtonDown(int x, int y)
{
    DataViewMouseState& s = m_view->Mouse();
    if (BandPending())
        ClearBands();
    // Panning drags the trace picture; before one exists there is nothing to drag.
    if (m_view->TraceBitmap().isNull())
        return;
    // Origin of the drag; OnMouseMove and OnMButtonUp measure the offset from here.
    s.panStartX = x;
    s.panStartY = y;
    PreparePanBitmap();
    s.panning = true;
    m_middlePressed = true;
    QCursor cursor;
    if (LoadCursorResource(kPanCursor, &cursor))
        m_view->setCursor(cursor);
}

// m_middlePressed is cleared before the panning check, so a release that ends no pan still resets
// it. DragTime turns the pixel offset into time, and the result is subtracted from both ends, so
// the window keeps its length. With no offset, a repaint is enough and no new render is needed.
void CDataViewMouse::OnMButtonUp(int x, int)
{
    DataViewMouseState& s = m_view->Mouse();
    m_middlePressed = false;
    if (!s.panning)
        return;
    m_view->unsetCursor();
    DataViewWindow& w = m_view->Window();
    const double d = DragTime(x - s.panStartX, w.windowEnd - w.windowStart, ViewWidth() - kLabelColumnWidth - 5);
    s.panning = false;
    w.windowStart -= d;
    w.windowEnd -= d;
    if (d == 0)
        m_view->update();
    else
        RedrawWindow();
}

// The pan picture starts as the trace picture with no offset, over the pan background.
void CDataViewMouse::PreparePanBitmap()
{
    const QImage traces = m_view->TraceBitmap();
    QImage pan = gdi::MakeBitmap(traces.width(), traces.height());
    pan.fill(colorFromRef(kPanBackground));
    QPainter painter(&pan);
    BlitBitmap(painter, 0, 0, traces);
    painter.end();
    m_view->SetPanBitmap(pan);
}

// The crosshair is hidden during a pan. For dx >= 0 the picture is drawn dx columns to the right,
// and the strip it leaves on the left shows the background. For dx < 0 it is copied from column
// -dx, so with dx = -30 its column 30 lands at column 0. The time axis is drawn for the shifted
// span while Window() stays unchanged until release.
void CDataViewMouse::DrawPanPreview(int dx)
{
    DataViewMouseState& s = m_view->Mouse();
    s.crosshairX = s.crosshairY = -1;
    const QImage traces = m_view->TraceBitmap();
    QImage pan = gdi::MakeBitmap(traces.width(), traces.height());
    pan.fill(colorFromRef(kPanBackground));
    QPainter painter(&pan);
    if (dx >= 0)
        BlitBitmap(painter, dx, 0, traces);
    else
        BlitBitmapPart(painter, 0, 0, traces, -dx, 0);
    painter.end();
    m_view->SetPanBitmap(pan);
    const DataViewWindow& w = m_view->Window();
    const double o = DragTime(dx, w.windowEnd - w.windowStart, ViewWidth() - kLabelColumnWidth - 1);
    m_view->DrawTimeAxis(w.windowStart - o, w.windowEnd - o);
    m_view->update();
}

void CDataViewMouse::OnMouseMove(bool leftHeld, bool middleHeld, int x, int y)
{
    DataViewMouseState& s = m_view->Mouse();
    const int yb = Yb(y);
    const bool scrollLock = ScrollLockOn();
    // A middle drag that began outside the view has no recorded start, so it does not pan.
    if (middleHeld && m_middlePressed) {
        s.panning = true;
        DrawPanPreview(x - s.panStartX);
    }
    // During a label drag, each label the mouse enters is clicked once, and nothing else is done.
    // Passing over no label resets lastDraggedLabel to -1, so re-entering the same label clicks it
    // again.
    if (s.labelDrag) {
        const int label = m_view->HitTestLabel(x, yb);
        if (label != s.lastDraggedLabel && label != -1)
            m_view->ClickLabel(label);
        s.lastDraggedLabel = label;
        return;
    }
    ReportPosition(x, yb);
    // The crosshair is shown only with Scroll Lock on and no band pending; otherwise it is
    // removed.
    if (scrollLock && !BandPending())
        TrackCursor(leftHeld, x, yb);
    else
        RemoveCrosshair();
    // The moving band edge follows the mouse, and a repaint redraws the inverted band.
    if (s.ampZoomIn || s.ampZoomOut) {
        s.bandEdgeY = yb;
        m_view->update();
    }
    if (s.timeZoomIn || s.timeZoomOut) {
        s.bandEdgeX = x;
        m_view->update();
    }
}

// Reports only over a trace's plot area, as for example "A:<amplitude> T:<time>".
void CDataViewMouse::ReportPosition(int x, int yb)
{
    const int i = HitTestTrace(x, yb);
    if (i < 0 || !m_status)
        return;
    const CTrace& trace = m_view->TraceAt(m_view->DisplayList().TraceAt(i));
    const int a = AmplitudeAt(yb, trace.plot, {trace.rangeMin, trace.rangeMax});
    m_status(QStringLiteral("A:%1 T:%2").arg(a).arg(TimeText(m_view->TimeAt(x))));
}

// Outside the span between the label column and the last column, the crosshair stays where it last
// was. The timer is started here so that CheckScrollLock can remove the crosshair if Scroll Lock
// goes off while the mouse rests.
void CDataViewMouse::TrackCursor(bool leftHeld, int x, int yb)
{
    const int width = ViewWidth();
    const int height = m_view->ClientHeight();
    if (!(kLabelColumnWidth < x && x < width - 1))
        return;
    DataViewMouseState& s = m_view->Mouse();
    const int i = HitTestTrace(x, yb);
    // A crosshairX of -1 means no crosshair is shown, so there are no old lines to erase.
    const int oldX = s.crosshairX;
    const int oldRow = height - s.crosshairY;
    s.crosshairX = x;
    s.crosshairY = yb;
    m_scrollLockWatch.start();
    // Only the old and the new lines need painting again.
    if (oldX != -1) {
        m_view->update(oldX, 0, 1, height);
        m_view->update(0, oldRow, width, 1);
    }
    m_view->update(x, 0, 1, height);
    m_view->update(0, height - yb, width, 1);

    const DataViewWindow& w = m_view->Window();
    const double length = w.windowEnd - w.windowStart;
    // With the left button held, the read-out shows DragTime of the distance from bandStartX, with
    // three decimals. Otherwise it shows the absolute time at x, counted from the plot's left edge
    // at kLabelColumnWidth + 2.
    const QString timeText = leftHeld
        ? QString::asprintf("%.3f", DragTime(x - s.bandStartX, length, width - kLabelColumnWidth - 5))
        : TimeText(w.windowStart + DragTime(x - (kLabelColumnWidth + 2), length, width - kLabelColumnWidth - 5));
    CTextLabel* timeLabel = m_view->TimeReadout();
    timeLabel->SetText(timeText);
    timeLabel->move(TimeReadoutCorner(x, timeLabel->width(), timeLabel->height(), width, height));
    timeLabel->show();

    CTextLabel* ampLabel = m_view->AmpReadout();
    // Off every trace, only the amplitude read-out is hidden; the time read-out stays.
    if (i == -1) {
        ampLabel->hide();
        return;
    }
    const CTrace& trace = m_view->TraceAt(m_view->DisplayList().TraceAt(i));
    ampLabel->SetText(QString::number(AmplitudeAt(yb, trace.plot, {trace.rangeMin, trace.rangeMax})));
    ampLabel->move(AmpReadoutCorner(yb, ampLabel->width(), ampLabel->height(), height));
    ampLabel->show();
}

void CDataViewMouse::HideReadouts()
{
    m_view->TimeReadout()->hide();
    m_view->AmpReadout()->hide();
}

// The timer stops and the read-outs are hidden on every call. The view repaints only if a
// crosshair was shown.
void CDataViewMouse::RemoveCrosshair()
{
    m_scrollLockWatch.stop();
    HideReadouts();
    DataViewMouseState& s = m_view->Mouse();
    if (s.crosshairX == -1)
        return;
    s.crosshairX = s.crosshairY = -1;
    m_view->update();
}

void CDataViewMouse::CheckScrollLock()
{
    if (!ScrollLockOn())
        RemoveCrosshair();
}

// Only Esc with a band pending does anything; the crosshair is left alone.
void CDataViewMouse::OnChar(int character)
{
    if (character == kEscape && BandPending())
        ClearBands();
}

// NotDestination with a black fill inverts the pixels under each band. An amplitude band spans
// from the label column to the right edge across its rows, and a time band spans the full height.
// The crosshair is XOR-ed in grey, its vertical line from above the axis to row 3 and its
// horizontal line from just right of the label column to width - 3. save and restore keep these
// modes from reaching later painting.
void CDataViewMouse::PaintOverlay(QPainter& painter) const
{
    const DataViewMouseState& s = m_view->Mouse();
    const int width = ViewWidth();
    const int height = m_view->ClientHeight();
    painter.save();
    painter.setCompositionMode(QPainter::RasterOp_NotDestination);
    if (s.ampZoomIn || s.ampZoomOut) {
        const int top = height - std::max(s.bandStartY, s.bandEdgeY);
        const int bottom = height - std::min(s.bandStartY, s.bandEdgeY);
        painter.fillRect(gdiRect(kLabelColumnWidth, top, width - 1, bottom), Qt::black);
    }
    if (s.timeZoomIn || s.timeZoomOut)
        painter.fillRect(gdiRect(std::min(s.bandStartX, s.bandEdgeX), 0, std::max(s.bandStartX, s.bandEdgeX), height),
                         Qt::black);
    if (s.crosshairX != -1) {
        painter.setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        gdi::Dc dc(painter);
        dc.SetPen(kCrosshairGrey, true);
        dc.MoveTo(s.crosshairX, height - m_view->AxisHeight() - 2);
        dc.LineTo(s.crosshairX, 3);
        dc.MoveTo(kLabelColumnWidth + 2, height - s.crosshairY);
        dc.LineTo(width - 3, height - s.crosshairY);
    }
    painter.restore();
}

// The paint is handled entirely here and returns true, so the view's own paint handler does not
// run. Mouse presses, releases and moves are always consumed, including buttons these handlers
// ignore.
bool CDataViewMouse::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != m_view)
        return QObject::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::Paint: {
        QPainter painter(m_view);
        m_view->PaintPicture(painter);
        PaintOverlay(painter);
        return true;
    }
    case QEvent::MouseButtonPress: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        const bool shift = e->modifiers() & Qt::ShiftModifier;
        const bool ctrl = e->modifiers() & Qt::ControlModifier;
        if (e->button() == Qt::LeftButton)
            OnLButtonDown(shift, ctrl, p.x(), p.y());
        else if (e->button() == Qt::RightButton)
            OnRButtonDown(shift, ctrl, p.x(), p.y());
        else if (e->button() == Qt::MiddleButton)
            OnMButtonDown(p.x(), p.y());
        return true;
    }
    case QEvent::MouseButtonDblClick:
        // The second press of a double click is no press of its own to the view.
        return true;
    case QEvent::MouseButtonRelease: {
        const auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton)
            OnLButtonUp();
        else if (e->button() == Qt::MiddleButton)
            OnMButtonUp(e->position().toPoint().x(), e->position().toPoint().y());
        return true;
    }
    case QEvent::MouseMove: {
        const auto* e = static_cast<QMouseEvent*>(event);
        const QPoint p = e->position().toPoint();
        OnMouseMove(e->buttons() & Qt::LeftButton, e->buttons() & Qt::MiddleButton, p.x(), p.y());
        return true;
    }
    default:
        return QObject::eventFilter(watched, event);
    }
}

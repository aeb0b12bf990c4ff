/*
 * Implements the DBPick window. BuildFromDisplay copies the trace window's channel names, rates
 * and displayed window into the view's own items. Redraw lays those items out and paints the axis
 * and bands into an off-screen image, and paintEvent only copies that image and the selection
 * frame to the screen. Redraw reads channels under the trace window's data lock, then swaps the
 * image in under m_lock, which paintEvent and Bitmap also take; the two locks are never held
 * together here.
 */
#include "display/DBPickView.h"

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

const char* const kTitle = "DBPick ;-)";
// Used as the palette's window colour with auto-fill, so the window shows white until a picture
// has been painted.
constexpr QRgb kClassBackground = 0xFFFFFFFF;  // the white stock brush

} // namespace

CDBPickView::CDBPickView(DisplayContext& context, CTraceWnd* traceWnd)
    : QWidget(nullptr, Qt::Window)
    , m_context(context)
    , m_traceWnd(traceWnd)
{
    setObjectName(QStringLiteral("CDBPickView"));
    setWindowTitle(QLatin1String(kTitle));
    setAttribute(Qt::WA_DeleteOnClose);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgb(kClassBackground));
    setPalette(background);
    setAutoFillBackground(true);
}

void CDBPickView::BuildFromDisplay()
{
    m_items.clear();
    m_lastLabelEdge = 0;
    {
        const CTraceData& data = m_traceWnd->Data();
        // Only names, rate and the displayed window are copied, all under the trace window's data
        // lock.
        std::lock_guard<std::mutex> lock(data.DataLock());
        for (const auto& channel : data.Channels()) {
            auto item = std::make_unique<CTraceChannel>();
            item->stationName = channel->stationName;
            item->channelName = channel->channelName;
            item->samplesPerSecond = channel->samplesPerSecond;
            m_items.push_back(std::move(item));
        }
        m_start = data.Window().displayedStart;
        m_end = data.Window().displayedEnd;
    }
    // Item 0 is selected even when there are no channels; paintEvent's range check then draws no
    // frame.
    m_selected = 0;
    Redraw();
}

QImage CDBPickView::Bitmap() const
{
    std::lock_guard<std::mutex> lock(m_lock);
    return m_bitmap;
}

void CDBPickView::Redraw()
{
    // The wait cursor is shown even when the size check below returns early.
    WaitCursor wait;
    const int w = width();
    const int h = height();
    // A window with no area keeps its last image.
    if (w <= 0 || h <= 0)
        return;
    QImage bitmap(w, h, QImage::Format_RGB32);
    {
        std::lock_guard<std::mutex> lock(m_traceWnd->Data().DataLock());
        // Saved so that clicks turn y into the same bottom-up height the items were laid out with.
        m_layoutHeight = h;
        LayoutChannels(m_items, w, h, kPickAxisHeight);
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        StartPicture(dc, w, h);
        DrawTimeAxis(dc, w, h);
        for (int i = 0; i < static_cast<int>(m_items.size()); ++i)
            DrawItem(dc, i, h);
    }
    {
        std::lock_guard<std::mutex> lock(m_lock);
        m_bitmap = std::move(bitmap);
    }
    update();
}

void CDBPickView::DrawTimeAxis(gdi::Dc& dc, int width, int height)
{
    DrawAxisFrame(dc, width, height, kPickAxisHeight);
    // Starting far to the left lets the first label through unless its left edge is at -100 or
    // less.
    m_lastLabelEdge = -100;
    const int top = height - (kPickAxisHeight - 1);
    PickAxisTicks(m_start, m_end, width, m_ticks);
    for (const PickTick& tick : m_ticks) {
        // Each tick is a white line with a black line beside it at x + 1.
        dc.SetPen(gdi::kWhite);
        dc.MoveTo(tick.x, top);
        dc.LineTo(tick.x, top + tick.length);
        dc.SetPen(gdi::kBlack);
        dc.MoveTo(tick.x + 1, top);
        dc.LineTo(tick.x + 1, top + tick.length);
        if (!tick.labelled)
            continue;
        // Layout 1 is the month-name calendar form with milliseconds.
        const QString text = TimeText(double(tick.second), 1);
        if (text.isEmpty())
            continue;
        const QSize size = CTraceWnd::MeasureText(text);
        const int half = size.width() / 2 + 1;
        // A label that would overlap the previous one is dropped. With a label 60 wide, half is
        // 31, so a tick at 300 fills 269 to 331, and a tick at 340, whose label starts at 309, is
        // skipped.
        if (tick.x - half <= m_lastLabelEdge)
            continue;
        // Bottom-aligned in the strip: a rectangle one line high at its foot.
        dc.SetTextColor(gdi::kWhite);
        dc.DrawText(text, tick.x - half, height - 1 - size.height(), tick.x + half, height - 1, gdi::kLeft);
        m_lastLabelEdge = tick.x + half;
    }
}

void CDBPickView::DrawItem(gdi::Dc& dc, int index, int height)
{
    const CTraceChannel& item = *m_items[static_cast<size_t>(index)];
    const CBandRect& band = item.bandRect;
    const int l = band.left;
    const int rowTop = height - band.top;
    const int rowBottom = height - band.bottom;
    dc.FillRect(l, rowTop, band.right, rowBottom, kNavy);
    // Edges: white along the top and doubled down the left, black on the right and bottom. Then
    // comes the label column's divider at l + 100 in black, with two white lines after it.
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(l, rowTop);
    dc.LineTo(band.right, rowTop);
    dc.MoveTo(l, rowTop);
    dc.LineTo(l, rowBottom);
    dc.MoveTo(l + 1, rowTop);
    dc.LineTo(l + 1, rowBottom);
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(band.right, rowTop);
    dc.LineTo(band.right, rowBottom);
    dc.MoveTo(l, rowBottom);
    dc.LineTo(band.right, rowBottom);
    dc.MoveTo(l + 100, rowBottom);
    dc.LineTo(l + 100, rowTop);
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(l + 101, rowBottom);
    dc.LineTo(l + 101, rowTop);
    dc.MoveTo(l + 102, rowBottom);
    dc.LineTo(l + 102, rowTop);
    const QString label =
        QString::fromLatin1(m_context.edition.channelLabel(item.stationName, item.channelName, item.locationCode));
    DrawLabelBox(dc, band, item.rangeMin, item.rangeMax, label, height);

    // Band i shows the trace window's channel i, if it still has one.
    const ChannelList& channels = m_traceWnd->Data().Channels();
    double interval = 0;
    // No trace is drawn when the trace window now has too few channels or DrawingInterval yields
    // no interval for the item's rate.
    if (index >= static_cast<int>(channels.size()) || !DrawingInterval(true, item.samplesPerSecond, interval))
        return;
    const CTraceChannel& channel = *channels[static_cast<size_t>(index)];
    ChannelStrokes(channel, PlacementOf(item), m_start, m_end, height, m_strokes, interval);
    // The yellow strokes go first and the gap boxes after them, so a gap covers any stroke drawn
    // there.
    m_strokePainter.Play(dc.Painter(), m_strokes, gdi::kYellow);
    GapBoxes(channel, item.traceRect, m_start, m_end, m_gaps, interval);
    DrawGapBoxes(dc, m_gaps, height - item.traceRect.top, height - item.traceRect.bottom);
}

void CDBPickView::OnLButtonUp(int x, int y)
{
    // A click in the label column that finds a band only moves the selection: the image is not
    // redrawn, and only the left 104 pixels are repainted to move the frame. A click there on no
    // band falls through to the time pick.
    if (x < kLabelWidth) {
        const int item = ChannelAtHeight(m_items, m_layoutHeight - y);
        if (item >= 0) {
            m_selected = item;
            update(QRect(0, 0, 104, height()));
            return;
        }
    }
    double t = 0;
    // A click where PickTimeAt finds no time leaves the time window as it is.
    if (!PickTimeAt(m_items, m_start, m_end, x, t))
        return;
    PickShiftForward(t, m_start, m_end);
    Redraw();
}

void CDBPickView::OnRButtonUp(int x, int /*y*/)
{
    double t = 0;
    if (!PickTimeAt(m_items, m_start, m_end, x, t))
        return;
    PickShiftBack(t, m_start, m_end);
    Redraw();
}

void CDBPickView::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // The image is read under m_lock, the same lock that Redraw swaps it under.
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_bitmap.isNull())
        return;
    const bool selected = m_selected >= 0 && m_selected < static_cast<int>(m_items.size());
    gdi::Dc dc(painter);
    PaintPicture(dc, m_bitmap, selected ? &m_items[static_cast<size_t>(m_selected)]->bandRect : nullptr);
}

void CDBPickView::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    // Every resize draws a new picture at the new size.
    Redraw();
}

void CDBPickView::mouseReleaseEvent(QMouseEvent* event)
{
    // position() is in floating point, and toPoint rounds it to whole pixels.
    const QPoint at = event->position().toPoint();
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(at.x(), at.y());
    else if (event->button() == Qt::RightButton)
        OnRButtonUp(at.x(), at.y());
    // The base handler still runs for every button.
    QWidget::mouseReleaseEvent(event);
}

/*
 * Runs the trace window. StartAcquisition builds the channels of a run and starts the feeding
 * thread, and the destructor stops and joins that thread if it is still set. Refresh advances the
 * time window, and Redraw renders a whole picture into a local image under the data lock, then
 * swaps it in under the bitmap lock. paintEvent copies the picture under the bitmap lock and adds
 * grid lines. The scaling commands hold both locks, bitmap lock first, and redraw the affected
 * bands directly into the stored picture.
 */
#include "display/TraceWnd.h"

#include "controls/AnsiVarFont.h"
#include "controls/GdiDc.h"
#include "controls/WaitCursor.h"
#include "display/BandDraw.h"
#include "display/RealTimeApp.h"

#include <QApplication>
#include <QFontMetrics>
#include <QMouseEvent>
#include <QPainter>

namespace {

constexpr int kWindowId = 901;
// Fully opaque light grey.
constexpr QRgb kClassBackground = 0xFFC0C0C0;  // the light-grey stock brush
// Windows narrower and lower than this are not drawn (a minimised frame).
constexpr int kMinDrawnSize = 30;

bool ShiftKeyDown()
{
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

} // namespace

CTraceWnd::CTraceWnd(DisplayContext& context, QWidget* parent)
    : QWidget(parent)
    , m_context(context)
    , m_shiftHeld(ShiftKeyDown)
    , m_axisHeight(2 * MeasureText(QStringLiteral("WWW")).height() + 8)
{
    setObjectName(QString::number(kWindowId));
    setMouseTracking(true);
    QPalette background = palette();
    background.setColor(QPalette::Window, QColor::fromRgb(kClassBackground));
    setPalette(background);
    setAutoFillBackground(true);
}

CTraceWnd::~CTraceWnd()
{
    // The run flag is cleared first, then the thread is woken and joined, so that it has ended
    // before m_data is destroyed.
    if (m_acquisition) {
        m_context.runFlag = 0;
        m_acquisition->WakeForStop();
        m_acquisition->Join();
    }
}

QSize CTraceWnd::MeasureText(const QString& text)
{
    const QFontMetrics metrics(ansiVarFont());
    return QSize(metrics.horizontalAdvance(text), metrics.height());
}

bool CTraceWnd::StartAcquisition(AcquisitionUi& ui)
{
    m_data.RemoveAllChannels();
    m_lastLabelEdge = 0;
    const DisplayEdition& edition = m_context.edition;
    // An edition that does not keep the list in memory rereads it from the settings file at every
    // Run.
    if (!edition.stationListInMemory)
        m_context.stationList.LoadFromIni(m_context.iniPath, edition.locationCodes);
    for (const auto& station : m_context.stationList.stations)
        for (const auto& channel : station->channels)
            if (channel->selected)
                m_data.AddTraceChannel(station->name, channel->channelCode, channel->locationCode,
                                       channel->samplesPerSecond);
    m_data.SetSelectedIndex(0);
    m_layoutHeight = height();
    LayoutChannels(m_data.Channels(), width(), m_layoutHeight, m_axisHeight);
    // The flag is raised before the acquisition is made, since the edition's factory receives
    // runFlag.
    m_context.runFlag = 1;
    AcquisitionJob job;
    job.server = m_context.settings.server;
    job.port = m_context.settings.port;
    job.bufferedTime = m_context.settings.bufferedTime;
    job.clock = m_context.clock;
    m_acquisition = m_context.MakeAcquisition();
    // A null acquisition from a custom factory counts as a failure, like a Start that fails.
    if (m_acquisition && m_acquisition->Start(m_data, job, ui))
        return true;
    m_context.runFlag = 0;
    m_acquisition.reset();
    m_data.RemoveAllChannels();
    return false;
}

void CTraceWnd::WakeAcquisition()
{
    if (m_acquisition)
        m_acquisition->WakeForStop();
}

void CTraceWnd::JoinAcquisition()
{
    if (m_acquisition)
        m_acquisition->Join();
    m_acquisition.reset();
}

void CTraceWnd::StopAcquisition()
{
    {
        // The bitmap lock is taken before the data lock, the same order ScaleChannels uses.
        std::lock_guard<std::mutex> bitmapLock(m_bitmapLock);
        std::lock_guard<std::mutex> dataLock(m_data.DataLock());
        m_data.RemoveAllChannels();
    }
    ClearBitmap();
}

void CTraceWnd::Refresh()
{
    const DisplaySettings& settings = m_context.settings;
    // The window ends at the clock minus the delay: for example, 1000 with a delay of 2 gives 998.
    m_data.AdvanceTimeWindow(m_context.clock() - settings.delay, settings.displayedTime, settings.bufferedTime);
    m_data.TrimPackets();
    Redraw();
}

void CTraceWnd::Redraw()
{
    WaitCursor wait;
    const int w = width();
    const int h = height();
    if (w < kMinDrawnSize && h < kMinDrawnSize)
        return;
    QImage bitmap(w, h, QImage::Format_RGB32);
    std::vector<int> ticks;
    {
        // The data lock is released before the bitmap lock is taken, so painting never waits on
        // the data and the two locks are not held together here.
        std::lock_guard<std::mutex> lock(m_data.DataLock());
        m_layoutHeight = h;
        LayoutChannels(m_data.Channels(), w, h, m_axisHeight);
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        StartPicture(dc, w, h);
        DrawTimeAxis(dc, w, h, ticks);
        for (int i = 0; i < static_cast<int>(m_data.Channels().size()); ++i)
            DrawChannel(dc, i, h);
    }
    {
        std::lock_guard<std::mutex> lock(m_bitmapLock);
        m_bitmap = std::move(bitmap);
        m_tickPositions = std::move(ticks);
    }
    update();
}

void CTraceWnd::ClearBitmap()
{
    {
        std::lock_guard<std::mutex> lock(m_bitmapLock);
        m_bitmap = QImage();
        m_tickPositions.clear();
    }
    update();
}

QImage CTraceWnd::Bitmap() const
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    // Returns a copy taken under the lock, so callers never see a picture half-swapped.
    return m_bitmap;
}

std::vector<int> CTraceWnd::TickPositions() const
{
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    return m_tickPositions;
}

void CTraceWnd::ScaleChannels(const std::function<void(CTraceChannel&)>& scale, bool shiftActsOnAll)
{
    // "All" needs both a command that allows it and Shift held at that moment.
    const bool all = shiftActsOnAll && m_shiftHeld();
    CBandRect changed;
    {
        std::lock_guard<std::mutex> bitmapLock(m_bitmapLock);
        std::lock_guard<std::mutex> dataLock(m_data.DataLock());
        const CTraceChannel* selected = m_data.SelectedChannel();
        // With no selected channel, nothing is scaled and nothing is repainted.
        if (selected == nullptr)
            return;
        changed = selected->bandRect;
        // Drawn in place at the size of the last drawing, which the bands are laid out for.
        QPainter painter;
        // With no picture, the channels are still scaled but not drawn. The painter is declared
        // after the lock guards, so it ends before the locks are released.
        const bool drawing = !m_bitmap.isNull() && painter.begin(&m_bitmap);
        const int h = m_bitmap.height();
        const ChannelList& channels = m_data.Channels();
        for (int i = 0; i < static_cast<int>(channels.size()); ++i) {
            if (!all && i != m_data.SelectedIndex())
                continue;
            scale(*channels[static_cast<size_t>(i)]);
            if (drawing) {
                gdi::Dc dc(painter);
                DrawChannel(dc, i, h);
            }
        }
    }
    if (all)
        update();
    else
        update(QRect(changed.left, m_layoutHeight - changed.top, changed.right - changed.left,
                     changed.top - changed.bottom));
}

void CTraceWnd::FitVertical(FitMode mode)
{
    ScaleChannels(
        [this, mode](CTraceChannel& channel) {
            // This runs inside ScaleChannels with the data lock held. A channel for which
            // DrawingInterval fails is left unchanged.
            const TimeWindow& window = m_data.Window();
            double interval = 0;
            if (DrawingInterval(m_context.edition.timesByChannelRate, channel.samplesPerSecond, interval))
                FitChannelRange(channel, mode, window.displayedStart, window.displayedEnd, interval);
        },
        true);
}

void CTraceWnd::ExpandVertical()
{
    ScaleChannels(ZoomInChannel, true);
}

void CTraceWnd::ContractVertical()
{
    ScaleChannels(ZoomOutChannel, true);
}

void CTraceWnd::ShiftGraphUp()
{
    // Shifting never spreads to all channels, even while Shift is held.
    ScaleChannels(ShiftChannelUp, false);
}

void CTraceWnd::ShiftGraphDown()
{
    ScaleChannels(ShiftChannelDown, false);
}

void CTraceWnd::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    if (m_bitmap.isNull())
        return;
    // The rectangles are the user-interface thread's own; the acquisition thread
    // never touches them.
    const CTraceChannel* selected = m_data.SelectedChannel();
    gdi::Dc dc(painter);
    PaintPicture(dc, m_bitmap, selected != nullptr ? &selected->bandRect : nullptr);
    const int h = m_bitmap.height();
    // A dotted grid line through all bands above every labelled tick.
    dc.SetPen(gdi::kBlack, true);
    // Each line runs from the top of the axis strip up to y = 1.
    for (const int x : m_tickPositions) {
        dc.MoveTo(x, h - m_axisHeight);
        dc.LineTo(x, 1);
    }
}

void CTraceWnd::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    // The click's y is flipped to the bands' bottom-up coordinates; a click outside every band
    // falls through to QWidget.
    const int channel = ChannelAtHeight(m_data.Channels(), m_layoutHeight - event->position().toPoint().y());
    if (channel < 0) {
        QWidget::mouseReleaseEvent(event);
        return;
    }
    m_data.SetSelectedIndex(channel);
    // Only a strip 104 pixels wide at the left edge is repainted.
    update(QRect(0, 0, 104, height()));
    emit updateView();
}

void CTraceWnd::mouseMoveEvent(QMouseEvent* event)
{
    const QPoint at = event->position().toPoint();
    TraceReadout readout{};
    bool found = false;
    {
        std::lock_guard<std::mutex> lock(m_data.DataLock());
        // Nothing is emitted when ReadoutAt finds nothing under the cursor.
        found = ReadoutAt(m_data.Channels(), m_data.Window(), at.x(), m_layoutHeight - at.y(), readout);
    }
    if (!found)
        return;
    emit statusText(QStringLiteral("A:%1 T:%2").arg(readout.amplitude).arg(TimeText(readout.time, 1)));
}

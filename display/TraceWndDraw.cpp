// How the trace window draws its time axis and its channel bands into the bitmap of a
// drawing; the data lock is held by the caller.
#include "display/DisplayColours.h"
#include "display/DisplayTime.h"
#include "display/StrokePainter.h"
#include "display/TraceWnd.h"
#include "viewer/DataViewGdi.h"

namespace {

// The text of a time in a layout, or an empty text when the time cannot be broken down.
QString TimeText(double t, int layout)
{
    const char* text = dttostr(t, layout);
    return text ? QString::fromLatin1(text) : QString();
}

// The label left of a channel's trace: "STA.CHAN.LOC".
QString ChannelLabel(const CTraceChannel& channel)
{
    return QString::fromLatin1("%1.%2.%3")
        .arg(QString::fromLatin1(channel.stationName.c_str()), QString::fromLatin1(channel.channelName.c_str()),
             QString::fromLatin1(channel.locationCode.c_str()));
}

} // namespace

void CTraceWnd::DrawTimeAxis(gdi::Dc& dc, int width, int height, std::vector<int>& ticks)
{
    const TimeWindow& window = m_data.Window();
    DrawStartTimeLabel(dc, height);
    ticks.clear();
    const int top = height - (m_axisHeight - 1);
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(103, top);
    dc.LineTo(width - 1, top);
    dc.MoveTo(103, top);
    dc.LineTo(103, height - 1);
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(width - 1, height - 1);
    dc.LineTo(width - 1, top);
    dc.MoveTo(width - 1, height - 1);
    dc.LineTo(103, height - 1);
    m_lastLabelEdge = -100;
    AxisTicks(window.displayedStart, window.displayedEnd, width, m_ticks);
    for (const AxisTick& tick : m_ticks)
        DrawTimeTick(dc, tick.x, tick.second, height, ticks);
}

void CTraceWnd::DrawStartTimeLabel(gdi::Dc& dc, int height)
{
    const QString text = TimeText(m_data.Window().displayedStart, 14);
    if (text.isEmpty())
        return;
    const QSize size = MeasureText(text);
    dc.SetTextColor(gdi::kWhite);
    // The rectangle is exactly one line high, so its top is where a bottom-aligned
    // line of text goes.
    dc.DrawText(text, 1, height - 2 * size.height() - 1, size.width() + 1, height - size.height() - 1, gdi::kLeft);
    m_lastLabelEdge = size.width() + 1;
}

void CTraceWnd::DrawTimeTick(gdi::Dc& dc, int x, std::int64_t second, int height, std::vector<int>& ticks)
{
    const QString upper = TimeText(double(second), 15);
    const QString lower = TimeText(double(second), 14);
    if (upper.isEmpty() || lower.isEmpty())
        return;
    const QSize upperSize = MeasureText(upper);
    const QSize lowerSize = MeasureText(lower);
    const int upperHalf = upperSize.width() / 2 + 1;
    const int lowerHalf = lowerSize.width() / 2 + 1;
    const int left = std::min(x - upperHalf, x - lowerHalf);
    if (left <= m_lastLabelEdge || left <= kLabelWidth)
        return;
    dc.SetTextColor(gdi::kWhite);
    dc.DrawText(upper, x - upperHalf, height - 2 * upperSize.height() - 1, x + upperHalf,
                height - upperSize.height() - 1, gdi::kLeft);
    dc.DrawText(lower, x - lowerHalf, height - lowerSize.height() - 1, x + lowerHalf, height - 1, gdi::kLeft);
    m_lastLabelEdge = std::max(x + upperHalf, x + lowerHalf);
    ticks.push_back(x);
    const int top = height - (m_axisHeight - 1);
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(x, top);
    dc.LineTo(x, top + 4);
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(x + 1, top);
    dc.LineTo(x + 1, top + 4);
}

void CTraceWnd::DrawChannel(gdi::Dc& dc, int index, int height)
{
    CTraceChannel& channel = *m_data.Channels()[static_cast<size_t>(index)];
    const TimeWindow& window = m_data.Window();
    if (channel.packetsReceived < kAutoFitPackets)
        FitChannelRange(channel, kFitBuffered, window.displayedStart, window.displayedEnd);
    const CBandRect& band = channel.bandRect;
    const int l = band.left;
    const int rowTop = height - band.top;
    const int rowBottom = height - band.bottom;
    dc.FillRect(l - 1, rowTop - 1, band.right + 1, rowBottom + 1, kNavy);
    dc.FillRect(l, rowTop, l + 99, rowBottom, gdi::kLightGrey);

    // The scale bracket between the range's two ends.
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(l + 92, rowBottom - 8);
    dc.LineTo(l + 92, rowTop + 8);
    dc.MoveTo(l + 92, rowBottom - 8);
    dc.LineTo(l + 96, rowBottom - 8);
    dc.MoveTo(l + 92, rowTop + 8);
    dc.LineTo(l + 96, rowTop + 8);

    dc.SetTextColor(gdi::kBlack);
    dc.DrawText(QString::number(channel.rangeMax), l, rowTop + 8, l + 90, rowTop + 21, gdi::kRight);
    dc.DrawText(QString::number(channel.rangeMin), l, rowBottom - 21, l + 90, rowBottom + 8, gdi::kRight);
    dc.DrawText(ChannelLabel(channel), l + 5, rowTop, l + 90, rowBottom, gdi::kLeft | gdi::kVCenter);

    ChannelStrokes(channel, window.displayedStart, window.displayedEnd, height, m_strokes);
    m_strokePainter.Play(dc.Painter(), m_strokes, gdi::kYellow);
    DrawGaps(dc, channel, height);
}

void CTraceWnd::DrawGaps(gdi::Dc& dc, const CTraceChannel& channel, int height)
{
    const TimeWindow& window = m_data.Window();
    GapBoxes(channel, window.displayedStart, window.displayedEnd, m_gaps);
    const CBandRect& trace = channel.traceRect;
    for (const GapBox& box : m_gaps)
        dc.FillRect(box.left, height - trace.top - 1, box.right, height - trace.bottom + 2, kGapBlue);
}

// How the trace window draws its time axis and its channel bands into the bitmap of a
// drawing; the data lock is held by the caller.
#include "controls/GdiDc.h"
#include "display/BandDraw.h"
#include "display/DisplayColours.h"
#include "display/RealTimeApp.h"
#include "display/StrokePainter.h"
#include "display/TraceWnd.h"

// The vector receives the x of each tick whose labels were drawn; m_ticks is only a working list
// that AxisTicks refills.
void CTraceWnd::DrawTimeAxis(gdi::Dc& dc, int width, int height, std::vector<int>& ticks)
{
    const TimeWindow& window = m_data.Window();
    DrawStartTimeLabel(dc, height);
    // Cleared so that only this drawing's labelled ticks are handed back.
    ticks.clear();
    DrawAxisFrame(dc, width, height, m_axisHeight);
    // After this reset, ticks are kept apart only from one another and from the first kLabelWidth
    // pixels, which DrawTimeTick checks.
    m_lastLabelEdge = -100;
    AxisTicks(window.displayedStart, window.displayedEnd, width, m_ticks);
    for (const AxisTick& tick : m_ticks)
        DrawTimeTick(dc, tick.x, tick.second, height, ticks);
}

void CTraceWnd::DrawStartTimeLabel(gdi::Dc& dc, int height)
{
    const QString text = TimeText(m_data.Window().displayedStart, 14);
    // An empty text draws nothing and leaves m_lastLabelEdge as it was.
    if (text.isEmpty())
        return;
    const QSize size = MeasureText(text);
    dc.SetTextColor(gdi::kWhite);
    // The rectangle is exactly one line high, so its top is where a bottom-aligned
    // line of text goes.
    dc.DrawText(text, 1, height - 2 * size.height() - 1, size.width() + 1, height - size.height() - 1, gdi::kLeft);
    m_lastLabelEdge = size.width() + 1;
}

// Draws two centred lines of text and a short mark at x, but only when the wider label's left edge
// clears both the previous label and the label column. For example, with an upper width of 40, the
// half is 21; at x = 200 the left edge is 179, so a previous edge of 185 skips this tick.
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
    // The next tick must start right of the wider of the two labels.
    m_lastLabelEdge = std::max(x + upperHalf, x + lowerHalf);
    // Only ticks that got labels are reported to the caller.
    ticks.push_back(x);
    // The mark hangs from near the top of the axis strip, as a white line with a black line beside
    // it at x + 1.
    const int top = height - (m_axisHeight - 1);
    dc.SetPen(gdi::kWhite);
    dc.MoveTo(x, top);
    dc.LineTo(x, top + 4);
    dc.SetPen(gdi::kBlack);
    dc.MoveTo(x + 1, top);
    dc.LineTo(x + 1, top + 4);
}

// Fills the channel's band, draws its label box, then, when an interval can be had, draws the
// trace strokes and the gap boxes over it.
void CTraceWnd::DrawChannel(gdi::Dc& dc, int index, int height)
{
    CTraceChannel& channel = *m_data.Channels()[static_cast<size_t>(index)];
    const TimeWindow& window = m_data.Window();
    const DisplayEdition& edition = m_context.edition;
    double interval = 0;
    // When this is false, only the background and the label are drawn.
    const bool timed = DrawingInterval(edition.timesByChannelRate, channel.samplesPerSecond, interval);
    // While a channel has few packets, its range is refitted on every drawing so the trace stays
    // in its band.
    if (channel.packetsReceived < kAutoFitPackets)
        FitChannelRange(channel, kFitBuffered, window.displayedStart, window.displayedEnd, interval);
    const CBandRect& band = channel.bandRect;
    // Band coordinates count up from the bottom, so each is flipped through height; the fill
    // reaches one pixel past the band on every side.
    dc.FillRect(band.left - 1, height - band.top - 1, band.right + 1, height - band.bottom + 1, kNavy);
    const QString label =
        QString::fromLatin1(edition.channelLabel(channel.stationName, channel.channelName, channel.locationCode));
    DrawLabelBox(dc, band, channel.rangeMin, channel.rangeMax, label, height);
    if (!timed)
        return;
    ChannelStrokes(channel, window.displayedStart, window.displayedEnd, height, m_strokes, interval);
    m_strokePainter.Play(dc.Painter(), m_strokes, gdi::kYellow);
    GapBoxes(channel, window.displayedStart, window.displayedEnd, m_gaps, interval);
    const CBandRect& trace = channel.traceRect;
    // The gap boxes span the trace rectangle's height, flipped the same way.
    DrawGapBoxes(dc, m_gaps, height - trace.top - 1, height - trace.bottom + 2);
}

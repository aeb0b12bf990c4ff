// The data view's label column, selection marks and time axis.
#include "DataView.h"

#include "controls/AnsiVarFont.h"
#include "controls/WaitCursor.h"
#include "util/util.h"

#include <QFontMetrics>
#include <QPainter>

#include <cmath>
#include <limits>

bool TickLabelLines(double tick, QString& timeOfDay, QString& yearDay)
{
    // A null result from dttostr means the tick gets no label.
    const char* text = dttostr(tick, 15);
    if (!text)
        return false;
    timeOfDay = QString::fromLatin1(text);  // copied before the next call reuses the buffer
    yearDay = QString::fromLatin1(dttostr(tick, 4));
    return true;
}

QRect CDataView::MeasureText(const QString& text) const
{
    // The width is the text's advance and the height is the font's line height whatever the text,
    // so an empty string measures zero wide but a full line high.
    const QFontMetrics metrics(ansiVarFont());
    return QRect(0, 0, metrics.horizontalAdvance(text), metrics.height());
}

std::int64_t CDataView::TickStep() const
{
    return ::TickStep(m_window.windowEnd - m_window.windowStart);
}

void CDataView::DrawLabels()
{
    WaitCursor wait;
    // If the bitmap cannot be made, a null image is still swapped in, and PaintPicture then skips
    // the label column and its marks.
    QImage bitmap = gdi::MakeBitmap(kLabelColumnWidth, m_clientHeight);
    if (!bitmap.isNull()) {
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        dc.FillRect(0, 0, kLabelColumnWidth, m_clientHeight, gdi::kDarkBlue);
        for (int i = 0; i < m_display.Count(); ++i)
            DrawLabel(i, dc);
    }
    {
        std::lock_guard<std::mutex> lock(m_bitmapLock);
        m_labelBitmap = bitmap;
    }
}

void CDataView::DrawLabel(int displayIndex, gdi::Dc& dc)
{
    // Strip rows are counted upward; with H = 500 and a strip from 40 to 139, the box fills rows
    // 361 to 460.
    const CTrace& trace = *m_traces[m_display.TraceAt(displayIndex)];
    const int sL = trace.strip.left;
    const int top = m_clientHeight - trace.strip.top;
    const int bottom = m_clientHeight - trace.strip.bottom;
    // A grey box with one dark blue column at its right edge.
    dc.FillRect(0, top, sL + kLabelColumnWidth, bottom, gdi::kDarkBlue);
    gdi::DrawLabelBox(dc, sL, top, bottom, trace.rangeMin, trace.rangeMax,
                      QString::fromStdString(trace.station + "::" + trace.channel));
}

void CDataView::DrawSelectionMark(int displayIndex, gdi::Dc& dc)
{
    const CTrace& trace = *m_traces[m_display.TraceAt(displayIndex)];
    // The mark is inset 4 pixels inside the label box (x 4 to 96 when strip.left is 0); its red
    // number, the selection order counted from 1, sits in the lower-left corner.
    const int x0 = trace.strip.left + 4;
    const int x1 = trace.strip.left + 96;
    const int top = m_clientHeight - (trace.strip.top - 4);
    const int bottom = m_clientHeight - (trace.strip.bottom + 4);
    gdi::DrawEdgeFrame(dc, x0, top, x1, bottom, gdi::kGrey, gdi::kWhite);
    const QString number = QString::number(m_display.SelectionOrderAt(displayIndex) + 1);
    const QRect extent = MeasureText(number);
    dc.SetTextColor(gdi::kRed);
    dc.DrawText(number, x0, bottom - extent.height(), x0 + extent.width(), bottom, gdi::kLeft);
}

void CDataView::DrawTimeAxis(double start, double end)
{
    // The axis bitmap is W - 100 wide, so its last column, W - 101, matches the span TimeAt uses.
    const int right = m_clientRight - kLabelColumnWidth - 1;
    QImage bitmap = gdi::MakeBitmap(m_clientRight - kLabelColumnWidth, m_axisHeight);
    std::vector<int> ticks;
    if (!bitmap.isNull()) {
        QPainter painter(&bitmap);
        gdi::Dc dc(painter);
        dc.FillRect(0, 0, right, m_axisHeight - 1, gdi::kDarkBlue);
        gdi::DrawEdgeFrame(dc, 0, 1, right, m_axisHeight, gdi::kWhite, gdi::kBlack);
        DrawTickLabels(dc, start, end, 0, right);
    } else {
        // Without a bitmap the grid positions are cleared, so no grid lines are painted at stale
        // positions.
        m_tickPositions.clear();
    }
    std::lock_guard<std::mutex> lock(m_bitmapLock);
    m_axisBitmap = bitmap;
}

namespace {

// The first whole second at or after start that is a multiple of step, or nothing when
// the window lies beyond what a 64-bit second count holds.
bool FirstTick(double start, std::int64_t step, std::int64_t& tick)
{
    // Kept below the int64 range of about 9.22e18, so the cast after ceil cannot overflow; NaN
    // fails this test as well.
    constexpr double kLimit = 9.0e18;
    if (!(start > -kLimit && start < kLimit))
        return false;
    tick = static_cast<std::int64_t>(std::ceil(start));
    // The remainder takes the sign of tick, so both branches round up to a multiple of step: 7
    // with step 5 becomes 10, and -7 becomes -5.
    const std::int64_t rest = tick % step;
    if (rest > 0)
        tick += step - rest;
    else if (rest < 0)
        tick -= rest;
    return true;
}

} // namespace

void CDataView::DrawTickLabels(gdi::Dc& dc, double start, double end, int left, int right)
{
    // A step of 0 or less would never advance the loop.
    std::int64_t step = TickStep();
    if (step <= 0)
        step = 1;
    int lastLabelRight = -1;
    m_tickPositions.clear();
    std::int64_t tick = 0;
    // An empty, reversed or NaN window gives no ticks; the list was already cleared above.
    if (!(end > start) || !FirstTick(start, step, tick))
        return;
    dc.SetTextColor(gdi::kWhite);
    // Pixels per second: with right = 699 and a 600 s window, a tick 120 s after the start falls
    // at x 139.
    const double scale = (right - left) / (end - start);
    while (static_cast<double>(tick) < end) {
        const int x = ClampToInt((static_cast<double>(tick) - start) * scale + left);
        QString line1;
        QString line2;
        const bool labelled = TickLabelLines(static_cast<double>(tick), line1, line2);
        const QRect e1 = MeasureText(line1);
        const QRect e2 = MeasureText(line2);
        // Half the width of each line plus one, so each label is centred on its tick.
        const int a1 = e1.width() / 2 + 1;
        const int a2 = e2.width() / 2 + 1;
        // A tick before 1970, or one whose label would overlap the label before it, gets
        // no label and no grid line.
        if (labelled && lastLabelRight < std::min(x - a1, x - a2)) {
            dc.DrawText(line1, x - a1, 2, x + a1, e1.height() + 2, gdi::kCenter | gdi::kNoClip);
            dc.DrawText(line2, x - a2, e1.height() + 3, x + a2, e1.height() + e2.height() + 3,
                        gdi::kCenter | gdi::kNoClip);
            lastLabelRight = std::max(x + a1, x + a2);
            // Grid positions are stored in client x, past the label column, for PaintPicture.
            m_tickPositions.push_back(x + kLabelColumnWidth);
        }
        // The loop stops before tick + step would overflow.
        if (tick > std::numeric_limits<std::int64_t>::max() - step)
            break;
        tick += step;
    }
}

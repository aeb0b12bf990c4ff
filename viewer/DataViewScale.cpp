// The data view's amplitude rules, gain and vertical scaling commands. Every range they
// set goes through NormalizeRange, so a trace always has max >= min + 1.
#include "DataView.h"

#include <QPainter>

#include <optional>

// Sets the range a trace is drawn with. When alsoSaved is true, it also replaces the saved range
// that ApplyGain scales from. The auto rules pass true; gain and the rescale commands pass false,
// so the saved range stays the baseline.
void CDataView::SetRange(CTrace& trace, AmpRange range, bool alsoSaved)
{
    trace.rangeMin = range.min;
    trace.rangeMax = range.max;
    if (alsoSaved) {
        trace.savedMin = range.min;
        trace.savedMax = range.max;
    }
}

AmpExtremes CDataView::ScanExtremes(int traceIndex)
{
    // The extremes do not depend on the columns; the trace's own make the runs those
    // its drawing in this redraw will use.
    return RunsOf(traceIndex, PlotColumns(m_traces[traceIndex]->plot)).Extremes();
}

void CDataView::ScanAmplitudeRange(int traceIndex, int& maximum, int& minimum)
{
    const AmpExtremes extremes = ScanExtremes(traceIndex);
    maximum = extremes.max;
    minimum = extremes.min;
}

// Each displayed trace gets a range from its own extremes. It is either symmetric about zero from
// their magnitude or the normalized min..max.
void CDataView::RangeAuto(bool symmetric)
{
    for (int i = 0; i < m_display.Count(); ++i) {
        const int k = m_display.TraceAt(i);
        const AmpExtremes e = ScanExtremes(k);
        SetRange(*m_traces[k], symmetric ? SymmetricRange(e.Magnitude()) : NormalizeRange(e.min, e.max), true);
    }
}

// The first pass finds the largest magnitude over the displayed traces; the second gives all of
// them that one symmetric range. For example, magnitudes 300 and 1200 both get
// SymmetricRange(1200).
void CDataView::RangeAutoA()
{
    std::int64_t m = 0;
    for (int i = 0; i < m_display.Count(); ++i)
        m = std::max(m, ScanExtremes(m_display.TraceAt(i)).Magnitude());
    for (int i = 0; i < m_display.Count(); ++i)
        SetRange(*m_traces[m_display.TraceAt(i)], SymmetricRange(m), true);
}

void CDataView::RangeAuto1()
{
    if (m_display.Count() == 0)
        return;
    // The first displayed trace's extremes set the range of every displayed trace.
    const AmpExtremes e = ScanExtremes(m_display.TraceAt(0));
    for (int i = 0; i < m_display.Count(); ++i)
        SetRange(*m_traces[m_display.TraceAt(i)], NormalizeRange(e.min, e.max), true);
}

void CDataView::ApplyAmplitudeMode()
{
    switch (m_ampMode) {
    case AMP_AUTO:
        RangeAuto(false);
        break;
    case AMP_AUTO0:
        RangeAuto(true);
        break;
    case AMP_AUTO1:
        RangeAuto1();
        break;
    case AMP_AUTOA:
        RangeAutoA();
        break;
    // Any other mode, such as fixed, keeps the ranges as they are.
    default:
        break;
    }
    // Gain comes after the rule so that it scales the saved ranges the rule has just written.
    ApplyGain();
}

void CDataView::ApplyGain()
{
    // At a gain of exactly 1.0, the current ranges are left as they are and are not reset from the
    // saved ones.
    if (m_display.Count() == 0 || m_gain == 1.0)
        return;
    for (int i = 0; i < m_display.Count(); ++i) {
        CTrace& trace = *m_traces[m_display.TraceAt(i)];
        // Scaling from the saved range, which this call never overwrites, keeps repeated gain
        // changes from compounding.
        SetRange(trace, GainRange({trace.savedMin, trace.savedMax}, m_gain), false);
    }
}

// Changes the range of each display position that pick accepts, then redraws those traces straight
// into the trace bitmap under its lock. Without a bitmap, only the ranges change.
void CDataView::RescaleTraces(const std::function<bool(int)>& pick, AmpRange (*rescale)(AmpRange))
{
    {
        std::lock_guard<std::mutex> lock(m_bitmapLock);
        QPainter painter;
        std::optional<gdi::Dc> dc;
        if (!m_traceBitmap.isNull()) {
            painter.begin(&m_traceBitmap);
            dc.emplace(painter);
            dc->SetOrigin(-kLabelColumnWidth, 0);
        }
        for (int i = 0; i < m_display.Count(); ++i) {
            if (!pick(i))
                continue;
            CTrace& trace = *m_traces[m_display.TraceAt(i)];
            // Starts from the current range, so repeated expands or shifts build on each other.
            SetRange(trace, rescale(RangeOf(trace)), false);
            if (dc)
                DrawTrace(i, *dc, m_axisHeight, trace.plot, trace.strip, m_clientHeight, false);
        }
    }
    update();
}

void CDataView::ExpandVertical()
{
    RescaleTraces([this](int i) { return m_display.IsSelected(i) != 0; }, ExpandRange);
    DrawLabels();
}

void CDataView::ContractVertical()
{
    // Returns when there is no current trace, even though the traces it changes are the selected
    // ones.
    if (m_currentTrace < 0)
        return;
    RescaleTraces([this](int i) { return m_display.IsSelected(i) != 0; }, ContractRange);
    DrawLabels();
}

void CDataView::ShiftDown()
{
    if (m_currentTrace < 0)
        return;
    // Only this display position is shifted and redrawn.
    const int shown = DisplayIndexOfTrace(m_currentTrace);
    RescaleTraces([shown](int i) { return i == shown; }, [](AmpRange r) { return ShiftRange(r, -1); });
}

void CDataView::ShiftUp()
{
    if (m_currentTrace < 0)
        return;
    const int shown = DisplayIndexOfTrace(m_currentTrace);
    RescaleTraces([shown](int i) { return i == shown; }, [](AmpRange r) { return ShiftRange(r, 1); });
}

// The data view's state: loading a table, the channel choice, the traces built from
// it and the time-window commands.
#include "DataView.h"

#include "DataViewDialogs.h"
#include "TextLabel.h"
#include "ViewerApp.h"
#include "controls/UiServices.h"

#include <QPalette>

#include <cmath>
#include <cstdio>
#include <string_view>

// The three seams start as the real channel dialog, set-time dialog and settings read; the setters
// in the header replace them.
CDataView::CDataView(QWidget* parent)
    : QWidget(parent),
      m_chooseChannels(RunChannelDialog),
      m_chooseTimeWindow(RunSetTimeDialog),
      m_readMaxCounts(ReadViewMaxCounts)
{
    // Until the first picture is drawn the view shows its window class's light grey.
    QPalette pal = palette();
    pal.setColor(QPalette::Window, colorFromRef(gdi::kLightGrey));
    setPalette(pal);
    setAutoFillBackground(true);

    // Both readouts have the view as their parent, so Qt deletes them with it; they start hidden.
    m_timeReadout = new CTextLabel(this);
    m_ampReadout = new CTextLabel(this);
    for (CTextLabel* label : {m_timeReadout, m_ampReadout}) {
        label->setGeometry(0, 0, 100, 100);
        label->hide();
    }
    // Room for two text lines, since DrawTickLabels stacks the time of day over the year and day,
    // plus 8 rows of margin; a 13-row font gives 34 rows.
    m_axisHeight = 2 * MeasureText(QStringLiteral("WWW")).height() + 8;
}

CDataView::~CDataView() = default;

// DropRuns only marks the cached runs stale, so m_runCache keeps its size; the window and current
// trace go back to their empty state.
void CDataView::ClearTable()
{
    m_window = DataViewWindow{};
    m_currentTrace = -1;
    m_catalog.Clear();
    m_traces.clear();
    DropRuns();
    m_display.Clear();
    m_segments.Clear();
}

void CDataView::RedrawEmpty()
{
    Render();
    NotifyPreviewRedraw();
}

bool CDataView::LoadWfdisc(const QString& path)
{
    std::FILE* table = std::fopen(path.toLocal8Bit().constData(), "r");
    // The old table is dropped even when the open failed, so a failed load shows an empty view
    // rather than the previous table.
    ClearTable();
    if (!table) {
        uiServices().messageBox(this, QStringLiteral("Wfdisc file open error"), QStringLiteral("Data View"),
                                MB_OK | MB_ICONERROR);
        RedrawEmpty();
        return false;
    }
    // Each row that can be shown feeds both the catalogue, which the channel dialog offers, and
    // the segment list, where BuildTraces later finds each trace's rows.
    ReadWfdiscTable(table, [this](const WfdiscRow& row) {
        if (!RowCanBeShown(row))
            return;
        m_catalog.AddRow(row);
        m_segments.Append(row);
    });
    std::fclose(table);
    m_tablePath = path;
    // On cancel the new table's catalogue and segments stay loaded, but no trace was built, so the
    // redraw shows an empty view.
    if (!SelectChannels()) {
        RedrawEmpty();
        return false;
    }
    return true;
}

bool CDataView::SelectChannels()
{
    // The dialog works on a copy, so a cancel leaves m_catalog as it was.
    CStationCatalog choice;
    choice.CopyFrom(m_catalog);
    if (!m_chooseChannels(this, choice))
        return false;
    m_catalog.CopyFrom(choice);
    // The order matters: the window is computed from the new traces' segments, then limited using
    // their sample rates, before anything is drawn.
    BuildTraces();
    ComputeTimeRange();
    LimitWindow();
    Render();
    NotifyPreviewRedraw();
    return true;
}

void CDataView::BuildTraces()
{
    // Erasing traces shifts indices, and the run cache is indexed by trace, so every cached entry
    // must be marked stale first.
    DropRuns();
    // The current trace is remembered by pointer because erasure shifts indices; the loop at the
    // end finds it again, or leaves -1 if it was removed.
    const CTrace* current = m_currentTrace >= 0 ? m_traces[m_currentTrace].get() : nullptr;
    for (int s = 0; s < m_catalog.StationCount(); ++s) {
        const CStationEntry& station = m_catalog.Station(s);
        for (const CChannelEntry& channel : station.channels) {
            auto same = [&](const std::unique_ptr<CTrace>& t) {
                return t->station == station.name && t->channel == channel.name;
            };
            // A trace that is still selected is kept as it is, ranges included; a new trace gets
            // every segment whose sta and chan match the names exactly, case included.
            auto found = std::find_if(m_traces.begin(), m_traces.end(), same);
            if (!channel.selected) {
                if (found != m_traces.end())
                    m_traces.erase(found);
                continue;
            }
            if (found != m_traces.end())
                continue;
            auto trace = std::make_unique<CTrace>(station.name, channel.name, channel.rate);
            for (int i = 0; i < m_segments.Count(); ++i) {
                const WfdiscRow& row = m_segments.At(i).row();
                if (std::string_view(row.sta) == station.name && std::string_view(row.chan) == channel.name)
                    trace->AddSegment(row);
            }
            m_traces.push_back(std::move(trace));
        }
    }
    // Every remaining trace is shown again in m_traces order, so earlier keep or delete choices
    // are lost.
    m_display.Clear();
    m_currentTrace = -1;
    for (int i = 0; i < TraceCount(); ++i) {
        m_display.Append(i);
        if (m_traces[i].get() == current)
            m_currentTrace = i;
    }
}

void CDataView::ComputeTimeRange()
{
    m_window = DataViewWindow{};
    for (const auto& trace : m_traces)
        for (int i = 0; i < trace->SegmentCount(); ++i)
            AddSegmentToRange(m_window, trace->Segment(i).row().time, trace->Segment(i).row().endtime);
    FinishTimeRange(m_window);
}

void CDataView::LimitWindow()
{
    int limit = m_readMaxCounts();
    // A limit of 0 or less would leave an empty or reversed window.
    if (limit <= 0)
        limit = kDefaultMaxCounts;
    // The start stays put; only the length passes through LimitWindowLength once for each segment
    // of every trace, each call taking the previous result.
    double d = m_window.windowEnd - m_window.windowStart;
    for (const auto& trace : m_traces)
        for (int i = 0; i < trace->SegmentCount(); ++i)
            d = LimitWindowLength(d, trace->Segment(i).row().samprate, limit);
    m_window.windowEnd = m_window.windowStart + d;
}

// Window commands only ask the preview to repaint, while loading and Fit ask it to rebuild.
void CDataView::AfterWindowChange()
{
    Render();
    NotifyPreviewInvalidate();
}

void CDataView::ExpandHorizontal()
{
    if (ScaleWindow(m_window, 2.0 / 3.0))
        AfterWindowChange();
}

void CDataView::ContractHorizontal()
{
    if (ScaleWindow(m_window, 1.5))
        AfterWindowChange();
}

void CDataView::ShiftLeft()
{
    if (ShiftWindow(m_window, -1))
        AfterWindowChange();
}

void CDataView::ShiftRight()
{
    if (ShiftWindow(m_window, 1))
        AfterWindowChange();
}

void CDataView::SetTimeWindow()
{
    // The dialog takes whole seconds, truncated toward zero: a start of 100.7 and a length of 59.9
    // are offered as 100 and 59.
    double start = std::trunc(m_window.windowStart);
    double duration = std::trunc(m_window.windowEnd - m_window.windowStart);
    if (!m_chooseTimeWindow(this, start, duration))
        return;
    // The chosen window is used as given, without LimitWindow, and the preview is not notified.
    m_window.windowStart = start;
    m_window.windowEnd = start + duration;
    Render();
}

void CDataView::Fit()
{
    ComputeTimeRange();
    Render();
    NotifyPreviewRedraw();
}

void CDataView::KeepSelected()
{
    m_display.KeepSelected();
    Render();
}

void CDataView::DeleteSelected()
{
    m_display.DeleteSelected();
    Render();
}

void CDataView::ShowAllTraces()
{
    m_display.Clear();
    for (int i = 0; i < TraceCount(); ++i)
        m_display.Append(i);
    Render();
}

void CDataView::SelectAllTraces()
{
    // Selection marks are painted by PaintPicture on top of the bitmaps, so a repaint is enough
    // here.
    m_display.SelectAll();
    update();
}

void CDataView::UnselectAllTraces()
{
    m_display.UnselectAll();
    update();
}

void CDataView::SetAmpMode(int mode)
{
    m_ampMode = mode;
    Render();
}

int CDataView::ToggleClip()
{
    m_clipOff = !m_clipOff;
    Render();
    return m_clipOff ? 1 : 0;
}

void CDataView::ToggleInvert()
{
    m_invert = !m_invert;
    Render();
}

void CDataView::SetGain(double factor, int how)
{
    // Any other how leaves the gain unchanged but still redraws.
    if (how == 0) {
        m_gain = 1.0;
    } else if (how == 1) {
        // A gain of 0, below 0 or not finite would flatten, mirror or blow up every
        // range; such a step leaves the gain as it is.
        const double gain = m_gain * factor;
        if (std::isfinite(gain) && gain > 0)
            m_gain = gain;
    }
    Render();
}

void CDataView::SetFilter(int index)
{
    m_filterIndex = index;
    Render();
}

double CDataView::TimeAt(int x) const
{
    // With W = 800 the window spans 699 columns.
    return TimeAtColumn(m_window, x, Width() - kLabelColumnWidth - 1);
}

int CDataView::HitTestLabel(int x, int yb) const
{
    // Only x from 1 to 100 counts, and yb is measured upward like the plot rows; the first display
    // entry whose plot holds it wins.
    if (x > kLabelColumnWidth || x <= 0)
        return -1;
    for (int i = 0; i < m_display.Count(); ++i) {
        const int k = m_display.TraceAt(i);
        if (k < 0 || k >= TraceCount())
            continue;
        const TraceBox& plot = m_traces[k]->plot;
        if (plot.bottom <= yb && yb <= plot.top)
            return i;
    }
    return -1;
}

void CDataView::ClickLabel(int displayIndex)
{
    m_display.ToggleSelection(displayIndex);
    const int trace = m_display.TraceAt(displayIndex);
    // Only the label column, plus 5 columns, is repainted, since that is where the marks are; the
    // preview is rebuilt only when the current trace changes.
    update(0, 0, kLabelColumnWidth + 5, m_clientHeight);
    if (trace >= 0 && trace != m_currentTrace) {
        m_currentTrace = trace;
        NotifyPreviewRedraw();
    }
}

// The viewer's data view: everything a loaded wfdisc table becomes (catalogue, segment
// list, traces, display list, time window, display settings) and its pictures. All
// drawing goes into off-screen bitmaps (trace area, label column, time axis) that are
// swapped in under the bitmap lock; painting only copies them and adds the selection
// marks and the dotted time grid.
//
// Geometry: W and H are the client width and height; the label column is x 0 to 99,
// the trace area x 100 to W - 1, the time axis a band of AxisHeight() rows at the
// bottom. Trace geometry counts y upward from the bottom; a y is drawn at row H - y.
#pragma once

#include "controls/GdiDc.h"
#include "viewer/model/DataViewAmplitude.h"
#include "viewer/model/DataViewTime.h"
#include "DataViewTrace.h"
#include "viewer/model/DisplayList.h"
#include "viewer/model/StationCatalog.h"
#include "viewer/model/Trace.h"
#include "viewer/model/WfdiscSegment.h"
#include "viewer/model/WorkerPool.h"

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

class CTextLabel;

// The two lines of a time-axis label: "hh:mm:ss" over year and day of year ("yyyyddd").
// False before 1970, where a tick gets no label.
bool TickLabelLines(double tick, QString& timeOfDay, QString& yearDay);

// Amplitude modes of the AMP menu.
enum AmpMode : int {
    AMP_FIXED = 0,  // ranges are left as they are
    AMP_AUTO = 1,   // each trace its own extremes in the window
    AMP_AUTO0 = 2,  // each trace -m..m, m its own largest magnitude
    AMP_AUTO1 = 3,  // every trace the extremes of display entry 0's trace
    AMP_AUTOA = 4,  // every trace -m..m, m the largest magnitude of all
};

// State of the mouse and key handlers: crosshair, zoom bands, panning, label drag.
struct DataViewMouseState {
    int crosshairX = -1;  // -1: no crosshair drawn
    int crosshairY = -1;
    bool labelDrag = false;
    int lastDraggedLabel = -1;
    int bandStartX = 0;
    int bandStartY = 0;
    int bandDisplayIndex = 0;
    bool timeZoomIn = false;
    bool timeZoomOut = false;
    bool ampZoomIn = false;
    bool ampZoomOut = false;
    bool panning = false;
    int bandEdgeX = 0;
    int bandEdgeY = 0;
    int panStartX = 0;
    int panStartY = 0;
};

class CDataView : public QWidget {
    Q_OBJECT
public:
    // Runs the channel dialog on a copy of the catalogue; true when it ended with OK,
    // the copy then holding the user's choice.
    using ChannelChooser = std::function<bool(QWidget* parent, CStationCatalog& catalog)>;
    // Runs the set-time dialog from a start and a duration in whole seconds; true on OK
    // with the chosen start and duration (seconds) written back.
    using TimeWindowChooser = std::function<bool(QWidget* parent, double& start, double& duration)>;
    // Reads the sample-count limit (MAXCOUNTS) afresh.
    using MaxCountsReader = std::function<int()>;

    explicit CDataView(QWidget* parent = nullptr);
    ~CDataView() override;

    void SetChannelChooser(ChannelChooser chooser) { m_chooseChannels = std::move(chooser); }
    void SetTimeWindowChooser(TimeWindowChooser chooser) { m_chooseTimeWindow = std::move(chooser); }
    void SetMaxCountsReader(MaxCountsReader reader) { m_readMaxCounts = std::move(reader); }

    // --- the frame's commands ---------------------------------------------------------

    // Loads a table, then runs the channel dialog. False when the file did not open (the
    // user was told) or the dialog was cancelled; the view is then drawn anew, empty.
    bool LoadWfdisc(const QString& path);
    // Runs the channel dialog; on OK rebuilds the traces and the window and redraws.
    // Returns whether it ended with OK.
    bool SelectChannels();
    void ExpandHorizontal();
    void ContractHorizontal();
    void ShiftLeft();
    void ShiftRight();
    void SetTimeWindow();
    void Fit();
    void KeepSelected();
    void DeleteSelected();
    void ShowAllTraces();
    void SelectAllTraces();
    void UnselectAllTraces();
    void SetAmpFixed() { m_ampMode = AMP_FIXED; }
    void SetAmpAuto() { SetAmpMode(AMP_AUTO); }
    void SetAmpAuto0() { SetAmpMode(AMP_AUTO0); }
    void SetAmpAuto1() { SetAmpMode(AMP_AUTO1); }
    void SetAmpAutoA() { SetAmpMode(AMP_AUTOA); }
    // Flips clipping and redraws; returns 1 when clipping is now off.
    int ToggleClip();
    void ToggleInvert();
    // how 0: gain 1.0; how 1: gain times factor; then a full redraw.
    void SetGain(double factor, int how);
    void SetFilter(int index);
    void ExpandVertical();
    void ContractVertical();
    void ShiftDown();
    void ShiftUp();

    // --- steps, also used by the mouse handlers, the preview strip and the printout ---

    void BuildTraces();
    void ComputeTimeRange();
    void LimitWindow();
    int LayoutTraces();
    void Render();
    // Draws display entry i into dc in the view's coordinates (the caller sets the
    // origin): a yellow trace on screen, black when printing, where the screen with
    // clipping on first clears the strip.
    void DrawTrace(int displayIndex, gdi::Dc& dc, int axisHeight, const TraceBox& plot, const TraceBox& strip,
                   int height, bool printing);
    void RedrawTrace(int displayIndex);
    void ApplyAmplitudeMode();
    // The extremes of trace k inside the window as drawn (inverted, filtered values
    // truncated to integers); -1 .. 1 when no sample lies in the window.
    void ScanAmplitudeRange(int traceIndex, int& maximum, int& minimum);
    void ApplyGain();
    void DrawLabels();
    void DrawLabel(int displayIndex, gdi::Dc& dc);
    void DrawSelectionMark(int displayIndex, gdi::Dc& dc);
    void DrawTimeAxis(double start, double end);
    // Labels every whole second of start..end divisible by the tick step that does not
    // overlap the label before it, and records their client x as the grid's ticks.
    void DrawTickLabels(gdi::Dc& dc, double start, double end, int left, int right);
    std::int64_t TickStep() const;
    // The extent of one line of text in the viewer's font, from (0, 0).
    QRect MeasureText(const QString& text) const;

    // The display entry whose plot rows hold yb when 0 < x <= 100, else -1.
    int HitTestLabel(int x, int yb) const;
    // A click on a label marks or unmarks it and makes its trace the current one.
    void ClickLabel(int displayIndex);

    // The time under trace-area column x (the window spans W - 101 pixels).
    double TimeAt(int x) const;

    // --- state ---------------------------------------------------------------------

    DataViewWindow& Window() { return m_window; }
    const DataViewWindow& Window() const { return m_window; }
    int TraceCount() const { return static_cast<int>(m_traces.size()); }
    CTrace& TraceAt(int index) { return *m_traces[index]; }
    CDisplayList& DisplayList() { return m_display; }
    const CDisplayList& DisplayList() const { return m_display; }
    CStationCatalog& Catalog() { return m_catalog; }
    const CWfdiscSegmentList& Segments() const { return m_segments; }
    int CurrentTrace() const { return m_currentTrace; }
    double Gain() const { return m_gain; }
    int AmpModeValue() const { return m_ampMode; }
    int FilterIndex() const { return m_filterIndex; }
    bool ClippingOff() const { return m_clipOff; }
    bool Inverted() const { return m_invert; }
    int AxisHeight() const { return m_axisHeight; }
    int ClientRight() const { return m_clientRight; }
    int ClientHeight() const { return m_clientHeight; }
    int TraceAreaLeft() const { return m_traceAreaLeft; }
    int TraceAreaRight() const { return m_traceAreaRight; }
    const QString& TablePath() const { return m_tablePath; }
    const std::vector<int>& TickPositions() const { return m_tickPositions; }
    DataViewMouseState& Mouse() { return m_mouse; }
    CTextLabel* TimeReadout() const { return m_timeReadout; }
    CTextLabel* AmpReadout() const { return m_ampReadout; }

    // Copies of the bitmaps, taken under the lock.
    QImage TraceBitmap() const;
    QImage LabelBitmap() const;
    QImage AxisBitmap() const;
    // Replaces the pan bitmap (the middle-button drag's picture) under the lock.
    void SetPanBitmap(QImage bitmap);

    // Paints the picture the screen shows: bitmaps, selection marks and time grid.
    void PaintPicture(QPainter& painter);

    // Command 10000 and 10001 to the frame (the preview strip's rebuild and repaint).
    void NotifyPreviewRedraw() { emit previewRedrawRequested(); }
    void NotifyPreviewInvalidate() { emit previewInvalidateRequested(); }

signals:
    // Command 10000 to the frame: rebuild the preview strip's bitmap.
    void previewRedrawRequested();
    // Command 10001 to the frame: repaint the preview strip.
    void previewInvalidateRequested();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void ClearTable();
    void RedrawEmpty();
    void SetAmpMode(int mode);
    void AfterWindowChange();
    void SetRange(CTrace& trace, AmpRange range, bool alsoSaved);
    AmpRange RangeOf(const CTrace& trace) const { return {trace.rangeMin, trace.rangeMax}; }
    int DisplayIndexOfTrace(int traceIndex) const;
    SampleWalk Walk() const;
    // The columns trace samples fall in when drawn into plot over the window.
    ColumnMap PlotColumns(const TraceBox& plot) const;
    // Trace k's runs for the view's walk in these columns, read afresh only when the
    // walk or the columns changed since the last redraw began.
    const SampleRuns& RunsOf(int traceIndex, const ColumnMap& columns);
    // Makes the runs of every displayed trace in its plot's columns, the traces side by
    // side on the worker threads; the scan and the drawing of a redraw then find them.
    void CollectShownRuns();
    // Forgets every trace's runs, so the next scan or drawing reads the samples.
    void DropRuns();
    AmpExtremes ScanExtremes(int traceIndex);
    // Draws display entries chosen by `pick` with new ranges into the trace bitmap.
    void RescaleTraces(const std::function<bool(int)>& pick, AmpRange (*rescale)(AmpRange));
    void DrawTraceIntoBitmap(int displayIndex);
    // DrawTrace with a polyline of the caller's; the strips drawn side by side each
    // have their own.
    void DrawTraceWith(TracePolyline& polyline, int displayIndex, gdi::Dc& dc, int axisHeight, const TraceBox& plot,
                       const TraceBox& strip, int height, bool printing);
    // Whether every displayed trace draws only inside its own strip's rows, so the
    // strips can be drawn side by side.
    bool StripsKeepApart() const;
    // Draws every displayed trace into the trace bitmap, the strips on the worker
    // threads; the picture is that of drawing them one after the other.
    void DrawStripsSideBySide();
    void RangeAuto(bool symmetric);
    void RangeAutoA();
    void RangeAuto1();
    int Width() const { return m_clientRight + 1; }

    // Bitmaps and the lock that guards every swap, drawing into and painting from them.
    mutable std::mutex m_bitmapLock;
    QImage m_traceBitmap;
    QImage m_labelBitmap;
    QImage m_axisBitmap;
    QImage m_panBitmap;

    std::vector<std::unique_ptr<CTrace>> m_traces;
    std::vector<int> m_tickPositions;  // client x of the labelled ticks
    CWfdiscSegmentList m_segments;
    int m_clientRight = 0;
    int m_clientHeight = 0;
    double m_gain = 1.0;
    DataViewWindow m_window;
    int m_currentTrace = -1;
    CStationCatalog m_catalog;
    bool m_clipOff = false;
    bool m_invert = false;
    int m_ampMode = AMP_AUTO;
    int m_axisHeight = 0;
    QString m_tablePath;
    CTextLabel* m_timeReadout = nullptr;
    CTextLabel* m_ampReadout = nullptr;
    CDisplayList m_display;
    int m_traceAreaLeft = kLabelColumnWidth;
    int m_traceAreaRight = 0;
    int m_filterIndex = -1;
    DataViewMouseState m_mouse;
    TracePolyline m_polyline;  // reused for every trace drawn, so drawing does not allocate
    std::vector<TracePolyline> m_stripPolylines;  // one per strip drawn side by side, kept likewise
    // Per trace index: the runs of its last scan or drawing and what they were made for.
    struct RunCache {
        bool valid = false;
        SampleWalk walk;
        ColumnMap columns;
        SampleRuns runs;
        // Reads the trace's samples afresh unless the runs were made for walk and columns.
        const SampleRuns& Refresh(CTrace& trace, const SampleWalk& walk, const ColumnMap& columns);
    };
    std::vector<RunCache> m_runCache;
    // Collects the runs of several traces at once; touches no widget.
    WorkerPool m_workers;

    ChannelChooser m_chooseChannels;
    TimeWindowChooser m_chooseTimeWindow;
    MaxCountsReader m_readMaxCounts;
};

// The trace window: one band per displayed channel above a time-axis strip.  It owns
// the channels of a run and the acquisition that feeds them, draws everything into an
// off-screen bitmap under the data lock at each refresh, swaps it in under the bitmap
// lock, and only copies it when it paints.  Whoever holds both locks takes the bitmap
// lock first.
#pragma once

#include "display/StrokePainter.h"
#include "display/model/TraceData.h"
#include "display/model/TraceGeometry.h"

#include <QImage>
#include <QSize>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

struct DisplayContext;
class AcquisitionUi;
class CAcquisition;

namespace gdi {
class Dc;
}

class CTraceWnd : public QWidget {
    Q_OBJECT
public:
    CTraceWnd(DisplayContext& context, QWidget* parent = nullptr);
    // A run still going is stopped and its thread joined before the channels go.
    ~CTraceWnd() override;

    // Builds the channels from the selected channels of the station list, sets the run
    // flag and starts the acquisition.  False when its thread cannot be started: the
    // run flag is cleared and the channels are gone again.
    bool StartAcquisition(AcquisitionUi& ui);
    // The run flag has just been cleared: the acquisition cuts its waits short.
    void WakeAcquisition();
    // Waits for the acquisition thread to end (command 556 has arrived).
    void JoinAcquisition();
    // Deletes the channels and the picture; only after the thread has ended.
    void StopAcquisition();
    bool AcquisitionStarted() const { return m_acquisition != nullptr; }

    // One refresh: the time windows advance to the clock minus the delay, old packets
    // are dropped, and everything is drawn anew.
    void Refresh();
    void Redraw();
    void ClearBitmap();

    // The vertical scaling commands.  Fit, Expand and Contract act on every channel while
    // Shift is held, otherwise on the selected one; Shift up and down always on the
    // selected one.  The bitmap is changed in place.
    void FitVertical(FitMode mode);
    void ExpandVertical();
    void ContractVertical();
    void ShiftGraphUp();
    void ShiftGraphDown();

    // Whether the Shift key is down; tests put their own answer in.
    void SetShiftKeyQuery(std::function<bool()> query) { m_shiftHeld = std::move(query); }

    // The size of a text in the window's font.
    static QSize MeasureText(const QString& text);

    CTraceData& Data() { return m_data; }
    const CTraceData& Data() const { return m_data; }
    int AxisHeight() const { return m_axisHeight; }
    // A copy of the picture and the labelled ticks' positions, as painting sees them.
    QImage Bitmap() const;
    std::vector<int> TickPositions() const;

signals:
    // A click selected a channel (command 555, "Update view").
    void updateView();
    // The read-out under the mouse, for the status bar.
    void statusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    // Drawing, with the data lock held by the caller.
    void DrawTimeAxis(gdi::Dc& dc, int width, int height, std::vector<int>& ticks);
    void DrawStartTimeLabel(gdi::Dc& dc, int height);
    void DrawTimeTick(gdi::Dc& dc, int x, std::int64_t second, int height, std::vector<int>& ticks);
    void DrawChannel(gdi::Dc& dc, int index, int height);
    // A scaling command on the selected channel, or on all while Shift is held.
    void ScaleChannels(const std::function<void(CTraceChannel&)>& scale, bool shiftActsOnAll);

    DisplayContext& m_context;
    CTraceData m_data;
    std::unique_ptr<CAcquisition> m_acquisition;
    std::function<bool()> m_shiftHeld;
    int m_axisHeight;
    int m_layoutHeight = 0;  // client height the bands were last laid out for
    int m_lastLabelEdge = 0;

    mutable std::mutex m_bitmapLock;
    QImage m_bitmap;
    std::vector<int> m_tickPositions;  // of the picture in m_bitmap

    // Kept between drawings so that a redraw allocates nothing once they have grown.
    CStrokeList m_strokes;
    CStrokePainter m_strokePainter;
    std::vector<GapBox> m_gaps;
    std::vector<AxisTick> m_ticks;
};

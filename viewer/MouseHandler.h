// Direct manipulation in the data view: clicks and drags over the labels mark traces, a
// plain click moves the time window, Shift or Ctrl with the left or right button start
// zoom bands in time or amplitude, the middle button drags the traces sideways, the
// mouse position is reported in the status bar, and with Scroll Lock on a dotted
// crosshair follows the mouse with two small read-outs, which go with it when Scroll
// Lock goes off. Esc cancels pending bands.
//
// The handler watches the view's events. Rubber bands and the crosshair are state
// painted over the view's picture at the end of every paint (inverted, or XOR-ed), so
// nothing is drawn outside painting. The state itself lives in the view (Mouse()).
#pragma once

#include <QObject>
#include <QString>
#include <QTimer>

#include <functional>

class CDataView;
class QPainter;

class CDataViewMouse : public QObject {
    Q_OBJECT
public:
    // Texts for the frame's status read-out.
    using StatusSink = std::function<void(const QString&)>;

    // Watches `view` (which must outlive nothing of this handler: it is its child).
    CDataViewMouse(CDataView* view, StatusSink status);

    // Handlers, with client coordinates; shift/ctrl are the keys held at the event.
    void OnLButtonDown(bool shift, bool ctrl, int x, int y);
    void OnLButtonUp();
    void OnRButtonDown(bool shift, bool ctrl, int x, int y);
    void OnMButtonDown(int x, int y);
    void OnMButtonUp(int x, int y);
    void OnMouseMove(bool leftHeld, bool middleHeld, int x, int y);
    void OnChar(int character);
    // Shift was released, or Scroll Lock went off: the crosshair and its read-outs go.
    void RemoveCrosshair();
    // Removes the crosshair when Scroll Lock is off; asked while a crosshair is shown.
    void CheckScrollLock();

    bool BandPending() const;
    // The display entry whose plot area holds (x, yb), -1 if none.
    int HitTestTrace(int x, int yb) const;

    // Inverted bands and the XOR crosshair over the view's picture.
    void PaintOverlay(QPainter& painter) const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    int Yb(int y) const;
    int ViewWidth() const;
    void EndPendingBand(int x, int yb);
    // Ends a pending band of that kind at the press's column or row; each does nothing
    // unless its band is pending.
    void EndTimeBand(bool zoomOut, int x);
    void EndAmpBand(bool zoomOut, int yb);
    void ClearBands();
    void MoveWindow(int x, bool later);
    void RedrawWindow();
    void RescaleBandTrace(const struct AmpRange& range);
    void PreparePanBitmap();
    void DrawPanPreview(int dx);
    void ReportPosition(int x, int yb);
    void TrackCursor(bool leftHeld, int x, int yb);
    void HideReadouts();

    CDataView* m_view;
    StatusSink m_status;
    // A middle press in the view began the drag now under way (a drag that came in
    // from elsewhere has no start to measure from).
    bool m_middlePressed = false;
    // Runs while a crosshair is shown.
    QTimer m_scrollLockWatch;
};

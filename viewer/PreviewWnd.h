// The narrow strip under the data view that shows the whole data range at once: a
// miniature of the view's current trace and a dotted frame where the time window lies
// in it. A click moves the window there; the mouse position is reported in the status
// bar. The strip reads the view's state and changes only its time window.
//
// Geometry: W and H are the client size; the plot area runs from x 4 to W - 4 and from
// y 4 to H - 4, y counted upward and drawn at row H - y.
#pragma once

#include "viewer/model/TraceRuns.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <mutex>

class CDataView;

class CPreviewWnd : public QWidget {
    Q_OBJECT
public:
    using StatusSink = std::function<void(const QString&)>;

    CPreviewWnd(CDataView* view, StatusSink status, QWidget* parent = nullptr);

    // Rebuilds the picture (command 10000 of the view).
    void Render();

    // The picture as last rendered, and the miniature's range.
    QImage Bitmap() const;
    int MiniatureMax() const { return m_max; }
    int MiniatureMin() const { return m_min; }

    // The time under column x: the data range spread over the plot area.
    double TimeAt(int x) const;
    // The column of time t, rounded.
    int ColumnOf(double t) const;

    // A click at column x centres the window there, kept inside the data range.
    void OnLButtonUp(int x);
    void OnMouseMove(int x, int y);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    ColumnMap Columns() const;
    void DrawTrace(QPainter& painter);
    void DrawWindowMarker(QPainter& painter);

    mutable std::mutex m_lock;  // held while the picture is swapped or copied
    QImage m_bitmap;
    CDataView* m_view;
    StatusSink m_status;
    std::int32_t m_max = 0;
    std::int32_t m_min = 0;
    SampleRuns m_runs;  // kept, so a redraw allocates nothing once they have grown
};

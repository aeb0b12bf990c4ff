// The strip under the trace window that shows the whole buffered window at once: the
// selected channel's trace on a scale of its own and a white outline of the part the
// trace window shows.  A click moves the displayed window there; the mouse position
// goes to the status bar as a time.
#pragma once

#include "display/StrokePainter.h"
#include "display/model/TraceStrokes.h"

#include <QImage>
#include <QString>
#include <QWidget>

#include <mutex>

struct DisplayContext;
class CTraceWnd;

class COverviewWnd : public QWidget {
    Q_OBJECT
public:
    COverviewWnd(DisplayContext& context, CTraceWnd* traceWnd, QWidget* parent = nullptr);

    // Draws the strip anew; only while a run is active.
    void Redraw();
    // Drops the picture (the end of a run).
    void Clear();

    void OnLButtonUp(int x);
    void OnMouseMove(int x);

    QImage Bitmap() const;

signals:
    void statusText(const QString& text);

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;

private:
    DisplayContext& m_context;
    CTraceWnd* m_traceWnd;
    mutable std::mutex m_lock;  // guards the bitmap
    QImage m_bitmap;
    CStrokeList m_strokes;
    CStrokePainter m_strokePainter;
};

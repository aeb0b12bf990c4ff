// The data-processing window "DBPick ;-)": the channels of the running display over a
// time window of its own, one band per channel with its label box and trace, and a
// time axis that marks seconds, minutes or hours.  It takes the trace window's
// channels and displayed window when it is built and then moves only when clicked: a
// left click in the traces makes the time under it the start, a right click moves the
// window back by as much, a left click in the label column selects a band.  Its
// items carry no packets: band i shows whatever channel i of the trace window holds
// at the time of drawing.
#pragma once

#include "display/StrokePainter.h"
#include "display/model/DBPickGeometry.h"

#include <QImage>
#include <QWidget>

#include <mutex>
#include <vector>

struct DisplayContext;
class CTraceWnd;

namespace gdi {
class Dc;
}

class CDBPickView : public QWidget {
    Q_OBJECT
public:
    // A top-level window over the trace window, deleted when it is closed.
    CDBPickView(DisplayContext& context, CTraceWnd* traceWnd);

    // An item for every channel of the trace window, in its order, with its names
    // and rate; the trace window's displayed window; item 0 selected; then Redraw.
    void BuildFromDisplay();
    // Draws everything into a new bitmap under the trace window's data lock and swaps
    // it in under the window's own lock.
    void Redraw();

    void OnLButtonUp(int x, int y);
    void OnRButtonUp(int x, int y);

    const ChannelList& Items() const { return m_items; }
    double Start() const { return m_start; }
    double End() const { return m_end; }
    int SelectedItem() const { return m_selected; }
    QImage Bitmap() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    void DrawTimeAxis(gdi::Dc& dc, int width, int height);
    void DrawItem(gdi::Dc& dc, int index, int height);

    DisplayContext& m_context;
    CTraceWnd* m_traceWnd;
    ChannelList m_items;  // the user-interface thread's own
    double m_start = 0;
    double m_end = 0;
    int m_selected = -1;
    int m_lastLabelEdge = 0;
    int m_layoutHeight = 0;  // client height the items were last laid out for

    mutable std::mutex m_lock;  // guards the bitmap
    QImage m_bitmap;

    // Kept between drawings so that a redraw allocates nothing once they have grown.
    CStrokeList m_strokes;
    CStrokePainter m_strokePainter;
    std::vector<GapBox> m_gaps;
    std::vector<PickTick> m_ticks;
};

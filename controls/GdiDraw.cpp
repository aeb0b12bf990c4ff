/*
 * Carries out the GDI pixel rules on a QPainter: CGdiLine steps a current position and draws each
 * segment without its end pixel, FrameRect draws a one-pixel frame inside a rectangle, and
 * DrawFocusRect inverts a dotted border.
 */
#include "controls/GdiDraw.h"

#include <QPainter>
#include <algorithm>
#include <cstdlib>

void CGdiLine::LineTo(int x, int y)
{
    const QPoint end(x, y);
    const int dx = end.x() - m_pos.x();
    const int dy = end.y() - m_pos.y();
    if (dx != 0 || dy != 0) {
        // Step back one pixel along the longer axis, where the line's last
        // pixel lies, and fill the rest as a one-pixel-wide run.
        QPoint last = end;
        // The end pixel is dropped along the longer axis; e.g. (0,0) to (10,3) draws up to (9,3).
        if (std::abs(dx) >= std::abs(dy))
            last.rx() -= dx > 0 ? 1 : -1;
        else
            last.ry() -= dy > 0 ? 1 : -1;
        // Axis-aligned runs are filled as rectangles; e.g. (2,5) to (2,0) fills x 2, y 1 to 5,
        // since QRect(from, to) includes both corners.
        if (dx == 0 || dy == 0) {
            const QPoint from(std::min(m_pos.x(), last.x()), std::min(m_pos.y(), last.y()));
            const QPoint to(std::max(m_pos.x(), last.x()), std::max(m_pos.y(), last.y()));
            m_painter->fillRect(QRect(from, to), m_painter->pen().color());
        } else {
            // save and restore give the caller back its pen width and antialiasing hint.
            m_painter->save();
            QPen pen = m_painter->pen();
            pen.setWidth(0);
            m_painter->setPen(pen);
            m_painter->setRenderHint(QPainter::Antialiasing, false);
            m_painter->drawLine(m_pos, last);
            m_painter->restore();
        }
    }
    m_pos = end;
}

void FrameRect(QPainter* painter, const QRect& rect, const QColor& color)
{
    if (rect.isEmpty())
        return;
    // right() and bottom() are the last pixels inside rect, so the frame stays within it.
    painter->fillRect(QRect(rect.left(), rect.top(), rect.width(), 1), color);
    painter->fillRect(QRect(rect.left(), rect.bottom(), rect.width(), 1), color);
    painter->fillRect(QRect(rect.left(), rect.top(), 1, rect.height()), color);
    painter->fillRect(QRect(rect.right(), rect.top(), 1, rect.height()), color);
}

void DrawFocusRect(QPainter* painter, const QRect& rect)
{
    if (rect.isEmpty())
        return;
    painter->save();
    painter->setCompositionMode(QPainter::RasterOp_NotDestination);
    painter->setPen(Qt::NoPen);
    // Walk the border once; every other pixel is inverted, corners counted once.
    auto dot = [&](int x, int y) {
        // Pixels whose x + y has the top-left's parity are inverted, so the top-left pixel always
        // is.
        if (((x + y) & 1) == ((rect.left() + rect.top()) & 1))
            painter->fillRect(QRect(x, y, 1, 1), Qt::black);
    };
    for (int x = rect.left(); x <= rect.right(); ++x) {
        dot(x, rect.top());
        // A one-row or one-column rect would otherwise invert the same pixels twice and cancel
        // them.
        if (rect.bottom() != rect.top())
            dot(x, rect.bottom());
    }
    for (int y = rect.top() + 1; y < rect.bottom(); ++y) {
        dot(rect.left(), y);
        if (rect.right() != rect.left())
            dot(rect.right(), y);
    }
    painter->restore();
}

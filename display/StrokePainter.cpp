/*
 * Splits a stroke list's pixel runs into one batch of lines and one batch of points, a run that
 * starts and ends on the same pixel becoming a point. It draws both batches with a one-pixel pen
 * without antialiasing, restoring the painter's state afterwards.
 */
#include "display/StrokePainter.h"

#include "controls/GdiDraw.h"

#include <QPainter>

void CStrokePainter::Play(QPainter& painter, const CStrokeList& strokes, std::uint32_t colour)
{
    strokes.PixelRuns(m_runs);
    m_lines.clear();
    m_points.clear();
    for (const PixelRun& run : m_runs) {
        if (run.x0 == run.x1 && run.y0 == run.y1)
            m_points.emplace_back(run.x0, run.y0);
        else
            m_lines.emplace_back(run.x0, run.y0, run.x1, run.y1);
    }
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    // A pen width of 0 is cosmetic: one pixel wide whatever the painter's transform.
    painter.setPen(QPen(colorFromRef(colour), 0));
    painter.drawLines(m_lines.data(), static_cast<int>(m_lines.size()));
    painter.drawPoints(m_points.data(), static_cast<int>(m_points.size()));
    painter.restore();
}

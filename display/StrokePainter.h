// Draws a trace's strokes in one pass: their pixel runs as one batch of one-pixel
// lines, so that thousands of columns cost one call rather than one each.
#pragma once

#include "display/model/TraceStrokes.h"

#include <QLine>
#include <QPoint>

#include <cstdint>
#include <vector>

class QPainter;

class CStrokePainter {
public:
    // Draws the strokes in the colour reference (0x00BBGGRR).
    void Play(QPainter& painter, const CStrokeList& strokes, std::uint32_t colour);

private:
    // Kept between drawings so that a redraw allocates nothing once they have grown.
    std::vector<PixelRun> m_runs;
    std::vector<QLine> m_lines;
    std::vector<QPoint> m_points;
};

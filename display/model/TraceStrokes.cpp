/*
 * Builds a trace's drawing steps one point at a time and turns them into pixel runs. Add keeps
 * joined points that share a pixel column as one pending span; FlushColumn writes that span as a
 * Column and then a Move to the span's last point, so the next Line starts where the samples left
 * off. Finish must run before the ops are read. PixelRuns replays the ops with a pen position.
 */
#include "display/model/TraceStrokes.h"

#include <algorithm>
#include <cstdlib>

void CStrokeList::Clear()
{
    m_ops.clear();
    m_open = false;
}

void CStrokeList::Add(int x, int row, bool joined)
{
    // A joined point in the open column only widens the pending span: rows 10, 4, 7 at one x give
    // span 4 to 10, with the line going on from row 7.
    if (m_open && joined && x == m_x) {
        m_low = std::min(m_low, row);
        m_high = std::max(m_high, row);
        m_last = row;
        return;
    }
    FlushColumn();
    // After Clear or Finish nothing is open, so the first point is a Move even when joined.
    m_ops.push_back({joined && m_open ? StrokeOp::Line : StrokeOp::Move, x, row, row});
    m_open = true;
    m_x = x;
    m_low = m_high = m_last = row;
}

void CStrokeList::Finish()
{
    FlushColumn();
    m_open = false;
}

void CStrokeList::FlushColumn()
{
    // A one-row span adds nothing; the line already reached that pixel.
    if (!m_open || m_low == m_high)
        return;
    m_ops.push_back({StrokeOp::Column, m_x, m_low, m_high});
    // The line goes on from the column's last point.
    m_ops.push_back({StrokeOp::Move, m_x, m_last, m_last});
    // A second flush of the same column then writes nothing.
    m_low = m_high = m_last;
}

void CStrokeList::PixelRuns(std::vector<PixelRun>& runs) const
{
    runs.clear();
    int penX = 0;
    int penY = 0;
    for (const StrokeOp& op : m_ops) {
        switch (op.kind) {
        case StrokeOp::Move:
            break;
        case StrokeOp::Column:
            runs.push_back({op.x, op.y, op.x, op.y2});
            break;
        case StrokeOp::Line: {
            const int dx = op.x - penX;
            const int dy = op.y - penY;
            if (dx == 0 && dy == 0)
                break;
            int lastX = op.x;
            int lastY = op.y;
            // The end pixel is dropped by stepping back along the longer axis, ties going to x:
            // pen (0,0) to (5,2) gives run (0,0)-(4,2).
            if (std::abs(dx) >= std::abs(dy))
                lastX -= dx > 0 ? 1 : -1;
            else
                lastY -= dy > 0 ? 1 : -1;
            runs.push_back({penX, penY, lastX, lastY});
            break;
        }
        }
        // A column leaves the pen where it was; the move after it puts it on the column.
        if (op.kind != StrokeOp::Column) {
            penX = op.x;
            penY = op.y;
        }
    }
}

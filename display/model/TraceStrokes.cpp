#include "display/model/TraceStrokes.h"

#include <algorithm>

void CStrokeList::Clear()
{
    m_ops.clear();
    m_open = false;
}

void CStrokeList::Add(int x, int row, bool joined)
{
    if (m_open && joined && x == m_x) {
        m_low = std::min(m_low, row);
        m_high = std::max(m_high, row);
        m_last = row;
        return;
    }
    FlushColumn();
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
    if (!m_open || m_low == m_high)
        return;
    m_ops.push_back({StrokeOp::Column, m_x, m_low, m_high});
    // The line goes on from the column's last point.
    m_ops.push_back({StrokeOp::Move, m_x, m_last, m_last});
    m_low = m_high = m_last;
}

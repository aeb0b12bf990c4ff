/*
 * Turns a trace's samples, one at a time or as whole runs, into a list of pen steps that Paint
 * replays. All samples in one pixel column become a single vertical stroke from the column's
 * smallest to its largest row. A line joins each column to the next unless a time gap breaks the
 * run. Begin resets the shared column state, the Add calls fill it, and Finish flushes the last
 * column.
 */
#include "DataViewTrace.h"

#include <algorithm>
#include <cmath>

// Pixels per time unit is the plot width divided by the window length. It is 0 when the window is
// empty or reversed.
ColumnMap TracePolyline::ColumnsOf(const PlotMapping& mapping)
{
    const double len = mapping.windowEnd - mapping.windowStart;
    return {mapping.windowStart, len > 0 ? (mapping.plot.right - mapping.plot.left) / len : 0, 1, mapping.plot.left};
}

void TracePolyline::Begin(const PlotMapping& mapping)
{
    m_map = mapping;
    m_columns = ColumnsOf(mapping);
    // Rows per amplitude unit, worked out in double so that max - min cannot overflow int.
    m_yScale = double(mapping.plot.top - mapping.plot.bottom) / (double(mapping.range.max) - mapping.range.min);
    m_steps.clear();
    m_hasColumn = false;
    m_prevX = -1;
    m_prevTime = -1.0;
}

int TracePolyline::Row(double v) const
{
    if (m_map.clip)
        v = std::clamp(v, double(m_map.range.min), double(m_map.range.max));
    // Rounds to the nearest pixel counted up from the plot bottom. With bottom 100, min -100 and
    // scale 1, a value of 50 gives y 250, which is drawn at row height - 250.
    const double y = std::trunc((v - m_map.range.min) * m_yScale + m_map.plot.bottom + 0.5);
    double row = m_map.height - y;
    // With clipping off, the value itself is not limited, but its row is pinned between the top
    // and the axis.
    if (!m_map.clip)
        row = std::clamp(row, 0.0, double(m_map.height - m_map.axisHeight));
    return ClampToInt(row);
}

void TracePolyline::FlushColumn()
{
    m_steps.push_back({m_prevX, m_colMin, Op::Line});
    m_steps.push_back({m_prevX, m_colMax, Op::Line});
}

void TracePolyline::AddSample(double t, double v)
{
    AddPoint(m_columns(t), t, Row(v));
}

void TracePolyline::AddRun(const SampleRun& run)
{
    AddPoint(run.x, run.firstTime, Row(run.first));
    // Rows fall or rise with the value, so the run's extremes bound its rows.
    for (const int row : {Row(run.min), Row(run.max)}) {
        m_colMin = std::min(m_colMin, row);
        m_colMax = std::max(m_colMax, row);
    }
    // The next gap test then measures from the run's last sample, not its first.
    m_prevTime = run.lastTime;
}

void TracePolyline::AddPoint(int x, double t, int row)
{
    if (m_hasColumn && x == m_prevX) {
        m_colMin = std::min(m_colMin, row);
        m_colMax = std::max(m_colMax, row);
    } else {
        if (m_hasColumn) {
            FlushColumn();
            const double dt = t - m_prevTime;
            // Samples more than 1.1 sample periods apart form a gap. At 100 samples per second,
            // that is anything over 0.011.
            if (dt > 1.1 / m_map.rate || dt < 0) {
                // A gap or a step back in time ends the run: its end pixel still counts.
                m_steps.push_back({m_prevX, m_colMax, Op::Dot});
                m_steps.push_back({x, row, Op::Move});
            }
        } else {
            m_steps.push_back({x, row, Op::Move});
        }
        m_hasColumn = true;
        m_prevX = x;
        m_colMin = m_colMax = row;
    }
    m_prevTime = t;
}

void TracePolyline::Finish()
{
    if (!m_hasColumn)
        return;
    FlushColumn();
    // Lines leave out their end pixel, so the last run's end gets a dot of its own.
    m_steps.push_back({m_prevX, m_colMax, Op::Dot});
    m_hasColumn = false;
}

void TracePolyline::Paint(gdi::Dc& dc) const
{
    for (const Step& s : m_steps) {
        switch (s.op) {
        case Op::Move:
            dc.MoveTo(s.x, s.y);
            break;
        case Op::Line:
            dc.LineTo(s.x, s.y);
            break;
        case Op::Dot:
            dc.PlotPen();
            break;
        }
    }
}

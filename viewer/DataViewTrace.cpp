#include "DataViewTrace.h"

namespace {

// A sample index found in double, held to 0 .. n before it is converted (NaN gives 0).
std::int32_t ClampIndex(double v, std::int32_t n)
{
    if (!(v > 0))
        return 0;
    return v >= n ? n : static_cast<std::int32_t>(v);
}

} // namespace

SampleSpan WindowSpan(double segStart, std::int32_t nsamp, double rate, double windowStart, double windowEnd)
{
    if (nsamp <= 0 || !(rate > 0))
        return {};
    const double segEnd = segStart + nsamp / rate;
    const bool meets = (segStart <= windowStart && windowStart <= segEnd) ||
                       (windowStart < segStart && segStart <= windowEnd);
    if (!meets)
        return {};
    const double first = windowStart > segStart ? std::floor((windowStart - segStart) * rate) : 0;
    return {ClampIndex(first, nsamp), ClampIndex(std::floor((windowEnd - segStart) * rate) + 2, nsamp)};
}

void TracePolyline::Begin(const PlotMapping& mapping)
{
    m_map = mapping;
    const double len = mapping.windowEnd - mapping.windowStart;
    m_xScale = len > 0 ? (mapping.plot.right - mapping.plot.left) / len : 0;
    m_yScale = double(mapping.plot.top - mapping.plot.bottom) / (double(mapping.range.max) - mapping.range.min);
    m_steps.clear();
    m_hasColumn = false;
    m_prevX = -1;
    m_prevTime = -1.0;
}

int TracePolyline::Column(double t) const
{
    return ClampToInt((t - m_map.windowStart) * m_xScale + m_map.plot.left + 0.5);
}

int TracePolyline::Row(double v) const
{
    if (m_map.clip)
        v = std::clamp(v, double(m_map.range.min), double(m_map.range.max));
    const double y = std::trunc((v - m_map.range.min) * m_yScale + m_map.plot.bottom + 0.5);
    double row = m_map.height - y;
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
    const int x = Column(t);
    const int row = Row(v);
    if (m_hasColumn && x == m_prevX) {
        m_colMin = std::min(m_colMin, row);
        m_colMax = std::max(m_colMax, row);
    } else {
        if (m_hasColumn) {
            FlushColumn();
            const double dt = t - m_prevTime;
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

// A trace as drawing steps: the samples' points joined by lines, where the points
// that fall in one pixel column while the line runs on become one vertical stroke
// over their rows.  A trace of many samples per column then costs a few steps per
// column, and the steps are made without a painter, so they can be checked as data.
#pragma once

#include <cstdint>
#include <vector>

struct StrokeOp {
    enum Kind : std::uint8_t {
        Move,    // the pen goes to (x, y)
        Line,    // a line from the pen to (x, y), its end pixel left out; the pen moves there
        Column,  // the pixels of column x from row y to row y2, both included
    };
    Kind kind;
    int x;
    int y;
    int y2;
    bool operator==(const StrokeOp&) const = default;
};

// Pixels drawn in a run from (x0, y0) to (x1, y1), both ends included.
struct PixelRun {
    int x0;
    int y0;
    int x1;
    int y1;
    bool operator==(const PixelRun&) const = default;
};

class CStrokeList {
public:
    // Empties the list and keeps its room.
    void Clear();
    // The next point at (x, row): joined, the line runs to it from the point before;
    // not joined, the pen only moves there.
    void Add(int x, int row, bool joined);
    // Ends the last column; call before reading Ops.
    void Finish();

    const std::vector<StrokeOp>& Ops() const { return m_ops; }
    // The strokes as runs of pixels, drawn in the way of the programs' line calls: a
    // line leaves out its end pixel (the pixel before it along the longer axis is its
    // last), a column includes both ends.  runs is emptied first.
    void PixelRuns(std::vector<PixelRun>& runs) const;

private:
    void FlushColumn();

    std::vector<StrokeOp> m_ops;
    bool m_open = false;
    int m_x = 0;
    int m_low = 0;
    int m_high = 0;
    int m_last = 0;
};

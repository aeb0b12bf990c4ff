// How a trace's samples become a picture: the polyline built from its runs (see
// TraceRuns.h) with one vertical stroke per pixel column, so a trace costs at most a few
// line segments per column whatever its sample rate.
#pragma once

#include "controls/GdiDc.h"
#include "viewer/model/DataViewAmplitude.h"
#include "viewer/model/TraceRuns.h"

#include <cstdint>
#include <vector>

// Where a trace is drawn and how values map to rows.
struct PlotMapping {
    double windowStart = 0;
    double windowEnd = 0;
    TraceBox plot;
    int height = 0;      // H: a y counted upward is drawn at row H - y
    int axisHeight = 0;
    bool clip = true;    // clipping on: values limited to the range
    AmpRange range;
    double rate = 1;     // samples per second, for the gap rule
};

// The polyline of one trace: pen moves, lines (end pixel left out) and the end pixels
// of runs, built sample by sample with one vertical stroke per pixel column.
class TracePolyline {
public:
    enum class Op : std::uint8_t { Move, Line, Dot };
    struct Step {
        int x;
        int y;
        Op op;
    };

    // Starts a new polyline; the step buffer keeps its capacity between traces.
    void Begin(const PlotMapping& mapping);
    void AddSample(double t, double v);
    // Adds every sample of a run at once; the run's column must be Columns()'s.
    void AddRun(const SampleRun& run);
    // Draws the pending column and marks the end of the last run.
    void Finish();

    const std::vector<Step>& Steps() const { return m_steps; }
    // The columns of the plot's time mapping: the window spread over left .. right.
    const ColumnMap& Columns() const { return m_columns; }
    static ColumnMap ColumnsOf(const PlotMapping& mapping);
    void Paint(gdi::Dc& dc) const;

private:
    int Row(double v) const;
    // A sample at row of column x and time t.
    void AddPoint(int x, double t, int row);
    void FlushColumn();

    PlotMapping m_map;
    ColumnMap m_columns;
    double m_yScale = 0;
    std::vector<Step> m_steps;
    bool m_hasColumn = false;
    int m_prevX = -1;
    int m_colMin = 0;  // smallest and largest row of the current column
    int m_colMax = 0;
    double m_prevTime = -1.0;
};

// A trace's runs, found by searching each segment's chunks for column ends, against a
// plain sample-by-sample reduction of the same samples: segment ends and chunk ends
// inside a column, window edges inside a column, inversion, the filter and gaps inside
// a column; and traces collected side by side on a pool of threads.
#include "viewer/model/TraceRuns.h"

#include "viewer/model/Filter.h"
#include "viewer/model/WorkerPool.h"

#include "row_fixtures.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

struct SegmentSpec {
    double start;
    int count;
};

struct RunsCase {
    const char* name;
    std::vector<SegmentSpec> segments;
    double windowStart;
    double windowEnd;
    bool invert;
    int columns;  // plot width in pixels
    double gap;
    double rate = 100;
    int filter = -1;
};

// The samples of segment k: a wandering line with lone spikes, different per segment.
std::vector<std::int32_t> SegmentSamples(int k, int count)
{
    std::vector<std::int32_t> v(count);
    std::uint32_t state = 7 + k;
    std::int32_t level = 0;
    for (std::int32_t& x : v) {
        state = state * 1664525u + 1013904223u;
        level += static_cast<std::int32_t>(state >> 24) - 128;
        x = (state & 0x3F00) == 0 ? static_cast<std::int32_t>(state) : level;
    }
    return v;
}

// Runs made one sample at a time, the way the picture joins samples.
std::vector<SampleRun> PlainRuns(const std::vector<std::vector<std::int32_t>>& data, const RunsCase& c,
                                 const ColumnMap& column)
{
    std::vector<SampleRun> runs;
    FilterPass filter;
    filter.SetupFilter(1 / c.rate, c.filter);
    bool primed = false;
    for (size_t k = 0; k < data.size(); ++k) {
        for (std::int32_t i = 0; i < static_cast<std::int32_t>(data[k].size()); ++i) {
            const double t = i * (1 / c.rate) + c.segments[k].start;
            if (t < c.windowStart)
                continue;
            if (t > c.windowEnd)
                break;
            double v = c.invert ? -double(data[k][i]) : double(data[k][i]);
            if (filter.CurrentFilter()) {
                float f = static_cast<float>(v);
                if (!primed)
                    filter.PrimeFilter(f);
                primed = true;
                filter.FilterSample(f);
                v = f;
            }
            const int x = column(t);
            if (!runs.empty() && runs.back().x == x && t - runs.back().lastTime <= c.gap) {
                SampleRun& r = runs.back();
                r.lastTime = t;
                r.last = v;
                r.min = std::min(r.min, v);
                r.max = std::max(r.max, v);
            } else {
                runs.push_back({x, t, t, v, v, v, v});
            }
        }
    }
    filter.FreeFilter();
    return runs;
}

// Writes the segments' samples as "i4" sample files in dir and gives them to the
// trace; segment k has the samples SegmentSamples(firstSeed + k, count).
std::vector<std::vector<std::int32_t>> WriteSegments(CTrace& trace, ScratchFolder& dir,
                                                     const std::vector<SegmentSpec>& segments, double rate,
                                                     int firstSeed)
{
    std::vector<std::vector<std::int32_t>> data;
    for (size_t k = 0; k < segments.size(); ++k) {
        data.push_back(SegmentSamples(firstSeed + int(k), segments[k].count));
        const std::string file = trace.channel + "seg" + std::to_string(k) + ".w";
        std::ofstream(dir.file(file), std::ios::binary)
            .write(reinterpret_cast<const char*>(data.back().data()), std::streamsize(data.back().size() * 4));
        WfdiscRow row = StationRow(trace.station.c_str(), trace.channel.c_str(), float(rate));
        row.time = segments[k].start;
        row.nsamp = segments[k].count;
        std::snprintf(row.datatype, sizeof row.datatype, "i4");
        std::snprintf(row.dir, sizeof row.dir, "%s", dir.path().c_str());
        std::snprintf(row.dfile, sizeof row.dfile, "%s", file.c_str());
        row.foff = 0;
        trace.AddSegment(row);
    }
    return data;
}

bool SameRun(const SampleRun& a, const SampleRun& e)
{
    return a.x == e.x && a.firstTime == e.firstTime && a.lastTime == e.lastTime && a.first == e.first &&
           a.last == e.last && a.min == e.min && a.max == e.max;
}

TEST(TraceRunsTest, SearchedColumnsMatchASampleBySampleReduction)
{
    const double t0 = 1000000000.0;
    const double day = 86400;
    const RunsCase cases[] = {
        // 250000 samples cross two chunk ends; 1900 columns hold about 130 samples each.
        {"one long segment", {{t0, 250000}}, t0, t0 + 2500, false, 1900, SampleRuns::kNoGap},
        {"window edges inside columns", {{t0, 250000}}, t0 + 10.005, t0 + 2000.3, false, 700, SampleRuns::kNoGap},
        // Segments meet inside a column, one after a short gap, one overlapping.
        {"segment ends inside columns",
         {{t0, 1234}, {t0 + 12.34, 777}, {t0 + 20.115, 5000}, {t0 + 60, 3000}},
         t0, t0 + 90, false, 333, SampleRuns::kNoGap},
        {"inverted", {{t0, 1234}, {t0 + 12.34, 777}}, t0 + 3.3, t0 + 19, true, 97, SampleRuns::kNoGap},
        // The filter is primed with the first sample inside the window, not the first
        // one read, and runs on across chunks and segments.
        {"filtered", {{t0, 250000}, {t0 + 2500.004, 3000}}, t0 + 1000.505, t0 + 2525, true, 300, SampleRuns::kNoGap,
         100, 8},
        // The preview strip breaks a column's samples at a gap in time.
        {"gaps inside columns split",
         {{t0, 1234}, {t0 + 12.345, 777}, {t0 + 20.3, 5000}},
         t0, t0 + 70.29, false, 50, 1.1 / 100},
        {"day at a few columns", {{t0, 100000}, {t0 + day / 2, 100000}}, t0, t0 + day, false, 40, 1.1 / 100},
        // Times so close that rounding leaves neighbours more than the gap apart.
        {"uneven times split", {{t0, 3000}}, t0, t0 + 3e-5, false, 20, 1.1e-8, 1e8},
    };
    for (const RunsCase& c : cases) {
        ScratchFolder dir("viewer_traceruns");
        CTrace trace("STA", "BHZ", c.rate);
        const std::vector<std::vector<std::int32_t>> data = WriteSegments(trace, dir, c.segments, c.rate, 0);
        const ColumnMap column{c.windowStart, c.columns / (c.windowEnd - c.windowStart), 1, 100};
        SampleRuns runs;
        runs.Collect(trace, {c.windowStart, c.windowEnd, c.invert, c.filter}, column, c.gap);

        const std::vector<SampleRun> expected = PlainRuns(data, c, column);
        ASSERT_EQ(runs.Runs().size(), expected.size()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i)
            ASSERT_TRUE(SameRun(runs.Runs()[i], expected[i])) << c.name << ": run " << i << " of column " << expected[i].x;
    }
}

TEST(TraceRunsTest, TracesCollectedSideBySideGetTheRunsOfOneAfterTheOther)
{
    const double t0 = 1000000000.0;
    ScratchFolder dir("viewer_traceruns");
    std::vector<std::unique_ptr<CTrace>> traces;
    for (int k = 0; k < 5; ++k) {
        traces.push_back(std::make_unique<CTrace>("STA", "BH" + std::to_string(k), 100));
        WriteSegments(*traces.back(), dir, {{t0, 150000}, {t0 + 1500.01, 20000}}, 100, 10 * k);
    }
    const ColumnMap column{t0 + 3, 700 / 1600.0, 1, 100};
    WorkerPool pool(3);
    for (int filter : {-1, 8}) {
        const SampleWalk walk{t0 + 3, t0 + 1603, false, filter};
        std::vector<SampleRuns> alone(traces.size());
        for (size_t k = 0; k < traces.size(); ++k)
            alone[k].Collect(*traces[k], walk, column);
        std::vector<SampleRuns> together(traces.size());
        pool.ForEach(static_cast<int>(traces.size()), [&](int k) { together[k].Collect(*traces[k], walk, column); });
        for (size_t k = 0; k < traces.size(); ++k) {
            ASSERT_EQ(together[k].Runs().size(), alone[k].Runs().size()) << filter << " trace " << k;
            for (size_t i = 0; i < alone[k].Runs().size(); ++i)
                ASSERT_TRUE(SameRun(together[k].Runs()[i], alone[k].Runs()[i])) << filter << " trace " << k << " run " << i;
        }
    }
}

} // namespace

// A trace's runs, found by searching each segment's chunks for column ends, against a
// plain sample-by-sample reduction of the same samples: segment ends and chunk ends
// inside a column, window edges inside a column, inversion, the filter and gaps inside
// a column.
#include "viewer/model/TraceRuns.h"

#include "viewer/model/Filter.h"

#include "row_fixtures.h"
#include "support/scratch_folder.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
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
        std::vector<std::vector<std::int32_t>> data;
        for (size_t k = 0; k < c.segments.size(); ++k) {
            data.push_back(SegmentSamples(int(k), c.segments[k].count));
            const std::string file = "seg" + std::to_string(k) + ".w";
            std::ofstream(dir.file(file), std::ios::binary)
                .write(reinterpret_cast<const char*>(data.back().data()), std::streamsize(data.back().size() * 4));
            WfdiscRow row = StationRow("STA", "BHZ", float(c.rate));
            row.time = c.segments[k].start;
            row.nsamp = c.segments[k].count;
            std::snprintf(row.datatype, sizeof row.datatype, "i4");
            std::snprintf(row.dir, sizeof row.dir, "%s", dir.path().c_str());
            std::snprintf(row.dfile, sizeof row.dfile, "%s", file.c_str());
            row.foff = 0;
            trace.AddSegment(row);
        }
        const ColumnMap column{c.windowStart, c.columns / (c.windowEnd - c.windowStart), 1, 100};
        SampleRuns runs;
        runs.Collect(trace, {c.windowStart, c.windowEnd, c.invert, c.filter}, column, c.gap);

        const std::vector<SampleRun> expected = PlainRuns(data, c, column);
        ASSERT_EQ(runs.Runs().size(), expected.size()) << c.name;
        for (size_t i = 0; i < expected.size(); ++i) {
            const SampleRun& a = runs.Runs()[i];
            const SampleRun& e = expected[i];
            ASSERT_TRUE(a.x == e.x && a.firstTime == e.firstTime && a.lastTime == e.lastTime && a.first == e.first &&
                        a.last == e.last && a.min == e.min && a.max == e.max)
                << c.name << ": run " << i << " of column " << e.x;
        }
    }
}

} // namespace

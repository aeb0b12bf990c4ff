// What a user of the data view waits for on one day of three traces at 100 samples per
// second: a full redraw with and without a filter, the "Fit" command (view and preview
// strip), a zoom into one hour, and the preview strip alone. items_per_second counts
// the samples each step covers.
#include "viewer/DataView.h"
#include "viewer/PreviewWnd.h"

#include "util/wfdiscio.h"
#include "support/scratch_folder.h"

#include <QDir>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr double kStart = 1000000000.0;
constexpr double kRate = 100.0;
constexpr int kSamples = 86400 * 100;  // one day
const char* const kChannels[] = {"BHZ", "BHN", "BHE"};

// One "s2" sample file and one wfdisc row per channel, written once for every run.
class DayTable {
public:
    DayTable()
    {
        std::string rows;
        std::vector<char> bytes(std::size_t(kSamples) * 2);
        for (int c = 0; c < 3; ++c) {
            for (int i = 0; i < kSamples; ++i) {
                // A few periods of a sine with some fine structure on every column.
                const auto v = static_cast<std::int16_t>(8000 * std::sin(i * 1e-4 * (c + 1)) + (i % 37) * 20);
                bytes[2 * std::size_t(i)] = char(std::uint16_t(v) >> 8);
                bytes[2 * std::size_t(i) + 1] = char(v & 0xFF);
            }
            const std::string dfile = std::string("day.") + kChannels[c] + ".w";
            std::ofstream(m_dir.filePath(QString::fromStdString(dfile)).toStdString(), std::ios::binary)
                .write(bytes.data(), std::streamsize(bytes.size()));
            WfdiscRow row = WFDISC_NULL_ROW;
            std::snprintf(row.sta, sizeof row.sta, "ABC");
            std::snprintf(row.chan, sizeof row.chan, "%s", kChannels[c]);
            row.time = kStart;
            row.endtime = kStart + (kSamples - 1) / kRate;
            row.nsamp = kSamples;
            row.samprate = float(kRate);
            std::snprintf(row.datatype, sizeof row.datatype, "s2");
            std::snprintf(row.dir, sizeof row.dir, "%s", m_dir.path().toStdString().c_str());
            std::snprintf(row.dfile, sizeof row.dfile, "%s", dfile.c_str());
            row.foff = 0;
            char line[WFDISC_LINE_BYTES + 1];
            wfdiscFormatLine(&row, line, sizeof line);
            rows += line;
        }
        m_path = m_dir.filePath("day.wfdisc");
        std::ofstream(m_path.toStdString()) << rows;
    }

    const QString& Path() const { return m_path; }

private:
    ScratchFolder m_scratch{"bench_render"};
    QDir m_dir{QString::fromStdString(m_scratch.path())};
    QString m_path;
};

const DayTable& Table()
{
    static const DayTable table;
    return table;
}

// The main window's view and preview strip at their usual sizes (1900 pixels of trace
// area), wired as the frame wires them, with the day's table loaded and every channel shown.
class DayView {
public:
    DayView() : preview(&view, nullptr)
    {
        view.resize(2000, 600);
        preview.resize(2000, 60);
        view.SetChannelChooser([](QWidget*, CStationCatalog&) { return true; });
        view.SetMaxCountsReader([] { return kSamples; });
        QObject::connect(&view, &CDataView::previewRedrawRequested, &preview, &CPreviewWnd::Render);
        loaded = view.LoadWfdisc(Table().Path());
        // The preview strip shows the current trace: the one whose label was clicked.
        if (loaded)
            view.ClickLabel(0);
    }

    // False, with the run marked as failed, when the table did not load.
    bool Loaded(benchmark::State& state) const
    {
        if (!loaded)
            state.SkipWithError("table did not load");
        return loaded;
    }

    CDataView view;
    CPreviewWnd preview;

private:
    bool loaded = false;
};

// Full redraws of the whole day; range(0) is the filter index (-1 for none).
void BM_RenderDay(benchmark::State& state)
{
    DayView day;
    if (!day.Loaded(state))
        return;
    day.view.SetFilter(static_cast<int>(state.range(0)));
    day.view.Window().windowStart = kStart;
    day.view.Window().windowEnd = kStart + 86400;
    for (auto _ : state)
        day.view.Render();
    state.SetItemsProcessed(state.iterations() * 3 * std::int64_t(kSamples));
}
BENCHMARK(BM_RenderDay)->ArgName("filter")->Arg(-1)->Arg(8)->Unit(benchmark::kMillisecond);

// The "Fit" command: the window becomes the whole day, the view redraws and asks the
// preview strip to redraw its miniature of the current trace.
void BM_FitDay(benchmark::State& state)
{
    DayView day;
    if (!day.Loaded(state))
        return;
    for (auto _ : state)
        day.view.Fit();
    state.SetItemsProcessed(state.iterations() * 4 * std::int64_t(kSamples));
}
BENCHMARK(BM_FitDay)->Unit(benchmark::kMillisecond);

// A zoom into one hour in the middle of the day: the view redraws, the preview strip
// only repaints its marker.
void BM_ZoomHour(benchmark::State& state)
{
    DayView day;
    if (!day.Loaded(state))
        return;
    for (auto _ : state) {
        day.view.Window().windowStart = kStart + 12 * 3600;
        day.view.Window().windowEnd = kStart + 13 * 3600;
        day.view.Render();
    }
    state.SetItemsProcessed(state.iterations() * 3 * std::int64_t(3600 * kRate));
}
BENCHMARK(BM_ZoomHour)->Unit(benchmark::kMillisecond);

// The preview strip's redraw over the whole day of the current trace.
void BM_PreviewDay(benchmark::State& state)
{
    DayView day;
    if (!day.Loaded(state))
        return;
    day.view.Fit();
    for (auto _ : state)
        day.preview.Render();
    state.SetItemsProcessed(state.iterations() * std::int64_t(kSamples));
}
BENCHMARK(BM_PreviewDay)->Unit(benchmark::kMillisecond);

// The polyline step alone on samples in memory: linear in the samples, no allocation
// per sample once the step buffer has grown.
void BM_Polyline(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    PlotMapping mapping;
    mapping.windowStart = 0;
    mapping.windowEnd = n / kRate;
    mapping.plot = {100, 1199, 36, 598};
    mapping.height = 600;
    mapping.axisHeight = 34;
    mapping.range = {-9000, 9000};
    mapping.rate = kRate;
    std::vector<double> values(n);
    for (int i = 0; i < n; ++i)
        values[i] = 8000 * std::sin(i * 1e-3);
    TracePolyline polyline;
    for (auto _ : state) {
        polyline.Begin(mapping);
        for (int i = 0; i < n; ++i)
            polyline.AddSample(i / kRate, values[i]);
        polyline.Finish();
        benchmark::DoNotOptimize(polyline.Steps().data());
    }
    state.SetItemsProcessed(state.iterations() * std::int64_t(n));
    state.SetComplexityN(n);
}
BENCHMARK(BM_Polyline)->RangeMultiplier(8)->Range(1 << 12, 1 << 21)->Complexity(benchmark::oN);

} // namespace

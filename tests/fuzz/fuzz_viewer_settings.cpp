// The viewer's settings file is the user's to edit: any text must give gain steps
// that keep every range drawable and a sample-count limit that only ever shortens the
// window; the window commands and the menu's filters take any trace's numbers.
#include "tests/support/scratch_folder.h"
#include "viewer/model/DataViewAmplitude.h"
#include "viewer/model/DataViewTime.h"
#include "viewer/model/Filter.h"
#include "viewer/model/ViewerSettings.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

const std::string& settingsPath()
{
    static const std::string path = programScratchFolder("fuzz_viewer_settings").file("lorvane.ini");
    return path;
}

void checkGains(const std::string& ini, AmpRange saved)
{
    double gain = 1.0;
    for (const std::string& step : ReadGainStepTexts(ini)) {
        double factor = 0;
        if (!ParseGainStep("GAIN" + step, factor))
            continue;
        if (!(factor > 0))
            std::abort();
        // As the data view takes a step: a gain that is no longer a positive number
        // is refused.
        const double next = gain * factor;
        if (std::isfinite(next) && next > 0)
            gain = next;
        const AmpRange shown = GainRange(saved, gain);
        if (!(shown.max > shown.min))
            std::abort();
    }
}

void checkWindow(const std::string& ini, FuzzedDataProvider& in)
{
    const int maxCounts = ReadMaxCounts(ini);
    if (maxCounts <= 0)
        std::abort();
    DataViewWindow w;
    AddSegmentToRange(w, in.ConsumeFloatingPoint<double>(), in.ConsumeFloatingPoint<double>());
    FinishTimeRange(w);
    const double length = LimitWindowLength(w.windowEnd - w.windowStart, in.ConsumeFloatingPoint<float>(), maxCounts);
    if (w.windowEnd - w.windowStart >= 0 && !(length <= w.windowEnd - w.windowStart))
        std::abort();
    ScaleWindow(w, in.ConsumeBool() ? 2.0 / 3.0 : 1.5);
    ShiftWindow(w, in.ConsumeBool() ? -1 : 1);
}

void checkFilter(FuzzedDataProvider& in)
{
    FilterPass filter;
    filter.SetupFilter(1.0 / in.ConsumeFloatingPoint<double>(), in.ConsumeIntegralInRange(-1, FILTER_COUNT));
    float value = static_cast<float>(in.ConsumeIntegral<int32_t>());
    filter.PrimeFilter(value);
    for (int i = 0; i < 64 && in.remaining_bytes() > 0; ++i) {
        value = static_cast<float>(in.ConsumeIntegral<int32_t>());
        filter.FilterSample(value);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    const std::string& ini = settingsPath();
    writeFileContents(ini, in.ConsumeRandomLengthString(4096));
    const AmpRange saved = NormalizeRange(in.ConsumeIntegral<int32_t>(), in.ConsumeIntegral<int32_t>());
    checkGains(ini, saved);
    checkWindow(ini, in);
    checkFilter(in);
    return 0;
}

// Decoding speed of the first-difference decoder over one day of 100 samples/s data
// shaped like a seismic record: background noise, a slow swell and a few events.
#include "util/util.h"

#include "util/first_difference_encoder.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

namespace {

constexpr int kSamplesPerDay = 100 * 86400;

std::vector<int32_t> seismicDay()
{
    std::mt19937 rng(20050525);
    std::normal_distribution<double> noise(0.0, 40.0);
    std::vector<int32_t> samples(kSamplesPerDay);
    const double pi = std::acos(-1.0);
    for (int i = 0; i < kSamplesPerDay; ++i) {
        const double t = i / 100.0;
        double value = noise(rng) + 300.0 * std::sin(2 * pi * t / 7.0);  // microseism
        // An event every two hours: a sharp onset decaying over about a minute.
        const double sinceEvent = std::fmod(t, 7200.0) - 3600.0;
        if (sinceEvent >= 0)
            value += 20000.0 * std::exp(-sinceEvent / 60.0) * std::sin(2 * pi * 1.5 * sinceEvent);
        samples[static_cast<size_t>(i)] = static_cast<int32_t>(std::lround(value));
    }
    return samples;
}

void BM_DecompressDay(benchmark::State& state)
{
    const std::vector<int32_t> samples = seismicDay();
    const std::vector<uint8_t> stream = encodeFirstDifferences(samples);
    std::vector<int32_t> output(samples.size());
    for (auto _ : state) {
        benchmark::DoNotOptimize(utilDecompressINT32(output.data(), stream.data(), kSamplesPerDay, stream.size()));
        benchmark::ClobberMemory();
    }
    if (output != samples)
        state.SkipWithError("decoded samples differ from the day's data");
    state.SetItemsProcessed(state.iterations() * kSamplesPerDay);
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
}

BENCHMARK(BM_DecompressDay)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

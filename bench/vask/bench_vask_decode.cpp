// Decoding speed of waveform packets over one day of a 100 samples/s channel, as the
// test server sends them: compressed gen1 packets of 4- and 2-byte samples, and ovu
// packets carrying compressed Ovu records.  The first-difference decoder alone over
// the same day, in one piece, is the yardstick.
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "servers/vornserver.h"
#include "util/first_difference_encoder.h"
#include "util/util.h"
#include "vask/vask.h"

namespace {

using Bytes = std::vector<uint8_t>;

constexpr int kRate = 100;
constexpr int kSamplesPerDay = kRate * 86400;
constexpr int64_t kFirst = int64_t(1700000000) * kRate;

VornServerConfig dayConfig()
{
    VornServerConfig cfg;
    cfg.stations = {{"BENCH", 0, 0, 0, 0, {{"BHZ", kRate, 4, 0x76543210}, {"SHZ", kRate, 2, 0x76543210}}}};
    return cfg;
}

const std::vector<int32_t>& day()
{
    static const std::vector<int32_t> samples = [] {
        const VornServerConfig cfg = dayConfig();
        std::vector<int32_t> s(kSamplesPerDay);
        for (int i = 0; i < kSamplesPerDay; ++i)
            s[size_t(i)] = vornServerSample(cfg.stations[0], cfg.stations[0].channels[0], kFirst + i);
        return s;
    }();
    return samples;
}

const VaskConfig& config()
{
    static const VaskConfig* c = [] {
        auto* decoded = new VaskConfig;
        const Bytes body = vornEncodeConfig(dayConfig(), 0);
        vask_DecodeCnf(decoded, body.data(), uint32_t(body.size()));
        return decoded;
    }();
    return *c;
}

// The day cut into packet bodies of at most perPacket samples each.
template <typename Encode>
std::vector<Bytes> packets(int perPacket, Encode encode)
{
    std::vector<Bytes> out;
    for (int i = 0; i < kSamplesPerDay; i += perPacket)
        out.push_back(encode(day().data() + i, std::min(perPacket, kSamplesPerDay - i), i));
    return out;
}

// Decodes every packet once per iteration; items are samples.
void decodeAll(benchmark::State& state, const std::vector<Bytes>& bodies, int64_t samplesPerPass)
{
    auto packet = std::make_unique<VaskPacket>();
    for (auto _ : state) {
        for (const Bytes& b : bodies)
            if (vask_DecodeWav(&config(), packet.get(), b.data(), uint32_t(b.size())) != 0) {
                state.SkipWithError(Vask_ErrStr());
                return;
            }
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * samplesPerPass);
}

void BM_FirstDifferenceDay(benchmark::State& state)
{
    const Bytes stream = encodeFirstDifferences(day());
    std::vector<int32_t> out(kSamplesPerDay);
    for (auto _ : state) {
        benchmark::DoNotOptimize(utilDecompressINT32(out.data(), stream.data(), kSamplesPerDay, stream.size()));
        benchmark::ClobberMemory();
    }
    if (out != day())
        state.SkipWithError("decoded samples differ from the day's data");
    state.SetItemsProcessed(state.iterations() * kSamplesPerDay);
}

void BM_Gen1Compressed(benchmark::State& state)
{
    const int channel = int(state.range(1));
    const VornServerChannel chn = dayConfig().stations[0].channels[size_t(channel)];
    decodeAll(state, packets(int(state.range(0)), [&](const int32_t* s, int n, int i) {
        return vornEncodeGen1(0, channel, chn, kFirst + i, 0, 1, s, n);
    }), kSamplesPerDay);
}

void BM_OvuCompressed(benchmark::State& state)
{
    const int revision = int(state.range(0));
    const int perRecord = revision == 10 ? 512 : vornOvuSamples(revision, 4);
    const int wrdsiz = revision == 3 ? 2 : 4;
    const std::vector<Bytes> bodies = packets(perRecord, [&](const int32_t* s, int n, int) {
        std::vector<int32_t> whole(s, s + n);
        whole.resize(size_t(perRecord), 0);  // records of revisions 2 to 9 are always full
        return vornEncodeOvuPacket(revision, true, vornEncodeOvuRecord(revision, wrdsiz, true, whole.data(),
                                                                        revision == 10 ? n : perRecord));
    });
    decodeAll(state, bodies, kSamplesPerDay);
}

BENCHMARK(BM_FirstDifferenceDay)->Unit(benchmark::kMillisecond);
// Samples per packet, channel (0: 4-byte samples, 1: 2-byte samples).
BENCHMARK(BM_Gen1Compressed)->Args({500, 0})->Args({500, 1})->Args({100, 0})->Args({2000, 0})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_OvuCompressed)->Arg(3)->Arg(5)->Arg(10)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();

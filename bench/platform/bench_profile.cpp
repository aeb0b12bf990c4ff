// The data tap keeps its catalogue in the settings file: 100 stations of 3 channels
// are 1501 keys, written at Exit and read back at start-up, both on the GUI thread.
// Rates are keys per second.  Writing key by key replaces the file for every key;
// a batch replaces it once.
#include "platform/profile.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace {

constexpr int kStations = 100;
constexpr int kChannels = 3;
constexpr int kKeys = 1 + kStations * (3 + kChannels * 4);

struct Key {
    std::string section;
    std::string name;
    std::string value;
};

// The keys in the order the catalogue writes them.
std::vector<Key> catalogueKeys()
{
    std::vector<Key> keys;
    keys.push_back({"-STATIONS-", "N", std::to_string(kStations)});
    for (int s = 0; s < kStations; ++s) {
        std::string station = "ST" + std::to_string(1000 + s);
        keys.push_back({"-STATIONS-", "STATION" + std::to_string(s), station});
        keys.push_back({station, "N", std::to_string(kChannels)});
        keys.push_back({station, "Selected", "1"});
        for (int c = 0; c < kChannels; ++c) {
            std::string ch = "CH" + std::to_string(c);
            keys.push_back({station, ch, "BH" + std::string(1, "ZNE"[c])});
            keys.push_back({station, ch + ".SpS", "40"});
            keys.push_back({station, ch + ".LCODE", "00"});
            keys.push_back({station, ch + ".Selected", "1"});
        }
    }
    return keys;
}

class SettingsFolder {
public:
    SettingsFolder()
    {
        char tmpl[] = "/tmp/ovu-bench-profile-XXXXXX";
        dir_ = mkdtemp(tmpl);
        path_ = dir_ + "/bench.ini";
    }
    ~SettingsFolder() { std::filesystem::remove_all(dir_); }
    const char* path() const { return path_.c_str(); }
    void clear() const { std::remove(path_.c_str()); }

private:
    std::string dir_;
    std::string path_;
};

void writeEachKey(const std::vector<Key>& keys, const char* path)
{
    for (const Key& k : keys)
        profileWriteString(k.section.c_str(), k.name.c_str(), k.value.c_str(), path);
}

void writeInOneBatch(const std::vector<Key>& keys, const char* path)
{
    ProfileBatch batch(path);
    for (const Key& k : keys)
        batch.write(k.section.c_str(), k.name.c_str(), k.value.c_str());
    batch.commit();
}

// Writes the keys into a new file each round.
void writeNewFile(benchmark::State& state, const std::vector<Key>& keys,
                  void (*write)(const std::vector<Key>&, const char*))
{
    SettingsFolder folder;
    for (auto _ : state) {
        folder.clear();
        write(keys, folder.path());
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(keys.size()));
}

// One call per key, each replacing the file: how single settings are saved.
void BM_WriteKeyByKey(benchmark::State& state)
{
    writeNewFile(state, catalogueKeys(), writeEachKey);
}
BENCHMARK(BM_WriteKeyByKey)->Unit(benchmark::kMillisecond);

// The catalogue as the tap saves it: one batch, one replacement of the file.
void BM_WriteBatch(benchmark::State& state)
{
    writeNewFile(state, catalogueKeys(), writeInOneBatch);
}
BENCHMARK(BM_WriteBatch)->Unit(benchmark::kMillisecond);

// Saving over the catalogue already there: every key is found and kept in place.
void BM_RewriteBatch(benchmark::State& state)
{
    const std::vector<Key> keys = catalogueKeys();
    SettingsFolder folder;
    writeInOneBatch(keys, folder.path());
    for (auto _ : state)
        writeInOneBatch(keys, folder.path());
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_RewriteBatch)->Unit(benchmark::kMillisecond);

// One section of n keys written in one batch: the cost per key must not grow with n.
void BM_BatchOneSection(benchmark::State& state)
{
    std::vector<Key> keys;
    for (int64_t i = 0; i < state.range(0); ++i)
        keys.push_back({"Big", "key" + std::to_string(i), std::to_string(i)});
    writeNewFile(state, keys, writeInOneBatch);
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_BatchOneSection)
    ->RangeMultiplier(4)
    ->Range(1 << 10, 1 << 16)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

// Reading the catalogue back key by key, as the tap does at start-up.
void BM_ReadKeyByKey(benchmark::State& state)
{
    const std::vector<Key> keys = catalogueKeys();
    SettingsFolder folder;
    writeEachKey(keys, folder.path());
    char buf[64];
    for (auto _ : state) {
        for (const Key& k : keys) {
            if (k.name == "N")
                benchmark::DoNotOptimize(profileGetInt(k.section.c_str(), "N", 0, folder.path()));
            else
                benchmark::DoNotOptimize(profileGetString(k.section.c_str(), k.name.c_str(), "",
                                                          buf, sizeof buf, folder.path()));
        }
    }
    state.SetItemsProcessed(state.iterations() * kKeys);
}
BENCHMARK(BM_ReadKeyByKey)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();

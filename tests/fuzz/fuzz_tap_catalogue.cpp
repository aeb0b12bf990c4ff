// A server's configuration and state-of-health lists, record by record as they come
// off the wire, become the tap's catalogue.  Whatever the records hold, the catalogue
// keeps only names that are safe as file names, request parts and settings keys,
// numbers each station's channels 0, 1, 2 ..., and reads back from the settings file
// exactly as it was saved.
#include "tap/engine/StationList.h"
#include "tap/wex/WexProtocol.h"
#include "tests/support/scratch_folder.h"
#include "wex/wex.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string& settingsPath()
{
    static const std::string path = programScratchFolder("fuzz_tap_catalogue").file("Quellor.ini");
    return path;
}

// Up to 64 records of one kind, each unpacked from its wire form.
template <typename Record, int Length>
std::vector<Record> unpackRecords(FuzzedDataProvider& in, int (*unpack)(const uint8_t*, Record*))
{
    std::vector<Record> records;
    const size_t count = in.ConsumeIntegralInRange<size_t>(0, 64);
    for (size_t i = 0; i < count && in.remaining_bytes() > 0; ++i) {
        std::vector<uint8_t> wire = in.ConsumeBytes<uint8_t>(Length);
        wire.resize(Length);
        Record record{};
        unpack(wire.data(), &record);
        records.push_back(record);
    }
    return records;
}

bool sameValue(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

void checkCatalogue(const CStationList& catalogue)
{
    for (const auto& [name, station] : catalogue.stations) {
        if (!IsSafeStreamPart(name, 7, false))
            std::abort();
        std::set<int> order;
        for (const auto& [key, channel] : station->channels) {
            if (!IsSafeStreamPart(channel->channelCode, 3, false) || !IsSafeStreamPart(channel->locationCode, 2, true) ||
                channel->locationCode.empty())
                std::abort();
            order.insert(channel->orderIndex);
        }
        if (static_cast<int>(order.size()) != station->channelCount ||
            (!order.empty() && (*order.begin() != 0 || *order.rbegin() != station->channelCount - 1)))
            std::abort();
    }
}

// Section names of the settings file ignore letter case, so stations whose names
// differ only in case share one section and cannot come back apart.
bool namesDifferOnlyInCase(const CStationList& catalogue)
{
    std::set<std::string> folded;
    for (const auto& [name, station] : catalogue.stations) {
        std::string lower = name;
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        if (!folded.insert(lower).second)
            return true;
    }
    return false;
}

void checkSettingsRoundTrip(const CStationList& catalogue)
{
    if (namesDifferOnlyInCase(catalogue))
        return;
    std::remove(settingsPath().c_str());
    catalogue.SaveToIni();
    const CStationList loaded(settingsPath());
    if (loaded.stations.size() != catalogue.stations.size())
        std::abort();
    for (const auto& [name, station] : catalogue.stations) {
        const auto found = loaded.stations.find(name);
        if (found == loaded.stations.end() || found->second->channels.size() != station->channels.size())
            std::abort();
        for (const auto& [key, channel] : station->channels) {
            const auto other = found->second->channels.find(key);
            if (other == found->second->channels.end() || other->second->orderIndex != channel->orderIndex ||
                !sameValue(other->second->samplesPerSecond, channel->samplesPerSecond))
                std::abort();
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    FuzzedDataProvider in(data, size);
    std::vector<WEX_CNF> cnf = unpackRecords<WEX_CNF, WEX_CNF_LEN>(in, wexUnpackCnf);
    std::vector<WEX_SOH> soh = unpackRecords<WEX_SOH, WEX_SOH_LEN>(in, wexUnpackSoh);

    CStationList catalogue(settingsPath());
    WEX_RECORD_ARRAY cnfList{};
    cnfList.count = static_cast<uint32_t>(cnf.size());
    cnfList.cnf = cnf.data();
    ApplyWexConfig(catalogue, cnfList);
    WEX_RECORD_ARRAY sohList{};
    sohList.count = static_cast<uint32_t>(soh.size());
    sohList.soh = soh.data();
    ApplyWexTimes(catalogue, sohList);

    checkCatalogue(catalogue);
    checkSettingsRoundTrip(catalogue);
    return 0;
}

// A tap's settings file is the user's to edit: any text must read into the settings,
// the time window, the catalogue, the server history and the column widths, and what
// the tap then writes back must read again.
#include "tap/QuellorTraits.h"
#include "tap/engine/ServerHistory.h"
#include "tap/engine/StationList.h"
#include "tap/engine/TapConfig.h"
#include "tests/support/scratch_folder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

const std::string& settingsPath()
{
    static const std::string path = programScratchFolder("fuzz_tap_settings").file("Quellor.ini");
    return path;
}

// The catalogue reads as many stations and channels as its N keys say, key by key;
// counts beyond those of any real file only make the run slow.
bool countsAreModest(std::string_view text)
{
    const auto trimmed = [](std::string_view part) {
        const size_t first = part.find_first_not_of(" \t");
        const size_t last = part.find_last_not_of(" \t");
        return first == std::string_view::npos ? std::string_view() : part.substr(first, last - first + 1);
    };
    while (!text.empty()) {
        const size_t end = std::min(text.find_first_of("\r\n"), text.size());
        const std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const size_t equals = line.find('=');
        const std::string_view key = trimmed(line.substr(0, std::min(equals, line.size())));
        if (equals == std::string_view::npos || (key != "N" && key != "n"))
            continue;
        const std::string value(trimmed(line.substr(equals + 1)).substr(0, 12));
        if (std::strtoll(value.c_str(), nullptr, 10) > 2000)
            return false;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    if (!countsAreModest(text))
        return 0;
    const std::string& ini = settingsPath();
    writeFileContents(ini, text);

    TapSettings settings(kQuellorTraits);
    LoadConfig(settings, ini);
    const TapTimeWindow window = LoadTimeWindow(ini);
    CStationList catalogue(ini, kQuellorTraits.locationCodes);
    CServerHistory history("OVU SERVERS", "server%d", ini, 30);
    history.ReadList();
    const std::vector<int> widths = LoadColumnWidths(static_cast<int>(kQuellorTraits.channelColumns.size()), ini);
    if (widths.size() > kQuellorTraits.channelColumns.size())
        std::abort();

    // What Exit writes, then read once more.
    SaveTimes(window.begin, window.end, ini);
    catalogue.SaveToIni();
    SaveServerConfig(settings, ini);
    SaveOptions(settings, ini);
    history.Add(settings.serverName);
    history.WriteList();
    SaveColumnWidths(widths, ini);

    TapSettings reread(kQuellorTraits);
    LoadConfig(reread, ini);
    if (reread.port != settings.port || reread.outputByteOrder != settings.outputByteOrder ||
        reread.timeFormat != settings.timeFormat)
        std::abort();
    const CStationList reloaded(ini, kQuellorTraits.locationCodes);
    return 0;
}

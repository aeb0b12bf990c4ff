// A tap's settings file is the user's to edit: any text must read into the settings,
// the time window, the catalogue, the server history and the column widths, and what
// the tap then writes back must read again.
#include "tap/QuellorTraits.h"
#include "tap/engine/ServerHistory.h"
#include "tap/engine/StationList.h"
#include "tap/engine/TapConfig.h"
#include "tests/support/scratch_folder.h"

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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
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

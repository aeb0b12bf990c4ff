/*
 * Registers the Vorn display as one DisplayEdition, giving the generic display its label format,
 * the Vorn acquisition factory and the loader that reads the channel list from the Vorn server.
 */
#include "display/model/DisplayEdition.h"
#include "display/model/SelectionList.h"
#include "display/model/VornAcquisition.h"

namespace {

bool LoadFromVornServer(CSelectionList& list, const DisplaySettings& settings, const StopFlags& stop)
{
    // Only a result of 1 counts as success; every other value is reported as a load error.
    return list.LoadFromVornServer(settings, stop.run) == 1;
}

std::string VornChannelLabel(const std::string& station, const std::string& channel, const std::string& /*location*/)
{
    // The location code is ignored: station STA and channel BHZ give "STA::BHZ".
    return station + "::" + channel;
}

} // namespace

const DisplayEdition kVornEdition = {
    "Skellan",
    ".\\SKELLAN.INI",
    "Skellan Version 1.5",
    {"localhost", VASK_DEFAULT_PORT, 10, 60, 5, 0},
    30000,
    "Vorn Server",
    "Buffereded window size (sec.)",
    "Load config from Vorn server",
    "Load Config from Vorn server error",
    "Fit signal to window\nFit signal to window",
    false,
    false,
    false,
    false,
    true,
    true,
    &VornChannelLabel,
    &CVornAcquisition::Make,
    &LoadFromVornServer,
};

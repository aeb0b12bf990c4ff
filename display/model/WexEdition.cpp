/*
 * Describes the Wex edition of the display as one DisplayEdition constant: its title, settings
 * file, labels, default server settings and switches. It also holds the three hooks the edition
 * plugs in: a channel label, the CWexAcquisition factory, and a loader that reads the selection
 * list from the server.
 */
#include "display/model/DisplayEdition.h"
#include "display/model/SelectionList.h"
#include "display/model/WexAcquisition.h"

namespace {

bool LoadFromWexServer(CSelectionList& list, const DisplaySettings& settings, const StopFlags& stop)
{
    // Only the cancel member of the stop flags is passed on to the server load.
    return list.LoadFromServer(settings, &stop.cancel);
}

std::string WexChannelLabel(const std::string& station, const std::string& channel, const std::string& location)
{
    // The parts are joined with points, so "BUR", "BHZ", "00" gives "BUR.BHZ.00", and an empty
    // location leaves a trailing point ("BUR.BHZ.").
    return station + "." + channel + "." + location;
}

} // namespace

// The initializer is positional, so the order of its values must follow the order of
// DisplayEdition's members.
const DisplayEdition kWexEdition = {
    "Skellan(Wex)",
    ".\\SKELLANWEX.INI",
    "Skellan(Wex) Version 1.0",
    {"localhost", 39136, 60, 3600, 1, 12},
    60000,
    "Wex Server",
    "Buffered window size (sec.)",
    "Load config from Wex server",
    "Load Config from server error",
    "Fit displayed signal data to window\nFit displayed signal data to window",
    true,
    true,
    true,
    true,
    false,
    false,
    &WexChannelLabel,
    &CWexAcquisition::Make,
    &LoadFromWexServer,
};

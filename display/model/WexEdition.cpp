#include "display/model/DisplayEdition.h"
#include "display/model/SelectionList.h"
#include "display/model/WexAcquisition.h"

namespace {

bool LoadFromWexServer(CSelectionList& list, const DisplaySettings& settings)
{
    return list.LoadFromServer(settings);
}

} // namespace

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
    &CWexAcquisition::Make,
    &LoadFromWexServer,
};

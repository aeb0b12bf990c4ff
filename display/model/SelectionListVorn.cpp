// The Vorn display's load of the station list from the server's configuration.
#include "display/model/DisplaySettings.h"
#include "display/model/SelectionList.h"
#include "display/model/VornAcquisition.h"

#include <memory>

int CSelectionList::LoadFromVornServer(const DisplaySettings& settings, const std::atomic<int>& runFlag)
{
    const auto request = std::make_unique<VaskRequest>();
    const auto config = std::make_unique<VaskConfig>();
    FillVornRequest(*request, VASK_CNF_REQUEST);
    SOCKET sd = INVALID_SOCKET;
    {
        const CVornClientSession session(runFlag);
        sd = Vask_Connect2(settings.server.c_str(), nullptr, settings.port, "tcp", request.get(), config.get(), 1, 30);
    }
    if (sd < 0)
        return -1;
    sockClose(sd);
    RemoveAll();
    for (int s = 0; s < config->nsta; ++s) {
        const VaskStaCnf& sta = config->sta[s];
        auto station = std::make_unique<CSelectionStation>(sta.name);
        for (int c = 0; c < sta.nchn; ++c) {
            const VaskChnCnf& chn = sta.chn[c];
            station->AddChannel(chn.name, std::string(), chn.sint > 0 ? 1 / double(chn.sint) : 0, 0);
        }
        stations.push_back(std::move(station));
    }
    return 1;
}

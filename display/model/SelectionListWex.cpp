// The Wex display's load of the station list from the server's stream configuration.
#include "display/model/DisplaySettings.h"
#include "display/model/SelectionList.h"
#include "wex/wex.h"

#include <cstring>

bool CSelectionList::LoadFromServer(const DisplaySettings& settings, const std::atomic<unsigned char>* cancel)
{
    utilNetworkInit();
    WEX_PARAMS params;
    wexInitDefaultParams(&params);
    params.port = settings.port;
    // An interactive query: one attempt, then the user hears of the failure.
    params.attr.maxAttempts = 1;
    params.attr.cancel = cancel;
    WEX_RECORD_ARRAY* list = wexGetCnfList(settings.server.c_str(), &params);
    if (list == nullptr)
        return false;
    RemoveAll();
    for (uint32_t i = 0; i < list->count; ++i) {
        const WEX_CNF& record = list->cnf[i];
        const WEX_STREAM_NAME& name = record.name;
        const double interval = wexSampleInterval(record.factor, record.multiplier);
        MergeChannel(std::string(name.sta, strnlen(name.sta, sizeof name.sta)),
                     std::string(name.chan, strnlen(name.chan, sizeof name.chan)),
                     std::string(name.loc, strnlen(name.loc, sizeof name.loc)), interval > 0 ? 1 / interval : 0, 0);
    }
    wexFreeRecordArray(list);
    return true;
}

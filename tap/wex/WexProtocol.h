// The tap over a Wex server (Quellor): the configuration and state-of-health lists
// fill the catalogue, and a retrieval is one Wex data request for the ticked channels
// whose generic time-series packets are spooled in the form of WexSpool.h.
#pragma once

#include "tap/engine/TapProtocol.h"

#include <functional>

struct WEX_PARAMS;
struct WEX_RECORD_ARRAY;

// Replaces the catalogue with the server's configuration list.  Records whose names
// are not safe are left out.  On failure the catalogue stays as it was.  1 when the
// list arrived, else 0.  Queries make one connection attempt, so that a stopped
// server answers at once; stop, when given, ends every wait within a second.
int QueryWexConfig(CStationList& catalogue, const TapServer& server, const StopFlags* stop = nullptr);

// Sets begin and end of the channels the server's state-of-health list names.  1 when
// the list arrived, else 0 (the caller beeps); the catalogue is unchanged then.
int QueryWexTimes(CStationList& catalogue, const TapServer& server, const StopFlags* stop = nullptr);

// The catalogue a configuration list gives: its stations and channels in the list's
// order, each stream once, records whose names are not safe left out.
void ApplyWexConfig(CStationList& catalogue, const WEX_RECORD_ARRAY& cnfList);

// Sets the time spans a state-of-health list gives to the channels the catalogue
// holds; records of other streams change nothing.
void ApplyWexTimes(CStationList& catalogue, const WEX_RECORD_ARRAY& sohList);

class CWexProtocol : public TapProtocol {
public:
    bool QueryConfig(CStationList& catalogue, const TapServer& server, const StopFlags& stop) override;
    bool QueryTimes(CStationList& catalogue, const TapServer& server, const StopFlags& stop) override;
    std::unique_ptr<FetchSession> NewSession(const FetchJob& job, CTapRun& run) override;

    // Lets tests shorten a retrieval's connection waits; runs after the defaults are
    // set.
    std::function<void(WEX_PARAMS&)> adjustParams;
};

// What a tap's server protocol supplies: the catalogue queries and its part of a
// retrieval (the request, the read loop and the form of its spool records).  The
// settings, the catalogue itself, the server history, the spool file, the decoding
// pass, the writers and the wildcard match are the engine's, the same for every
// protocol.
#pragma once

#include "tap/engine/Fetch.h"
#include "platform/stopflags.h"
#include "tap/engine/StationList.h"

#include <memory>
#include <string>

struct TapServer {
    std::string name;
    int port = 0;
};

class TapProtocol {
public:
    virtual ~TapProtocol() = default;

    // Replaces the catalogue with the server's configuration; true when it arrived.
    // On failure the catalogue stays as it was.  A stop from another thread ends the
    // query within a second, as a failure.
    virtual bool QueryConfig(CStationList& catalogue, const TapServer& server, const StopFlags& stop) = 0;
    // Sets the time spans of the catalogue's channels from the server; true when the
    // server's list arrived.  Stopped as QueryConfig.
    virtual bool QueryTimes(CStationList& catalogue, const TapServer& server, const StopFlags& stop) = 0;
    // The protocol's part of one retrieval.
    virtual std::unique_ptr<FetchSession> NewSession(const FetchJob& job, CTapRun& run) = 0;
};

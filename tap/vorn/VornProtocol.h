// The tap over a Vorn server (Pellith): the server's configuration fills the
// catalogue and its time spans, and a retrieval is one Vask waveform request for the
// ticked channels whose gen1 packets are spooled in the form of VornSpool.h, every
// row with a sample file of its own (VornWriter.h).
#pragma once

#include "tap/engine/TapProtocol.h"

#include <atomic>
#include <memory>

struct VaskConfig;
struct VaskPacket;
struct VaskRequest;
struct VornPacketRecord;
class CVornSpoolForm;

// Connection attempts of a retrieval before "Vorn server connection error": a
// refused or unanswered server is tried again after 30 s, then reported.
inline constexpr int kVornConnectAttempts = 2;

// Replaces the catalogue with the server's configuration: each station (opened) with
// its channels of a non-zero sample interval, numbered in order.  Names that are not
// safe are left out.  1 when the configuration arrived, -1 otherwise (the catalogue
// is then unchanged).  One connection attempt, so a stopped server answers at once;
// stop, when given, ends every wait within a second.
int QueryVornConfig(CStationList& catalogue, const TapServer& server, const StopFlags* stop = nullptr);

// Sets begin and end of the channels the catalogue holds under the configuration's
// station and channel names (compared exactly).  1 when the configuration arrived,
// else 0.
int QueryVornTimes(CStationList& catalogue, const TapServer& server, const StopFlags* stop = nullptr);

// The catalogue a configuration gives, and the spans it sets; the queries' halves
// after the configuration has arrived.
void ApplyVornConfig(CStationList& catalogue, const VaskConfig& config);
void ApplyVornTimes(CStationList& catalogue, const VaskConfig& config);

// The Vorn part of one retrieval (the worker thread's): a writer and a request channel
// per ticked channel, the connection, and every gen1 packet into the spool file.
class VornFetchThread : public FetchSession {
public:
    VornFetchThread(const FetchJob& job, CTapRun& run);
    ~VornFetchThread() override;

    bool Request(FetchSteps& steps) override;
    bool Receive(FetchSteps& steps) override;
    SpoolForm& Form() override;

private:
    // The request and the writers; false with the run failed when the ticked channels
    // do not fit a request or not every name their sample files can get fits the
    // dfile column (SampleFileNameRoom).
    bool PrepareRequest(FetchSteps& steps);
    void Disconnect();
    std::string ProgressText() const;

    const FetchJob& m_job;
    CTapRun& m_run;
    std::atomic<int> m_cancel{0};
    int m_socket = -1;
    int m_refusedPackets = 0;
    std::unique_ptr<VaskRequest> m_request;
    std::unique_ptr<VaskConfig> m_config;
    std::unique_ptr<VaskPacket> m_packet;
    std::unique_ptr<VornPacketRecord> m_record;
    std::unique_ptr<CVornSpoolForm> m_form;
};

class CVornProtocol : public TapProtocol {
public:
    bool QueryConfig(CStationList& catalogue, const TapServer& server, const StopFlags& stop) override;
    bool QueryTimes(CStationList& catalogue, const TapServer& server, const StopFlags& stop) override;
    std::unique_ptr<FetchSession> NewSession(const FetchJob& job, CTapRun& run) override;
};

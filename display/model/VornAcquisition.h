// The data path of the Vorn display: the acquisition thread asks the Vorn server for
// every displayed channel from the start of the buffered window on, without end,
// through the older edition of the Vask client, and appends each packet that arrives
// to every channel of its station and channel.  It needs no watchdog: the client's
// waits look at the run flag, its cancel flag with stop value 0, at least every
// 100 ms, so Stop ends a connect, a read or a pause at once.
//
// After a failed or refused connection, and after the server has ended the data, the
// thread waits a few seconds (looking at the run flag) before it asks again, from no
// earlier than the start of the buffered window.
#pragma once

#include "display/model/Acquisition.h"

#include <atomic>
#include <cstdint>

#include "vask/vask.h"

class CTraceChannel;
class CTraceData;
struct VornPacketRecord;

// The preamble's client identifier of the display's requests.
inline constexpr int32_t kVornClientId = 11111111;
// The packets of the Vorn display keep at most this many samples.
inline constexpr int kVornPacketSamples = 4096;

// While it lives, the Vask client is the older edition, and its waits end once the
// run flag is cleared.
class CVornClientSession {
public:
    explicit CVornClientSession(const std::atomic<int>& runFlag);
    ~CVornClientSession();
    CVornClientSession(const CVornClientSession&) = delete;
    CVornClientSession& operator=(const CVornClientSession&) = delete;
};

// A request of the display: protocol 1, the type, time-out 60, the client's buffer
// sizes, client 11111111, preamble word 1, and for waveforms the option words 1, 1, 1
// and no stations yet.
void FillVornRequest(VaskRequest& request, int32_t type);

// Adds the channel to the request's stations: to the first station of exactly its
// name, or to a new one, from begin on without end.  Nothing is added beyond 64
// stations or 64 channels of a station, nor for a name longer than the request's 8
// bytes, which would be cut into another name.
void AddChannelToRequest(VaskWavReq& stations, const CTraceChannel& channel, double begin);

// The stations of the request: every channel of the traces in display order.
void SetRequestChannels(VaskRequest& request, const CTraceData& traces, double begin);

// Appends a copy of the record (at most kVornPacketSamples samples) to every channel
// whose station and channel equal the record's ignoring case, except channels
// without a usable rate, which are never drawn.  Takes the data lock.
void DeliverVornRecord(CTraceData& traces, const VornPacketRecord& record);

struct VornAcquisitionOptions {
    // The wait before asking again after a failed connection or the end of the data.
    int reconnectPauseMs = 3000;
};

class CVornAcquisition : public CAcquisitionThread {
public:
    explicit CVornAcquisition(std::atomic<int>& runFlag, VornAcquisitionOptions options = {});
    // A thread still running is stopped and joined first.
    ~CVornAcquisition() override;

    // The factory of the Vorn edition.
    static std::unique_ptr<CAcquisition> Make(std::atomic<int>& runFlag);

private:
    void ThreadProc() override { VornAcquisitionThreadProc(); }
    void VornAcquisitionThreadProc();
    // Reads packets until the stream ends or fails, or the run ends.
    void ReadPackets(SOCKET sd, const VaskConfig& config, VaskPacket& packet, VornPacketRecord& record);

    const VornAcquisitionOptions m_options;
};

/*
 * Carries Vorn packets from the server into the trace channels. A waveform request is filled once,
 * and before each connection its station list is rebuilt from the channels. The thread then
 * connects, reads packets until the stream ends and asks again. MakeVornRecord turns each packet
 * into a record, and DeliverVornRecord copies that record into the matching channels under the
 * data lock. The request and client buffers are allocated once per run and reused across
 * reconnections. The client session's scope covers every client call of the run.
 */
#include "display/model/VornAcquisition.h"

#include "display/model/SelectionList.h"
#include "display/model/TraceData.h"
#include "vask/vornrecord.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <memory>
#include <new>

namespace {

constexpr int32_t kRequestTimeout = 60;

// A name as a request carries it: 8 bytes, NUL-padded; false when it does not fit.
bool RequestName(char (&to)[VASK_NAMELEN], const std::string& name)
{
    // A name of exactly VASK_NAMELEN bytes is kept without a terminating NUL; NameOf bounds its
    // read with strnlen for that case.
    if (name.size() > VASK_NAMELEN)
        return false;
    std::memset(to, 0, sizeof to);
    std::memcpy(to, name.data(), name.size());
    return true;
}

std::string NameOf(const char (&name)[VASK_NAMELEN])
{
    return std::string(name, strnlen(name, VASK_NAMELEN));
}

// The display's copy of a record, or null when memory runs out.
std::unique_ptr<CDataPacket> MakeVornDataPacket(const VornPacketRecord& record)
{
    std::unique_ptr<CDataPacket> packet(new (std::nothrow) CDataPacket);
    if (!packet)
        return nullptr;
    // Longer records are cut: nsamp 5000, sint 0.01, tofs 100 give count 4096 and endTime 100 +
    // 4095 * 0.01 = 140.95 instead of tlast.
    const int count = std::min<int>(record.nsamp, kVornPacketSamples);
    // Fewer samples stored than asked is treated as a memory failure; the unique_ptr frees the
    // half-built packet.
    if (count > 0 && packet->SetSamples(count, record.samples) != count)
        return nullptr;
    CopyPacketName(packet->stationName, record.sta, sizeof record.sta);
    // The station's position travels in the packet's reserved bytes as four floats; the
    // static_assert keeps the two sizes equal.
    const float coordinates[4] = {record.lat, record.lon, record.elev, record.depth};
    static_assert(sizeof coordinates == sizeof packet->reserved);
    std::memcpy(packet->reserved, coordinates, sizeof coordinates);
    CopyPacketName(packet->channelName, record.chan, sizeof record.chan);
    packet->sampleInterval = record.sint;
    packet->startTime = record.tofs;
    packet->endTime = count == record.nsamp ? record.tlast : record.tofs + (count - 1) * double(record.sint);
    packet->reserved2 = record.flag;
    packet->sampleCount = count;
    return packet;
}

} // namespace

CVornClientSession::CVornClientSession(const std::atomic<int>& runFlag)
{
    // The cancel flag is cleared in the destructor, so the client stops reading the run flag once
    // the session ends.
    vask_SelectEdition(VASK_EDITION_OLDER);
    vask_SetCancel(&runFlag, 0);
}

CVornClientSession::~CVornClientSession()
{
    vask_SetCancel(nullptr);
}

void FillVornRequest(VaskRequest& request, int32_t type)
{
    // Zeroing leaves nsta at 0 and every name empty until SetRequestChannels fills them.
    std::memset(&request, 0, sizeof request);
    request.protocol = 1;
    request.type = type;
    request.timeout = kRequestTimeout;
    request.preamble.client = kVornClientId;
    request.preamble.word = 1;
    if (type == VASK_WAV_REQUEST) {
        request.wave.option1 = 1;
        request.wave.option2 = 1;
        request.wave.option3 = 1;
    }
}

void AddChannelToRequest(VaskWavReq& stations, const CTraceChannel& channel, double begin)
{
    char stationName[VASK_NAMELEN];
    char channelName[VASK_NAMELEN];
    if (!RequestName(stationName, channel.stationName) || !RequestName(channelName, channel.channelName))
        return;
    VaskStaReq* station = nullptr;
    // Station lookup compares exactly, so names differing only in case become separate stations.
    for (int i = 0; i < stations.nsta && station == nullptr; ++i)
        if (NameOf(stations.sta[i].name) == channel.stationName)
            station = &stations.sta[i];
    if (station == nullptr) {
        if (stations.nsta >= VASK_MAXSTA)
            return;
        station = &stations.sta[stations.nsta++];
        std::memcpy(station->name, stationName, sizeof stationName);
        station->nchn = 0;
    }
    if (station->nchn >= VASK_MAXCHN)
        return;
    VaskChnReq& entry = station->chn[station->nchn++];
    std::memcpy(entry.name, channelName, sizeof channelName);
    entry.beg = begin;
    entry.end = VASK_OPEN_END;
}

void SetRequestChannels(VaskRequest& request, const CTraceData& traces, double begin)
{
    // The same request is reused on every connection, so the list is rebuilt from zero each time
    // rather than appended to.
    request.wave.nsta = 0;
    for (const auto& channel : traces.Channels())
        AddChannelToRequest(request.wave, *channel, begin);
}

void DeliverVornRecord(CTraceData& traces, const VornPacketRecord& record)
{
    const std::string station = record.sta;
    const std::string channelName = record.chan;
    std::lock_guard<std::mutex> lock(traces.DataLock());
    for (const auto& channel : traces.Channels()) {
        // Called with true, this skips each channel whose rate gives no drawing interval.
        double interval = 0;
        if (!DrawingInterval(true, channel->samplesPerSecond, interval)
            || !SameNameIgnoringCase(channel->stationName, station)
            || !SameNameIgnoringCase(channel->channelName, channelName))
            continue;
        // Each matching channel gets its own copy; when memory runs out only that channel misses
        // the packet.
        if (std::unique_ptr<CDataPacket> packet = MakeVornDataPacket(record))
            channel->AddPacket(std::move(packet));
    }
}

CVornAcquisition::CVornAcquisition(std::atomic<int>& runFlag, VornAcquisitionOptions options)
    : CAcquisitionThread(runFlag)
    , m_options(options)
{
}

CVornAcquisition::~CVornAcquisition()
{
    StopAndJoin();
}

std::unique_ptr<CAcquisition> CVornAcquisition::Make(std::atomic<int>& runFlag)
{
    return std::make_unique<CVornAcquisition>(runFlag);
}

void CVornAcquisition::VornAcquisitionThreadProc()
{
    {
        // The client's records are large: on the heap, once per run.
        const auto request = std::make_unique<VaskRequest>();
        const auto config = std::make_unique<VaskConfig>();
        const auto packet = std::make_unique<VaskPacket>();
        const auto record = std::make_unique<VornPacketRecord>();
        const CVornClientSession session(m_runFlag);
        // Taken once per run; later requests start no earlier than this.
        const double start = m_job.clock() - m_job.bufferedTime;
        FillVornRequest(*request, VASK_WAV_REQUEST);
        for (bool first = true; Running(); first = false) {
            // The first connection is tried at once; each later one waits reconnectPauseMs or
            // until stop.
            if (!first)
                WaitUntilStopOr(std::chrono::steady_clock::now() + std::chrono::milliseconds(m_options.reconnectPauseMs));
            if (!Running())
                break;
            // After a long run the first start would ask again for what the window
            // drops at once.
            SetRequestChannels(*request, *m_traces, std::max(start, m_job.clock() - m_job.bufferedTime));
            const SOCKET sd = Vask_Connect2(m_job.server.c_str(), nullptr, m_job.port, "tcp", request.get(),
                                            config.get(), 1, 30);
            // A failed connection goes round the loop again, through the pause.
            if (sd < 0)
                continue;
            ReadPackets(sd, *config, *packet, *record);
            sockClose(sd);
        }
    }
    m_ui->PostAcquisitionEnded();
}

void CVornAcquisition::ReadPackets(SOCKET sd, const VaskConfig& config, VaskPacket& packet, VornPacketRecord& record)
{
    while (Running() && Vask_RecvWav(sd, &config, &packet) == 0) {
        // A packet that cannot become a record is skipped, and reading goes on.
        if (MakeVornRecord(&config, &packet, &record) != 0)
            continue;
        // Checked again so that no packet is added after the run has ended.
        if (!Running())
            return;
        DeliverVornRecord(*m_traces, record);
    }
}

#include "tap/vorn/VornProtocol.h"

#include "tap/engine/TapText.h"
#include "tap/vorn/VornSpool.h"
#include "tap/vorn/VornWriter.h"
#include "util/util.h"
#include "vask/vask.h"
#include "vask/vornrecord.h"

#include <cmath>
#include <cstdio>
#include <unistd.h>
#include <vector>

namespace {

// The longest station or channel name the tap takes: the wire's 8 bytes keep a
// terminator, and the name stays whole wherever it goes.
constexpr std::size_t kMaxNameLength = 7;

// The receive buffer of a retrieval's socket.  The request announces the client's
// default of 16 KiB, as servers may size their messages by it; the socket's own
// larger buffer lets the server run ahead while the worker writes the spool file.
constexpr int kReceiveBuffer = 256 * 1024;

// Arguments of Vask_Connect2 that this edition does not use, passed as the callers do.
constexpr const char* kProtocolName = "tcp";
constexpr int32_t kSpare = 30;

// What every request announces.
void FillRequestHead(VaskRequest& request, int32_t type, int32_t client)
{
    request.protocol = 1;
    request.type = type;
    request.timeout = 60;
    request.sndbuf = 0;
    request.rcvbuf = 0;
    request.preamble.client = client;
    request.preamble.word = 1;
}

// The server's configuration through a configuration request, in one attempt; the
// connection is closed at once.  False when it did not arrive.  A stop, when given,
// ends every wait of the client.
bool ReceiveConfig(const TapServer& server, VaskConfig& config, const StopFlags* stop)
{
    auto request = std::make_unique<VaskRequest>();
    FillRequestHead(*request, VASK_CNF_REQUEST, 0);
    vask_SetCancel(stop ? &stop->run : nullptr, 0);
    const SOCKET sd =
        Vask_Connect2(server.name.c_str(), nullptr, server.port, kProtocolName, request.get(), &config, 1, kSpare, 1);
    vask_SetCancel(nullptr);
    if (sd == INVALID_SOCKET)
        return false;
    sockClose(sd);
    return true;
}

bool IsSafeName(const char* name)
{
    return IsSafeStreamPart(name, kMaxNameLength, false);
}

// Decoding failures: the message was read whole, so the stream is still in step and
// reading goes on after the packet.
bool IsRefusedPacket(int32_t code)
{
    return code == VASK_EFORMAT || code == VASK_ELIMIT || code == VASK_EDATA;
}

// A channel's interval as the server sent it, in whole microseconds: the decoded
// single-precision number is the nearest to it, and its reciprocal would show a rate
// of 100 samples per second as 100.0000022.
double WireInterval(float sint)
{
    return std::round(static_cast<double>(sint) * 1e6) / 1e6;
}

std::string Formatted(const char* format, const std::string& text)
{
    char buffer[256];
    std::snprintf(buffer, sizeof buffer, format, text.c_str());
    return buffer;
}

// The ticked channels of one station, in the station's order of keys.
std::vector<const CChannel*> TickedChannels(const CStation& station)
{
    std::vector<const CChannel*> ticked;
    for (const auto& [key, channel] : station.channels) {
        if (channel->selected)
            ticked.push_back(channel.get());
    }
    return ticked;
}

void CopyRequestName(char (&field)[VASK_NAMELEN], const std::string& name)
{
    std::snprintf(field, sizeof field, "%s", name.c_str());
}

} // namespace

// ---- catalogue ----

void ApplyVornConfig(CStationList& catalogue, const VaskConfig& config)
{
    StationMap fresh;
    for (int32_t s = 0; s < config.nsta && s < VASK_MAXSTA; ++s) {
        const VaskStaCnf& sta = config.sta[s];
        if (!IsSafeName(sta.name))
            continue;
        std::unique_ptr<CStation>& station = fresh[sta.name];
        if (!station) {
            station = std::make_unique<CStation>(sta.name);
            station->selected = true;
        }
        for (int32_t c = 0; c < sta.nchn && c < VASK_MAXCHN; ++c) {
            const VaskChnCnf& chn = sta.chn[c];
            // Only channels added take an order index, so the settings number them
            // without gaps.
            if (chn.sint == 0 || !IsSafeName(chn.name) || station->FindChannel(chn.name, "") != nullptr)
                continue;
            station->AddChannel(chn.name, "", 1.0 / WireInterval(chn.sint), chn.beg, chn.end, 0);
        }
    }
    catalogue.stations.swap(fresh);
}

void ApplyVornTimes(CStationList& catalogue, const VaskConfig& config)
{
    for (int32_t s = 0; s < config.nsta && s < VASK_MAXSTA; ++s) {
        const VaskStaCnf& sta = config.sta[s];
        CStation* station = catalogue.FindStation(sta.name);
        for (int32_t c = 0; station != nullptr && c < sta.nchn && c < VASK_MAXCHN; ++c) {
            if (CChannel* channel = station->FindChannel(sta.chn[c].name, "")) {
                channel->begin = sta.chn[c].beg;
                channel->end = sta.chn[c].end;
            }
        }
    }
}

int QueryVornConfig(CStationList& catalogue, const TapServer& server, const StopFlags* stop)
{
    auto config = std::make_unique<VaskConfig>();
    if (!ReceiveConfig(server, *config, stop))
        return -1;
    ApplyVornConfig(catalogue, *config);
    return 1;
}

int QueryVornTimes(CStationList& catalogue, const TapServer& server, const StopFlags* stop)
{
    auto config = std::make_unique<VaskConfig>();
    if (!ReceiveConfig(server, *config, stop))
        return 0;
    ApplyVornTimes(catalogue, *config);
    return 1;
}

// ---- retrieval ----

VornFetchThread::VornFetchThread(const FetchJob& job, CTapRun& run)
    : m_job(job)
    , m_run(run)
    , m_request(std::make_unique<VaskRequest>())
    , m_config(std::make_unique<VaskConfig>())
    , m_packet(std::make_unique<VaskPacket>())
    , m_record(std::make_unique<VornPacketRecord>())
    , m_form(std::make_unique<CVornSpoolForm>())
{
}

VornFetchThread::~VornFetchThread()
{
    m_run.SetBreaker(nullptr);
    Disconnect();
    vask_SetCancel(nullptr);
}

SpoolForm& VornFetchThread::Form()
{
    return *m_form;
}

void VornFetchThread::Disconnect()
{
    if (m_socket != INVALID_SOCKET)
        sockClose(m_socket);
    m_socket = INVALID_SOCKET;
}

bool VornFetchThread::PrepareRequest(FetchSteps& steps)
{
    // Everything is checked before the first writer exists.
    const std::size_t nameRoom = SampleFileNameRoom(m_job.begin, m_job.timeFormat);
    int stations = 0;
    for (const auto& [name, station] : m_job.catalogue->stations) {
        const std::vector<const CChannel*> ticked = TickedChannels(*station);
        if (ticked.empty())
            continue;
        if (++stations > VASK_MAXSTA)
            return steps.Fail("Too many stations selected: at most 64 stations can be requested at once");
        if (ticked.size() > static_cast<std::size_t>(VASK_MAXCHN))
            return steps.Fail(Formatted("Too many channels selected at station %s: at most 64 channels of a station "
                                        "can be requested at once",
                                        name)
                                  .c_str());
        for (const CChannel* channel : ticked) {
            if (!IsSafeName(name.c_str()) || !IsSafeName(channel->channelCode.c_str()))
                return steps.Fail(Formatted("Station or channel name not usable in a request: %s",
                                            name + " " + channel->channelCode)
                                      .c_str());
            if (name.size() + channel->channelCode.size() > nameRoom)
                return steps.Fail(("Sample file names too long for the wfdisc table: station " + name +
                                   " and channel " + channel->channelCode + " may have at most " +
                                   std::to_string(nameRoom) + " characters together")
                                      .c_str());
        }
    }

    VaskRequest& request = *m_request;
    FillRequestHead(request, VASK_WAV_REQUEST, static_cast<int32_t>(::getpid()));
    request.wave.option1 = 1;
    request.wave.option2 = 0;
    request.wave.option3 = 1;
    const std::string folder = TableFolder(m_job.wfdiscPath);
    auto names = std::make_shared<CVornSampleNames>();
    for (const auto& [name, station] : m_job.catalogue->stations) {
        const std::vector<const CChannel*> ticked = TickedChannels(*station);
        if (ticked.empty())
            continue;
        VaskStaReq& sta = request.wave.sta[request.wave.nsta++];
        CopyRequestName(sta.name, name);
        for (const CChannel* channel : ticked) {
            VaskChnReq& chn = sta.chn[sta.nchn++];
            CopyRequestName(chn.name, channel->channelCode);
            chn.beg = m_job.begin;
            chn.end = m_job.end;
            m_run.writers.push_back(std::make_unique<CVornWfdiscWriter>(folder, name, channel->channelCode,
                                                                        m_job.timeFormat, names));
        }
    }
    return true;
}

bool VornFetchThread::Request(FetchSteps& steps)
{
    if (!PrepareRequest(steps))
        return false;
    vask_SetCancel(&m_cancel);
    m_run.SetBreaker([this] { m_cancel = 1; });

    char connecting[512];
    std::snprintf(connecting, sizeof connecting, "Attempting to connect %s::%d", m_job.server.c_str(), m_job.port);
    steps.Ui().SetStatusText(connecting);
    vask_SetReceiveBuffer(kReceiveBuffer);
    m_socket = Vask_Connect2(m_job.server.c_str(), nullptr, m_job.port, kProtocolName, m_request.get(),
                             m_config.get(), 1, kSpare, kVornConnectAttempts);
    vask_SetReceiveBuffer(0);
    if (m_run.cancel)
        return steps.Fail(nullptr);
    if (m_socket == INVALID_SOCKET)
        return steps.Fail(Formatted("Vorn server connection error: %s", Vask_ErrStr()).c_str());

    steps.Ui().SetStatusText("Connected");
    if (!steps.CreateSpool("vsk")) {
        Disconnect();
        return false;
    }
    return true;
}

bool VornFetchThread::Receive(FetchSteps& steps)
{
    for (;;) {
        const int result = Vask_RecvWav(m_socket, m_config.get(), m_packet.get());
        // A cancel ends every wait of the client, so it is seen here at the latest.
        if (m_run.cancel)
            return steps.Fail(nullptr);
        if (result == 1)
            break;
        if (result == 0) {
            // Packets of other formats carry no samples of a channel.
            if (MakeVornRecord(m_config.get(), m_packet.get(), m_record.get()) != 0)
                continue;
            if (WriteVornRecord(steps.SpoolFd(), *m_record) != 0)
                return steps.Fail("Temporary file write error");
            steps.ShowProgress(m_record->tlast, ProgressText());
            continue;
        }
        if (IsRefusedPacket(vask_errno)) {
            ++m_refusedPackets;
            continue;
        }

        // The connection failed: what arrived may still be converted.
        const std::string error = Vask_ErrStr();
        Disconnect();
        const bool convert =
            steps.Ui().AskOkCancel("Vorn server i/o error: " + error + "\n Convert received packets?", "pellith");
        if (m_run.cancel)
            return steps.Fail(nullptr);
        return convert || steps.Fail(("Vorn server i/o error: " + error).c_str());
    }
    Disconnect();
    return true;
}

std::string VornFetchThread::ProgressText() const
{
    char time[UTIL_DTTOSTR_BUFLEN];
    std::string text = std::string(m_record->sta) + ":" + m_record->chan + " " + utilDttostr(m_record->tlast, 0, time);
    if (m_refusedPackets > 0)
        text += ", " + std::to_string(m_refusedPackets) + " unusable packets skipped";
    return text;
}

// ---- the protocol ----

bool CVornProtocol::QueryConfig(CStationList& catalogue, const TapServer& server, const StopFlags& stop)
{
    return QueryVornConfig(catalogue, server, &stop) == 1;
}

bool CVornProtocol::QueryTimes(CStationList& catalogue, const TapServer& server, const StopFlags& stop)
{
    return QueryVornTimes(catalogue, server, &stop) == 1;
}

std::unique_ptr<FetchSession> CVornProtocol::NewSession(const FetchJob& job, CTapRun& run)
{
    return std::make_unique<VornFetchThread>(job, run);
}

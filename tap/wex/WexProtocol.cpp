#include "tap/wex/WexProtocol.h"

#include "tap/engine/SpoolDecoder.h"
#include "tap/engine/TapText.h"
#include "tap/wex/WexSpool.h"
#include "wex/wex.h"

#include <climits>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr const char* kIoErrorQuestion =
    "Vorn server i/o error\n Press: \n'Ignore' to convert received packets\n'Retry' to request rest of data\n"
    "'Abort' to abort data transmission and drop received data";

// Wex parameters of an interactive query: one connection attempt, so a stopped
// server gives its error at once, and the user's stop ends any wait.
WEX_PARAMS QueryParams(const TapServer& server, const StopFlags* stop)
{
    utilNetworkInit();
    WEX_PARAMS params;
    wexInitDefaultParams(&params);
    params.port = server.port;
    params.attr.maxAttempts = 1;
    params.attr.cancel = stop ? &stop->cancel : nullptr;
    return params;
}

// One list from the server, applied to the catalogue.  1 when the list arrived.
int QueryList(CStationList& catalogue, const TapServer& server, const StopFlags* stop,
              WEX_RECORD_ARRAY* (*getList)(const char*, WEX_PARAMS*),
              void (*apply)(CStationList&, const WEX_RECORD_ARRAY&))
{
    WEX_PARAMS params = QueryParams(server, stop);
    WEX_RECORD_ARRAY* list = getList(server.name.c_str(), &params);
    if (list == nullptr)
        return 0;
    apply(catalogue, *list);
    wexFreeRecordArray(list);
    return 1;
}

// A configuration record is taken only when its names are safe to use as file
// names, request parts and settings keys.
bool HasSafeNames(const WEX_STREAM_NAME& name)
{
    return IsSafeStreamPart(name.sta, 7, false) && IsSafeStreamPart(name.chan, 3, false) &&
           IsSafeStreamPart(name.loc, 2, true);
}

// The worker's connection, published to the run so that a cancel can break it off;
// withdrawn before it is closed.
class ActiveHandle {
public:
    explicit ActiveHandle(CTapRun& run)
        : m_run(run)
    {
    }
    ~ActiveHandle() { Reset(); }
    ActiveHandle(const ActiveHandle&) = delete;
    ActiveHandle& operator=(const ActiveHandle&) = delete;

    WEX_HANDLE* Get() const { return m_handle; }
    void Reset(WEX_HANDLE* handle = nullptr)
    {
        m_run.SetBreaker(handle ? std::function<void()>([handle] { wexSetBreakFlag(handle, 1); }) : nullptr);
        wexClose(m_handle);
        m_handle = handle;
    }

private:
    CTapRun& m_run;
    WEX_HANDLE* m_handle = nullptr;
};

struct RequestFreer {
    void operator()(WEX_DATA_REQUEST* request) const { wexFreeDataRequest(request); }
};
using WexRequestPtr = std::unique_ptr<WEX_DATA_REQUEST, RequestFreer>;

SpoolPacketHeader SpoolHeaderOf(const WEX_GENERIC_TS& packet)
{
    SpoolPacketHeader header;
    header.firstTime = packet.tofs;
    // A count beyond 32 bits is kept as invalid so that decoding skips the packet.
    header.sampleCount = packet.nsamp > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int32_t>(packet.nsamp);
    header.dataBytes = packet.nbytes;
    header.rateFactor = packet.factor;
    header.rateMultiplier = packet.multiplier;
    header.dataType = packet.datatype;
    header.sampleSize = packet.size;
    std::memcpy(header.station, packet.name.sta, sizeof packet.name.sta);
    std::memcpy(header.channel, packet.name.chan, sizeof packet.name.chan);
    std::memcpy(header.location, packet.name.loc, sizeof packet.name.loc);
    return header;
}

// One Wex retrieval: the spool file first, then one data request for the ticked
// channels, then every generic time-series packet into the spool.
class WexFetchSession : public FetchSession {
public:
    WexFetchSession(const FetchJob& job, CTapRun& run, const std::function<void(WEX_PARAMS&)>& adjustParams)
        : m_job(job)
        , m_run(run)
        , m_adjustParams(adjustParams)
        , m_handle(run)
    {
    }

    bool Request(FetchSteps& steps) override
    {
        m_steps = &steps;
        if (!steps.CreateSpool("wex"))
            return false;
        WEX_PARAMS params = Params();
        const std::string streamNames = CreateWriters();
        WexRequestPtr request(wexAllocSimpleDataRequest(m_job.begin, m_job.end, streamNames.c_str()));
        if (!request)
            return steps.Fail("Alloc Simple Data Request error");
        wexSetDataRequestFormat(request.get(), WEX_FORMAT_GENERIC);
        wexSetDataRequestCompress(request.get(), WEX_COMPRESS_FIRST_DIFF);
        m_handle.Reset(wexInitiateDataRequest(m_job.server.c_str(), &params, request.get()));
        if (m_run.cancel)
            return steps.Fail(nullptr);
        return m_handle.Get() != nullptr || steps.Fail("Initiate Data Request error");
    }

    // Spools packets until the server says the request is complete, or the user
    // chooses to convert what arrived after a failure.
    bool Receive(FetchSteps& steps) override
    {
        for (;;) {
            int status = WEX_READ_FAILED;
            const WEX_GENERIC_TS* packet = wexReadGenericTS(m_handle.Get(), &status);
            // A cancel sets the handle's break flag, so it is seen here at the latest.
            if (m_run.cancel)
                return steps.Fail(nullptr);
            if (status == WEX_READ_COMPLETE || status == WEX_READ_BROKEN)
                break;
            if (status != WEX_READ_PACKET || packet == nullptr) {
                const FetchAnswer answer = steps.Ui().AskAbortRetryIgnore(kIoErrorQuestion);
                if (answer == FetchAnswer::Abort)
                    return steps.Fail(nullptr);
                if (answer == FetchAnswer::Ignore)
                    break;
                continue;
            }
            if (WritePacketRecord(steps.SpoolFd(), SpoolHeaderOf(*packet), packet->data) < 0)
                return steps.Fail("Temporary file write error");
            steps.ShowProgress(packet->tols, ProgressText(*packet));
        }
        m_handle.Reset();
        return true;
    }

    SpoolForm& Form() override { return m_form; }

private:
    // A user waits for the retrieval: a bounded number of tries before the question,
    // each one shown, and a stop from the window ends every wait.
    WEX_PARAMS Params()
    {
        utilNetworkInit();
        WEX_PARAMS params;
        wexInitDefaultParams(&params);
        params.port = m_job.port;
        params.attr.cancel = &m_run.cancel;
        params.attr.maxAttempts = kFetchReconnectTries;
        params.maxReconnects = kFetchReconnectTries;
        params.onReconnect = &WexFetchSession::OnReconnect;
        params.reconnectContext = this;
        if (m_adjustParams)
            m_adjustParams(params);
        return params;
    }

    static void OnReconnect(void* context, const char*, int, uint32_t attempt)
    {
        static_cast<WexFetchSession*>(context)->m_steps->ShowReconnecting(attempt);
    }

    // One writer per ticked channel, and the "+"-joined names of the request.
    std::string CreateWriters()
    {
        const std::string folder = TableFolder(m_job.wfdiscPath);
        std::string streamNames;
        for (const auto& [name, station] : m_job.catalogue->stations) {
            for (const auto& [key, channel] : station->channels) {
                if (!channel->selected)
                    continue;
                m_run.writers.push_back(MakeStreamWriter(folder, name, channel->channelCode, channel->locationCode,
                                                         channel->samplesPerSecond));
                streamNames += "+" + name + "." + channel->channelCode + "." + channel->locationCode;
            }
        }
        return streamNames;
    }

    static std::string ProgressText(const WEX_GENERIC_TS& packet)
    {
        char time[UTIL_DTTOSTR_BUFLEN];
        char text[64];
        std::snprintf(text, sizeof text, "%s:%s %s", packet.name.sta, packet.name.chan,
                      utilDttostr(packet.tols, 0, time));
        return text;
    }

    const FetchJob& m_job;
    CTapRun& m_run;
    const std::function<void(WEX_PARAMS&)>& m_adjustParams;
    FetchSteps* m_steps = nullptr;
    ActiveHandle m_handle;
    CWexSpoolForm m_form;
};

} // namespace

int QueryWexConfig(CStationList& catalogue, const TapServer& server, const StopFlags* stop)
{
    return QueryList(catalogue, server, stop, wexGetCnfList, ApplyWexConfig);
}

void ApplyWexConfig(CStationList& catalogue, const WEX_RECORD_ARRAY& cnfList)
{
    StationMap fresh;
    for (uint32_t i = 0; i < cnfList.count; ++i) {
        const WEX_CNF& record = cnfList.cnf[i];
        if (!HasSafeNames(record.name))
            continue;
        const double interval = wexSampleInterval(record.factor, record.multiplier);
        // An unknown interval gives an unknown rate rather than an infinite one.
        const double rate = interval > 0 ? 1.0 / interval : 0.0;
        CStationList::AddChannelTo(fresh, record.name.sta, record.name.chan, NormalizeLocation(record.name.loc), rate);
    }
    catalogue.stations.swap(fresh);
}

int QueryWexTimes(CStationList& catalogue, const TapServer& server, const StopFlags* stop)
{
    return QueryList(catalogue, server, stop, wexGetSohList, ApplyWexTimes);
}

void ApplyWexTimes(CStationList& catalogue, const WEX_RECORD_ARRAY& sohList)
{
    for (uint32_t i = 0; i < sohList.count; ++i) {
        const WEX_SOH& record = sohList.soh[i];
        CStation* station = catalogue.FindStation(record.name.sta);
        CChannel* channel =
            station ? station->FindChannel(record.name.chan, NormalizeLocation(record.name.loc)) : nullptr;
        if (channel != nullptr) {
            channel->begin = record.oldest;
            channel->end = record.newest;
        }
    }
}

bool CWexProtocol::QueryConfig(CStationList& catalogue, const TapServer& server, const StopFlags& stop)
{
    return QueryWexConfig(catalogue, server, &stop) != 0;
}

bool CWexProtocol::QueryTimes(CStationList& catalogue, const TapServer& server, const StopFlags& stop)
{
    return QueryWexTimes(catalogue, server, &stop) != 0;
}

std::unique_ptr<FetchSession> CWexProtocol::NewSession(const FetchJob& job, CTapRun& run)
{
    return std::make_unique<WexFetchSession>(job, run, adjustParams);
}

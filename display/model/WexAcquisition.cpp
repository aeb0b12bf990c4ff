/*
 * Carries Wex packets into the trace channels on a thread guarded by a watchdog. RequestLoop
 * builds one stream specifier for all channels, then sends open-ended requests spaced by
 * requestSpacingMs. Each request's handle is kept in m_slot while ReadLoop hands packets to
 * DeliverPacket. The watchdog waits under m_lock until the run flag clears, then sets m_stop, the
 * library's cancel flag, and breaks the stored handle. StoreHandle and CloseHandle change m_slot
 * under that same lock, so the watchdog never breaks a handle that has already been taken for
 * closing.
 */
#include "display/model/WexAcquisition.h"

#include "display/model/SelectionList.h"
#include "display/model/TraceData.h"
#include "wex/wex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <new>
#include <system_error>

namespace {

struct RequestFreer {
    void operator()(WEX_DATA_REQUEST* request) const { wexFreeDataRequest(request); }
};
using WexRequestPtr = std::unique_ptr<WEX_DATA_REQUEST, RequestFreer>;

// The display's record of a usable packet, or null when memory runs out.
std::unique_ptr<CDataPacket> MakeDataPacket(const WEX_GENERIC_TS& packet, double interval)
{
    std::unique_ptr<CDataPacket> record(new (std::nothrow) CDataPacket);
    if (!record)
        return nullptr;
    // PacketUsable has checked that nsamp fits an int and nbytes is 4 * nsamp, so reading data as
    // int32 covers exactly the packet's bytes.
    const int count = static_cast<int>(packet.nsamp);
    if (count > 0 && record->SetSamples(count, reinterpret_cast<const std::int32_t*>(packet.data)) != count)
        return nullptr;
    CopyPacketName(record->stationName, packet.name.sta, sizeof packet.name.sta);
    CopyPacketName(record->channelName, packet.name.chan, sizeof packet.name.chan);
    // Narrowed to float; PacketUsable rejected intervals whose float value is not positive and
    // finite.
    record->sampleInterval = static_cast<float>(interval);
    record->startTime = packet.tofs;
    record->endTime = packet.tols;
    record->reserved2 = 0;
    record->sampleCount = count;
    return record;
}

bool SameStream(const CTraceChannel& channel, const WEX_GENERIC_TS& packet)
{
    const WEX_STREAM_NAME& name = packet.name;
    // Station and channel match ignoring case, the location exactly; each fixed-size field is read
    // up to its first NUL or its full size.
    return SameNameIgnoringCase(channel.stationName, std::string(name.sta, strnlen(name.sta, sizeof name.sta)))
           && SameNameIgnoringCase(channel.channelName, std::string(name.chan, strnlen(name.chan, sizeof name.chan)))
           && channel.locationCode == std::string(name.loc, strnlen(name.loc, sizeof name.loc));
}

} // namespace

bool PacketUsable(const WEX_GENERIC_TS& packet)
{
    if (packet.datatype != WEX_INT32 || packet.compress != WEX_COMPRESS_NONE || packet.order != 0)
        return false;
    // 4ull keeps the product from overflowing 32 bits: nsamp 100 needs nbytes 400.
    if (packet.nsamp > static_cast<uint32_t>(INT32_MAX) || packet.nbytes != 4ull * packet.nsamp
        || (packet.nsamp > 0 && packet.data == nullptr))
        return false;
    const double interval = wexSampleInterval(packet.factor, packet.multiplier);
    const float narrowed = static_cast<float>(interval);
    // The !(x > 0) form also rejects NaN.
    if (!(interval > 0) || !std::isfinite(interval) || !(narrowed > 0) || !std::isfinite(narrowed))
        return false;
    return std::isfinite(packet.tofs) && std::isfinite(packet.tols);
}

std::string StreamSpecifier(const CTraceData& traces)
{
    std::string specifier;
    for (const auto& channel : traces.Channels())
        specifier += "+" + channel->stationName + "." + channel->channelName + "." + channel->locationCode;
    return specifier;
}

void DeliverPacket(CTraceData& traces, const WEX_GENERIC_TS& packet)
{
    if (!PacketUsable(packet))
        return;
    // Computed before the lock is taken, so the lock is held only for the channel search and copy.
    const double interval = wexSampleInterval(packet.factor, packet.multiplier);
    std::lock_guard<std::mutex> lock(traces.DataLock());
    for (const auto& channel : traces.Channels()) {
        if (!SameStream(*channel, packet))
            continue;
        if (std::unique_ptr<CDataPacket> record = MakeDataPacket(packet, interval)) {
            channel->AddPacket(std::move(record));
            // A packet goes to the first matching channel only; if its copy cannot be made, the
            // next matching channel is tried.
            return;
        }
    }
}

CWexAcquisition::CWexAcquisition(std::atomic<int>& runFlag, WexAcquisitionOptions options)
    : CAcquisitionThread(runFlag)
    , m_options(std::move(options))
{
}

CWexAcquisition::~CWexAcquisition()
{
    StopAndJoin();
}

std::unique_ptr<CAcquisition> CWexAcquisition::Make(std::atomic<int>& runFlag)
{
    return std::make_unique<CWexAcquisition>(runFlag);
}

void CWexAcquisition::ResetRun()
{
    // With m_requested cleared, the next run's first request does not wait for spacing.
    m_stop = 0;
    m_slot = nullptr;
    m_requested = false;
}

void CWexAcquisition::AcquisitionThreadProc()
{
    std::thread watchdog;
    try {
        // Started before any network call, so every blocking call of the run can be broken.
        watchdog = std::thread(&CWexAcquisition::WatchdogThreadProc, this);
    } catch (const std::system_error&) {
        // Without a watchdog nothing could end a blocked read: the run ends here.
        m_ui->PostAcquisitionEnded();
        return;
    }
    const double startTime = m_job.clock() - m_job.bufferedTime;
    utilNetworkInit();
    WEX_PARAMS params;
    wexInitDefaultParams(&params);
    params.port = m_job.port;
    // The library's waits look at m_stop, which only the watchdog sets.
    params.attr.cancel = &m_stop;
    // The hook runs after the defaults and the port are set, so it can override both.
    if (m_options.adjustParams)
        m_options.adjustParams(params);
    RequestLoop(params, startTime);
    // Closes any handle the loop left stored when the run ended mid-read.
    CloseHandle();
    // RequestLoop returns only once the run flag is cleared, so the watchdog is leaving or will
    // leave after at most one period.
    watchdog.join();
    m_ui->PostAcquisitionEnded();
}

void CWexAcquisition::RequestLoop(WEX_PARAMS& params, double startTime)
{
    const std::string specifier = StreamSpecifier(*m_traces);
    while (Running()) {
        PauseBeforeRequest();
        if (!Running())
            return;
        m_requested = true;
        // Spacing counts from the start of the previous attempt: with 5000 ms spacing, a stream
        // that lasted 7 s brings no pause.
        m_lastRequest = std::chrono::steady_clock::now();
        // After a long run a new request would otherwise ask again for hours that the
        // window drops at once.
        const double begin = std::max(startTime, m_job.clock() - m_job.bufferedTime);
        WexRequestPtr request(wexAllocSimpleDataRequest(begin, WEX_TIME_NO_END, specifier.c_str()));
        // A request that could not be allocated is tried again after the spacing.
        if (!request)
            continue;
        wexSetDataRequestFormat(request.get(), WEX_FORMAT_GENERIC);
        wexSetDataRequestCompress(request.get(), WEX_COMPRESS_FIRST_DIFF);
        if (!Running())
            return;
        WEX_HANDLE* handle = wexInitiateDataRequest(m_job.server.c_str(), &params, request.get());
        request.reset();
        if (handle == nullptr)
            continue;
        StoreHandle(handle);
        // The handle is stored before reading so that the watchdog can break a blocked read. On
        // stop it is left in the slot for AcquisitionThreadProc to close.
        if (!Running() || !ReadLoop(handle))
            return;
        CloseHandle();
    }
}

bool CWexAcquisition::ReadLoop(WEX_HANDLE* handle)
{
    while (Running()) {
        // Preset to failed, so a read that leaves status untouched counts as a failed try.
        int status = WEX_READ_FAILED;
        const WEX_GENERIC_TS* packet = wexReadGenericTS(handle, &status);
        if (status == WEX_READ_PACKET && packet != nullptr)
            DeliverPacket(*m_traces, *packet);
        else if (status == WEX_READ_COMPLETE || status == WEX_READ_BROKEN)
            return true;
        // WEX_READ_FAILED: the library has already waited between its tries; the
        // next read tries again with the same handle.
    }
    // False only when the run has ended; a finished or broken stream returns true and is asked for
    // again.
    return false;
}

void CWexAcquisition::PauseBeforeRequest()
{
    if (!m_requested)
        return;
    // Nothing waits before the first request of a run.
    WaitUntilStopOr(m_lastRequest + std::chrono::milliseconds(m_options.requestSpacingMs));
}

void CWexAcquisition::StoreHandle(WEX_HANDLE* handle)
{
    std::lock_guard<std::mutex> lock(m_lock);
    m_slot = handle;
}

void CWexAcquisition::CloseHandle()
{
    WEX_HANDLE* handle = nullptr;
    {
        std::lock_guard<std::mutex> lock(m_lock);
        // The handle is taken under the lock but closed outside it, so a slow close does not hold
        // up the watchdog.
        std::swap(handle, m_slot);
    }
    wexClose(handle);
}

void CWexAcquisition::WatchdogThreadProc()
{
    LowerThreadPriority();
    // m_lock is held except while waiting, and wait_for releases it.
    std::unique_lock<std::mutex> lock(m_lock);
    // Wakes on m_wake or every watchdogPeriodMs to look at the run flag again.
    while (Running())
        m_wake.wait_for(lock, std::chrono::milliseconds(m_options.watchdogPeriodMs));
    // Still under the lock, so CloseHandle cannot take the handle between the null check and the
    // break.
    m_stop = 1;
    if (m_slot != nullptr)
        wexSetBreakFlag(m_slot, 1);
}

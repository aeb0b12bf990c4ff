/*
 * Runs one Wex retrieval on the calling thread. FetchWorker::Run opens a temporary spool file,
 * makes one writer per selected channel, starts the data request, spools each generic packet with
 * its header, then decodes the spool into sample files and the wfdisc table. Each step reports
 * failure through Fail, which only records it. Finish then closes the connection and spool, shows
 * the messages or beeps, and posts the end. ActiveHandle publishes the live connection to CTapRun,
 * so that Cancel on the window's thread can set its break flag under the run's lock.
 */
#include "tap/WexFetch.h"

#include "platform/tempfile.h"
#include "tap/FileIo.h"
#include "tap/SpoolDecoder.h"
#include "tap/TapText.h"
#include "wex/wex.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <unistd.h>
#include <vector>

namespace {

// Asked on each failed read: Abort ends the run quietly, Retry reads again on the same connection,
// and Ignore goes on to convert the packets already spooled.
constexpr const char* kIoErrorQuestion =
    "Vorn server i/o error\n Press: \n'Ignore' to convert received packets\n'Retry' to request rest of data\n"
    "'Abort' to abort data transmission and drop received data";

// The worker's connection, published to CTapRun so that Cancel can break it off;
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
    // The new handle is published before the old one is closed, so once the old handle is
    // withdrawn, Cancel can no longer reach it; the destructor uses this with null to withdraw and
    // close.
    void Reset(WEX_HANDLE* handle = nullptr)
    {
        m_run.SetActiveHandle(handle);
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

// Copies the packet's fields into the spool header, and the station, channel and location byte for
// byte at the packet's field sizes.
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

// Progress of a packet in percent of the window.  Times from the server can be
// anything, so the ratio is clamped before it becomes an integer.
int ProgressPercent(double lastTime, double begin, double end)
{
    // For example, begin 0, end 200 and lastTime 50 give 25; lastTime 300 gives 150, which is
    // clamped to 100.
    const double percent = (lastTime - begin) * 100.0 / (end - begin);
    // Negative ratios and NaN (end equal to begin and lastTime equal to begin gives 0/0) both land
    // here as 0.
    if (!(percent > 0))
        return 0;
    return static_cast<int>(std::min(percent, 100.0));
}

// One retrieval.  Each step returns false once the run is over; the failure, if
// any, is then reported by Finish.
class FetchWorker {
public:
    FetchWorker(const FetchJob& job, CTapRun& run, FetchUi& ui)
        : m_job(job)
        , m_run(run)
        , m_ui(ui)
    {
    }

    // Convert runs only when all three steps succeeded, but Finish runs on every path, so command
    // 500 is always posted.
    void Run()
    {
        if (CreateSpool() && RequestData() && Receive())
            Convert();
        Finish();
    }

private:
    // A null message fails quietly, as after a cancel or Abort; returning false lets callers write
    // `return Fail(...)` or `ok || Fail(...)`.
    bool Fail(const char* message)
    {
        m_failed = true;
        if (message != nullptr)
            m_messages.emplace_back(message);
        return false;
    }

    // Both messages are queued, and Finish shows them in this order.
    bool FailWfdiscWrite()
    {
        m_messages.emplace_back("wfdisc write error");
        return Fail("Wfdisc write error");
    }

    bool CreateSpool()
    {
        m_spool.Reset(tempFileOpen("wex"));
        return m_spool.Get() >= 0 || Fail("Temporary file creation error");
    }

    WEX_PARAMS Params()
    {
        utilNetworkInit();
        WEX_PARAMS params;
        wexInitDefaultParams(&params);
        params.port = m_job.port;
        // Hands the connection the run's cancel flag, so a Cancel is visible during connection
        // attempts.
        params.attr.cancel = &m_run.cancel;
        // Runs after the defaults and the port are set, so its changes win.
        if (m_job.adjustParams)
            m_job.adjustParams(params);
        return params;
    }

    // One writer per ticked channel, and the "+"-joined names of the request.
    std::string CreateWriters()
    {
        const std::string directory = PathDirectory(m_job.wfdiscPath);
        // When the path has no folder part, the sample files go into the current directory.
        const std::string folder = directory.empty() ? std::string(".") : directory;
        std::string streamNames;
        for (const auto& [name, station] : m_job.catalogue->stations) {
            for (const auto& [key, channel] : station->channels) {
                if (!channel->selected)
                    continue;
                m_run.writers.push_back(MakeStreamWriter(folder, name, channel->channelCode, channel->locationCode,
                                                         channel->samplesPerSecond));
                // For example, station ABC, channel BHZ, location 00 adds "+ABC.BHZ.00"; the list
                // starts with "+" and follows the writers' order.
                streamNames += "+" + name + "." + channel->channelCode + "." + channel->locationCode;
            }
        }
        return streamNames;
    }

    bool RequestData()
    {
        WEX_PARAMS params = Params();
        const std::string streamNames = CreateWriters();
        WexRequestPtr request(wexAllocSimpleDataRequest(m_job.begin, m_job.end, streamNames.c_str()));
        if (!request)
            return Fail("Alloc Simple Data Request error");
        wexSetDataRequestFormat(request.get(), WEX_FORMAT_GENERIC);
        wexSetDataRequestCompress(request.get(), WEX_COMPRESS_FIRST_DIFF);
        m_handle.Reset(wexInitiateDataRequest(m_job.server.c_str(), &params, request.get()));
        // Checked after the initiation returns, so a cancel during connecting ends quietly even
        // when a handle came back; m_handle still holds it and Finish closes it.
        if (m_run.cancel)
            return Fail(nullptr);
        return m_handle.Get() != nullptr || Fail("Initiate Data Request error");
    }

    // Spools packets until the server says the request is complete, or the user
    // chooses to convert what arrived after a failure.
    bool Receive()
    {
        for (;;) {
            int status = WEX_READ_FAILED;
            const WEX_GENERIC_TS* packet = wexReadGenericTS(m_handle.Get(), &status);
            // A cancel sets the handle's break flag, so it is seen here at the latest.
            if (m_run.cancel)
                return Fail(nullptr);
            // A broken stream ends reading like a complete one, and the run goes on to convert.
            if (status == WEX_READ_COMPLETE || status == WEX_READ_BROKEN)
                break;
            if (status != WEX_READ_PACKET || packet == nullptr) {
                const FetchAnswer answer = m_ui.AskAbortRetryIgnore(kIoErrorQuestion);
                if (answer == FetchAnswer::Abort)
                    return Fail(nullptr);
                if (answer == FetchAnswer::Ignore)
                    break;
                continue;
            }
            if (WritePacketRecord(m_spool.Get(), SpoolHeaderOf(*packet), packet->data) < 0)
                return Fail("Temporary file write error");
            ShowProgress(*packet);
        }
        // The connection is closed and withdrawn from CTapRun before decoding, which can take
        // long.
        m_handle.Reset();
        return true;
    }

    void ShowProgress(const WEX_GENERIC_TS& packet)
    {
        m_ui.SetProgress(ProgressPercent(packet.tols, m_job.begin, m_job.end));
        char time[UTIL_DTTOSTR_BUFLEN];
        char text[64];
        // Truncated to 63 characters if the names and time run long.
        std::snprintf(text, sizeof text, "%s:%s %s", packet.name.sta, packet.name.chan,
                      utilDttostr(packet.tols, 0, time));
        m_ui.SetStatusText(text);
    }

    bool Convert()
    {
        // The writes left the offset at the end, so the spool is rewound before reading it back.
        if (::lseek(m_spool.Get(), 0, SEEK_SET) != 0)
            return Fail("Temporary file read error");
        CPacketFileReader reader;
        reader.Open(m_spool.Get()); // a failed first read shows up at the first record

        ::unlink(m_job.wfdiscPath.c_str()); // this run's table starts empty
        m_ui.SetStatusText("Decoding data");
        const DecodeOutcome outcome =
            DecodeSpool(reader, m_run.writers, m_job.outputByteOrder, m_job.wfdiscPath, [this](int skipped) {
                m_ui.SetStatusText("Decoding data, " + std::to_string(skipped) + " unusable packets skipped");
            });
        switch (outcome.result) {
        case DecodeResult::Done:
            break;
        case DecodeResult::DataFileError:
            return Fail("Data file write error");
        case DecodeResult::WfdiscError:
            return FailWfdiscWrite();
        case DecodeResult::SpoolReadError:
            return Fail("Temporary file read error");
        }

        m_ui.SetStatusText(outcome.skippedPackets == 0
                               ? std::string("Writing wfdisc")
                               : "Writing wfdisc, " + std::to_string(outcome.skippedPackets) +
                                     " unusable packets skipped");
        // A negative count means a wfdisc write error, zero means no writer got data, and a
        // positive count is success.
        const int counted = FinishWriters(m_run.writers, m_job.wfdiscPath);
        if (counted < 0)
            return FailWfdiscWrite();
        return counted > 0 || Fail("No data available");
    }

    // Every way out: the connection and the spool file go, the window hears of the
    // failure (the flag is set first) and gets command 500 once.
    void Finish()
    {
        // failureFlag is set before PostFetchDone, so the window reads the outcome on command 500;
        // each ShowError blocks until its box is closed.
        m_handle.Reset();
        m_spool.Reset();
        m_ui.RestoreCursor();
        if (m_failed) {
            for (const std::string& message : m_messages)
                m_ui.ShowError(message);
            m_run.failureFlag = 1;
        } else {
            m_ui.Beep();
        }
        m_ui.HideProgress();
        m_ui.PostFetchDone();
    }

    const FetchJob& m_job;
    CTapRun& m_run;
    FetchUi& m_ui;
    UniqueFd m_spool;
    // Initialised from m_run, which is declared earlier and so is already bound.
    ActiveHandle m_handle{m_run};
    bool m_failed = false;
    std::vector<std::string> m_messages;
};

} // namespace

// The flag is set before the lock is taken; a handle published later is broken by SetActiveHandle,
// which checks the flag under the same lock.
void CTapRun::Cancel()
{
    cancel = 1;
    std::lock_guard<std::mutex> lock(m_handleLock);
    wexSetBreakFlag(m_activeHandle, 1);
}

void CTapRun::SetActiveHandle(WEX_HANDLE* handle)
{
    std::lock_guard<std::mutex> lock(m_handleLock);
    m_activeHandle = handle;
    if (handle != nullptr && cancel)
        wexSetBreakFlag(handle, 1);
}

void WexFetchThread(const FetchJob& job, CTapRun& run, FetchUi& ui)
{
    FetchWorker(job, run, ui).Run();
}

// Any earlier thread is joined first. The job is moved into the thread, while run and ui are held
// by reference and must outlive it.
void CFetchThread::Start(FetchJob job, CTapRun& run, FetchUi& ui)
{
    Join();
    m_thread = std::thread([job = std::move(job), &run, &ui] { WexFetchThread(job, run, ui); });
}

void CFetchThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

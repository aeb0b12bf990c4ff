#include "tap/engine/Fetch.h"

#include "platform/tempfile.h"
#include "tap/engine/FileIo.h"
#include "tap/engine/OutputFiles.h"
#include "tap/engine/SpoolDecoder.h"
#include "tap/engine/TapProtocol.h"

#include <algorithm>
#include <unistd.h>
#include <vector>

namespace {

// One retrieval.  Each step returns false once the run is over; the failure, if
// any, is then reported by Finish.
class FetchWorker : public FetchSteps {
public:
    FetchWorker(TapProtocol& protocol, const FetchJob& job, CTapRun& run, FetchUi& ui)
        : m_protocol(protocol)
        , m_job(job)
        , m_run(run)
        , m_ui(ui)
    {
    }

    void Go()
    {
        m_session = m_protocol.NewSession(m_job, m_run);
        if (m_session->Request(*this) && m_session->Receive(*this))
            Convert();
        Finish();
    }

    FetchUi& Ui() override { return m_ui; }

    bool Fail(const char* message) override
    {
        m_failed = true;
        if (message != nullptr)
            m_messages.emplace_back(message);
        return false;
    }

    bool CreateSpool(const char* prefix) override
    {
        m_spool.Reset(tempFileOpen(prefix));
        return m_spool.Get() >= 0 || Fail("Temporary file creation error");
    }

    int SpoolFd() const override { return m_spool.Get(); }

    void ShowProgress(double lastTime, const std::string& status) override
    {
        m_ui.SetProgress(ProgressPercent(lastTime, m_job.begin, m_job.end));
        m_ui.SetStatusText(status);
    }

    void ShowReconnecting(unsigned attempt) override
    {
        m_ui.SetStatusText("Reconnecting to " + m_job.server + ", try " + std::to_string(attempt));
    }

private:
    // Fails a run once its files are being written, or when it found no data: see
    // SettleOutput.
    bool FailOutput(const char* message)
    {
        m_outputFailed = true;
        return Fail(message);
    }

    bool FailWfdiscWrite()
    {
        m_messages.emplace_back("wfdisc write error");
        return FailOutput("Wfdisc write error");
    }

    bool Convert()
    {
        if (m_run.cancel)
            return Fail(nullptr);
        if (::lseek(m_spool.Get(), 0, SEEK_SET) != 0)
            return Fail("Temporary file read error");
        CPacketFileReader reader;
        reader.Open(m_spool.Get()); // a failed first read shows up at the first record

        // This run's table starts empty; the table now at the path stays until the end.
        m_output = std::make_unique<OutputFiles>(m_job.wfdiscPath);
        for (auto& writer : m_run.writers)
            writer->UseOutputFiles(m_output.get());
        const std::string& table = m_output->StagedTablePath();
        m_ui.SetStatusText("Decoding data");
        const DecodeOutcome outcome = DecodeSpool(
            reader, m_session->Form(), m_run.writers, m_job.outputByteOrder, table,
            [this](int skipped) {
                m_ui.SetStatusText("Decoding data, " + std::to_string(skipped) + " unusable packets skipped");
            },
            &m_run.cancel);
        switch (outcome.result) {
        case DecodeResult::Done:
            break;
        case DecodeResult::DataFileError:
            return FailOutput("Data file write error");
        case DecodeResult::WfdiscError:
            return FailWfdiscWrite();
        case DecodeResult::SpoolReadError:
            return FailOutput("Temporary file read error");
        case DecodeResult::Stopped:
            return Fail(nullptr);
        }

        m_ui.SetStatusText(outcome.skippedPackets == 0
                               ? std::string("Writing wfdisc")
                               : "Writing wfdisc, " + std::to_string(outcome.skippedPackets) +
                                     " unusable packets skipped");
        const int counted = FinishWriters(m_run.writers, table);
        if (counted < 0)
            return FailWfdiscWrite();
        return counted > 0 || FailOutput("No data available");
    }

    // The files of a run that got to decoding take their names when it ended by
    // itself with data.  A stopped run leaves the folder as it was; one that failed
    // while writing them, or found no data, costs no earlier table and keeps, where
    // there was none, the rows it wrote before the failure.
    void SettleOutput(bool stopped)
    {
        if (!m_output)
            return;
        for (auto& writer : m_run.writers) {
            writer->CloseDataFile();
            writer->UseOutputFiles(nullptr);
        }
        if (stopped)
            m_output->Discard();
        else if (m_outputFailed)
            m_output->KeepWrittenRows();
        else if (!m_output->Commit())
            Fail("Wfdisc write error");
        m_output.reset();
    }

    // Every way out: the connection and the spool file go, the window hears of the
    // failure (the flag is set first) and gets command 500 once.  A stopped run ends
    // quietly, whatever happened before the stop.
    void Finish()
    {
        m_session.reset();
        m_spool.Reset();
        const bool stopped = m_run.cancel != 0;
        if (stopped) {
            m_failed = true;
            m_messages.clear();
        }
        SettleOutput(stopped);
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

    TapProtocol& m_protocol;
    const FetchJob& m_job;
    CTapRun& m_run;
    FetchUi& m_ui;
    std::unique_ptr<FetchSession> m_session;
    UniqueFd m_spool;
    std::unique_ptr<OutputFiles> m_output;
    bool m_failed = false;
    bool m_outputFailed = false;
    std::vector<std::string> m_messages;
};

} // namespace

void CTapRun::Cancel()
{
    cancel = 1;
    std::lock_guard<std::mutex> lock(m_breakerLock);
    if (m_breaker)
        m_breaker();
}

void CTapRun::SetBreaker(std::function<void()> breaker)
{
    std::lock_guard<std::mutex> lock(m_breakerLock);
    m_breaker = std::move(breaker);
    if (m_breaker && cancel)
        m_breaker();
}

FetchJob MakeFetchJob(const CStationList& catalogue, const TapSettings& settings, double begin, double end)
{
    FetchJob job;
    job.catalogue = &catalogue;
    job.server = settings.serverName;
    job.port = settings.port;
    job.outputByteOrder = settings.outputByteOrder;
    job.timeFormat = settings.timeFormat;
    job.wfdiscPath = settings.wfdiscPath;
    job.begin = begin;
    job.end = end;
    return job;
}

int ProgressPercent(double lastTime, double begin, double end)
{
    const double percent = (lastTime - begin) * 100.0 / (end - begin);
    if (!(percent > 0))
        return 0;
    return static_cast<int>(std::min(percent, 100.0));
}

void RunFetch(TapProtocol& protocol, const FetchJob& job, CTapRun& run, FetchUi& ui)
{
    FetchWorker(protocol, job, run, ui).Go();
}

void CFetchThread::Start(TapProtocol& protocol, FetchJob job, CTapRun& run, FetchUi& ui)
{
    Join();
    m_thread = std::thread([&protocol, job = std::move(job), &run, &ui] { RunFetch(protocol, job, run, ui); });
}

void CFetchThread::Join()
{
    if (m_thread.joinable())
        m_thread.join();
}

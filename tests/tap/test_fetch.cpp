/*
 * Runs the tap's fetch against a local fake server and checks what it leaves behind. FetchRig
 * starts the server, loads its catalogue over the server's first connection and prepares a job and
 * a run. Each test ticks channels, fetches a window measured from kDayStart and reads back the
 * sample files, the wfdisc table, the folder and what the recording UI was shown. Faults set in
 * WexServerConfig (drops, stalls, silence, refused re-requests) drive the reconnections, the
 * Ignore/Retry/Abort question and cancellation, and the answers queued on the UI decide how each
 * question ends. Tests that stop a run from another thread use WatchedUi's atomic packet count to
 * wait until the worker is inside its wait.
 */
#include "tap/engine/SpoolDecoder.h"
#include "tap/engine/TapConfig.h"
#include "tap/wex/WexProtocol.h"
#include "wex/wex.h"

#include "fetch_support.h"
#include "full_disk.h"
#include "tap_files.h"
#include "support/stop_later.h"
#include "wexserver.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <thread>

namespace {

// The rig's catalogue query is the server's first connection; the data request is
// its second.
constexpr int kDataConnection = 1;

// Every window in these tests is an offset from this start of the server's data; ServerConfig
// serves one hour from it.
constexpr double kDayStart = 1117584000.0; // 2005-06-01

// Two 40 Hz streams of one station and a 100 Hz stream whose seven-character station and blank
// location test the table's narrow column and names that hold spaces; tests refer to them by
// index.
const std::vector<WexServerStream> kStreams = {
    {"ABC", "BHZ", "00", 40},
    {"ABC", "BHN", "00", 40},
    {"LONGSTA", "HHZ", "  ", 100},
};

// Tests that count packets pass 1, so a fault after n packets leaves exactly the first n seconds;
// for example, 5 packets give samples up to kDayStart + 4.99.
WexServerConfig ServerConfig(int packetSeconds = 10)
{
    WexServerConfig config;
    config.streams = kStreams;
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + 3600;
    config.packetSeconds = packetSeconds;
    config.idleTimeoutMs = 20000;
    config.lifeMs = 60000;
    return config;
}

// Short waits so that reconnections take milliseconds; the number of tries is the
// tap's own.
void QuickParams(WEX_PARAMS& params)
{
    params.retryWait = 10;
    params.attr.retryDelay = 10;
}

// A catalogue from the server, a job over [begin, end] and the files of one run.
struct FetchRig : TapRunRig<CWexProtocol> {
    // The catalogue query must return 1 and uses the server's connection 0, which is why data
    // faults aim at kDataConnection. QuickParams is used for every run unless a test clears
    // adjustParams to get the tap's own waits.
    explicit FetchRig(WexServerConfig config)
        : TapRunRig("Quellor.ini", true)
        , server(std::move(config))
    {
        EXPECT_TRUE(server.start());
        EXPECT_EQ(QueryWexConfig(catalogue, {"127.0.0.1", server.port()}), 1);
        job.port = server.port();
        protocol.adjustParams = QuickParams;
    }

    // Empty when the table's size is not a whole number of lines, so a torn table reads as having
    // no rows.
    std::vector<std::string> TableLines() const { return ReadTableLines(job.wfdiscPath); }

    // Checks that the stream's sample file holds exactly the server's samples of
    // [begin, end], little-endian 32-bit, and that the table names it in one row.
    // The file is the stream's own name unless another is given; the table is the
    // job's unless another is given.
    void ExpectStream(const WexServerStream& stream, double begin, double end, std::string table = "",
                      std::string file = "") const
    {
        // Sample indices are inclusive at both ends and rounded inward, with 1e-6 of slack so that
        // a bound landing a hair off a sample still counts it. For example, at rate 40 over
        // kDayStart + 100.5 to + 700.25 both products are whole, so the file must hold 28010 -
        // 4020 + 1 = 23991 samples, which is 95964 bytes.
        const int64_t first = static_cast<int64_t>(std::ceil(begin * stream.rate - 1e-6));
        const int64_t last = static_cast<int64_t>(std::floor(end * stream.rate + 1e-6));
        // A blank location stays in the name, as in "LONGSTA.HHZ.  .w".
        if (file.empty())
            file = stream.sta + "." + stream.chan + "." + stream.loc + ".w";
        if (table.empty())
            table = job.wfdiscPath;
        const std::string bytes = fileContents(dir.file(file));
        // An ASSERT, so that a short file ends the check before the loop reads past its bytes.
        ASSERT_EQ(bytes.size(), static_cast<std::size_t>(4 * (last - first + 1))) << file;
        for (int64_t k = first; k <= last; ++k) {
            int32_t sample;
            std::memcpy(&sample, bytes.data() + 4 * (k - first), 4);
            ASSERT_EQ(sample, wexServerSample(stream, k)) << file << " sample " << k;
        }
        int rows = 0;
        for (const std::string& line : ReadTableLines(table)) {
            // Only rows whose trimmed file name matches are checked; an all-blank name trims to
            // empty, because npos + 1 wraps to 0.
            const std::string dfile = line.substr(213, 32);
            if (dfile.substr(0, dfile.find_last_not_of(' ') + 1) != file)
                continue;
            ++rows;
            // The row's start time is that of the first whole sample, first / rate, which differs
            // from begin whenever begin falls between two samples.
            EXPECT_EQ(std::stod(line.substr(16, 17)), static_cast<double>(first) / stream.rate) << file;
            EXPECT_EQ(std::stoll(line.substr(79, 8)), last - first + 1) << file;
            EXPECT_EQ(std::stod(line.substr(88, 11)), stream.rate) << file;
            EXPECT_EQ(line.substr(143, 2), "i4") << file;
            EXPECT_EQ(line.substr(148, 2), ". ") << file;
            EXPECT_EQ(std::stoll(line.substr(246, 10)), 0) << file;
        }
        // A missing row, or a second row naming the same file, both fail here.
        EXPECT_EQ(rows, 1) << file;
    }

    WexServer server;
};

} // namespace

TEST(Fetch, WritesTheServersSamplesForTheTickedChannels)
{
    FetchRig rig(ServerConfig());
    // BHN is left unticked, so no file of its own may appear, as checked below.
    rig.Tick("ABC", "BHZ", "00");
    rig.Tick("LONGSTA", "HHZ", "  ");
    // What "Get data" saves before the worker starts.
    SaveTimes(kDayStart + 100.5, kDayStart + 700.25, rig.ini);
    // Writes the ticks into the settings file, because the reload below reads them from there.
    rig.catalogue.SaveToIni();
    // The spool file must leave nothing behind in the temporary folder.
    {
        // The spool is checked right after the run, while SpoolFolder is still in scope.
        SpoolFolder spool(rig.dir);
        rig.Run(kDayStart + 100.5, kDayStart + 700.25);
        EXPECT_TRUE(spool.Empty());
    }

    EXPECT_EQ(rig.ui.done, 1);
    EXPECT_EQ(rig.run.failureFlag, 0);
    EXPECT_TRUE(rig.ui.errors.empty());
    EXPECT_TRUE(rig.ui.questions.empty());
    // A successful run beeps once; every failing run below expects no beep.
    EXPECT_EQ(rig.ui.beeps, 1);
    // One writer for each ticked channel.
    ASSERT_EQ(rig.run.writers.size(), 2u);
    EXPECT_EQ(rig.TableLines().size(), 2u);
    rig.ExpectStream(kStreams[0], kDayStart + 100.5, kDayStart + 700.25);
    rig.ExpectStream(kStreams[2], kDayStart + 100.5, kDayStart + 700.25);
    EXPECT_FALSE(std::filesystem::exists(rig.dir.file("ABC.BHN.00.w")));
    // The 7-character station is cut in its column but named in full in the file.
    EXPECT_EQ(rig.TableLines()[1].substr(0, 15), "LONGST HHZ     ");

    ASSERT_FALSE(rig.ui.progress.empty());
    EXPECT_EQ(rig.ui.progress.back(), 100);
    for (const int percent : rig.ui.progress)
        EXPECT_TRUE(percent >= 0 && percent <= 100) << percent;
    // The first status names the first ticked channel, ABC's BHZ.
    EXPECT_EQ(rig.ui.statuses.front().substr(0, 8), "ABC:BHZ ");
    // Decoding is reported once for the whole run, not once per channel.
    EXPECT_EQ(std::count(rig.ui.statuses.begin(), rig.ui.statuses.end(), "Decoding data"), 1);
    EXPECT_EQ(rig.ui.statuses.back(), "Writing wfdisc");

    // The settings file holds the catalogue with the ticks and the window.
    CStationList reloaded(rig.ini);
    EXPECT_EQ(reloaded.FindStation("ABC")->FindChannel("BHZ", "00")->selected, 1);
    EXPECT_EQ(reloaded.FindStation("ABC")->FindChannel("BHN", "00")->selected, 0);
    EXPECT_EQ(reloaded.FindStation("LONGSTA")->FindChannel("HHZ", "  ")->samplesPerSecond, 100);
    // The window comes back in whole seconds: + 100.5 reads back as + 100 and + 700.25 as + 700.
    EXPECT_EQ(LoadTimeWindow(rig.ini).begin, kDayStart + 100);
    EXPECT_EQ(LoadTimeWindow(rig.ini).end, kDayStart + 700);
}

TEST(Fetch, WindowOfOneInstantKeepsTheProgressInRange)
{
    // begin == end: the progress ratio divides by zero and must still land on the bar.
    FetchRig rig(ServerConfig());
    rig.Tick("ABC", "BHZ", "00");
    // At rate 40 a single instant is a single sample, so the file holds one sample. The only
    // progress report is 0, matching the begin == end row of the next test.
    rig.Run(kDayStart + 10, kDayStart + 10);
    ASSERT_EQ(rig.run.failureFlag, 0);
    ASSERT_EQ(rig.ui.progress.size(), 1u);
    EXPECT_EQ(rig.ui.progress[0], 0);
    rig.ExpectStream(kStreams[0], kDayStart + 10, kDayStart + 10);
}

TEST(Fetch, ProgressOfAnyPacketTimeIsOnTheBar)
{
    // A server's times can be anything: before the window, far after it, not a number.
    const struct {
        double lastTime, begin, end;
        int percent;
    } cases[] = {
        {150, 100, 200, 50},    {99.999, 100, 200, 0},     {-1e300, 100, 200, 0},
        {201, 100, 200, 100},   {1e300, 100, 200, 100},    {NAN, 100, 200, 0},
        {INFINITY, 100, 200, 100}, {100, 100, 100, 0},     {101, 100, 100, 100},
    };
    // Inside the window the percent grows linearly: 150 within 100 to 200 gives 50. Any time
    // before the window, or NaN, gives 0; any time after it, or infinity, gives 100. An empty
    // window gives 0 at its instant and 100 after it.
    for (const auto& c : cases) {
        EXPECT_EQ(ProgressPercent(c.lastTime, c.begin, c.end), c.percent)
            << c.lastTime << " in " << c.begin << " to " << c.end;
    }
}

TEST(Fetch, ConnectionDroppedMidwayLosesAndRepeatsNothing)
{
    // The connection drops before any packet, after a few packets, or after more; each time the
    // tap reconnects once on its own, without asking.
    for (const int dropAfter : {0, 3, 7}) {
        WexServerConfig config = ServerConfig();
        config.faults.packet = WexServerFaults::Packet::Drop;
        config.faults.afterPackets = dropAfter;
        config.faults.faultConnection = kDataConnection;
        FetchRig rig(config);
        rig.Tick("ABC", "BHZ", "00");
        rig.Tick("ABC", "BHN", "00");
        rig.Tick("LONGSTA", "HHZ", "  ");
        rig.Run(kDayStart, kDayStart + 120);

        EXPECT_EQ(rig.run.failureFlag, 0) << dropAfter;
        EXPECT_TRUE(rig.ui.questions.empty()) << dropAfter;
        // The catalogue query, the first data connection and one reconnection make exactly three
        // connections.
        EXPECT_EQ(rig.server.connectionCount(), kDataConnection + 2) << dropAfter;
        // Whole sample files for all three streams show that the re-request resumed with no gap
        // and no repeated sample.
        for (const WexServerStream& stream : kStreams)
            rig.ExpectStream(stream, kDayStart, kDayStart + 120);
    }
}

TEST(Fetch, ServerFailureAsksWhatToDo)
{
    const struct {
        const char* name;
        std::deque<FetchAnswer> answers;
        std::size_t questions;
        std::vector<std::string> errors;
    } cases[] = {
        {"abort drops everything silently", {FetchAnswer::Abort}, 1, {}},
        {"ignore with nothing received", {FetchAnswer::Ignore}, 1, {"No data available"}},
        {"retry, then ignore", {FetchAnswer::Retry, FetchAnswer::Ignore}, 2, {"No data available"}},
    };
    // Every answer sequence ends in a failed run that leaves the older table untouched. Abort
    // reports nothing, while Ignore with nothing received reports that no data arrived.
    for (const auto& c : cases) {
        WexServerConfig config = ServerConfig();
        config.faults.packet = WexServerFaults::Packet::Drop;
        config.faults.afterPackets = 0;
        config.faults.faultConnection = -1; // every connection fails before its first packet
        FetchRig rig(config);
        rig.Tick("ABC", "BHZ", "00");
        writeFileContents(rig.job.wfdiscPath, "an older table\n");
        rig.ui.answers = c.answers;
        rig.Run(kDayStart, kDayStart + 60);

        EXPECT_EQ(rig.ui.questions.size(), c.questions) << c.name;
        EXPECT_EQ(rig.ui.questions[0], "Vorn server i/o error\n Press: \n'Ignore' to convert received packets\n"
                                       "'Retry' to request rest of data\n'Abort' to abort data transmission and "
                                       "drop received data");
        EXPECT_EQ(rig.ui.errors, c.errors) << c.name;
        EXPECT_EQ(rig.run.failureFlag, 1) << c.name;
        EXPECT_EQ(rig.ui.done, 1) << c.name;
        EXPECT_EQ(rig.ui.beeps, 0) << c.name;
        EXPECT_EQ(fileContents(rig.job.wfdiscPath), "an older table\n") << c.name << ": a failed run keeps it";
    }
}

TEST(Fetch, IgnoreConvertsWhatArrived)
{
    // The data connection drops after 5 one-second packets, and every later connection's request
    // is answered with alert 7, so nothing more can arrive.
    WexServerConfig config = ServerConfig(1);
    config.faults.packet = WexServerFaults::Packet::Drop;
    config.faults.afterPackets = 5;
    config.faults.faultConnection = kDataConnection;
    config.faults.requestAlert = 7; // reconnections are refused
    config.faults.requestAlertFromConnection = kDataConnection + 1;
    FetchRig rig(config);
    rig.Tick("ABC", "BHZ", "00");
    rig.ui.answers = {FetchAnswer::Ignore};
    rig.Run(kDayStart, kDayStart + 60);

    EXPECT_EQ(rig.ui.questions.size(), 1u);
    // Ignore turns a partial retrieval into a success.
    EXPECT_EQ(rig.run.failureFlag, 0);
    // 5 one-second packets at 40 Hz are samples 0 to 199; an end of + 4.99 gives floor(199.6) =
    // 199.
    rig.ExpectStream(kStreams[0], kDayStart, kDayStart + 4.99);
}

TEST(Fetch, CancelEndsTheRunQuietly)
{
    FetchRig rig(ServerConfig(1));
    rig.Tick("ABC", "BHZ", "00");
    int packets = 0;
    // The window closes while the second packet is shown.
    struct CancellingUi : RecordingUi {
        CTapRun* run = nullptr;
        int* packets = nullptr;
        void SetProgress(int percent) override
        {
            RecordingUi::SetProgress(percent);
            // Cancels from inside the worker's own progress callback, on the second packet.
            if (++*packets == 2)
                run->Cancel();
        }
    } ui;
    ui.run = &rig.run;
    ui.packets = &packets;
    // RunFetch is called directly with this UI, so the window is set on the job here.
    rig.job.begin = kDayStart;
    rig.job.end = kDayStart + 60;
    RunFetch(rig.protocol, rig.job, rig.run, ui);

    // No progress follows the cancel: the run stops before it shows a third packet.
    EXPECT_EQ(packets, 2);
    EXPECT_TRUE(ui.questions.empty());
    EXPECT_TRUE(ui.errors.empty());
    EXPECT_EQ(rig.run.failureFlag, 1);
    EXPECT_EQ(ui.done, 1);
    // A cancelled run creates no table.
    EXPECT_FALSE(std::filesystem::exists(rig.job.wfdiscPath));
}

TEST(Fetch, StoppedServerIsReportedAtOnce)
{
    FetchRig rig(ServerConfig());
    rig.Tick("ABC", "BHZ", "00");
    // Stops the server and waits for it, so the port refuses before either query.
    rig.server.stop();
    rig.server.wait();

    // The catalogue query makes one attempt and keeps what the user had.
    EXPECT_EQ(QueryWexConfig(rig.catalogue, {"127.0.0.1", rig.job.port}), 0);
    EXPECT_EQ(QueryWexTimes(rig.catalogue, {"127.0.0.1", rig.job.port}), 0);
    ASSERT_NE(rig.catalogue.FindStation("ABC"), nullptr);
    EXPECT_EQ(rig.catalogue.FindStation("ABC")->FindChannel("BHZ", "00")->selected, 1);

    rig.Run(kDayStart, kDayStart + 60);
    EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Initiate Data Request error"});
    EXPECT_EQ(rig.run.failureFlag, 1);
    EXPECT_EQ(rig.ui.done, 1);
    // One writer for the ticked channel remains, even though nothing arrived.
    EXPECT_EQ(rig.run.writers.size(), 1u);
}

TEST(Fetch, AStopEndsAQueryOfASilentServerWithinASecond)
{
    WexServerConfig config = ServerConfig();
    // Connection 0 gets an answer; every later connection gets silence.
    config.faults.silentFromConnection = 1; // the rig's query is answered
    FetchRig rig(config);
    for (const auto query : {QueryWexConfig, QueryWexTimes}) {
        StopFlags stop;
        // The stop comes 200 ms in, and each query must return 0 within a second of it instead of
        // waiting on the server.
        StopLater later([&stop] { stop.Stop(); }, std::chrono::milliseconds(200));
        EXPECT_EQ(query(rig.catalogue, {"127.0.0.1", rig.job.port}, &stop), 0);
        EXPECT_LT(later.sinceStop(), std::chrono::seconds(1));
    }
    // The failed queries left the two stations from the rig's query in place.
    EXPECT_EQ(rig.catalogue.stations.size(), 2u);
}

TEST(Fetch, CatalogueTakesOnlySafeNamesAndTheServersTimes)
{
    WexServerConfig config = ServerConfig();
    // Streams named with "..", a slash, a plus, a dot in the channel or a line feed in the
    // location are dropped. Of ABC only BHZ 00 and BHN with a blank location remain, one station
    // with two channels.
    config.streams = {{"ABC", "BHZ", "00", 40}, {"..", "BHZ", "00", 40},  {"A/B", "BHZ", "00", 40},
                      {"X+Y", "BHZ", "00", 40}, {"ABC", "B.Z", "00", 40}, {"ABC", "BHE", "0\n", 40},
                      {"ABC", "BHN", "  ", 20}};
    FetchRig rig(config);
    ASSERT_EQ(rig.catalogue.stations.size(), 1u);
    CStation* abc = rig.catalogue.FindStation("ABC");
    ASSERT_EQ(abc->channels.size(), 2u);
    EXPECT_EQ(abc->FindChannel("BHN", "  ")->samplesPerSecond, 20);

    // The times query fills each channel's begin and end from the server's dataBegin and dataEnd.
    ASSERT_EQ(QueryWexTimes(rig.catalogue, {"127.0.0.1", rig.job.port}), 1);
    EXPECT_EQ(abc->FindChannel("BHZ", "00")->begin, kDayStart);
    EXPECT_NEAR(abc->FindChannel("BHZ", "00")->end, kDayStart + 3600, 1);
}

namespace {

// A window whose user can see the packets arrive, from another thread.
class WatchedUi : public RecordingUi {
public:
    // Runs on the worker thread; packets is atomic because the test thread polls it at the same
    // time.
    void SetProgress(int percent) override
    {
        RecordingUi::SetProgress(percent);
        ++packets;
    }
    std::atomic<int> packets{0};
};

// Waits until the worker has shown count packets; false after 10 s.
bool WaitForPackets(const WatchedUi& ui, int count)
{
    // Polls every 5 ms for up to 10 s; a count of 0 is met at once.
    for (int waited = 0; waited < 10000; waited += 5) {
        if (ui.packets >= count)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

} // namespace

TEST(Fetch, StopEndsEveryWaitWithinASecondAndLeavesNothing)
{
    using Packet = WexServerFaults::Packet;
    const struct {
        const char* name;
        Packet fault;    // on the data connection, after packetsFirst packets
        int packetsFirst;
        bool silent;     // the data connection is never answered
        bool serverGone; // stopped after the catalogue query: the port refuses
    } cases[] = {
        {"silent server", Packet::None, 0, true, false},
        {"stalled after some packets", Packet::Stall, 3, false, false},
        {"stalled in the middle of a frame", Packet::StallMidFrame, 2, false, false},
        {"refused port", Packet::None, 0, false, true},
    };
    // Each case leaves the worker waiting somewhere different: on a silent data request, between
    // packets, inside a frame, or on a refused connection.
    for (const auto& c : cases) {
        WexServerConfig config = ServerConfig(1);
        config.faults.packet = c.fault;
        config.faults.afterPackets = c.packetsFirst;
        config.faults.faultConnection = kDataConnection;
        config.faults.silentFromConnection = c.silent ? kDataConnection : -1;
        FetchRig rig(config);
        rig.protocol.adjustParams = nullptr; // the tap's own waits: 30 s reads, 10 s between tries
        rig.Tick("ABC", "BHZ", "00");
        writeFileContents(rig.job.wfdiscPath, "an older table\n");
        // The stop comes after the catalogue query, so the worker's data connection is refused.
        if (c.serverGone)
            rig.server.stop();
        // The snapshot is taken after the older table is written; a stopped run must leave the
        // folder exactly like this, byte for byte.
        const auto before = FolderContents(rig.dir.path());
        SpoolFolder spool(rig.dir);
        rig.job.begin = kDayStart;
        rig.job.end = kDayStart + 60;

        WatchedUi ui;
        CFetchThread worker;
        worker.Start(rig.protocol, rig.job, rig.run, ui);
        // For the silent and refused cases packetsFirst is 0, so this returns at once.
        ASSERT_TRUE(WaitForPackets(ui, c.packetsFirst)) << c.name;
        // The worker is inside its wait by then.
        StopLater stop([&] { rig.run.Cancel(); }, std::chrono::milliseconds(300));
        worker.Join();
        // The run must end within a second of the cancel, even though the tap's own waits are far
        // longer.
        EXPECT_LT(stop.sinceStop(), std::chrono::seconds(1)) << c.name;

        EXPECT_EQ(ui.done, 1) << c.name;
        EXPECT_EQ(rig.run.failureFlag, 1) << c.name;
        EXPECT_TRUE(ui.errors.empty()) << c.name;
        EXPECT_TRUE(ui.questions.empty()) << c.name;
        // No packet is shown once the wait has begun.
        EXPECT_EQ(ui.packets, c.packetsFirst) << c.name;
        EXPECT_TRUE(spool.Empty()) << c.name;
        EXPECT_EQ(FolderContents(rig.dir.path()), before) << c.name;
    }
}

TEST(Fetch, StopWhileWritingTheFilesLeavesTheFolderAsItWas)
{
    // Stops either while samples are being decoded or while the table is being written.
    for (const char* stopAt : {"Decoding data", "Writing wfdisc"}) {
        FetchRig rig(ServerConfig(1));
        rig.Tick("ABC", "BHZ", "00");
        rig.Tick("LONGSTA", "HHZ", "  ");
        // A first, complete run whose files the stopped second run must leave alone.
        rig.Run(kDayStart, kDayStart + 60);
        ASSERT_EQ(rig.run.failureFlag, 0);
        const auto before = FolderContents(rig.dir.path());

        // The same table again, over another window: its sample files would be
        // written again under their names.
        struct StoppingUi : RecordingUi {
            void SetStatusText(const std::string& text) override
            {
                RecordingUi::SetStatusText(text);
                if (text == stopAt)
                    run->Cancel();
            }
            const char* stopAt = nullptr;
            CTapRun* run = nullptr;
        } ui;
        ui.stopAt = stopAt;
        ui.run = &rig.run;
        // A later window, written into the same table.
        rig.job.begin = kDayStart + 600;
        rig.job.end = kDayStart + 660;
        rig.run.Reset();
        RunFetch(rig.protocol, rig.job, rig.run, ui);

        EXPECT_EQ(rig.run.failureFlag, 1) << stopAt;
        EXPECT_TRUE(ui.errors.empty()) << stopAt;
        EXPECT_EQ(ui.beeps, 0) << stopAt;
        EXPECT_EQ(FolderContents(rig.dir.path()), before) << stopAt;
        // ABC's file still holds the first window's samples.
        rig.ExpectStream(kStreams[0], kDayStart, kDayStart + 60);
    }
}

TEST(Fetch, ReconnectionsAreShownAndBoundedBeforeTheQuestion)
{
    // A refused re-request fails the try after it connected; the lost connection and
    // two refusals are the three failures in a row after which the first read gives up.
    const struct {
        const char* name;
        bool serverDies; // else the server refuses every re-request
        std::vector<int> tries; // the numbers shown, both rows of tries
    } cases[] = {{"re-requests refused", false, {1, 2, 1, 2, 3}}, {"server gone", true, {1, 2, 3, 1, 2, 3}}};
    for (const auto& c : cases) {
        WexServerConfig config = ServerConfig(1);
        // The server stalls after 3 packets and the UI stops it on the third, so every
        // reconnection is refused at the port.
        if (c.serverDies) {
            config.faults.packet = WexServerFaults::Packet::Stall;
            config.faults.afterPackets = 3;
        } else {
            // The connection drops after 5 one-second packets, and from connection 2 on each
            // re-request gets alert 7.
            config.faults.packet = WexServerFaults::Packet::Drop;
            config.faults.afterPackets = 5;
            config.faults.requestAlert = 7;
            config.faults.requestAlertFromConnection = kDataConnection + 1;
        }
        config.faults.faultConnection = kDataConnection;
        FetchRig rig(config);
        rig.Tick("ABC", "BHZ", "00");
        // The server dies once three packets have arrived.
        struct KillingUi : RecordingUi {
            void SetProgress(int percent) override
            {
                RecordingUi::SetProgress(percent);
                if (server != nullptr && progress.size() == 3)
                    server->stop();
            }
            WexServer* server = nullptr;
        } ui;
        ui.server = c.serverDies ? &rig.server : nullptr;
        // Retry the first question and Ignore the second.
        ui.answers = {FetchAnswer::Retry, FetchAnswer::Ignore};
        rig.job.begin = kDayStart;
        rig.job.end = kDayStart + 60;
        RunFetch(rig.protocol, rig.job, rig.run, ui);

        // A row of tries, the question, Retry: a new row, the question again.
        std::vector<std::string> reconnecting;
        std::copy_if(ui.statuses.begin(), ui.statuses.end(), std::back_inserter(reconnecting),
                     [](const std::string& text) { return text.starts_with("Reconnecting"); });
        std::vector<std::string> expected;
        for (const int n : c.tries)
            expected.push_back("Reconnecting to 127.0.0.1, try " + std::to_string(n));
        EXPECT_EQ(reconnecting, expected) << c.name;
        EXPECT_EQ(ui.questions.size(), 2u) << c.name;
        if (!c.serverDies) {
            // The query, the first data connection and one connection per try: 1 + 1 + 5 = 7 in
            // the refused case.
            EXPECT_EQ(rig.server.connectionCount(), kDataConnection + 1 + static_cast<int>(c.tries.size())) << c.name;
        }
        // Ignore converts what arrived.
        EXPECT_EQ(rig.run.failureFlag, 0) << c.name;
        // 3 or 5 one-second packets arrived. Subtracting 0.01 makes the last sample the one just
        // before the next second; for example, 3 seconds at 40 Hz are samples 0 to 119.
        rig.ExpectStream(kStreams[0], kDayStart, kDayStart + (c.serverDies ? 3 : 5) - 0.01);
    }
}

TEST(Fetch, EachTableKeepsItsOwnSampleFiles)
{
    FetchRig rig(ServerConfig());
    rig.Tick("ABC", "BHZ", "00");
    const std::string first = rig.dir.file("first.wfdisc");
    const std::string second = rig.dir.file("second.wfdisc");
    // The name the table's row gives the sample file.
    const auto runInto = [&rig](const std::string& table, double begin) {
        rig.job.wfdiscPath = table;
        rig.Run(begin, begin + 60);
        EXPECT_EQ(rig.run.failureFlag, 0) << table;
        // Returns an empty name when no writer was made, so the comparison fails instead of
        // indexing an empty list.
        return rig.run.writers.empty() ? std::string() : std::string(rig.run.writers[0]->row.dfile);
    };

    // The first table takes the plain name.
    EXPECT_EQ(runInto(first, kDayStart), "ABC.BHZ.00.w");
    // The second table may not reuse a name the first table owns, so its file gets the counter 1.
    EXPECT_EQ(runInto(second, kDayStart + 600), "ABC.BHZ.00.1.w");
    rig.ExpectStream(kStreams[0], kDayStart, kDayStart + 60, first, "ABC.BHZ.00.w");
    rig.ExpectStream(kStreams[0], kDayStart + 600, kDayStart + 660, second, "ABC.BHZ.00.1.w");

    // Replacing a table writes its own sample file again; the other stays.
    EXPECT_EQ(runInto(first, kDayStart + 1200), "ABC.BHZ.00.w");
    rig.ExpectStream(kStreams[0], kDayStart + 1200, kDayStart + 1260, first, "ABC.BHZ.00.w");
    rig.ExpectStream(kStreams[0], kDayStart + 600, kDayStart + 660, second, "ABC.BHZ.00.1.w");
    // A third table skips both names owned by the other tables.
    EXPECT_EQ(runInto(rig.dir.file("third.wfdisc"), kDayStart + 1800), "ABC.BHZ.00.2.w");
}

TEST(Fetch, AFullDiskNeverCostsTheEarlierTable)
{
    // The rows of both channels are written at the end, ABC's first.
    const std::vector<FullDiskCase> cases = {
        {"the spool's first write", TapFile::Spool, 1, {"Temporary file write error"}, 0},
        {"a later spool write", TapFile::Spool, 7, {"Temporary file write error"}, 0},
        {"the first sample write", TapFile::SampleFile, 1, {"Data file write error"}, 0},
        {"a later sample write", TapFile::SampleFile, 8, {"Data file write error"}, 0},
        {"the table's first line", TapFile::Table, 1, kWfdiscWriteErrors, 0},
        {"the table's second line", TapFile::Table, 2, kWfdiscWriteErrors, 1},
    };
    // A fresh rig, with both channels ticked, for each case.
    const auto makeRig = [] {
        auto rig = std::make_unique<FetchRig>(ServerConfig());
        rig->Tick("ABC", "BHZ", "00");
        rig->Tick("LONGSTA", "HHZ", "  ");
        return rig;
    };
    const auto checkKept = [](const FetchRig& rig, const auto& before, std::size_t rows) {
        // ABC's row and its whole sample file; nothing of LONGSTA's.
        EXPECT_EQ(rig.TableLines().size(), rows);
        // ABC's samples must be whole in every case.
        rig.ExpectStream(kStreams[0], kDayStart, kDayStart + 60);
        auto kept = before;
        kept["out.wfdisc"] = fileContents(rig.job.wfdiscPath);
        kept["ABC.BHZ.00.w"] = fileContents(rig.dir.file("ABC.BHZ.00.w"));
        // The folder must equal its earlier state plus the table and ABC's sample file as they now
        // stand, so any leftover spool or LONGSTA file would show up here.
        EXPECT_EQ(FolderContents(rig.dir.path()), kept);
    };
    ExpectFullDiskRuns(cases, makeRig, kDayStart, kDayStart + 60, checkKept);
}

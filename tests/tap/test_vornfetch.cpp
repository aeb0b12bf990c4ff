// The Vorn tap against the Vorn test server: the catalogue from its configuration,
// whole retrievals whose tables hold exactly the samples the server sent, and what a
// dropping, refusing, stalling or stopped server does to a run.
#include "tap/engine/TapConfig.h"
#include "tap/vorn/VornProtocol.h"
#include "util/util.h"
#include "vask/vask.h"

#include "fetch_support.h"
#include "full_disk.h"
#include "support/stop_later.h"
#include "tap_files.h"
#include "vornserver.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <unistd.h>

namespace {

// The server's data span starts here and lasts an hour (see ServerConfig), and every window these
// tests request is an offset from it.
constexpr double kDayStart = 1117584000.0; // 2005-06-01
// ABC's two channels use one byte order each, and CheckRows reads the table's files back in host
// order, so both orders must come out the same.
constexpr uint32_t kBig = VASK_BIG_ENDIAN;
constexpr uint32_t kLittle = VASK_LITTLE_ENDIAN;

// The catalogue query is the server's first connection; the data request its second.
constexpr int kDataConnection = 1;

// BHZ (100 Hz, 4-byte words) and BHN (40 Hz, 2-byte words) sit under ABC, and HHZ sits under
// LONGSTA. LONGSTA's seven characters overflow the six-character sta column. maxDataBytes bounds
// the data of each packet, so a window of minutes spans many packets.
VornServerConfig ServerConfig()
{
    VornServerConfig config;
    config.stations = {
        {"ABC", 40, 10, 300, 0, {{"BHZ", 100, 4, kBig}, {"BHN", 40, 2, kLittle}}},
        {"LONGSTA", 41, 11, 310, 0, {{"HHZ", 80, 4, kLittle}}},
    };
    config.dataBegin = kDayStart;
    config.dataEnd = kDayStart + 3600;
    config.maxDataBytes = 256;
    config.idleTimeoutMs = 20000;
    config.lifeMs = 60000;
    return config;
}

// The server of ServerConfig with a fault in place of a packet of the data connection.
VornServerConfig FaultyServerConfig(VornServerFaults::Packet fault, int afterPackets)
{
    VornServerConfig config = ServerConfig();
    config.faults.packet = fault;
    config.faults.afterPackets = afterPackets;
    // Only the data connection gets the fault, so the catalogue query made by VornRig's
    // constructor still succeeds.
    config.faults.faultConnection = kDataConnection;
    return config;
}

// Pauses between connection attempts, recorded and skipped.
std::vector<int> g_pauses;
// Installed by VornRig as the vask pause hook. It records the duration and returns true without
// sleeping, so retries cost no wall time and tests can compare the recorded pauses.
bool SkipPause(int ms)
{
    g_pauses.push_back(ms);
    return true;
}

// A catalogue from the server, a job over a window and the files of one run.
struct VornRig : TapRunRig<CVornProtocol> {
    // The server starts before anything else. With query false the catalogue stays empty, for
    // servers that refuse or stall the first connection, or for tests that add channels
    // themselves. The job's port is taken from the server, so every run connects to it.
    explicit VornRig(VornServerConfig config, bool query = true)
        : TapRunRig("Pellith.ini", false)
        , server(std::move(config))
    {
        // Cleared for each rig so that a test sees only the pauses of its own runs.
        g_pauses.clear();
        vask_SetPause(SkipPause);
        EXPECT_TRUE(server.start());
        if (query) {
            // 1 is the configuration query's success value; AStoppedServerLeavesTheCatalogue shows
            // -1 when the server is gone.
            EXPECT_EQ(QueryVornConfig(catalogue, {"127.0.0.1", server.port()}), 1);
        }
        job.port = server.port();
    }
    // Removes the hook the constructor installed, so no later rig or test records into g_pauses by
    // accident.
    ~VornRig() { vask_SetPause(nullptr); }

    // The table's rows of one channel.
    std::vector<WfdiscRow> Rows(const std::string& station, const std::string& channel) const
    {
        std::vector<WfdiscRow> rows;
        for (const std::string& line : ReadTableLines(job.wfdiscPath)) {
            WfdiscRow row = WFDISC_NULL_ROW;
            // A row matches on the first six characters of the station, since the table's sta
            // column holds six (LONGSTA is stored as LONGST).
            ParseWfdiscRow(line, row);
            if (station.compare(0, 6, row.sta) == 0 && channel == row.chan)
                rows.push_back(row);
        }
        return rows;
    }

    // Checks that every row of the channel holds the server's samples from its time
    // on, one after the other; returns the sample indices the rows cover.
    std::vector<int64_t> CheckRows(const VornServerStation& sta, const VornServerChannel& chn) const
    {
        std::vector<int64_t> covered;
        for (const WfdiscRow& row : Rows(sta.name, chn.name)) {
            const std::string bytes = fileContents(dir.file(row.dfile));
            // The word size follows the row's own datatype, so a wrong datatype is reported once
            // by the next check while the file is still read in its real width.
            const int size = std::strcmp(row.datatype, "i2") == 0 ? 2 : 4;
            EXPECT_EQ(std::strcmp(row.datatype, chn.wrdsiz == 2 ? "i2" : "i4"), 0) << row.dfile;
            EXPECT_EQ(row.foff, 0) << row.dfile;
            // The file holds exactly nsamp words, starting at offset 0.
            EXPECT_EQ(bytes.size(), static_cast<std::size_t>(size * row.nsamp)) << row.dfile;
            EXPECT_FLOAT_EQ(row.samprate, static_cast<float>(chn.rate)) << row.dfile;
            // This is the sample index of the row's first sample. For example, time kDayStart +
            // 100.5 at 100 Hz gives 111758410050.
            const int64_t first = std::llround(row.time * chn.rate);
            // endtime is the time of the last sample, not one past it: a row of 3 samples from
            // index k ends at (k + 2) / rate.
            EXPECT_NEAR(row.endtime, static_cast<double>(first + row.nsamp - 1) / chn.rate, 1e-5) << row.dfile;
            // The size bound stops at the end of a short file, whose wrong length has already been
            // reported.
            for (int i = 0; i < row.nsamp && static_cast<std::size_t>(size * (i + 1)) <= bytes.size(); ++i) {
                int32_t sample = 0;
                if (size == 2) {
                    int16_t narrow;
                    std::memcpy(&narrow, bytes.data() + 2 * i, 2);
                    sample = narrow;
                } else {
                    std::memcpy(&sample, bytes.data() + 4 * i, 4);
                }
                // Stops at the first wrong sample, so a bad row gives one failure and the indices
                // after it drop out of the returned coverage.
                if (sample != vornServerSample(sta, chn, first + i)) {
                    ADD_FAILURE() << row.dfile << " sample " << i;
                    break;
                }
                // Coverage is gathered over all rows in table order, so comparing it with Window
                // finds missing, doubled, reordered or extra samples.
                covered.push_back(first + i);
            }
        }
        return covered;
    }

    // The indices of every sample of the channel in [begin, end].
    static std::vector<int64_t> Window(const VornServerChannel& chn, double begin, double end)
    {
        // Gives every index k with k / rate inside [begin, end], both ends included. The 1e-6
        // slack keeps a bound that falls exactly on a sample from being lost to rounding. For
        // example, the 40 Hz window of TablesHoldExactlyTheServersSamples runs from 4020 to 16010
        // samples past the day start, which is 11991 indices.
        std::vector<int64_t> indices;
        for (int64_t k = static_cast<int64_t>(std::ceil(begin * chn.rate - 1e-6));
             k <= static_cast<int64_t>(std::floor(end * chn.rate + 1e-6)); ++k)
            indices.push_back(k);
        return indices;
    }

    VornServer server;
};

const VornServerChannel& Channel(const VornServerConfig& config, int sta, int chn)
{
    // Callers pass positions that exist in the configuration; operator[] does not check them.
    return config.stations[static_cast<std::size_t>(sta)].channels[static_cast<std::size_t>(chn)];
}

} // namespace

TEST(VornCatalogue, ConfigurationToCatalogue)
{
    // Both configuration formats the server can write must give the same catalogue.
    for (const int format : {1, 2}) {
        SCOPED_TRACE(format);
        VornServerConfig config = ServerConfig();
        config.cnfFormat = format;
        // An interval of 0 (a rate beyond a million) keeps a channel out; names that
        // are not safe, or longer than 7 characters, keep their station or channel out.
        config.stations[0].channels.insert(config.stations[0].channels.begin() + 1, {"ZERO", 3000000, 4, kBig});
        config.stations[0].channels.push_back({"B.Z", 20, 4, kBig});
        config.stations.push_back({"A/B", 0, 0, 0, 0, {{"BHZ", 20, 4, kBig}}});
        config.stations.push_back({"ABCDEFGH", 0, 0, 0, 0, {{"BHZ", 20, 4, kBig}}});
        VornRig rig(config);

        // Only ABC and LONGSTA remain; A/B and ABCDEFGH are dropped.
        ASSERT_EQ(rig.catalogue.stations.size(), 2u);
        CStation* abc = rig.catalogue.FindStation("ABC");
        ASSERT_NE(abc, nullptr);
        EXPECT_TRUE(abc->selected);
        // ZERO and B.Z are dropped, and the two kept channels keep their configuration order in
        // orderIndex even though ZERO sat between them.
        ASSERT_EQ(abc->channels.size(), 2u);
        const CChannel* bhz = abc->FindChannel("BHZ", "");
        const CChannel* bhn = abc->FindChannel("BHN", "");
        ASSERT_TRUE(bhz && bhn);
        EXPECT_EQ(bhz->orderIndex, 0);
        EXPECT_EQ(bhn->orderIndex, 1);
        EXPECT_EQ(abc->channelCount, 2);
        // One over the interval the server sent, in whole microseconds.
        EXPECT_EQ(bhz->samplesPerSecond, 100);
        EXPECT_EQ(bhn->samplesPerSecond, 40);
        EXPECT_EQ(bhn->selected, 0);
        // A channel's span is the server's dataBegin and dataEnd.
        EXPECT_EQ(bhz->begin, kDayStart);
        EXPECT_EQ(bhz->end, kDayStart + 3600);
        EXPECT_EQ(rig.catalogue.FindStation("LONGSTA")->FindChannel("HHZ", "")->samplesPerSecond, 80);

        // Saved and read back without gaps or location codes.
        rig.catalogue.SaveToIni();
        // Reading the settings lines checks that no location-code key was written.
        EXPECT_EQ(ReadSettingsLines(rig.ini).find("LCODE"), std::string::npos);
        CStationList reloaded(rig.ini, false);
        ASSERT_NE(reloaded.FindStation("ABC"), nullptr);
        EXPECT_EQ(reloaded.FindStation("ABC")->channels.size(), 2u);
        EXPECT_NE(reloaded.FindStation("ABC")->FindChannel("BHN", ""), nullptr);

        // The time query sets the spans of the channels the catalogue holds under the
        // configuration's names, compared exactly.
        abc->FindChannel("BHZ", "")->begin = 0;
        // A station differing from ABC only in case is a separate station. Its span staying 0
        // shows that the time query matches names with case.
        rig.catalogue.AddChannel("abc", "BHZ", "", 100);
        ASSERT_EQ(QueryVornTimes(rig.catalogue, {"127.0.0.1", rig.server.port()}), 1);
        EXPECT_EQ(abc->FindChannel("BHZ", "")->begin, kDayStart);
        EXPECT_EQ(abc->FindChannel("BHZ", "")->end, kDayStart + 3600);
        EXPECT_EQ(rig.catalogue.FindStation("abc")->FindChannel("BHZ", "")->begin, 0);
    }
}

TEST(VornCatalogue, AStoppedServerLeavesTheCatalogue)
{
    VornRig rig(ServerConfig());
    // A ticked channel whose selection must survive the failed queries.
    rig.Tick("ABC", "BHZ");
    rig.server.stop();
    rig.server.wait();
    // Against a stopped server the configuration query returns -1 and the time query 0, and
    // neither changes the catalogue.
    EXPECT_EQ(QueryVornConfig(rig.catalogue, {"127.0.0.1", rig.job.port}), -1);
    EXPECT_EQ(QueryVornTimes(rig.catalogue, {"127.0.0.1", rig.job.port}), 0);
    EXPECT_EQ(rig.catalogue.FindStation("ABC")->FindChannel("BHZ", "")->selected, 1);
    EXPECT_TRUE(g_pauses.empty()) << "a query makes one attempt";
}

TEST(VornCatalogue, AStopEndsAQueryOfAStalledServerWithinASecond)
{
    VornServerConfig config = ServerConfig();
    // The server never confirms the connection, leaving each query waiting until the stop flag is
    // raised.
    config.faults.confirm = VornServerFaults::Confirm::Stall;
    // No catalogue query in the constructor, since the stalled server would hold it.
    VornRig rig(config, false);
    // A station only the catalogue knows, showing that a stopped query leaves the catalogue as it
    // was.
    rig.catalogue.AddChannel("OLD", "BHZ", "", 40);
    // Each query is paired with the value it returns when it fails.
    const std::pair<int (*)(CStationList&, const TapServer&, const StopFlags*), int> queries[] = {
        {QueryVornConfig, -1}, {QueryVornTimes, 0}};
    for (const auto& [query, failed] : queries) {
        StopFlags stop;
        // Raises the stop flag after 200 ms; the query must return within a second of that.
        StopLater later([&stop] { stop.Stop(); }, std::chrono::milliseconds(200));
        EXPECT_EQ(query(rig.catalogue, {"127.0.0.1", rig.job.port}, &stop), failed);
        EXPECT_LT(later.sinceStop(), std::chrono::seconds(1));
    }
    EXPECT_NE(rig.catalogue.FindStation("OLD"), nullptr);
}

TEST(VornFetch, TablesHoldExactlyTheServersSamples)
{
    // Packets compressed or not, under a configuration of either format.
    for (const auto& [compression, cnfFormat] : {std::pair{1, 1}, std::pair{0, 1}, std::pair{1, 2}}) {
        SCOPED_TRACE(testing::Message() << "compression " << compression << ", format " << cnfFormat);
        VornServerConfig config = ServerConfig();
        config.gen1Compression = compression;
        config.cnfFormat = cnfFormat;
        VornRig rig(config);
        rig.Tick("ABC", "BHZ");
        rig.Tick("ABC", "BHN");
        rig.Tick("LONGSTA", "HHZ");
        {
            // The run's temporary spool must be empty when the run returns.
            SpoolFolder spool(rig.dir);
            rig.Run(kDayStart + 100.5, kDayStart + 400.25);
            EXPECT_TRUE(spool.Empty());
        }

        // The message reads front() only when errors is non-empty, because gtest evaluates
        // streamed messages only on failure.
        EXPECT_TRUE(rig.ui.errors.empty()) << rig.ui.errors.front();
        EXPECT_EQ(rig.run.failureFlag, 0);
        EXPECT_TRUE(rig.ui.questions.empty());
        // A whole run gives one beep and one done signal.
        EXPECT_EQ(rig.ui.beeps, 1);
        EXPECT_EQ(rig.ui.done, 1);
        // There is one writer and one table line per ticked channel.
        ASSERT_EQ(rig.run.writers.size(), 3u);
        EXPECT_EQ(ReadTableLines(rig.job.wfdiscPath).size(), 3u);
        // Each channel's rows together must cover every sample of the window exactly once and in
        // order, whatever the compression, format, word size or byte order.
        for (const auto& [sta, chn] : {std::pair{0, 0}, std::pair{0, 1}, std::pair{1, 0}}) {
            const VornServerChannel& channel = Channel(config, sta, chn);
            EXPECT_EQ(rig.CheckRows(config.stations[size_t(sta)], channel),
                      VornRig::Window(channel, kDayStart + 100.5, kDayStart + 400.25))
                << channel.name;
        }
        // The seven-character station keeps its data; its column shows six.
        const std::vector<WfdiscRow> longRows = rig.Rows("LONGSTA", "HHZ");
        ASSERT_EQ(longRows.size(), 1u);
        EXPECT_STREQ(longRows[0].sta, "LONGST");
        // The file name keeps the full seven-character station. It starts with the window's start,
        // 00:01:40.5, shown only to the second.
        EXPECT_STREQ(longRows[0].dfile, "20050601000140LONGSTA-HHZ.w");
        EXPECT_STREQ(longRows[0].instype, "demo");
        EXPECT_FLOAT_EQ(longRows[0].calib, 1.5f);

        // Statuses run from connecting and connected, through one line per packet, to writing the
        // table.
        EXPECT_EQ(rig.ui.statuses.front(), "Attempting to connect 127.0.0.1::" + std::to_string(rig.job.port));
        EXPECT_EQ(rig.ui.statuses[1], "Connected");
        // The channels of a station are asked for in the order of their codes.
        EXPECT_EQ(rig.ui.statuses[2].substr(0, 8), "ABC:BHN ");
        // The last status is the table write, and progress ends at 100.
        EXPECT_EQ(rig.ui.statuses.back(), "Writing wfdisc");
        ASSERT_FALSE(rig.ui.progress.empty());
        EXPECT_EQ(rig.ui.progress.back(), 100);
    }
}

TEST(VornFetch, TheRequestNamesTheTickedChannelsAndTheWindow)
{
    VornRig rig(ServerConfig());
    // The channels are ticked against the map's order, so the request's order (ABC first) comes
    // from the catalogue, not from the order of ticking.
    rig.Tick("LONGSTA", "HHZ");
    rig.Tick("ABC", "BHN");
    // The end's half second appears in the request separately from its whole seconds, as 500000.
    rig.Run(kDayStart + 10, kDayStart + 20.5);
    ASSERT_EQ(rig.run.failureFlag, 0);
    const std::vector<std::vector<uint8_t>> requests = rig.server.requests(kDataConnection);
    ASSERT_EQ(requests.size(), 1u);
    const std::vector<uint8_t>& r = requests[0];
    // Reads n bytes at offset at as one big-endian unsigned number.
    auto be = [&r](std::size_t at, int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i)
            v = v << 8 | r[at + static_cast<std::size_t>(i)];
        return v;
    };
    // Length, protocol 1, type 2, time-out 30, buffer sizes 0 sent as 16384 each, the
    // process, word 1, options 1, 0, 1, then two stations of one channel each, in the
    // map's order.
    ASSERT_EQ(r.size(), 4u + 22 + 8 + 2 * (10 + 24));
    EXPECT_EQ(be(4, 2), 1u);
    EXPECT_EQ(be(6, 4), 2u);
    EXPECT_EQ(be(10, 2), 30u);
    EXPECT_EQ(be(12, 4), 16384u);
    EXPECT_EQ(be(16, 4), 16384u);
    EXPECT_EQ(be(20, 4), static_cast<uint32_t>(::getpid()));
    EXPECT_EQ(be(24, 2), 1u);
    EXPECT_EQ(be(26, 2), 1u);
    EXPECT_EQ(be(28, 2), 0u);
    EXPECT_EQ(be(30, 2), 1u);
    EXPECT_EQ(be(32, 2), 2u);
    // Names are padded with zero bytes to eight; LONGSTA's seven characters leave one.
    EXPECT_EQ(std::string(r.begin() + 34, r.begin() + 42), std::string("ABC\0\0\0\0\0", 8));
    EXPECT_EQ(be(42, 2), 1u);
    EXPECT_EQ(std::string(r.begin() + 44, r.begin() + 52), std::string("BHN\0\0\0\0\0", 8));
    // The window's whole seconds, begin then end; the end's fraction follows them.
    EXPECT_EQ(be(52, 4), static_cast<uint32_t>(kDayStart + 10));
    EXPECT_EQ(be(60, 4), static_cast<uint32_t>(kDayStart + 20));
    EXPECT_EQ(be(64, 4), 500000u);
    EXPECT_EQ(std::string(r.begin() + 68, r.begin() + 76), std::string("LONGSTA\0", 8));
}

TEST(VornFetch, AFlaggedPacketAfterAGapStartsARowAndAFile)
{
    VornServerConfig config = ServerConfig();
    // The server leaves out its third packet (index 2), and the packet after the hole is flagged.
    config.gapPacket = 2;
    VornRig rig(config);
    rig.Tick("ABC", "BHZ");
    rig.Run(kDayStart, kDayStart + 60);
    ASSERT_EQ(rig.run.failureFlag, 0);
    const std::vector<WfdiscRow> rows = rig.Rows("ABC", "BHZ");
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_STRNE(rows[0].dfile, rows[1].dfile);
    // Everything but the packet the server left out.
    const int64_t lastOfFirst = std::llround(rows[0].time * 100) + rows[0].nsamp - 1;
    const int64_t firstOfSecond = std::llround(rows[1].time * 100);
    EXPECT_GT(firstOfSecond, lastOfFirst + 1);
    std::vector<int64_t> expected;
    for (const int64_t k : VornRig::Window(Channel(config, 0, 0), kDayStart, kDayStart + 60)) {
        // Expected coverage is the window less the hole between the two rows.
        if (k <= lastOfFirst || k >= firstOfSecond)
            expected.push_back(k);
    }
    EXPECT_EQ(rig.CheckRows(config.stations[0], Channel(config, 0, 0)), expected);
}

TEST(VornFetch, ADroppedConnectionAsksWhetherToConvert)
{
    for (const bool convert : {true, false}) {
        SCOPED_TRACE(convert);
        // The data connection drops after seven packets.
        const VornServerConfig config = FaultyServerConfig(VornServerFaults::Packet::Drop, 7);
        VornRig rig(config);
        rig.Tick("ABC", "BHZ");
        rig.Tick("LONGSTA", "HHZ");
        // An older table that a declined conversion must leave untouched.
        writeFileContents(rig.job.wfdiscPath, "an older table\n");
        // The answer the test UI gives to the run's one question.
        rig.ui.okAnswers = {convert};
        rig.Run(kDayStart, kDayStart + 600);

        ASSERT_EQ(rig.ui.questions.size(), 1u);
        EXPECT_EQ(rig.ui.questions[0], "Vorn server i/o error: no connection with peer\n Convert received packets?");
        EXPECT_EQ(rig.ui.questionCaptions[0], "pellith");
        EXPECT_EQ(rig.ui.done, 1);
        if (!convert) {
            EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Vorn server i/o error: no connection with peer"});
            EXPECT_EQ(rig.run.failureFlag, 1);
            EXPECT_EQ(fileContents(rig.job.wfdiscPath), "an older table\n");
            continue;
        }
        // What arrived is converted: each channel from the window's start on, with the
        // server's samples and nothing else, up to the last sample of the last packet
        // the server sent before the drop (each packet's status line names it).
        EXPECT_EQ(rig.run.failureFlag, 0);
        EXPECT_TRUE(rig.ui.errors.empty());
        // Packets are counted from the status lines of both channels; together they must be the
        // seven the server sent.
        int packets = 0;
        for (const auto& [sta, chn] : {std::pair{0, 0}, std::pair{1, 0}}) {
            const VornServerStation& station = config.stations[size_t(sta)];
            const VornServerChannel& channel = Channel(config, sta, chn);
            const std::vector<int64_t> covered = rig.CheckRows(station, channel);
            ASSERT_FALSE(covered.empty()) << channel.name;
            std::vector<int64_t> expected = VornRig::Window(channel, kDayStart, kDayStart + 600);
            // Coverage must be a prefix of the window: same start, no gaps, cut off where the data
            // stopped.
            expected.resize(covered.size());
            EXPECT_EQ(covered, expected) << channel.name;

            const std::string prefix = station.name + ":" + channel.name + " ";
            std::string last;
            for (const std::string& status : rig.ui.statuses) {
                if (status.starts_with(prefix)) {
                    ++packets;
                    last = status;
                }
            }
            char time[UTIL_DTTOSTR_BUFLEN];
            // Each channel's last packet status shows, through utilDttostr, the time of the last
            // sample converted.
            EXPECT_EQ(last, prefix + utilDttostr(static_cast<double>(covered.back()) / channel.rate, 0, time));
        }
        EXPECT_EQ(packets, 7);
    }
}

TEST(VornFetch, ServerErrorsAndRefusedPackets)
{
    // An error code after a BREAK ends the reception and reaches the question; a
    // packet the decoder refuses is skipped and counted, and reading goes on.
    {
        VornServerConfig config = FaultyServerConfig(VornServerFaults::Packet::Break, 3);
        // The BREAK carries code 4, whose message the question shows.
        config.faults.breakCode = 4;
        VornRig rig(config);
        rig.Tick("ABC", "BHZ");
        // Converting what arrived before the BREAK gives one row and no failure.
        rig.ui.okAnswers = {true};
        rig.Run(kDayStart, kDayStart + 60);
        ASSERT_EQ(rig.ui.questions.size(), 1u);
        EXPECT_EQ(rig.ui.questions[0], "Vorn server i/o error: none of the requested stations/channels are available"
                                       "\n Convert received packets?");
        EXPECT_EQ(rig.run.failureFlag, 0);
        EXPECT_EQ(rig.Rows("ABC", "BHZ").size(), 1u);
    }
    {
        // The fourth packet (index 3) carries a byte count the decoder refuses.
        const VornServerConfig config = FaultyServerConfig(VornServerFaults::Packet::BadNbyte, 3);
        VornRig rig(config);
        rig.Tick("ABC", "BHZ");
        rig.Run(kDayStart, kDayStart + 60);
        EXPECT_TRUE(rig.ui.questions.empty());
        EXPECT_EQ(rig.run.failureFlag, 0);
        const std::vector<WfdiscRow> rows = rig.Rows("ABC", "BHZ");
        // The skipped packet splits the channel into two rows.
        ASSERT_EQ(rows.size(), 2u);
        const std::vector<int64_t> covered = rig.CheckRows(config.stations[0], Channel(config, 0, 0));
        // Reading went on to the window's end: the last sample is index (kDayStart + 60) * 100.
        EXPECT_EQ(covered.back(), static_cast<int64_t>(kDayStart + 60) * 100);
        EXPECT_TRUE(std::any_of(rig.ui.statuses.begin(), rig.ui.statuses.end(), [](const std::string& status) {
            return status.find(", 1 unusable packets skipped") != std::string::npos;
        }));
    }
}

TEST(VornFetch, PacketsOfOtherFormatsGiveNoData)
{
    VornServerConfig config = ServerConfig();
    // The server sends only packets of these kinds, none of which yields samples.
    vornServerParseKinds("raw,seed,ovu5", &config.packets);
    VornRig rig(config);
    rig.Tick("ABC", "BHZ");
    writeFileContents(rig.job.wfdiscPath, "an older table\n");
    rig.Run(kDayStart, kDayStart + 30);
    EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"No data available"});
    EXPECT_EQ(fileContents(rig.job.wfdiscPath), "an older table\n") << "a run without data keeps it";
    EXPECT_EQ(rig.run.failureFlag, 1);
    // The one ticked channel still has a writer, and its negative samprate marks that no data
    // came.
    EXPECT_EQ(rig.run.writers.size(), 1u);
    EXPECT_LT(rig.run.writers[0]->row.samprate, 0) << "the results show no data";
}

TEST(VornFetch, NoConnectionAfterTheBoundedAttempts)
{
    VornRig rig(ServerConfig());
    rig.Tick("ABC", "BHZ");
    // The server is stopped before the run, so every connection attempt fails.
    rig.server.stop();
    rig.server.wait();
    rig.Run(kDayStart, kDayStart + 60);
    EXPECT_EQ(rig.ui.errors, std::vector<std::string>{"Vorn server connection error: no connection with peer"});
    // One pause of 30000 ms between the attempts, recorded by SkipPause rather than waited out.
    EXPECT_EQ(g_pauses, std::vector<int>{30000});
    EXPECT_EQ(rig.run.failureFlag, 1);
    EXPECT_EQ(rig.ui.done, 1);
    ASSERT_EQ(rig.run.writers.size(), 1u);
    EXPECT_STREQ(rig.run.writers[0]->row.sta, "ABC");
    // The row keeps the station but shows "-" as its file, since no sample file was written.
    EXPECT_STREQ(rig.run.writers[0]->row.dfile, "-");

    // A refusal is not retried.
    VornServerConfig refusing = ServerConfig();
    refusing.faults.confirm = VornServerFaults::Confirm::Refuse;
    refusing.faults.refuseCode = 6;
    refusing.faults.confirmFaultConnections = -1;
    // With no catalogue query, the run's connection is the server's only one, so a count of 1
    // means the refusal was not retried.
    VornRig refused(refusing, false);
    refused.catalogue.AddChannel("ABC", "BHZ", "", 100);
    refused.Tick("ABC", "BHZ");
    refused.Run(kDayStart, kDayStart + 60);
    EXPECT_EQ(refused.ui.errors, std::vector<std::string>{"Vorn server connection error: server busy"});
    EXPECT_EQ(refused.server.connectionCount(), 1);
}

TEST(VornFetch, RequestsThatCannotBeMadeAreRefusedFirst)
{
    struct Case {
        const char* name;
        int stations;
        int channels;
        const char* stationName; // of a single station
        const char* channelName; // of a single channel
        int timeFormat;
        const char* error;
    };
    const Case cases[] = {
        {"65 stations", 65, 1, "", "BHZ", 0,
         "Too many stations selected: at most 64 stations can be requested at once"},
        {"65 channels", 1, 65, "S0", "", 0,
         "Too many channels selected at station S0: at most 64 channels of a station can be requested at once"},
        {"names too long for the table", 1, 1, "LONGSTA", "LONGCHA", 1,
         "Sample file names too long for the wfdisc table: station LONGSTA and channel LONGCHA may have at most 10 "
         "characters together"},
        // The plain name would fit; with a counter it would not.
        {"names too long for a counter", 1, 1, "LONGSTA", "LONGCHA", 0,
         "Sample file names too long for the wfdisc table: station LONGSTA and channel LONGCHA may have at most 13 "
         "characters together"},
        {"a name no request takes", 1, 1, "A/B", "BHZ", 0, "Station or channel name not usable in a request: A/B BHZ"},
    };
    for (const Case& c : cases) {
        // A fresh rig for each case, with an empty catalogue filled only by the loops below.
        VornRig rig(ServerConfig(), false);
        for (int s = 0; s < c.stations; ++s) {
            for (int k = 0; k < c.channels; ++k) {
                // With many stations or channels the names are generated as S0, S1, ... and C0,
                // C1, ...
                const std::string station = c.stations == 1 ? std::string(c.stationName) : 'S' + std::to_string(s);
                const std::string channel = c.channels == 1 ? std::string(c.channelName) : 'C' + std::to_string(k);
                rig.catalogue.AddChannel(station, channel, "", 100);
                rig.catalogue.FindStation(station)->FindChannel(channel, "")->selected = 1;
            }
        }
        // Time format 1 leaves 10 characters for the two names and format 0 leaves 13, so LONGSTA
        // with LONGCHA (14) fails under both.
        rig.job.timeFormat = c.timeFormat;
        writeFileContents(rig.job.wfdiscPath, "an older table\n");
        // A refused run must leave the folder as this snapshot, open no connection and create no
        // writer.
        const auto before = FolderContents(rig.dir.path());
        rig.Run(kDayStart, kDayStart + 60);
        EXPECT_EQ(rig.ui.errors, std::vector<std::string>{c.error}) << c.name;
        EXPECT_EQ(rig.server.connectionCount(), 0) << c.name;
        EXPECT_TRUE(rig.run.writers.empty()) << c.name;
        EXPECT_EQ(rig.run.failureFlag, 1) << c.name;
        EXPECT_EQ(FolderContents(rig.dir.path()), before) << c.name;
    }
}

TEST(VornFetch, RowsStartingInOneSecondGetNamesThatFit)
{
    // Packets of a tenth of a second, the third left out: the second row starts 0.3 s
    // after the first, in the same second.  Its name takes milliseconds where they
    // leave room for a counter, else a counter.
    const struct {
        const char* station;
        const char* channel;
        int timeFormat;
        const char* first;
        const char* second;
    } cases[] = {
        {"ABC", "BHZ", 0, "20050601000000ABC-BHZ.w", "20050601000000.300ABC-BHZ.w"},
        {"LONGSTA", "LONGCH", 0, "20050601000000LONGSTA-LONGCH.w", "20050601000000LONGSTA-LONGCH.1.w"},
        {"LONGSTA", "HHZ", 1, "2005152000000.000LONGSTA-HHZ.w", "2005152000000.300LONGSTA-HHZ.w"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.station << " " << c.channel << ", time format " << c.timeFormat);
        VornServerConfig config = ServerConfig();
        // LONGSTA gets LONGCH at 100 Hz, and HHZ is set to 100 Hz as well, so every case cuts
        // packets the same way.
        config.stations[1].channels.push_back({"LONGCH", 100, 4, kBig});
        config.stations[1].channels[0].rate = 100;
        // Uncompressed words with 40 data bytes per packet give ten 4-byte samples, a tenth of a
        // second at 100 Hz.
        config.gen1Compression = 0;
        config.maxDataBytes = 40;
        config.gapPacket = 2;
        VornRig rig(config);
        rig.Tick(c.station, c.channel);
        // Time format 1 names start with year and day of year (2005152) and always show
        // milliseconds.
        rig.job.timeFormat = c.timeFormat;
        rig.Run(kDayStart, kDayStart + 1);

        ASSERT_EQ(rig.run.failureFlag, 0) << rig.ui.errors.front();
        const std::vector<WfdiscRow> rows = rig.Rows(c.station, c.channel);
        ASSERT_EQ(rows.size(), 2u);
        EXPECT_STREQ(rows[0].dfile, c.first);
        EXPECT_STREQ(rows[1].dfile, c.second);
        EXPECT_TRUE(std::filesystem::exists(rig.dir.file(c.second)));
    }
}

TEST(VornFetch, AFullDiskNeverCostsTheEarlierTable)
{
    // One channel in two rows: the server leaves out its third packet.
    const std::vector<FullDiskCase> cases = {
        {"the spool's first write", TapFile::Spool, 1, {"Temporary file write error"}, 0},
        {"a later spool write", TapFile::Spool, 5, {"Temporary file write error"}, 0},
        {"the first sample write", TapFile::SampleFile, 1, {"Data file write error"}, 0},
        {"the second row's second packet", TapFile::SampleFile, 4, {"Data file write error"}, 1},
        {"the first row's line", TapFile::Table, 1, kWfdiscWriteErrors, 0},
        {"the second row's line", TapFile::Table, 2, kWfdiscWriteErrors, 1},
    };
    VornServerConfig config = ServerConfig();
    config.gapPacket = 2;
    // Each case gets a fresh rig with BHZ ticked.
    const auto makeRig = [&config] {
        auto rig = std::make_unique<VornRig>(config);
        rig->Tick("ABC", "BHZ");
        return rig;
    };
    // When rows are kept, the first row's samples must be the window's prefix. The folder must
    // match its earlier contents, except for the table and the first row's sample file.
    const auto checkKept = [&config](const VornRig& rig, const auto& before, std::size_t rows) {
        // The first row with its sample file, whole; nothing of the second.
        const std::vector<WfdiscRow> kept = rig.Rows("ABC", "BHZ");
        ASSERT_EQ(kept.size(), rows);
        const VornServerChannel& bhz = Channel(config, 0, 0);
        std::vector<int64_t> expected = VornRig::Window(bhz, kDayStart, kDayStart + 60);
        expected.resize(static_cast<std::size_t>(kept[0].nsamp));
        EXPECT_EQ(rig.CheckRows(config.stations[0], bhz), expected);
        auto files = before;
        files["out.wfdisc"] = fileContents(rig.job.wfdiscPath);
        files[kept[0].dfile] = fileContents(rig.dir.file(kept[0].dfile));
        EXPECT_EQ(FolderContents(rig.dir.path()), files);
    };
    ExpectFullDiskRuns(cases, makeRig, kDayStart, kDayStart + 60, checkKept);
}

TEST(VornFetch, AStopEndsTheRunWithinASecond)
{
    struct Case {
        const char* name;
        VornServerFaults faults;
    };
    // The server never confirms any connection.
    VornServerFaults stallConfirmation;
    stallConfirmation.confirm = VornServerFaults::Confirm::Stall;
    stallConfirmation.confirmFaultConnections = -1;
    // The server stops sending after five packets.
    VornServerFaults stallData;
    stallData.packet = VornServerFaults::Packet::Stall;
    stallData.afterPackets = 5;
    stallData.faultConnection = -1;
    for (const Case& c : {Case{"while connecting", stallConfirmation}, Case{"while receiving", stallData}}) {
        VornServerConfig config = ServerConfig();
        config.faults = c.faults;
        // No catalogue query, since the stalled confirmation would hold it; the channel is added
        // directly instead.
        VornRig rig(config, false);
        rig.catalogue.AddChannel("ABC", "BHZ", "", 100);
        rig.Tick("ABC", "BHZ");
        // The window is set on the job directly because RunFetch is called without the rig's Run.
        rig.job.begin = kDayStart;
        rig.job.end = kDayStart + 600;
        // Cancels the run after 300 ms. The run must end within a second of that as a failure,
        // with no error, no question and no table written.
        StopLater stop([&rig] { rig.run.Cancel(); }, std::chrono::milliseconds(300));
        RunFetch(rig.protocol, rig.job, rig.run, rig.ui);
        EXPECT_LT(stop.sinceStop(), std::chrono::seconds(1)) << c.name;
        EXPECT_EQ(rig.run.failureFlag, 1) << c.name;
        EXPECT_TRUE(rig.ui.errors.empty()) << c.name;
        EXPECT_TRUE(rig.ui.questions.empty()) << c.name;
        EXPECT_EQ(rig.ui.done, 1) << c.name;
        EXPECT_FALSE(std::filesystem::exists(rig.job.wfdiscPath)) << c.name;
    }
}

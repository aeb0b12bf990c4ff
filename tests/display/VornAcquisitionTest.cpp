// The Vorn acquisition thread and the configuration load against the Vorn test server
// in its live, open-ended mode.  CI runs these under ThreadSanitizer as well.
#include "display/model/DisplaySettings.h"
#include "display/model/SelectionList.h"
#include "display/model/TraceData.h"
#include "display/model/VornAcquisition.h"
#include "vask/vornrecord.h"

#include "DisplayTestSupport.h"
#include "support/big_endian.h"
#include "support/peer_sockets.h"
#include "VornTestSupport.h"

#include <chrono>
#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;
using Bytes = std::vector<uint8_t>;
using ChannelNames = std::vector<std::pair<const char*, const char*>>;

// Every connection's stream ends (BREAK + 1) before its first packet.
VornServerConfig EndingServer()
{
    VornServerConfig config = VornLiveServer();
    config.faults.packet = VornServerFaults::Packet::Break;
    config.faults.breakCode = 1;
    config.faults.faultConnection = -1;
    return config;
}

// One run over the given channels.
class VornRig : public AcquisitionRunRig<CVornAcquisition, VornAcquisitionOptions> {
public:
    // Every channel gets an empty location, with a rate of 20 for SHZ and 100 for the others.
    explicit VornRig(const ChannelNames& channels, VornAcquisitionOptions options = {})
        : AcquisitionRunRig(options, 60)
    {
        for (const auto& [sta, chn] : channels)
            traces.AddTraceChannel(sta, chn, "", std::string(chn) == "SHZ" ? 20 : 100);
    }
};

// The begin time of the first channel of a recorded waveform request.
double FirstBegin(const std::vector<uint8_t>& message)
{
    // The offset skips the 4-byte length, the 22 header bytes, four 2-byte fields (6 + 2), the
    // 8-byte station name, the 2-byte channel count and the 8-byte channel name. The begin time is
    // read as signed seconds plus microseconds.
    const uint8_t* p = message.data() + 4 + 22 + 6 + 2 + 8 + 2 + 8;
    return int32_t(readBe32(p)) + readBe32(p + 4) * 1e-6;
}

} // namespace

TEST(VornAcquisition, AsksForEveryChannelFromTheBufferStartAndFillsThem)
{
    const VornServerConfig config = VornLiveServer();
    VornServer server(config);
    ASSERT_TRUE(server.start());
    // The same channel twice, and once in other letters: each packet goes to all three.
    VornRig rig(ChannelNames{{"STA1", "BHZ"}, {"STA2", "SHZ"}, {"STA1", "BHZ"}, {"sta1", "bhz"}});
    const double now = WholeNow();
    // The clock always returns now, so every channel's begin is now minus the rig's 60 s.
    rig.Start(server.port(), [now] { return now; });
    ASSERT_TRUE(rig.WaitForPackets(milliseconds(10000)));
    EXPECT_LE(rig.Stop(), 1.0);
    // One end is reported, and Stop returned within 1 s.
    EXPECT_EQ(rig.ui.Ended(), 1);

    // Stations by exact name, each channel from the buffer start without end.
    Bytes want;
    // The length counts 22 header bytes and 8 bytes of four short fields. Each station adds 10
    // bytes (8-byte name and 2-byte count), and each channel adds 24 (8-byte name, then begin and
    // end of 4 + 4 each). STA1 has two channels; STA2 and sta1 have one each.
    appendBe(want, 22 + 8 + (10 + 2 * 24) + (10 + 24) + (10 + 24), 4);
    // The last field, 3, equals the number of stations in the request.
    for (const auto& [value, width] : std::vector<std::pair<uint64_t, int>>{
             {1, 2}, {2, 4}, {60, 2}, {16384, 4}, {16384, 4}, {11111111, 4}, {1, 2}, {1, 2}, {1, 2}, {1, 2}, {3, 2}})
        appendBe(want, value, width);
    // Names are zero-padded to 8 bytes. Each channel begins at now - 60 with zero microseconds and
    // ends at 0xFFFFFFFF, 0.
    const auto station = [&](const char* name, std::vector<const char*> channels) {
        want.insert(want.end(), name, name + std::strlen(name));
        want.resize(want.size() + 8 - std::strlen(name), 0);
        appendBe(want, channels.size(), 2);
        for (const char* channel : channels) {
            want.insert(want.end(), channel, channel + std::strlen(channel));
            want.resize(want.size() + 8 - std::strlen(channel), 0);
            appendBe(want, uint32_t(now - 60), 4);
            appendBe(want, 0, 4);
            appendBe(want, 0xFFFFFFFF, 4);
            appendBe(want, 0, 4);
        }
    };
    // Both STA1 BHZ entries are asked for under the one exact-name STA1. sta1 gets a station of
    // its own, and stations follow the order of their first channel.
    station("STA1", {"BHZ", "BHZ"});
    station("STA2", {"SHZ"});
    station("sta1", {"bhz"});
    ASSERT_FALSE(server.requests(0).empty());
    EXPECT_EQ(server.requests(0)[0], want);

    // The packets carry the server's samples and what the display keeps of its
    // configuration.
    const VornServerStation& sta1 = config.stations[0];
    const CDataPacket& first = *rig.traces.Channels()[0]->Packets().front();
    EXPECT_STREQ(first.stationName, "STA1");
    EXPECT_STREQ(first.channelName, "BHZ");
    EXPECT_FLOAT_EQ(first.sampleInterval, 0.01f);
    // The first two floats of reserved must match the test server's configured values for STA1.
    float coordinates[4];
    std::memcpy(coordinates, first.reserved, sizeof coordinates);
    EXPECT_FLOAT_EQ(coordinates[0], 45.5f);
    EXPECT_FLOAT_EQ(coordinates[1], 7.25f);
    EXPECT_GE(first.startTime, now - 60);
    // The end time is the start plus (n - 1) intervals, with the float 0.01 widened to double as
    // the delivery computes it.
    EXPECT_DOUBLE_EQ(first.endTime, first.startTime + (first.sampleCount - 1) * double(0.01f));
    // k0 is the index of the first sample at 100 per second, rounded to a whole number, so sample
    // i can be compared with the server's generator at k0 + i.
    const int64_t k0 = std::llround(first.startTime * 100);
    for (int i = 0; i < first.sampleCount; ++i)
        ASSERT_EQ(first.samples[i], vornServerSample(sta1, sta1.channels[0], k0 + i)) << i;
    // The duplicate and the lower-case channel got copies of the same first packet.
    for (size_t c : {2u, 3u})
        EXPECT_EQ(rig.traces.Channels()[c]->Packets().front()->startTime, first.startTime) << c;
}

// Each run is stopped after a while and must stop within 1 s. The four runs use a live server, a
// port that refuses connections, a server that never confirms, and a server that sends no packets.
TEST(VornAcquisition, StopEndsTheRunWithinASecond)
{
    const ChannelNames sta1 = {{"STA1", "BHZ"}};
    VornServer live(VornLiveServer());
    ASSERT_TRUE(live.start());
    EXPECT_LE(StopAfterAWhile<VornRig>(live.port(), sta1), 1.0) << "live server";
    EXPECT_LE(StopAfterAWhile<VornRig>(refusedLoopbackPort(), sta1), 1.0) << "stopped server";

    VornServerConfig silent = VornLiveServer();
    silent.faults.confirm = VornServerFaults::Confirm::Stall;
    VornServer unanswering(silent);
    ASSERT_TRUE(unanswering.start());
    EXPECT_LE(StopAfterAWhile<VornRig>(unanswering.port(), sta1), 1.0) << "a server that never confirms";

    silent = VornLiveServer();
    silent.faults.packet = VornServerFaults::Packet::Stall;
    silent.faults.faultConnection = -1;
    VornServer stalling(silent);
    ASSERT_TRUE(stalling.start());
    EXPECT_LE(StopAfterAWhile<VornRig>(stalling.port(), sta1), 1.0) << "a server that sends nothing";
}

TEST(VornAcquisition, WaitsBeforeAskingAgain)
{
    VornAcquisitionOptions options;
    options.reconnectPauseMs = 10000;
    // The data ended; no channel the server holds; no channel at all; a refusal.
    VornServerConfig refusing = VornLiveServer();
    refusing.faults.confirm = VornServerFaults::Confirm::Refuse;
    const struct {
        const char* what;
        VornServerConfig config;
        ChannelNames channels;
    } cases[] = {
        {"the end of the data", EndingServer(), {{"STA1", "BHZ"}}},
        {"BREAK + 4", VornLiveServer(), {{"NOPE", "BHZ"}}},
        {"a run without channels", VornLiveServer(), {}},
        {"server busy", refusing, {{"STA1", "BHZ"}}},
    };
    for (const auto& c : cases) {
        VornServer server(c.config);
        ASSERT_TRUE(server.start());
        VornRig rig(c.channels, options);
        rig.Start(server.port());
        std::this_thread::sleep_for(milliseconds(1500));
        EXPECT_EQ(server.connectionCount(), 1) << c.what;
        // The pause ends with the run.
        EXPECT_LE(rig.Stop(), 1.0) << c.what;
    }
}

// The clock gives t0 for its first two calls and t0 + 500 after that. The first request begins at
// t0 - 600. The data ends, and after the 100 ms pause the second request begins at t0 - 100, which
// is t0 + 500 - 600, the later buffer start.
TEST(VornAcquisition, ANewRequestAsksFromNoEarlierThanTheBufferStart)
{
    VornServer server(EndingServer());
    ASSERT_TRUE(server.start());
    VornAcquisitionOptions options;
    options.reconnectPauseMs = 100;
    VornRig rig(ChannelNames{{"STA1", "BHZ"}}, options);
    // The run starts at t0 and its first request goes out then; later ones 500 s on.
    const double t0 = WholeNow();
    // The counter is held by a shared pointer so it lives as long as any copy of the clock lambda.
    // It is atomic because the run calls the lambda.
    auto calls = std::make_shared<std::atomic<int>>(0);
    rig.Start(server.port(), [t0, calls] { return ++*calls <= 2 ? t0 : t0 + 500; }, 600);
    // Polls every 20 ms, for at most 5 s, until the second connection has sent a request.
    for (const auto until = Clock::now() + milliseconds(5000);
         server.requests(1).empty() && Clock::now() < until;)
        std::this_thread::sleep_for(milliseconds(20));
    rig.Stop();
    ASSERT_FALSE(server.requests(0).empty());
    ASSERT_FALSE(server.requests(1).empty());
    EXPECT_EQ(FirstBegin(server.requests(0)[0]), t0 - 600);
    EXPECT_EQ(FirstBegin(server.requests(1)[0]), t0 - 100);
}

TEST(VornAcquisition, RefreshesRunAlongsideTheThread)
{
    VornServerConfig config = VornLiveServer();
    // The server's data begins 20 s before now, so packets arrive right away and RefreshAlongside
    // draws while the thread delivers.
    config.dataBegin = WholeNow() - 20;
    VornServer server(config);
    ASSERT_TRUE(server.start());
    VornRig rig(ChannelNames{{"STA1", "BHZ"}, {"STA1", "BHN"}, {"STA2", "SHZ"}});
    rig.Start(server.port());
    ASSERT_TRUE(rig.WaitForPackets(milliseconds(10000)));
    const size_t drawn = rig.RefreshAlongside(0, 10, 60, true);
    EXPECT_LE(rig.Stop(), 1.0);
    EXPECT_GT(drawn, 0u);
}

TEST(VornConfigurationLoad, FillsTheListFromTheServer)
{
    VornServer server(VornLiveServer());
    ASSERT_TRUE(server.start());
    // The fields are server, port, displayed 10, buffered 60, refresh 5 and delay 0.
    DisplaySettings settings{"127.0.0.1", server.port(), 10, 60, 5, 0};
    std::atomic<int> runFlag{0};
    CSelectionList list;
    list.MergeChannel("OLD", "BHZ", "", 1, 1);
    // A return of 1 means success. The server's stations replace the merged OLD entry, and the run
    // flag is left clear.
    ASSERT_EQ(list.LoadFromVornServer(settings, runFlag), 1);
    EXPECT_EQ(runFlag, 0);
    ASSERT_EQ(list.stations.size(), 2u);
    EXPECT_EQ(list.stations[0]->name, "STA1");
    ASSERT_EQ(list.stations[0]->channels.size(), 2u);
    const CSelectionChannel& bhn = *list.stations[0]->channels[1];
    EXPECT_EQ(bhn.channelCode, "BHN");
    EXPECT_EQ(bhn.locationCode, "");
    // Channels come without a location code and unselected. The rate is compared within 1e-4.
    EXPECT_NEAR(bhn.samplesPerSecond, 40, 1e-4);
    EXPECT_EQ(bhn.selected, 0);
    EXPECT_EQ(list.stations[1]->channels[0]->channelCode, "SHZ");

    // The configuration request of the display.
    server.stop();
    Bytes want;
    // The first field, 22, is the size of the fields after it: 2 + 4 + 2 + 4 + 4 + 4 + 2 bytes.
    for (const auto& [value, width] : std::vector<std::pair<uint64_t, int>>{
             {22, 4}, {1, 2}, {1, 4}, {60, 2}, {16384, 4}, {16384, 4}, {11111111, 4}, {1, 2}})
        appendBe(want, value, width);
    EXPECT_EQ(server.requests(0), std::vector<Bytes>{want});

    // No server: the list stays as it was, the run flag clear.
    settings.port = refusedLoopbackPort();
    // With no server, the call returns -1 and the two stations already loaded stay in the list.
    EXPECT_EQ(list.LoadFromVornServer(settings, runFlag), -1);
    EXPECT_EQ(runFlag, 0);
    EXPECT_EQ(list.stations.size(), 2u);
}

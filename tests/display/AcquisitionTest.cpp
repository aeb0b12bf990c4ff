// The acquisition and watchdog threads against the Wex test server.  CI runs these
// under ThreadSanitizer as well.
#include "display/model/TraceData.h"
#include "display/model/WexAcquisition.h"
#include "wex/wex.h"

#include "DisplayTestSupport.h"
#include "WexTestSupport.h"
#include "support/big_endian.h"
#include "support/peer_sockets.h"

#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstring>
#include <gtest/gtest.h>
#include <memory>
#include <mutex>
#include <thread>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

// The acknowledgment comes, then nothing: no data, no heartbeat.
WexServerConfig SilentServer()
{
    WexServerConfig config = WexLiveServer(600);
    config.faults.packet = WexServerFaults::Packet::Stall;
    config.faults.afterPackets = 0;
    config.faults.faultConnection = -1;
    return config;
}

// Streams the request does not name: every request is complete at once.
WexServerConfig ServerOfOtherStreams()
{
    WexServerConfig config = WexLiveServer(600);
    config.streams = {{"XYZ", "LHZ", "  ", 1}};
    return config;
}

// One run over the channels of kWexStreams.
class AcquisitionRig : public AcquisitionRunRig<CWexAcquisition, WexAcquisitionOptions> {
public:
    explicit AcquisitionRig(WexAcquisitionOptions options = {}) : AcquisitionRunRig(std::move(options), 300)
    {
        for (const WexServerStream& s : kWexStreams)
            traces.AddTraceChannel(s.sta, s.chan, s.loc, s.rate);
    }
};

struct StreamRequest {
    std::string name;
    double begin;
    double end;
};

// The streams a connection asked for, from the frames the server recorded.
std::vector<StreamRequest> RequestedStreams(const WexServer& server, int connection)
{
    std::vector<StreamRequest> streams;
    for (const WexServerFrame& frame : server.frames(connection)) {
        if (frame.type != 1007)
            continue;
        const uint8_t* payload = frame.bytes.data() + 16;
        std::string name;
        for (const auto& [offset, width] : {std::pair{0, 7}, {7, 3}, {10, 2}}) {
            const char* part = reinterpret_cast<const char*>(payload + offset);
            if (!name.empty())
                name += '.';
            name.append(part, strnlen(part, width));
        }
        streams.push_back({name, readBeDouble(payload + 12), readBeDouble(payload + 20)});
    }
    return streams;
}

uint32_t RequestOption(const WexServer& server, int connection, uint32_t type)
{
    for (const WexServerFrame& frame : server.frames(connection))
        if (frame.type == type)
            return readBe32(frame.bytes.data() + 16);
    return 0;
}

} // namespace

TEST(WexAcquisition, AsksForEveryChannelFromTheBufferStartAndFillsThem)
{
    WexServer server(WexLiveServer(600));
    ASSERT_TRUE(server.start());
    AcquisitionRig rig;
    const double now = WholeNow();
    rig.Start(server.port(), [now] { return now; });
    ASSERT_TRUE(rig.WaitForPackets(milliseconds(10000)));
    EXPECT_LE(rig.Stop(), 1.0);
    EXPECT_EQ(rig.ui.Ended(), 1);

    const std::vector<StreamRequest> streams = RequestedStreams(server, 0);
    ASSERT_EQ(streams.size(), 3u);
    const char* const names[] = {"ABC.BHZ.00", "ABC.BHN.00", "DEF.HHZ.  "};
    for (size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(streams[i].name, names[i]);
        EXPECT_EQ(streams[i].begin, now - 300);
        EXPECT_EQ(streams[i].end, -4.0);
    }
    EXPECT_EQ(RequestOption(server, 0, 1004), 1u);  // generic
    EXPECT_EQ(RequestOption(server, 0, 1005), 2u);  // compressed

    // The samples arrive as the server made them.
    const CTraceChannel& channel = *rig.traces.Channels()[2];
    const CDataPacket& first = *channel.Packets().front();
    EXPECT_FLOAT_EQ(first.sampleInterval, 0.01f);
    const int64_t k0 = std::llround(first.startTime * 100);
    for (int i = 0; i < first.sampleCount; ++i)
        ASSERT_EQ(first.samples[i], wexServerSample(kWexStreams[2], k0 + i)) << i;
}

TEST(WexAcquisition, StopEndsTheRunWithinASecond)
{
    WexServer live(WexLiveServer(600));
    ASSERT_TRUE(live.start());
    EXPECT_LE(StopAfterAWhile<AcquisitionRig>(live.port()), 1.0) << "live server";
    EXPECT_LE(StopAfterAWhile<AcquisitionRig>(refusedLoopbackPort()), 1.0) << "stopped server";
}

TEST(WexAcquisition, StopEndsTheRunWithinASecondOnASilentServer)
{
    WexServer silent(SilentServer());
    ASSERT_TRUE(silent.start());
    EXPECT_LE(StopAfterAWhile<AcquisitionRig>(silent.port()), 1.0);
}

TEST(WexAcquisition, RequestsThatEndAtOnceAreRepeatedOnlyAfterAPause)
{
    WexServer server(ServerOfOtherStreams());
    ASSERT_TRUE(server.start());
    WexAcquisitionOptions options;
    options.requestSpacingMs = 10000;
    AcquisitionRig rig(options);
    rig.Start(server.port());
    std::this_thread::sleep_for(milliseconds(1500));
    EXPECT_EQ(server.connectionCount(), 1);
    // The pause ends with the run.
    EXPECT_LE(rig.Stop(), 1.0);
}

TEST(WexAcquisition, ANewRequestAsksFromNoEarlierThanTheBufferStart)
{
    WexServer server(ServerOfOtherStreams());
    ASSERT_TRUE(server.start());
    WexAcquisitionOptions options;
    options.requestSpacingMs = 100;
    AcquisitionRig rig(options);
    // The run starts at t0 and its first request goes out then; later ones 500 s on.
    const double t0 = WholeNow();
    auto calls = std::make_shared<std::atomic<int>>(0);
    rig.Start(server.port(), [t0, calls] { return ++*calls <= 2 ? t0 : t0 + 500; }, 600);
    for (const auto until = Clock::now() + milliseconds(5000);
         RequestedStreams(server, 1).size() < kWexStreams.size() && Clock::now() < until;)
        std::this_thread::sleep_for(milliseconds(20));
    rig.Stop();
    ASSERT_FALSE(RequestedStreams(server, 0).empty());
    ASSERT_FALSE(RequestedStreams(server, 1).empty());
    EXPECT_EQ(RequestedStreams(server, 0)[0].begin, t0 - 600);
    EXPECT_EQ(RequestedStreams(server, 1)[0].begin, t0 - 100);
}

TEST(WexAcquisition, RefreshesRunAlongsideTheThreads)
{
    // Data from just before the displayed window, so that even a slow (sanitized) build
    // has something to draw at once instead of catching up on ten minutes first.
    WexServerConfig config = WexLiveServer(600);
    config.dataBegin = WholeNow() - 80;
    WexServer server(config);
    ASSERT_TRUE(server.start());
    AcquisitionRig rig;
    rig.Start(server.port());
    ASSERT_TRUE(rig.WaitForPackets(milliseconds(10000)));
    const size_t drawn = rig.RefreshAlongside(12, 60, 300, false);
    EXPECT_LE(rig.Stop(), 1.0);
    EXPECT_GT(drawn, 0u);
}

// SkellanWex's frame with its real acquisition against the Wex test server: the
// request, the traces drawn into the bitmap, and how fast Stop ends a run.
#include "display/MainFrame.h"
#include "display/TraceWnd.h"

#include "FrameTestSupport.h"
#include "support/big_endian.h"
#include "support/peer_sockets.h"
#include "WexTestSupport.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QToolBar>
#include <ctime>
#include <gtest/gtest.h>

namespace {

// The fixture builds the Wex edition's frame with an acquisition that really connects. SetUp has
// to fill the station list and settings before it calls the base SetUp.
class EndToEnd : public LiveFrameTest {
protected:
    EndToEnd() : LiveFrameTest(kWexEdition) {}

    void SetUp() override
    {
        // All three server streams are merged with the last argument 1, which the frame tests use
        // for a selected channel. A 600 s buffered window is what the request start is checked
        // against below.
        for (const WexServerStream& s : kWexStreams)
            rig.stationList.MergeChannel(s.sta, s.chan, s.loc, s.rate, 1);
        rig.settings.bufferedTime = 600;
        LiveFrameTest::SetUp();
    }
};

} // namespace

TEST_F(EndToEnd, ShowsTheLiveStreamsOfTheServer)
{
    // The data begins 900 s back, which is more than the 600 s window. The request is still
    // expected to start only 600 s before the run.
    WexServer server(WexLiveServer(900));
    ASSERT_TRUE(server.start());
    // started is read just before the run begins, so the request's start time should fall within
    // one second of started - 600.
    const double started = static_cast<double>(std::time(nullptr));
    RunAgainst(server.port());
    // WaitFor polls for up to 10000 ms. The single OnTimer afterwards refreshes the display, so
    // the bitmap holds what arrived.
    ASSERT_TRUE(WaitFor([this] { return EveryChannelHasRecentData(); }, 10000));
    frame->OnTimer();

    // One request for the three streams from the start of the buffered window on.
    std::vector<std::string> names;
    // Only frames of type 1007 are checked. Each one has a twelve-byte name at offset 16 of its
    // bytes, followed by big-endian doubles at payload offsets 12 and 20.
    for (const WexServerFrame& f : server.frames(0)) {
        if (f.type != 1007)
            continue;
        const uint8_t* payload = f.bytes.data() + 16;
        names.emplace_back(reinterpret_cast<const char*>(payload), 12);
        EXPECT_NEAR(readBeDouble(payload + 12), started - 600, 1.0);
        EXPECT_EQ(readBeDouble(payload + 20), -4.0);
    }
    // Each name is the station padded with NULs to seven bytes, then the channel, then the
    // location. A blank location stays as two spaces, and the order follows kWexStreams.
    EXPECT_EQ(names, (std::vector<std::string>{std::string("ABC\0\0\0\0BHZ00", 12), std::string("ABC\0\0\0\0BHN00", 12),
                                               std::string("DEF\0\0\0\0HHZ  ", 12)}));

    // Every band shows its trace.
    const QImage bitmap = frame->TraceWnd()->Bitmap();
    ASSERT_FALSE(bitmap.isNull());
    CTraceData& data = frame->TraceWnd()->Data();
    for (const auto& channel : data.Channels()) {
        const CBandRect& r = channel->traceRect;
        // Band rects count up from the bottom while image rows count down, so top is flipped by
        // the bitmap height. For example, a height of 400 and a top of 300 gives row 100.
        const QRect rect(r.left, bitmap.height() - r.top, r.right - r.left, r.top - r.bottom);
        EXPECT_GT(CountPixels(bitmap, rect, 0xFFFF00), rect.width() / 2) << channel->channelName;
    }
    // Stopping also empties the channel list, which the next line checks.
    EXPECT_LE(StopSeconds(), 1.0);
    EXPECT_TRUE(data.Channels().empty());
}

TEST_F(EndToEnd, StopEndsARunAgainstAStoppedServerWithinASecond)
{
    EXPECT_LE(StopSecondsAfterAWhile(refusedLoopbackPort()), 1.0);
}

TEST_F(EndToEnd, StopEndsARunAgainstASilentServerWithinASecond)
{
    WexServerConfig config = WexLiveServer(900);
    // With packets stalled the run waits on a connection that sends nothing, and Stop must still
    // end it within a second.
    config.faults.packet = WexServerFaults::Packet::Stall;
    config.faults.faultConnection = -1;
    WexServer server(config);
    ASSERT_TRUE(server.start());
    EXPECT_LE(StopSecondsAfterAWhile(server.port()), 1.0);
}

/*
 * Checks the record types of the trace model. CDataPacket owns a copy of its samples.
 * CTraceChannel starts at a range of -3000 to 3000 and counts every packet added. CTraceData trims
 * packets against the buffered window and keeps its selection inside the channel list. Packets
 * come from MakeTestPacket(start, interval, samples).
 */
#include "display/model/TraceData.h"

#include "DisplayTestSupport.h"

#include <gtest/gtest.h>

// SetSamples copies the values and returns the count it copied, but leaves sampleCount for the
// caller to set. A count of 0 leaves samples null.
TEST(DataPacket, KeepsItsOwnCopyOfTheSamples)
{
    std::vector<std::int32_t> source{3, -4, 5};
    CDataPacket packet;
    EXPECT_EQ(packet.samples, nullptr);
    EXPECT_EQ(packet.SetSamples(3, source.data()), 3);
    source[0] = 99;
    EXPECT_EQ(packet.samples[0], 3);
    EXPECT_EQ(packet.samples[2], 5);
    EXPECT_EQ(packet.sampleCount, 0);  // the writer's to set
    EXPECT_EQ(packet.SetSamples(0, source.data()), 0);
    EXPECT_EQ(packet.samples, nullptr);
}

// packetsReceived counts every AddPacket call, including the one for an empty packet.
TEST(TraceChannel, StartsAtTheDefaultRangeAndCountsPackets)
{
    CTraceChannel channel;
    EXPECT_EQ(channel.rangeMin, -3000);
    EXPECT_EQ(channel.rangeMax, 3000);
    EXPECT_TRUE(channel.Packets().empty());
    channel.AddPacket(MakeTestPacket(0, 1, {}));
    channel.AddPacket(MakeTestPacket(1, 1, {1}));
    EXPECT_EQ(channel.packetsReceived, 2);
    EXPECT_EQ(channel.Packets().size(), 2u);
}

// With a 1 s interval, a packet of n samples ends at start + n - 1. AdvanceTimeWindow at 4600 with
// 3600 s buffered puts the buffer start at 1000. TrimPackets removes only packets that end before
// that: the ones ending at 999 and 998.5 go, the one ending at 1000 stays. The remaining packets
// keep their order, and packetsReceived stays at 4.
TEST(TraceData, TrimDropsPacketsEndingBeforeTheBufferStartOnly)
{
    CTraceData data;
    data.AddTraceChannel("STA", "BHZ", "  ", 100);
    CTraceChannel& channel = *data.Channels()[0];
    channel.AddPacket(MakeTestPacket(990, 1, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));  // ends 999
    channel.AddPacket(MakeTestPacket(991, 1, Flat(10, 1)));                       // ends 1000
    channel.AddPacket(MakeTestPacket(2000, 1, Flat(10, 1)));
    channel.AddPacket(MakeTestPacket(989.5, 1, Flat(10, 1)));                     // ends 998.5
    data.AdvanceTimeWindow(4600, 60, 3600);  // buffered start 1000
    data.TrimPackets();
    ASSERT_EQ(channel.Packets().size(), 2u);
    EXPECT_EQ(channel.Packets()[0]->startTime, 991);
    EXPECT_EQ(channel.Packets()[1]->startTime, 2000);
    EXPECT_EQ(channel.packetsReceived, 4);
}

// Any index outside 0 to count - 1 (here -1, 2 and 100) gives no selected channel. After
// RemoveAllChannels, even the index 1 that was valid before gives none.
TEST(TraceData, SelectionOutsideTheListIsNone)
{
    CTraceData data;
    EXPECT_EQ(data.SelectedChannel(), nullptr);
    data.AddTraceChannel("STA", "BHZ", "  ", 100);
    data.AddTraceChannel("STA", "BHN", "  ", 100);
    for (const int index : {-1, 2, 100}) {
        data.SetSelectedIndex(index);
        EXPECT_EQ(data.SelectedChannel(), nullptr) << index;
    }
    data.SetSelectedIndex(1);
    ASSERT_NE(data.SelectedChannel(), nullptr);
    EXPECT_EQ(data.SelectedChannel()->channelName, "BHN");
    data.RemoveAllChannels();
    EXPECT_EQ(data.SelectedChannel(), nullptr);
}

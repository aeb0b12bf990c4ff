/*
 * Tests the packet path from the acquisition library into the trace model. PacketUsable decides
 * which library time-series headers can be taken. DeliverPacket routes a usable packet to the
 * matching channels of a CTraceData and copies it into a CDataPacket. StreamSpecifier builds one
 * string from the channel list. TestPacket builds a header that points at its own sample vector,
 * so each test changes the header or the vector and then checks the outcome through PacketCounts
 * or the channel's records.
 */
#include "display/model/TraceData.h"
#include "display/model/WexAcquisition.h"
#include "wex/wex.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <vector>

namespace {

// Copies at most N - 1 bytes of from and writes no terminator, so the target must already be
// zeroed. TestPacket relies on its value-initialised ts for that. For example, a 9-character from
// copied into a char[4] keeps 3 bytes and the final zero.
template <size_t N>
void CopyField(char (&to)[N], const char* from)
{
    std::memcpy(to, from, std::min(std::strlen(from), N - 1));
}

// A decompressed packet of 32-bit samples at 100 samples per second, as the library
// returns it.
struct TestPacket {
    // Fills a header for an uncompressed, host-order packet of 4-byte integers. tols is the start
    // plus (n - 1) * 0.01, so the default three samples end at 1000.02, which
    // RecordCopiesThePacket expects as the record's end time.
    explicit TestPacket(const char* sta, const char* chan, const char* loc, std::vector<std::int32_t> values = {1, 2, 3})
        : samples(std::move(values))
    {
        CopyField(ts.name.sta, sta);
        CopyField(ts.name.chan, chan);
        CopyField(ts.name.loc, loc);
        // Factor 100 with multiplier 1 is how the header carries the 100 samples per second. The
        // record's 0.01 s interval is derived from these two fields.
        ts.factor = 100;
        ts.multiplier = 1;
        ts.tofs = 1000;
        ts.tols = 1000 + (samples.size() - 1) * 0.01;
        ts.nsamp = static_cast<uint32_t>(samples.size());
        ts.compress = WEX_COMPRESS_NONE;
        ts.datatype = WEX_INT32;
        ts.order = 0;
        ts.size = 4;
        ts.nbytes = 4 * ts.nsamp;
        // The header points into samples, so it describes valid data only while samples keeps its
        // buffer. Writing to samples after delivery is how a test shows that a record holds its
        // own copy.
        ts.data = reinterpret_cast<uint8_t*>(samples.data());
    }

    // Owns the values that ts.data points at. The constructor's initialiser list fills it before
    // the body reads its size.
    std::vector<std::int32_t> samples;
    WEX_GENERIC_TS ts{};
};

// Adds each {station, channel, location} triple as a channel at 100 samples per second, in list
// order. That order is the one PacketCounts and StreamSpecifier report.
void AddChannels(CTraceData& data, std::initializer_list<std::array<const char*, 3>> streams)
{
    for (const auto& [sta, chan, loc] : streams)
        data.AddTraceChannel(sta, chan, loc, 100);
}

// Returns one packet count per channel, in channel order, so a test can compare where a delivered
// packet landed using a single vector.
std::vector<size_t> PacketCounts(const CTraceData& data)
{
    std::vector<size_t> counts;
    for (const auto& channel : data.Channels())
        counts.push_back(channel->Packets().size());
    return counts;
}

} // namespace

// Each case starts from a fresh good packet and changes one thing; usable says whether
// PacketUsable must accept the result. An empty packet is still usable. A negative factor (-10,
// one sample every 10 s) is accepted, while a zero factor or zero multiplier is not.
TEST(AcquisitionPackets, UnusablePacketsAreDropped)
{
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* name;
        std::function<void(WEX_GENERIC_TS&)> change;
        bool usable;
    } cases[] = {
        {"a good packet", [](WEX_GENERIC_TS&) {}, true},
        {"no samples", [](WEX_GENERIC_TS& t) {
             // nbytes changes together with nsamp, so the byte count still matches 4 bytes per
             // sample and only the empty count differs from a good packet.
             t.nsamp = 0;
             t.nbytes = 0;
         }, true},
        {"16-bit samples", [](WEX_GENERIC_TS& t) { t.datatype = WEX_INT16; }, false},
        {"float samples", [](WEX_GENERIC_TS& t) { t.datatype = WEX_REAL32; }, false},
        {"still compressed", [](WEX_GENERIC_TS& t) { t.compress = WEX_COMPRESS_FIRST_DIFF; }, false},
        {"bytes not in host order", [](WEX_GENERIC_TS& t) { t.order = 1; }, false},
        {"fewer data bytes than samples", [](WEX_GENERIC_TS& t) { t.nbytes = 8; }, false},
        {"more data bytes than samples", [](WEX_GENERIC_TS& t) { t.nbytes = 16; }, false},
        {"a count beyond 32 bits", [](WEX_GENERIC_TS& t) {
             // 4 * 0x80000000 is 2^33, which leaves 0 in 32 bits. With nbytes set to 0, a byte
             // check done in 32 bits would pass, so the count itself is what has to be refused.
             t.nsamp = 0x80000000u;
             t.nbytes = 0;
         }, false},
        {"no data", [](WEX_GENERIC_TS& t) { t.data = nullptr; }, false},
        {"rate factor 0", [](WEX_GENERIC_TS& t) { t.factor = 0; }, false},
        {"rate multiplier 0", [](WEX_GENERIC_TS& t) { t.multiplier = 0; }, false},
        {"one sample every 10 s", [](WEX_GENERIC_TS& t) { t.factor = -10; }, true},
        {"start not finite", [nan](WEX_GENERIC_TS& t) { t.tofs = nan; }, false},
        {"end infinite", [inf](WEX_GENERIC_TS& t) { t.tols = inf; }, false},
    };
    // The packet is rebuilt for each case so one case's change never carries into the next; c.name
    // labels any failure.
    for (const auto& c : cases) {
        TestPacket packet("ABC", "BHZ", "00");
        c.change(packet.ts);
        EXPECT_EQ(PacketUsable(packet.ts), c.usable) << c.name;
    }
}

// Four channels, one of them a duplicate of the first in other letters. Each case delivers one
// packet and compares the per-channel counts. Station and channel match whatever their case, but
// the location must match byte for byte: "ab" misses "AB", and a single blank misses the two-blank
// location.
TEST(AcquisitionPackets, MatchIgnoresCaseButNotInTheLocation)
{
    const struct {
        const char* name;
        const char* sta;
        const char* chan;
        const char* loc;
        std::vector<size_t> counts;
    } cases[] = {
        {"exact", "ABC", "BHZ", "00", {1, 0, 0, 0}},
        {"station and channel in other letters", "abc", "bhz", "00", {1, 0, 0, 0}},
        {"a location of its own", "ABC", "BHZ", "AB", {0, 0, 0, 1}},
        {"location in other letters", "ABC", "BHZ", "ab", {0, 0, 0, 0}},
        {"no location: two blanks", "DEF", "HHZ", "  ", {0, 1, 0, 0}},
        {"one blank is another location", "DEF", "HHZ", " ", {0, 0, 0, 0}},
        {"no such stream", "XYZ", "BHZ", "00", {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        // The third channel repeats the first: every packet goes to the first of them.
        CTraceData data;
        AddChannels(data, {{"ABC", "BHZ", "00"}, {"DEF", "HHZ", "  "}, {"abc", "BHZ", "00"}, {"ABC", "BHZ", "AB"}});
        // The temporary TestPacket lives until the end of the full expression, so the header's
        // data stays valid through DeliverPacket.
        DeliverPacket(data, TestPacket(c.sta, c.chan, c.loc).ts);
        EXPECT_EQ(PacketCounts(data), c.counts) << c.name;
    }
}

// Delivers 7, -8, 9 and then overwrites the source; the record must still read 7, -8, 9, so
// DeliverPacket copied the samples. The end time 1000.02 is 1000 + 2 * 0.01, and packetsReceived
// counts the one delivery.
TEST(AcquisitionPackets, RecordCopiesThePacket)
{
    CTraceData data;
    AddChannels(data, {{"ABC", "BHZ", "00"}});
    TestPacket packet("ABC", "BHZ", "00", {7, -8, 9});
    DeliverPacket(data, packet.ts);
    packet.samples[0] = 0;
    const CTraceChannel& channel = *data.Channels()[0];
    ASSERT_EQ(channel.Packets().size(), 1u);
    EXPECT_EQ(channel.packetsReceived, 1);
    const CDataPacket& record = *channel.Packets()[0];
    EXPECT_STREQ(record.stationName, "ABC");
    EXPECT_STREQ(record.channelName, "BHZ");
    EXPECT_FLOAT_EQ(record.sampleInterval, 0.01f);
    EXPECT_EQ(record.startTime, 1000);
    EXPECT_EQ(record.endTime, 1000.02);
    EXPECT_EQ(record.sampleCount, 3);
    EXPECT_EQ(std::vector<std::int32_t>(record.samples, record.samples + 3), (std::vector<std::int32_t>{7, -8, 9}));
}

// Each channel adds +STA.CHAN.LOC in channel order, with the location taken verbatim. The blank
// location therefore ends the string with two spaces.
TEST(AcquisitionPackets, SpecifierNamesEveryChannelInDisplayOrder)
{
    CTraceData data;
    AddChannels(data, {{"ABC", "BHZ", "00"}, {"DEF", "HHZ", "  "}});
    EXPECT_EQ(StreamSpecifier(data), "+ABC.BHZ.00+DEF.HHZ.  ");
}

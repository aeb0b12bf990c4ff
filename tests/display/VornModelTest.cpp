// What the Vorn display has of its own, without Qt and without a server: the request
// it builds, how a record reaches its channels, samples and gaps timed by the
// channel's rate, the data-processing window's axis and clicks, and a station list
// without location codes.
#include "display/model/DBPickGeometry.h"
#include "display/model/DisplayEdition.h"
#include "display/model/SelectionList.h"
#include "display/model/TraceData.h"
#include "display/model/VornAcquisition.h"
#include "platform/profile.h"
#include "vask/vornrecord.h"

#include "DisplayTestSupport.h"
#include "support/scratch_folder.h"

#include <cstring>
#include <fstream>
#include <gtest/gtest.h>
#include <sstream>

namespace {

// A name may fill all VASK_NAMELEN bytes with no terminator, so strnlen bounds the read and an
// 8-character name such as EIGHTCHR comes back whole.
std::string NameOf(const char (&name)[VASK_NAMELEN])
{
    return std::string(name, strnlen(name, VASK_NAMELEN));
}

// "STA:CHN,CHN STA:CHN" for the stations and channels of a request.
std::string Describe(const VaskWavReq& request)
{
    std::ostringstream text;
    // Reads only the first nsta stations and, for each, its first nchn channels.
    for (int s = 0; s < request.nsta; ++s) {
        const VaskStaReq& sta = request.sta[s];
        text << (s ? " " : "") << NameOf(sta.name) << ":";
        for (int c = 0; c < sta.nchn; ++c)
            text << (c ? "," : "") << NameOf(sta.chn[c].name);
    }
    return text.str();
}

std::unique_ptr<VornPacketRecord> Record(const char* sta, const char* chan, int nsamp)
{
    // The record is zeroed so the names end in a terminator and unused fields are 0. strcpy
    // requires names shorter than their fields.
    auto record = std::make_unique<VornPacketRecord>();
    std::memset(record.get(), 0, sizeof *record);
    std::strcpy(record->sta, sta);
    std::strcpy(record->chan, chan);
    record->lat = 1.5f;
    record->depth = 4.0f;
    record->sint = 0.01f;
    record->tofs = 1000;
    // The end time is computed with the float interval widened to double, the same way the
    // delivery computes it.
    record->tlast = 1000 + (nsamp - 1) * double(0.01f);
    record->flag = 1;
    record->nsamp = nsamp;
    record->wrdsiz = 4;
    // Sample i holds the value i, so a kept sample shows its own index; the 4096-sample test
    // relies on this.
    for (int i = 0; i < nsamp; ++i)
        record->area[i] = i;
    record->samples = record->area;
    return record;
}

// A trace 600 pixels wide over 600 seconds, as in the geometry tests.
constexpr CBandRect kTrace{104, 704, 1, 101};

} // namespace

// Channels join a station whose name matches exactly, in first-seen order. STA1 collects BHZ and
// BHN although STA2 comes between them, and sta1 forms its own station. The empty channel name is
// kept and shows as the trailing comma after BHN. Every channel begins at 1234.5 and has the open
// end.
TEST(VornRequest, ChannelsJoinTheirStationByExactName)
{
    const auto request = std::make_unique<VaskRequest>();
    FillVornRequest(*request, VASK_WAV_REQUEST);
    EXPECT_EQ(request->timeout, 60);
    EXPECT_EQ(request->preamble.client, 11111111);
    EXPECT_EQ(request->wave.option2, 1);
    CTraceData traces;
    for (const auto& [sta, chn] : std::vector<std::pair<const char*, const char*>>{
             {"STA1", "BHZ"}, {"STA2", "SHZ"}, {"STA1", "BHN"}, {"sta1", "BHZ"}, {"EIGHTCHR", "EIGHTCHR"},
             {"NINECHARS", "BHZ"}, {"STA1", "NINECHARS"}, {"STA1", ""}})
        traces.AddTraceChannel(sta, chn, "", 100);
    SetRequestChannels(*request, traces, 1234.5);
    // Names longer than the 8 bytes of the request are left out, not cut.
    EXPECT_EQ(Describe(request->wave), "STA1:BHZ,BHN, STA2:SHZ sta1:BHZ EIGHTCHR:EIGHTCHR");
    const VaskChnReq& first = request->wave.sta[0].chn[0];
    EXPECT_EQ(first.beg, 1234.5);
    EXPECT_EQ(first.end, VASK_OPEN_END);
}

// Seventy different stations stop at VASK_MAXSTA entries. Seventy channels added to S0, which
// already has C, stop at VASK_MAXCHN, and adding to an existing station creates no new one.
TEST(VornRequest, NoMoreThanSixtyFourStationsOfSixtyFourChannels)
{
    const auto request = std::make_unique<VaskRequest>();
    FillVornRequest(*request, VASK_WAV_REQUEST);
    CTraceChannel channel;
    channel.channelName = "C";
    for (int i = 0; i < 70; ++i) {
        channel.stationName = std::string("S").append(std::to_string(i));
        AddChannelToRequest(request->wave, channel, 0);
    }
    EXPECT_EQ(request->wave.nsta, VASK_MAXSTA);
    channel.stationName = "S0";
    for (int i = 0; i < 70; ++i) {
        channel.channelName = std::string("C").append(std::to_string(i));
        AddChannelToRequest(request->wave, channel, 0);
    }
    EXPECT_EQ(request->wave.sta[0].nchn, VASK_MAXCHN);
    EXPECT_EQ(request->wave.nsta, VASK_MAXSTA);
}

// The first two channels match regardless of case; BHN does not match. The record's latitude lands
// in the first float of reserved and its depth in the fourth.
TEST(VornDelivery, EveryMatchingChannelGetsItsCopy)
{
    CTraceData traces;
    traces.AddTraceChannel("STA1", "BHZ", "", 100);
    traces.AddTraceChannel("sta1", "bhz", "", 100);
    traces.AddTraceChannel("STA1", "BHN", "", 100);
    traces.AddTraceChannel("STA1", "BHZ", "", 0);  // no rate: never drawn, given nothing
    DeliverVornRecord(traces, *Record("STA1", "BHZ", 5));
    const ChannelList& channels = traces.Channels();
    ASSERT_EQ(channels[0]->Packets().size(), 1u);
    ASSERT_EQ(channels[1]->Packets().size(), 1u);
    EXPECT_TRUE(channels[2]->Packets().empty());
    EXPECT_TRUE(channels[3]->Packets().empty());
    const CDataPacket& packet = *channels[1]->Packets()[0];
    EXPECT_STREQ(packet.stationName, "STA1");
    EXPECT_STREQ(packet.channelName, "BHZ");
    EXPECT_FLOAT_EQ(packet.sampleInterval, 0.01f);
    EXPECT_EQ(packet.startTime, 1000);
    EXPECT_EQ(packet.sampleCount, 5);
    EXPECT_EQ(packet.reserved2, 1);  // the flag
    float coordinates[4];
    std::memcpy(coordinates, packet.reserved, sizeof coordinates);
    EXPECT_EQ(coordinates[0], 1.5f);
    EXPECT_EQ(coordinates[3], 4.0f);
    EXPECT_EQ(std::vector<std::int32_t>(packet.samples, packet.samples + 5), (std::vector<std::int32_t>{0, 1, 2, 3, 4}));
    // Each matching channel gets its own sample buffer, not a shared one.
    EXPECT_NE(packet.samples, channels[0]->Packets()[0]->samples);
}

// The 5000 samples are cut to kVornPacketSamples. The last one kept is index 4095, and the end
// time is recomputed from the kept count: 1000 + 4095 * 0.01f.
TEST(VornDelivery, APacketKeepsAtMost4096Samples)
{
    CTraceData traces;
    traces.AddTraceChannel("STA1", "BHZ", "", 100);
    DeliverVornRecord(traces, *Record("STA1", "BHZ", 5000));
    const CDataPacket& packet = *traces.Channels()[0]->Packets()[0];
    EXPECT_EQ(packet.sampleCount, kVornPacketSamples);
    EXPECT_EQ(packet.samples[4095], 4095);
    EXPECT_DOUBLE_EQ(packet.endTime, 1000 + 4095 * double(0.01f));
}

// With the first argument false, the call succeeds with an interval of 0. With true, the interval
// is 1 / rate (4 gives 0.25), and a rate of 0 or below fails.
TEST(ChannelRateTiming, SamplesAndGapsTakeTheChannelsInterval)
{
    double interval = -1;
    EXPECT_TRUE(DrawingInterval(false, 0, interval));
    EXPECT_EQ(interval, 0);
    EXPECT_TRUE(DrawingInterval(true, 4, interval));
    EXPECT_EQ(interval, 0.25);
    EXPECT_FALSE(DrawingInterval(true, 0, interval));
    EXPECT_FALSE(DrawingInterval(true, -1, interval));

    // Packets that say 2 s, drawn at the channel's 1 s.
    auto channel = MakeTestChannel(kTrace, 0, 100);
    channel->AddPacket(MakeTestPacket(0, 2.0, {10, 20, 30}));
    CStrokeList strokes;
    // At 600 pixels over 600 s there is 1 pixel per second. With the channel's 1 s interval, the
    // third sample sits at 2 s, x = 104 + 2; the packet's own 2 s would put it at 104 + 4.
    ChannelStrokes(*channel, 0, 600, 200, strokes, 1.0);
    ASSERT_FALSE(strokes.Ops().empty());
    EXPECT_EQ(strokes.Ops().back().x, 104 + 2);

    // Without packets the whole trace is shaded; after the data, the rest of it.
    auto empty = MakeTestChannel(kTrace, 0, 100);
    std::vector<GapBox> boxes;
    // With an interval, an empty channel is shaded over its whole trace, 104 to 704; without one,
    // it gets no boxes. The data's last sample at 2 s covers up to 3 s, so the shade starts at 104
    // + 3.
    GapBoxes(*empty, 0, 600, boxes, 1.0);
    EXPECT_EQ(boxes, (std::vector<GapBox>{{104, 704}}));
    GapBoxes(*empty, 0, 600, boxes);
    EXPECT_TRUE(boxes.empty());
    GapBoxes(*channel, 0, 600, boxes, 1.0);
    EXPECT_EQ(boxes, (std::vector<GapBox>{{107, 704}}));
}

// The second packet starts at 5 s, before the first one ends at 11 s. With a channel interval,
// that step back starts a new line (two moves). With 0, the line is drawn on from the first packet
// (one move).
TEST(ChannelRateTiming, AStepBackInTimeBreaksTheLine)
{
    for (const double interval : {0.0, 1.0}) {
        auto channel = MakeTestChannel(kTrace, 0, 100);
        channel->AddPacket(MakeTestPacket(10, 1.0, {10, 10}));
        channel->AddPacket(MakeTestPacket(5, 1.0, {20, 20}));
        CStrokeList strokes;
        ChannelStrokes(*channel, 0, 600, 200, strokes, interval);
        int moves = 0;
        for (const StrokeOp& op : strokes.Ops())
            moves += op.kind == StrokeOp::Move;
        EXPECT_EQ(moves, interval > 0 ? 2 : 1) << interval;
    }
}

TEST(PickAxis, TickModesByPixelsPerSecond)
{
    const int width = 704;  // an axis 600 pixels wide
    // At 600 pixels, 200 s is 3 pixels per second. Up to 200 s the ticks are seconds, up to 36000
    // s minutes, and above that hours.
    EXPECT_EQ(PickTicksMode(width, 60), PickTickMode::kSeconds);
    EXPECT_EQ(PickTicksMode(width, 200), PickTickMode::kSeconds);
    EXPECT_EQ(PickTicksMode(width, 201), PickTickMode::kMinutes);
    EXPECT_EQ(PickTicksMode(width, 3600), PickTickMode::kMinutes);
    EXPECT_EQ(PickTicksMode(width, 36000), PickTickMode::kMinutes);
    EXPECT_EQ(PickTicksMode(width, 36001), PickTickMode::kHours);
    EXPECT_EQ(PickTicksMode(width, 86400), PickTickMode::kHours);

    // 60 s around a full hour: every second, minutes longer and labelled, the hour most.
    std::vector<PickTick> ticks;
    // At 10 pixels per second, a tick lies at x = 103 + (t - d0) * 10, so 3600 falls at 403.
    // Lengths are 4 for a second, 8 for a labelled minute and 12 for the hour. Only times below d1
    // get a tick, so 3630 has none.
    PickAxisTicks(3570, 3630, width, ticks);
    ASSERT_EQ(ticks.size(), 60u);
    EXPECT_EQ(ticks[0], (PickTick{3570, 103, 4, false}));
    EXPECT_EQ(ticks[30], (PickTick{3600, 403, 12, true}));
    EXPECT_EQ(ticks[31].length, 4);
    // From the whole second of D0 on, so the first tick may lie left of the axis.
    PickAxisTicks(3540.5, 3600.5, width, ticks);
    ASSERT_EQ(ticks.size(), 61u);
    EXPECT_EQ(ticks.front(), (PickTick{3540, 98, 8, true}));
    EXPECT_EQ(ticks[20], (PickTick{3560, 298, 4, false}));
    EXPECT_EQ(ticks[60], (PickTick{3600, 698, 12, true}));

    // An hour: minutes only; a day: hours only.
    PickAxisTicks(0, 3600, width, ticks);
    ASSERT_EQ(ticks.size(), 60u);
    EXPECT_EQ(ticks[0], (PickTick{0, 103, 12, true}));
    EXPECT_EQ(ticks[1], (PickTick{60, 113, 8, true}));
    PickAxisTicks(0, 86400, width, ticks);
    ASSERT_EQ(ticks.size(), 24u);
    EXPECT_EQ(ticks[1], (PickTick{3600, 128, 12, true}));

    // A window without length has no ticks.
    for (const auto& [d0, d1] : {std::pair{0.0, 0.0}, std::pair{100.0, 50.0}}) {
        PickAxisTicks(d0, d1, width, ticks);
        EXPECT_TRUE(ticks.empty());
    }
}

TEST(PickClicks, MoveTheWindowByTheClickedTime)
{
    ChannelList items;
    double t = 0;
    EXPECT_FALSE(PickTimeAt(items, 0, 60, 400, t));
    items.push_back(std::make_unique<CTraceChannel>());
    items[0]->traceRect = {104, 104, 31, 99};
    EXPECT_FALSE(PickTimeAt(items, 0, 60, 400, t));  // no width: ignored

    // x = 404 is 300 of the 600 pixels from 104, halfway through 1000 to 1060, so the time is
    // 1030.
    items[0]->traceRect = {104, 704, 31, 99};
    double d0 = 1000;
    double d1 = 1060;
    ASSERT_TRUE(PickTimeAt(items, d0, d1, 404, t));
    EXPECT_EQ(t, 1030);
    // The clicked time becomes the new start and the 60 s length is kept. Shifting back instead
    // makes the clicked time the end: 404 within 1030 to 1090 is 1060, which gives 1000 to 1060.
    PickShiftForward(t, d0, d1);
    EXPECT_EQ(d0, 1030);
    EXPECT_EQ(d1, 1090);
    ASSERT_TRUE(PickTimeAt(items, d0, d1, 404, t));
    PickShiftBack(t, d0, d1);
    EXPECT_EQ(d0, 1000);
    EXPECT_EQ(d1, 1060);
}

TEST(VornStationList, NoLocationCodesInTheFile)
{
    ScratchFolder folder("vorn-list");
    const std::string ini = folder.file("SKELLAN.INI");
    CSelectionList list;
    list.MergeChannel("STA1", "BHZ", "", 100, 1);
    list.MergeChannel("STA1", "BHN", "", 40, 0);
    // With false, the list is written without any LCODE key, and the loader below with false reads
    // the location as empty rather than as two blanks.
    list.SaveToIni(ini, false);
    std::ifstream in(ini);
    std::stringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str().find("LCODE"), std::string::npos);

    // A code left in the file by another program is not read.
    ProfileBatch(ini).write("STA1", "CH0.LCODE", "00");
    CSelectionList back;
    back.LoadFromIni(ini, false);
    ASSERT_EQ(back.stations.size(), 1u);
    ASSERT_EQ(back.stations[0]->channels.size(), 2u);
    EXPECT_EQ(back.stations[0]->channels[0]->locationCode, "");
    EXPECT_EQ(back.stations[0]->channels[0]->selected, 1);
    EXPECT_EQ(back.stations[0]->channels[1]->samplesPerSecond, 40);
}

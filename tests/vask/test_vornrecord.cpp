// The record of a gen1 packet: what it takes from the configuration and the packet,
// its samples in place or widened, and the packets it refuses.
#include "vask_fixture.h"

#include <cstring>

#include "servers/vornserver.h"
#include "vask/vornrecord.h"

namespace {

// The configuration's data starts at this whole second and ends an hour later; the sample indices
// and times in the tests below are reckoned from it.
constexpr double kBegin = 1117024496.0;

VornServerConfig serverConfig()
{
    VornServerConfig cfg;
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kBegin + 3600.0;
    cfg.stations = {
        {"ABCDEFGH", 45.5, 7.25, 310.0, 12.5, {{"BHZ", 80, 4, VASK_BIG_ENDIAN}, {"LONGNAME", 100, 2, VASK_LITTLE_ENDIAN}}},
    };
    return cfg;
}

class Record : public VaskTest {
protected:
    std::unique_ptr<VaskConfig> config = std::make_unique<VaskConfig>();
    std::unique_ptr<VaskPacket> packet = std::make_unique<VaskPacket>();
    std::unique_ptr<VornPacketRecord> record = std::make_unique<VornPacketRecord>();
    VornServerConfig cfg = serverConfig();

    void SetUp() override
    {
        VaskTest::SetUp();
        // The test's own station table is encoded as a configuration body and decoded into config,
        // so the record's station and channel fields can be checked against what was put in.
        const Bytes body = vornEncodeConfig(cfg, 0);
        ASSERT_EQ(vask_DecodeCnf(config.get(), body.data(), uint32_t(body.size())), 0);
    }
    // Decodes a gen1 packet of channel chn with the samples, the first at sample k.
    void receive(int chn, int64_t k, int flag, const std::vector<int32_t>& samples)
    {
        // The channel's entry in cfg supplies the rate, word size and byte order the packet is
        // encoded with, so chn 0 gives 80 four-byte samples a second and chn 1 gives 100 two-byte
        // ones.
        const Bytes body = vornEncodeGen1(0, chn, cfg.stations[0].channels[size_t(chn)], k, flag, 1, samples.data(),
                                          int(samples.size()));
        ASSERT_EQ(vask_DecodeWav(config.get(), packet.get(), body.data(), uint32_t(body.size())), 0);
    }
    std::vector<int32_t> recordSamples() const
    {
        // Reads the record's samples as 32-bit values, whichever word size they came in.
        return std::vector<int32_t>(record->samples, record->samples + record->nsamp);
    }
};

TEST_F(Record, FourByteSamplesAreThePacketsOwn)
{
    // At 80 samples a second, index kBegin*80 + 8 lies 8 samples past kBegin, which is 8 * 0.0125
    // = 0.1 s, hence the tofs expected below.
    receive(0, int64_t(kBegin) * 80 + 8, 1, {100, -200, 70000});
    ASSERT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), 0);
    EXPECT_STREQ(record->sta, "ABCDEFGH");  // eight characters, terminated
    EXPECT_FLOAT_EQ(record->lat, 45.5f);
    EXPECT_FLOAT_EQ(record->lon, 7.25f);
    EXPECT_FLOAT_EQ(record->elev, 310.0f);
    EXPECT_FLOAT_EQ(record->depth, 12.5f);
    EXPECT_STREQ(record->chan, "BHZ");
    EXPECT_STREQ(record->instype, config->sta[0].chn[0].instype);
    EXPECT_FLOAT_EQ(record->sint, 0.0125f);
    EXPECT_FLOAT_EQ(record->calib, config->sta[0].chn[0].calib);
    EXPECT_FLOAT_EQ(record->calper, config->sta[0].chn[0].calper);
    EXPECT_DOUBLE_EQ(record->tofs, kBegin + 0.1);
    // Three samples span two intervals, and the interval is the float 1/80 widened to double.
    EXPECT_DOUBLE_EQ(record->tlast, record->tofs + 2 * double(0.0125f));
    EXPECT_EQ(record->flag, 1);
    EXPECT_EQ(record->nsamp, 3);
    EXPECT_EQ(record->wrdsiz, 4);
    // The record points into the packet's own data rather than copying it, so it is only good
    // while the packet is unchanged.
    EXPECT_EQ(static_cast<const void*>(record->samples), static_cast<const void*>(packet->data));
    EXPECT_EQ(recordSamples(), (std::vector<int32_t>{100, -200, 70000}));
}

TEST_F(Record, TwoByteSamplesAreWidenedWithTheirSign)
{
    receive(1, 0, 0, {32767, -32768, -1, 5});
    ASSERT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), 0);
    EXPECT_STREQ(record->chan, "LONGNAME");
    EXPECT_EQ(record->wrdsiz, 2);
    // Two-byte samples are widened into the record's own area instead; the edge values 32767 and
    // -32768 show the sign is kept.
    EXPECT_EQ(record->samples, record->area);
    EXPECT_EQ(recordSamples(), (std::vector<int32_t>{32767, -32768, -1, 5}));
}

TEST_F(Record, PacketsWithoutARecord)
{
    // Two samples, so a claimed count of 3 runs past the packet's data.
    receive(1, 0, 0, {1, 2});
    struct Case {
        const char* what;
        void (*spoil)(VaskConfig&, VaskPacket&);
    };
    const Case cases[] = {
        {"a raw packet", [](VaskConfig&, VaskPacket& p) { p.format = VASK_RAW; }},
        {"a word size of 3", [](VaskConfig& c, VaskPacket&) { c.sta[0].chn[1].wrdsiz = 3; }},
        {"a station the configuration lacks", [](VaskConfig&, VaskPacket& p) { p.gen1.sta = 1; }},
        {"a channel the configuration lacks", [](VaskConfig&, VaskPacket& p) { p.gen1.chn = 2; }},
        {"a negative channel", [](VaskConfig&, VaskPacket& p) { p.gen1.chn = -1; }},
        {"more samples than data", [](VaskConfig&, VaskPacket& p) { p.gen1.nsamp = 3; }},
    };
    for (const Case& c : cases) {
        // Each case spoils a fresh copy of the good configuration and packet, so the cases never
        // build on one another and each alone must make the call fail.
        const auto spoiledConfig = std::make_unique<VaskConfig>(*config);
        const auto spoiledPacket = std::make_unique<VaskPacket>(*packet);
        c.spoil(*spoiledConfig, *spoiledPacket);
        EXPECT_EQ(MakeVornRecord(spoiledConfig.get(), spoiledPacket.get(), record.get()), -1) << c.what;
    }
}

}  // namespace

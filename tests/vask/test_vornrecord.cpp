// The record of a decoded packet: built from packets and a configuration that the
// test server's encoders wrote, in both configuration formats.
#include "vask_fixture.h"

#include "servers/vornserver.h"
#include "vask/vornrecord.h"

namespace {

constexpr double kBegin = 1117024496.0; // 2005-05-25 12:34:56

VornServerConfig serverConfig(int format)
{
    VornServerConfig cfg;
    cfg.cnfFormat = format;
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kBegin + 3600.0;
    cfg.stations = {
        {"ABCDEFGH", 45.5, 7.25, 310.0, 12.5, {{"BHZ", 80, 4, VASK_BIG_ENDIAN}, {"LONGNAME", 100, 2, VASK_LITTLE_ENDIAN}}},
        {"XY", -33.125, -70.5, 500.0, 0.0, {{"HHE", 3, 2, VASK_BIG_ENDIAN}}},
    };
    return cfg;
}

class VornRecord : public VaskTest {
protected:
    void useConfig(int format)
    {
        const Bytes body = vornEncodeConfig(serverConfig(format), 0);
        ASSERT_EQ(vask_DecodeCnf(config.get(), exactCopy(body).get(), uint32_t(body.size())), 0);
    }
    void decode(const Bytes& body)
    {
        ASSERT_EQ(vask_DecodeWav(config.get(), packet.get(), exactCopy(body).get(), uint32_t(body.size())), 0);
    }
    // A gen1 packet of samples for channel chn of station sta, the first at sample
    // index first of the channel's rate.
    void decodeGen1(int sta, int chn, int64_t first, int flag, const std::vector<int32_t>& samples)
    {
        const VornServerChannel c = serverConfig(1).stations[size_t(sta)].channels[size_t(chn)];
        decode(vornEncodeGen1(sta, chn, c, first, flag, 1, samples.data(), int(samples.size())));
    }

    std::unique_ptr<VaskConfig> config = std::make_unique<VaskConfig>();
    std::unique_ptr<VaskPacket> packet = std::make_unique<VaskPacket>();
    std::unique_ptr<VornPacketRecord> record = std::make_unique<VornPacketRecord>();
};

} // namespace

TEST_F(VornRecord, TakesTheChannelsConfigurationAndThePacketsSamples)
{
    for (int format : {1, 2}) {
        SCOPED_TRACE(format);
        useConfig(format);
        const std::vector<int32_t> wide = {1, -2, 300000, INT32_MIN, INT32_MAX};
        decodeGen1(0, 0, int64_t(kBegin) * 80 + 3, 1, wide);
        ASSERT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), 0);

        // An eight-character name fills its field without a terminator.
        EXPECT_EQ(VornName(record->sta), "ABCDEFGH");
        EXPECT_FLOAT_EQ(record->lat, 45.5f);
        EXPECT_FLOAT_EQ(record->lon, 7.25f);
        EXPECT_FLOAT_EQ(record->elev, 310.0f);
        EXPECT_FLOAT_EQ(record->depth, 12.5f);
        EXPECT_EQ(VornName(record->chan), "BHZ");
        EXPECT_EQ(VornName(record->instype), "demo");
        EXPECT_FLOAT_EQ(record->sint, 0.0125f);
        EXPECT_FLOAT_EQ(record->calib, 1.5f);
        EXPECT_FLOAT_EQ(record->calper, 1.0f);
        EXPECT_FLOAT_EQ(record->vang, 0.0f);
        EXPECT_FLOAT_EQ(record->hang, 0.0f);
        EXPECT_DOUBLE_EQ(record->tofs, kBegin + 3 / 80.0);
        EXPECT_DOUBLE_EQ(record->tlast, kBegin + 7 / 80.0);
        EXPECT_EQ(record->flag, 1);
        EXPECT_EQ(record->nsamp, 5);
        EXPECT_EQ(record->wrdsiz, 4);
        EXPECT_EQ(std::vector<int32_t>(record->samples, record->samples + 5), wide);

        // Two-byte samples are widened with their sign.
        const std::vector<int32_t> narrow = {-1, 32767, -32768, 0, 12};
        decodeGen1(0, 1, int64_t(kBegin) * 100, 0, narrow);
        ASSERT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), 0);
        EXPECT_EQ(VornName(record->chan), "LONGNAME");
        EXPECT_EQ(record->wrdsiz, 2);
        EXPECT_EQ(record->flag, 0);
        EXPECT_EQ(std::vector<int32_t>(record->samples, record->samples + 5), narrow);
    }
}

TEST_F(VornRecord, LastSampleTimeKeepsTheIntervalAsDecoded)
{
    // Three samples per second: an interval of 0.333333 s, which a millisecond
    // rounding would make 0.333 and so put the last of 8192 samples 2.7 s early.
    useConfig(1);
    const std::vector<int32_t> samples(VORN_RECORD_MAXSAMP, 5);
    decodeGen1(1, 0, int64_t(kBegin) * 3, 0, samples);
    ASSERT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), 0);
    EXPECT_EQ(VornName(record->sta), "XY");
    EXPECT_NEAR(record->tlast - record->tofs, 8191 * 0.333333, 1e-3);
    EXPECT_EQ(record->tlast, record->tofs + 8191 * static_cast<double>(record->sint));
}

TEST_F(VornRecord, PacketsWithoutARecord)
{
    useConfig(1);
    std::vector<int32_t> samples(240, 3);
    decode(vornEncodeOvuPacket(5, false, vornEncodeOvuRecord(5, 4, false, samples.data(), 240)));
    EXPECT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), -1) << "not gen1";

    decodeGen1(0, 0, 0, 0, {1, 2, 3});
    const VaskPacket good = *packet;
    const struct {
        const char* name;
        void (*spoil)(VaskConfig&, VaskPacket&);
    } cases[] = {
        {"word size 3", [](VaskConfig& c, VaskPacket&) { c.sta[0].chn[0].wrdsiz = 3; }},
        {"station index", [](VaskConfig&, VaskPacket& p) { p.gen1.sta = 2; }},
        {"negative station", [](VaskConfig&, VaskPacket& p) { p.gen1.sta = -1; }},
        {"channel index", [](VaskConfig&, VaskPacket& p) { p.gen1.chn = 2; }},
        {"too many samples", [](VaskConfig&, VaskPacket& p) { p.gen1.nsamp = VORN_RECORD_MAXSAMP + 1; }},
        {"negative count", [](VaskConfig&, VaskPacket& p) { p.gen1.nsamp = -1; }},
    };
    for (const auto& c : cases) {
        useConfig(1);
        *packet = good;
        c.spoil(*config, *packet);
        EXPECT_EQ(MakeVornRecord(config.get(), packet.get(), record.get()), -1) << c.name;
    }
}

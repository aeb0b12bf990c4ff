// Configuration and waveform decoding, from bodies written by the test server's own
// encoders and from bodies spoiled on purpose.  Every body is decoded from an exact
// heap copy, so a read past it fails under the address sanitizer.
#include "vask_fixture.h"

#include <cstring>

#include "servers/vornserver.h"
#include "tests/support/big_endian.h"

namespace {

// Tests the vask configuration and waveform decoders against bodies built by the Vorn test
// server's encoders, and against bodies patched at fixed big-endian offsets. The Decode fixture
// owns one VaskConfig and one VaskPacket. Each waveform test first decodes a configuration into
// config, because packet decoding checks the station and channel against it and takes the
// channel's word size from it. Failures are judged by the return value -1, the code left in
// vask_errno and the count of matching lines from logged. The offsets passed to setBe follow the
// encoders' layouts, so they must change if those layouts do.
constexpr double kBegin = 1117024496.0;
constexpr uint32_t kBig = VASK_BIG_ENDIAN;
constexpr uint32_t kLittle = VASK_LITTLE_ENDIAN;

// Two stations with two channels each, mixing word sizes 4 and 2 and both byte orders. The first
// station's name and its second channel's name fill all eight name bytes, which tests that the
// decoder still terminates them.
VornServerConfig serverConfig(int format)
{
    VornServerConfig cfg;
    cfg.cnfFormat = format;
    // Its four bytes all differ, so any byte swap of the value field shows in the check.
    cfg.cnfValue = 0x12345678;
    cfg.dataBegin = kBegin;
    cfg.dataEnd = kBegin + 3600.0;
    cfg.stations = {
        {"ABCDEFGH", 45.5, 7.25, 310.0, 12.5, {{"BHZ", 80, 4, kBig}, {"LONGNAME", 100, 2, kLittle}}},
        {"XY", -33.125, -70.5, 500.0, 0.0, {{"HHE", 40, 2, kBig}, {"HHN", 40, 4, kLittle}}},
    };
    return cfg;
}

class Decode : public VaskTest {
protected:
    std::unique_ptr<VaskConfig> config = std::make_unique<VaskConfig>();
    std::unique_ptr<VaskPacket> packet = std::make_unique<VaskPacket>();

    // The heap copy is freed at the end of the call's full expression, so config and packet must
    // hold their own data by the time the checks read them.
    int decodeConfig(const Bytes& body) { return vask_DecodeCnf(config.get(), exactCopy(body).get(), uint32_t(body.size())); }
    int decodePacket(const Bytes& body)
    {
        return vask_DecodeWav(config.get(), packet.get(), exactCopy(body).get(), uint32_t(body.size()));
    }
    // A failing ASSERT_EQ inside this void helper returns only from the helper. Gtest records the
    // fatal failure, but the calling test keeps running.
    void useServerConfig(int format = 1) { ASSERT_EQ(decodeConfig(vornEncodeConfig(serverConfig(format), 0)), 0); }

    // Reads the first n samples of packet->data as T in host order and widens each to int32_t, so
    // 2-byte and 4-byte channels can be compared with the same vector. memcpy avoids unaligned
    // reads.
    template <typename T>
    std::vector<int32_t> samplesAs(int n) const
    {
        std::vector<int32_t> out;
        for (int i = 0; i < n; ++i) {
            T v;
            std::memcpy(&v, packet->data + i * sizeof(T), sizeof(T));
            out.push_back(v);
        }
        return out;
    }
};

TEST_F(Decode, ConfigurationOfBothFormats)
{
    // Both formats decode from the same server configuration. Only format 2 carries nrec, latency
    // and dlen, which stay 0 under format 1.
    for (int format : {1, 2}) {
        useServerConfig(format);
        EXPECT_EQ(config->format, format);
        EXPECT_EQ(config->value, 0x12345678);
        ASSERT_EQ(config->nsta, 2);
        const VaskStaCnf& a = config->sta[0];
        EXPECT_STREQ(a.name, "ABCDEFGH");  // eight characters, kept terminated
        EXPECT_FLOAT_EQ(a.lat, 45.5f);
        EXPECT_FLOAT_EQ(a.lon, 7.25f);
        EXPECT_FLOAT_EQ(a.elev, 310.0f);
        EXPECT_FLOAT_EQ(a.depth, 12.5f);
        ASSERT_EQ(a.nchn, 2);
        const VaskChnCnf& z = a.chn[0];
        EXPECT_STREQ(z.name, "BHZ");
        EXPECT_STREQ(z.instype, "demo");
        EXPECT_EQ(z.wrdsiz, 4);
        EXPECT_EQ(z.order, kBig);
        EXPECT_FLOAT_EQ(z.sint, 0.0125f);  // as decoded: 80 samples per second stay 80
        EXPECT_FLOAT_EQ(z.calib, 1.5f);
        EXPECT_FLOAT_EQ(z.calper, 1.0f);
        EXPECT_FLOAT_EQ(z.vang, 0.0f);
        EXPECT_DOUBLE_EQ(z.beg, kBegin);
        EXPECT_DOUBLE_EQ(z.end, kBegin + 3600.0);
        EXPECT_STREQ(a.chn[1].name, "LONGNAME");
        EXPECT_EQ(a.chn[1].order, kLittle);
        EXPECT_FLOAT_EQ(config->sta[1].lat, -33.125f);
        EXPECT_FLOAT_EQ(config->sta[1].chn[0].hang, 90.0f);
        // For format 2, nrec counts 80 samples per second over the hour from dataBegin to dataEnd
        // with both ends included: 80*3600+1 = 288001.
        EXPECT_EQ(z.nrec, format == 2 ? 80 * 3600 + 1 : 0);
        EXPECT_EQ(z.latency, format == 2 ? 5 : 0);
        EXPECT_EQ(z.dlen, format == 2 ? 960 : 0);
    }
    EXPECT_EQ(logged("vask_DecodeStaCnf: name = ABCDEFGH"), 1);
    EXPECT_EQ(logged("vask_DecodeChnCnf: beg = 2005:145-12:34:56.000"), 4);
}

TEST_F(Decode, SampleIntervalsAndCalibrationAsSent)
{
    // Each pair is the interval as sent and the float expected back; every sent value decodes to a
    // millionth of itself, for example 12500 to 0.0125.
    const std::pair<int32_t, float> intervals[] = {{12500, 0.0125f}, {10001, 0.010001f}, {5000, 0.005f}};
    Bytes body = vornEncodeConfig(serverConfig(1), 0);
    const size_t channel = 8 + 26;  // the configuration header, the first station's
    for (const auto& [sent, decoded] : intervals) {
        // The 4-byte interval sits at channel + 22. The same body is patched in place on each
        // pass, so each decode sees only that pass's value.
        setBe(body, channel + 22, uint32_t(sent), 4);
        ASSERT_EQ(decodeConfig(body), 0);
        EXPECT_FLOAT_EQ(config->sta[0].chn[0].sint, decoded) << sent;
    }
    setBe(body, channel + 26, 0, 4);  // a calibration divisor of 0
    ASSERT_EQ(decodeConfig(body), 0);
    // A divisor of 0 gives a calibration of exactly 0, so an exact comparison is used instead of
    // the float one.
    EXPECT_EQ(config->sta[0].chn[0].calib, 0.0f);
}

TEST_F(Decode, TheLargestConfigurationDecodes)
{
    VornServerConfig cfg = serverConfig(2);
    // VASK_MAXSTA stations of VASK_MAXCHN channels each, all copies of the first. The encoded body
    // must still fit VASK_MSGBUF_LEN. The checks at index 63 assume both limits are 64.
    cfg.stations.assign(VASK_MAXSTA, cfg.stations[0]);
    for (auto& s : cfg.stations)
        s.channels.assign(VASK_MAXCHN, s.channels[0]);
    const Bytes body = vornEncodeConfig(cfg, 0);
    ASSERT_LE(body.size(), VASK_MSGBUF_LEN);
    ASSERT_EQ(decodeConfig(body), 0);
    EXPECT_EQ(config->nsta, 64);
    EXPECT_EQ(config->sta[63].nchn, 64);
    EXPECT_FLOAT_EQ(config->sta[63].chn[63].sint, 0.0125f);
}

TEST_F(Decode, ConfigurationsThatDoNotDecode)
{
    // A hand-built header: format 1 in 2 bytes, a value of 0 in 4 bytes, then a station count of
    // 65, one over VASK_MAXSTA. No stations follow, and the result is ELIMIT rather than EDATA, so
    // the count is checked before any station is read.
    Bytes tooManyStations;
    appendBe(tooManyStations, 1, 2);
    appendBe(tooManyStations, 0, 4);
    appendBe(tooManyStations, 65, 2);
    EXPECT_EQ(decodeConfig(tooManyStations), -1);
    EXPECT_EQ(vask_errno, VASK_ELIMIT);
    EXPECT_EQ(logged("vask_DecodeCnf: increase VASK_MAXSTA (64) to 65"), 1);

    Bytes tooManyChannels = vornEncodeConfig(serverConfig(1), 0);
    // Offset 8 + 24 is the first station's 2-byte channel count, set one over VASK_MAXCHN.
    setBe(tooManyChannels, 8 + 24, 65, 2);
    EXPECT_EQ(decodeConfig(tooManyChannels), -1);
    EXPECT_EQ(vask_errno, VASK_ELIMIT);

    Bytes format3 = vornEncodeConfig(serverConfig(1), 0);
    setBe(format3, 0, 3, 2);
    EXPECT_EQ(decodeConfig(format3), -1);
    EXPECT_EQ(vask_errno, VASK_EFORMAT);

    // Every configuration cut short, in the header, a station or a channel.
    for (int format : {1, 2}) {
        const Bytes whole = vornEncodeConfig(serverConfig(format), 0);
        // Every prefix, from empty to one byte short, must fail as VASK_EDATA. vask_errno is
        // cleared first so a code left over from an earlier pass cannot satisfy the check.
        for (size_t n = 0; n < whole.size(); ++n) {
            vask_errno = 0;
            ASSERT_EQ(decodeConfig(Bytes(whole.begin(), whole.begin() + long(n))), -1) << n;
            ASSERT_EQ(vask_errno, VASK_EDATA) << n;
        }
    }
}

TEST_F(Decode, Gen1SamplesComeOutInHostOrder)
{
    useServerConfig();
    const VornServerConfig cfg = serverConfig(1);
    // wide holds 4-byte extremes, including INT32_MIN and INT32_MAX. narrow stays inside int16_t,
    // down to -32768 and up to 32767, for the 2-byte channels.
    const std::vector<int32_t> wide = {1, -2, 300000, -40000, 7, INT32_MIN, INT32_MAX};
    const std::vector<int32_t> narrow = {1, -2, 30000, -32768, 32767, 0, -7};
    for (int sta = 0; sta < 2; ++sta) {
        for (int chn = 0; chn < 2; ++chn) {
            const VornServerChannel& c = cfg.stations[size_t(sta)].channels[size_t(chn)];
            const std::vector<int32_t>& samples = c.wrdsiz == 4 ? wide : narrow;
            const int n = int(samples.size());
            for (int comp : {0, 1}) {
                SCOPED_TRACE(c.name + " compression " + std::to_string(comp));
                // first is a sample index counted from time 0 at the channel rate, 3 samples past
                // kBegin, so tofs must come out as kBegin + 3/rate. At 80 per second that is 3/80
                // = 0.0375 s.
                const int64_t first = int64_t(kBegin) * c.rate + 3;
                ASSERT_EQ(decodePacket(vornEncodeGen1(sta, chn, c, first, comp, comp, samples.data(), n)), 0);
                const VaskGen1Header& h = packet->gen1;
                EXPECT_EQ(packet->format, VASK_GEN1);
                EXPECT_EQ(h.sta, sta);
                EXPECT_EQ(h.chn, chn);
                EXPECT_DOUBLE_EQ(h.tofs, kBegin + 3.0 / c.rate);
                // flag keeps the compression the packet was sent with, while comp is 0 whether or
                // not the samples arrived compressed.
                EXPECT_EQ(h.flag, comp);
                EXPECT_EQ(h.comp, 0);
                EXPECT_EQ(h.nsamp, n);
                EXPECT_EQ(h.nbyte, n * c.wrdsiz);
                // The samples must come out in host order whatever the channel's byte order.
                EXPECT_EQ(c.wrdsiz == 4 ? samplesAs<int32_t>(n) : samplesAs<int16_t>(n), samples);
            }
        }
    }
}

TEST_F(Decode, SeedRawAndOvuPacketsPassAsReceived)
{
    useServerConfig();
    // Bytes i*7 cut to 8 bits fill a whole SEED_PAKLEN. Both formats must pass them through
    // unchanged.
    Bytes data(SEED_PAKLEN);
    for (size_t i = 0; i < data.size(); ++i)
        data[i] = uint8_t(i * 7);
    for (int format : {VASK_SEED, VASK_RAW}) {
        Bytes body;
        // The body is a 2-byte format, a 4-byte nbyte, then the bytes themselves.
        appendBe(body, uint32_t(format), 2);
        appendBe(body, data.size(), 4);
        body.insert(body.end(), data.begin(), data.end());
        ASSERT_EQ(decodePacket(body), 0);
        EXPECT_EQ(format == VASK_SEED ? packet->seed.nbyte : packet->raw.nbyte, SEED_PAKLEN);
        EXPECT_EQ(Bytes(packet->data, packet->data + data.size()), data);
    }
    std::vector<int32_t> samples(240);
    for (int i = 0; i < 240; ++i)
        samples[size_t(i)] = i * i - 9000;
    // 240 four-byte samples of i*i - 9000. The uncompressed record this produces is the 1024 bytes
    // the decoder reports.
    const Bytes plain = vornEncodeOvuRecord(5, 4, false, samples.data(), 240);
    ASSERT_EQ(decodePacket(vornEncodeOvuPacket(5, false, plain)), 0);
    EXPECT_EQ(packet->ovu.revision, 5);
    EXPECT_EQ(packet->ovu.comp, 0);
    EXPECT_EQ(packet->ovu.nbyte, 1024);
    EXPECT_EQ(Bytes(packet->data, packet->data + 1024), plain);

    // The same record sent compressed comes back as that record.
    const Bytes packed = vornEncodeOvuRecord(5, 4, true, samples.data(), 240);
    ASSERT_EQ(decodePacket(vornEncodeOvuPacket(5, true, packed)), 0);
    EXPECT_EQ(packet->ovu.comp, 0);
    EXPECT_EQ(packet->ovu.nbyte, 1024);
    EXPECT_EQ(Bytes(packet->data, packet->data + 1024), plain);
}

TEST_F(Decode, ByteCountsAtTheirLimits)
{
    useServerConfig();
    const VornServerChannel wide = serverConfig(1).stations[0].channels[0];
    // VASK_MAXDAT/4 four-byte samples make a plain nbyte of exactly VASK_MAXDAT, which must still
    // decode.
    const std::vector<int32_t> samples(VASK_MAXDAT / 4, -5);
    ASSERT_EQ(decodePacket(vornEncodeGen1(0, 0, wide, 0, 0, 0, samples.data(), int(samples.size()))), 0);
    EXPECT_EQ(packet->gen1.nbyte, VASK_MAXDAT);

    // Compressed packets may grow up to the data area.
    const std::vector<int32_t> many(VASK_DATA_AREA / 4, 1);
    // Compression 1 with VASK_DATA_AREA/4 samples of 1 decodes to an nbyte of exactly
    // VASK_DATA_AREA. For compressed packets the bound is the data area, not VASK_MAXDAT.
    ASSERT_EQ(decodePacket(vornEncodeGen1(0, 0, wide, 0, 0, 1, many.data(), int(many.size()))), 0);
    EXPECT_EQ(packet->gen1.nbyte, VASK_DATA_AREA);
}

TEST_F(Decode, PacketsThatDoNotDecode)
{
    useServerConfig();
    const VornServerConfig cfg = serverConfig(1);
    const VornServerChannel& wide = cfg.stations[0].channels[0];
    const std::vector<int32_t> samples = {10, 20, 30, 40};
    // The reference gen1 packet: station 0, channel 0, compression 1, four samples. The cases
    // patch its header at offset 2 (station), 4 (channel), 16 (compression), 18 (sample count) and
    // 22 (byte count); its data starts at 26.
    const Bytes gen1 = vornEncodeGen1(0, 0, wide, 0, 0, 1, samples.data(), 4);
    auto spoiled = [&](auto spoil) {
        Bytes b = gen1;
        spoil(b);
        return b;
    };
    // Builds a bare seed, raw or ovu body whose announced nbyte and actual data length can differ
    // on purpose.
    auto withHeader = [](int format, int64_t nbyte, size_t dataBytes) {
        Bytes b;
        appendBe(b, uint32_t(format), 2);
        if (format == VASK_OVU)
            appendBe(b, 0x00050001, 4);  // revision 5, compressed
        appendBe(b, uint64_t(nbyte), 4);
        b.resize(b.size() + dataBytes, 0);
        return b;
    };
    struct Case {
        const char* what;
        Bytes body;
        int32_t code;
    };
    // Each case pairs a body with the vask_errno it must leave. EFORMAT is for unknown formats,
    // ELIMIT for a byte count past a compiled limit, and EDATA for a body that contradicts itself
    // or the configuration.
    const Case cases[] = {
        {"an empty message", {}, VASK_EDATA},
        {"format 5", {0, 5, 0, 0, 0, 0}, VASK_EFORMAT},
        {"format 0", {0, 0}, VASK_EFORMAT},
        {"a gen1 header cut short", Bytes(gen1.begin(), gen1.begin() + 25), VASK_EDATA},
        {"gen1 nbyte 8193", spoiled([](Bytes& b) { setBe(b, 22, 8193, 4); }), VASK_ELIMIT},
        {"gen1 nbyte -1", spoiled([](Bytes& b) { setBe(b, 22, 0xFFFFFFFF, 4); }), VASK_EDATA},
        {"gen1 nbyte past the message",
         spoiled([&](Bytes& b) { setBe(b, 22, gen1.size() - 26 + 1, 4); }), VASK_EDATA},
        {"seed nbyte 4097", withHeader(VASK_SEED, 4097, 4097), VASK_ELIMIT},
        {"raw nbyte past the message", withHeader(VASK_RAW, 100, 99), VASK_EDATA},
        {"ovu nbyte past the message", withHeader(VASK_OVU, 100, 99), VASK_EDATA},
        {"ovu record that is no data record", withHeader(VASK_OVU, 1024, 1024), VASK_EDATA},
        {"a station the configuration lacks", spoiled([](Bytes& b) { setBe(b, 2, 2, 2); }), VASK_EDATA},
        {"a channel the configuration lacks", spoiled([](Bytes& b) { setBe(b, 4, 2, 2); }), VASK_EDATA},
        {"more samples than codes", spoiled([](Bytes& b) { setBe(b, 18, 5, 4); }), VASK_EDATA},
        {"a negative sample count", spoiled([](Bytes& b) { setBe(b, 18, 0xFFFFFFFF, 4); }), VASK_EDATA},
        {"more samples than the data area", spoiled([](Bytes& b) { setBe(b, 18, 8193, 4); }), VASK_EDATA},
        {"compression 2", spoiled([](Bytes& b) { setBe(b, 16, 2, 2); }), VASK_EDATA},
        {"plain samples that miss their byte count",
         spoiled([](Bytes& b) { setBe(b, 16, 0, 2); }), VASK_EDATA},
    };
    for (const Case& c : cases) {
        vask_errno = 0;
        EXPECT_EQ(decodePacket(c.body), -1) << c.what;
        EXPECT_EQ(vask_errno, c.code) << c.what;
    }
    // Each of these log lines must appear exactly once across all the cases above.
    EXPECT_EQ(logged("vask_DecodeWav: increase VASK_MAXDAT (8192) to 8193"), 1);
    EXPECT_EQ(logged("vask_DecodeWav: increase SEED_PAKLEN (4096) to 4097"), 1);
    EXPECT_EQ(logged("vask_DecodeWav: illegal gen1.nbyte -1"), 1);
    EXPECT_EQ(logged("vask_Decompress: unrecognized compression code 2"), 1);
    EXPECT_EQ(logged("vask_Decompress: ovu_decompress failed"), 1);

    // Every gen1 packet cut short.
    for (size_t n = 0; n < gen1.size(); ++n) {
        vask_errno = 0;
        ASSERT_EQ(decodePacket(Bytes(gen1.begin(), gen1.begin() + long(n))), -1) << n;
        ASSERT_EQ(vask_errno, VASK_EDATA) << n;
    }
}

TEST_F(Decode, Gen1NeedsAKnownWordSizeAndConfiguration)
{
    VornServerConfig cfg = serverConfig(1);
    // Word size 3 passes the configuration decoder, but it gives gen1 decompression no sample
    // width.
    cfg.stations[0].channels[0].wrdsiz = 3;
    ASSERT_EQ(decodeConfig(vornEncodeConfig(cfg, 0)), 0);
    const int32_t sample = 1;
    const Bytes body = vornEncodeGen1(0, 0, cfg.stations[0].channels[0], 0, 0, 1, &sample, 1);
    EXPECT_EQ(decodePacket(body), -1);
    EXPECT_EQ(vask_errno, VASK_EDATA);
    EXPECT_EQ(logged("vask_Decompress: unexpected wrdsiz `3'"), 1);

    // A configuration format outside 1 and 2 makes packet decoding fail as EFORMAT, not with the
    // EDATA of the word size.
    config->format = 3;
    EXPECT_EQ(decodePacket(body), -1);
    EXPECT_EQ(vask_errno, VASK_EFORMAT);
}

}  // namespace

// Request encoding: the bytes of both request types, written here independently, and
// the requests the wire cannot carry.
#include "vask_fixture.h"

#include <cmath>
#include <cstring>

#include "tests/support/big_endian.h"

namespace {

// Checks vask_EncodeReq against byte strings built here field by field. name writes a name padded
// with zeros to 8 bytes, header writes the 22-byte header and preamble, and waveformRequest builds
// a request for one station and one channel that each test then alters. encode runs the encoder
// into a VASK_MAXREQ buffer and keeps only the bytes it reports. The failure cases change one
// field each and expect -1 with a specific vask_errno.
void name(Bytes& out, const char* text)
{
    const size_t n = std::strlen(text);
    out.insert(out.end(), text, text + n);
    out.insert(out.end(), 8 - n, 0);
}

// The header and preamble of a request as the wire carries them.
Bytes header(int type, int timeout, int sndbuf, int rcvbuf, uint32_t client, int word)
{
    // 2+4+2+4+4+4+2 = 22 bytes, all big-endian.
    Bytes b;
    appendBe(b, 1, 2);
    appendBe(b, uint32_t(type), 4);
    appendBe(b, uint32_t(timeout), 2);
    appendBe(b, uint32_t(sndbuf), 4);
    appendBe(b, uint32_t(rcvbuf), 4);
    appendBe(b, client, 4);
    appendBe(b, uint32_t(word), 2);
    return b;
}

std::unique_ptr<VaskRequest> waveformRequest()
{
    auto r = std::make_unique<VaskRequest>();
    // memset zeroes every field, padding included, so sndbuf, rcvbuf and option2 go out as 0.
    std::memset(r.get(), 0, sizeof *r);
    r->protocol = 1;
    r->type = VASK_WAV_REQUEST;
    r->timeout = 60;
    r->preamble = {4242, 1};
    r->wave.option1 = 1;
    r->wave.option3 = 1;
    r->wave.nsta = 1;
    std::strcpy(r->wave.sta[0].name, "ABC");
    r->wave.sta[0].nchn = 1;
    std::strcpy(r->wave.sta[0].chn[0].name, "BHZ");
    // 1117024496.25 goes out as 1117024496 seconds and 250000 microseconds.
    r->wave.sta[0].chn[0].beg = 1117024496.25;
    r->wave.sta[0].chn[0].end = VASK_OPEN_END;
    return r;
}

Bytes encode(const VaskRequest& r)
{
    // A negative result from the encoder leaves an empty vector.
    Bytes out(VASK_MAXREQ);
    int32_t n = vask_EncodeReq(out.data(), &r);
    out.resize(n < 0 ? 0 : size_t(n));
    return out;
}

using Request = VaskTest;

TEST_F(Request, ConfigurationRequestBytes)
{
    VaskRequest r{};
    r.protocol = 1;
    r.type = VASK_CNF_REQUEST;
    r.timeout = 60;
    r.sndbuf = 16384;
    r.rcvbuf = 65536;
    r.preamble = {11111111, 1};
    r.wave.nsta = 3;  // not sent with a configuration request
    const Bytes got = encode(r);
    EXPECT_EQ(got.size(), 22u);
    EXPECT_EQ(got, header(1, 60, 16384, 65536, 11111111, 1));
}

TEST_F(Request, WaveformRequestBytes)
{
    Bytes want = header(2, 60, 0, 0, 4242, 1);
    for (int option : {1, 0, 1, 1})  // the three option words, then one station
        appendBe(want, uint32_t(option), 2);
    name(want, "ABC");
    appendBe(want, 1, 2);
    name(want, "BHZ");
    appendBe(want, 1117024496, 4);
    appendBe(want, 250000, 4);
    appendBe(want, 0xFFFFFFFF, 4);  // the open end: seconds -1, microseconds 0
    appendBe(want, 0, 4);
    const Bytes got = encode(*waveformRequest());
    // 22 header bytes plus 42 for the options, the station and the channel.
    EXPECT_EQ(got.size(), 64u);
    EXPECT_EQ(got, want);
}

TEST_F(Request, TheLargestRequestFitsItsLimit)
{
    auto r = waveformRequest();
    r->wave.nsta = VASK_MAXSTA;
    // Every station and channel slot is filled with copies, the most the encoder accepts, which
    // must come to exactly VASK_MAXREQ bytes.
    for (auto& sta : r->wave.sta) {
        sta = r->wave.sta[0];
        sta.nchn = VASK_MAXCHN;
        for (auto& chn : sta.chn)
            chn = r->wave.sta[0].chn[0];
    }
    EXPECT_EQ(encode(*r).size(), size_t(VASK_MAXREQ));
}

TEST_F(Request, RequestsTheWireCannotCarry)
{
    struct Case {
        const char* what;
        void (*spoil)(VaskRequest&);
        int32_t code;
    };
    // Seconds must fit a signed 4-byte word: -5 falls below 0, 2147483648 is one past its maximum,
    // and NaN is no number at all.
    const Case cases[] = {
        {"protocol 2", [](VaskRequest& r) { r.protocol = 2; }, VASK_EPROTOCOL},
        {"type 3", [](VaskRequest& r) { r.type = 3; }, VASK_EREQUEST},
        {"65 stations", [](VaskRequest& r) { r.wave.nsta = 65; }, VASK_ELIMIT},
        {"65 channels", [](VaskRequest& r) { r.wave.sta[0].nchn = 65; }, VASK_ELIMIT},
        {"negative channel count", [](VaskRequest& r) { r.wave.sta[0].nchn = -1; }, VASK_ELIMIT},
        {"a begin before 1970", [](VaskRequest& r) { r.wave.sta[0].chn[0].beg = -5.0; }, VASK_ELIMIT},
        {"an end past 2038", [](VaskRequest& r) { r.wave.sta[0].chn[0].end = 2147483648.0; }, VASK_ELIMIT},
        {"a begin that is no number", [](VaskRequest& r) { r.wave.sta[0].chn[0].beg = std::nan(""); }, VASK_ELIMIT},
    };
    for (const Case& c : cases) {
        auto r = waveformRequest();
        c.spoil(*r);
        vask_errno = 0;
        Bytes out(VASK_MAXREQ);
        EXPECT_EQ(vask_EncodeReq(out.data(), r.get()), -1) << c.what;
        EXPECT_EQ(vask_errno, c.code) << c.what;
    }
    // The last second the wire carries is still a time.
    auto r = waveformRequest();
    // 2147483647.5 is 2147483647 seconds and 500000 microseconds, the largest second the field
    // holds.
    r->wave.sta[0].chn[0].end = 2147483647.5;
    EXPECT_EQ(encode(*r).size(), 64u);
}

}  // namespace

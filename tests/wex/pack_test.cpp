// Wire forms, stream names and sample intervals of the Wex records.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "tests/support/big_endian.h"
#include "wex/wex.h"

namespace {

using Bytes = std::vector<uint8_t>;

// Zeroes the whole name first, so nothing follows each NUL; every string must fit its field
// together with its terminator.
WEX_STREAM_NAME name(const char* sta, const char* chan, const char* loc)
{
    WEX_STREAM_NAME n{};
    strcpy(n.sta, sta);
    strcpy(n.chan, chan);
    strcpy(n.loc, loc);
    return n;
}

// Appends s as a fixed-width wire field: shorter text is padded with zero bytes and longer text is
// cut at width; "BHZ" at width 3 fills the field exactly, with no terminator.
void appendText(Bytes& b, const char* s, size_t width)
{
    for (size_t i = 0; i < width; ++i)
        b.push_back(i < strlen(s) ? uint8_t(s[i]) : 0);
}

TEST(WexPack, StreamNameIsZeroFilledAfterItsNulBothWays)
{
    WEX_STREAM_NAME n{};
    memcpy(n.sta, "AB\0XYZW", 8);  // stale bytes after the NUL
    memcpy(n.chan, "Z\0Q", 4);
    memcpy(n.loc, "  ", 3);
    uint8_t wire[12];
    // The 12-byte wire name is 7 station, 3 channel and 2 location bytes. Packing copies each
    // field only up to its NUL and zero-fills the rest, so "XYZW" and "Q" never reach the wire,
    // while the location's spaces are kept.
    ASSERT_EQ(wexPackStreamName(wire, &n), 12);
    const uint8_t want[12] = {'A', 'B', 0, 0, 0, 0, 0, 'Z', 0, 0, ' ', ' '};
    EXPECT_EQ(0, memcmp(wire, want, 12));

    const uint8_t in[12] = {'S', 'T', 'A', 0, 'J', 'U', 'N', 'B', 'H', 'Z', '0', '0'};
    WEX_STREAM_NAME out;
    // Filling with 0x55 shows that unpacking writes every byte of the station field, zeroing
    // everything after the text instead of leaving old contents.
    memset(&out, 0x55, sizeof out);
    ASSERT_EQ(wexUnpackStreamName(in, &out), 12);
    EXPECT_EQ(0, memcmp(out.sta, "STA\0\0\0\0\0", 8));
    EXPECT_STREQ(out.chan, "BHZ");
    EXPECT_STREQ(out.loc, "00");
}

TEST(WexPack, FullWidthFieldsGetTheirTerminator)
{
    // Every field is full here, so each struct field needs one byte more than its wire width for
    // the terminator the unpacker adds.
    const uint8_t in[12] = {'A', 'B', 'C', 'D', 'E', 'F', 'G', 'B', 'H', 'Z', '1', '0'};
    WEX_STREAM_NAME out;
    wexUnpackStreamName(in, &out);
    EXPECT_STREQ(out.sta, "ABCDEFG");
    EXPECT_STREQ(out.chan, "BHZ");
    EXPECT_STREQ(out.loc, "10");
}

TEST(WexPack, StreamRequestAndSeqnoRoundTrip)
{
    // The request's last value is not part of the 28-byte wire form, which holds only the 12-byte
    // name and two big-endian doubles; -3.0 and -4.0 travel as ordinary doubles.
    WEX_STREAM_REQUEST req{name("*", "*", "*"), -3.0, -4.0, 2};
    uint8_t wire[28];
    ASSERT_EQ(wexPackStreamReq(wire, &req), 28);
    Bytes want;
    appendText(want, "*", 7);
    appendText(want, "*", 3);
    appendText(want, "*", 2);
    appendBeDouble(want, -3.0);
    appendBeDouble(want, -4.0);
    EXPECT_EQ(Bytes(wire, wire + 28), want);
    WEX_STREAM_REQUEST back{};
    ASSERT_EQ(wexUnpackStreamReq(wire, &back), 28);
    EXPECT_TRUE(wexStreamNameMatch(&back.name, &req.name));
    EXPECT_EQ(back.begin, -3.0);
    EXPECT_EQ(back.end, -4.0);

    WEX_SEQNO seq{0x01020304, 0x1122334455667788ULL}, seqBack{};
    uint8_t s[12];
    // 12 bytes: the 4-byte signature, then the 8-byte counter, each most significant byte first,
    // as the expected bytes show.
    ASSERT_EQ(wexPackSeqno(s, &seq), 12);
    EXPECT_EQ(Bytes(s, s + 12), (Bytes{1, 2, 3, 4, 0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88}));
    ASSERT_EQ(wexUnpackSeqno(s, &seqBack), 12);
    EXPECT_EQ(seqBack.signature, seq.signature);
    EXPECT_EQ(seqBack.counter, seq.counter);
}

TEST(WexPack, SohAndCnfRecords)
{
    // An SOH record is 48 bytes: name 12, then three big-endian doubles, the first two each
    // followed by 2 flag bytes, then two 4-byte counters (12+8+2+8+2+8+4+4).
    Bytes soh;
    appendText(soh, "STA1", 7);
    appendText(soh, "BHZ", 3);
    appendText(soh, "  ", 2);
    appendBeDouble(soh, 1000.5);
    appendBe(soh, 0x0102, 2);
    appendBeDouble(soh, 2000.25);
    appendBe(soh, 0x0304, 2);
    appendBeDouble(soh, 3000.0);
    appendBe(soh, 7, 4);
    // All ones checks that the second counter is read as unsigned and comes back as 0xFFFFFFFF.
    appendBe(soh, 0xFFFFFFFF, 4);
    ASSERT_EQ(soh.size(), 48u);
    WEX_SOH s{};
    ASSERT_EQ(wexUnpackSoh(soh.data(), &s), 48);
    EXPECT_STREQ(s.name.sta, "STA1");
    EXPECT_EQ(s.oldest, 1000.5);
    EXPECT_EQ(s.oldestFlags, 0x0102);
    EXPECT_EQ(s.newest, 2000.25);
    EXPECT_EQ(s.newestFlags, 0x0304);
    EXPECT_EQ(s.further, 3000.0);
    EXPECT_EQ(s.counter1, 7u);
    EXPECT_EQ(s.counter2, 0xFFFFFFFFu);

    // A CNF record is 55 bytes: name 12, 2-byte factor and multiplier, eight big-endian floats
    // split four and four into group1 and group2, and 7 text bytes.
    Bytes cnf;
    appendText(cnf, "STA1", 7);
    appendText(cnf, "BHZ", 3);
    appendText(cnf, "00", 2);
    // Factor -10 is written as its 16-bit two's complement and must come back signed.
    appendBe(cnf, uint16_t(-10), 2);
    appendBe(cnf, 1, 2);
    for (float f : {1.5f, 2.5f, 0.0f, -1.0f, 45.5f, 7.25f, 310.0f, 0.125f}) {
        uint32_t bits;
        memcpy(&bits, &f, 4);
        appendBe(cnf, bits, 4);
    }
    appendText(cnf, "ABCDEFG", 7);
    ASSERT_EQ(cnf.size(), 55u);
    WEX_CNF c{};
    ASSERT_EQ(wexUnpackCnf(cnf.data(), &c), 55);
    EXPECT_EQ(c.factor, -10);
    EXPECT_EQ(c.multiplier, 1);
    EXPECT_EQ(c.group1[0], 1.5f);
    EXPECT_EQ(c.group1[3], -1.0f);
    EXPECT_EQ(c.group2[3], 0.125f);
    EXPECT_STREQ(c.text, "ABCDEFG");
}

// Builds the 64-byte header of a generic time-series record: name 12, factor 40, multiplier 1, two
// time doubles each followed by 2 flag bytes, 4 descriptor bytes, a double, three 4-byte fields
// ending with nsamp and nbytes, then 4 single bytes, of which the first, second and fourth are
// read as compress, datatype and size.
Bytes tsHeader(uint32_t nsamp, uint32_t nbytes)
{
    Bytes b;
    appendText(b, "STA1", 7);
    appendText(b, "BHZ", 3);
    appendText(b, "  ", 2);
    appendBe(b, 40, 2);
    appendBe(b, 1, 2);
    appendBeDouble(b, 100.0);
    appendBe(b, 0, 2);
    appendBeDouble(b, 101.0);
    appendBe(b, 0, 2);
    for (uint8_t d : {9, 8, 7, 6})
        b.push_back(d);
    appendBeDouble(b, 0.5);
    appendBe(b, 77, 4);
    appendBe(b, nsamp, 4);
    appendBe(b, nbytes, 4);
    for (uint8_t d : {2, 3, 0, 4})
        b.push_back(d);
    return b;
}

TEST(WexPack, GenericTSHeaderAndDataBounds)
{
    Bytes b = tsHeader(41, 400);
    // The buffer must hold 64 + nbytes bytes; the 0xAB fill only makes the data area non-zero.
    b.resize(64 + 400, 0xAB);
    WEX_GENERIC_TS ts{};
    // The return value is the whole record length: 64 header bytes plus nbytes.
    ASSERT_EQ(wexUnpackGenericTS(b.data(), uint32_t(b.size()), &ts), 464);
    EXPECT_STREQ(ts.name.sta, "STA1");
    EXPECT_EQ(ts.factor, 40);
    EXPECT_EQ(ts.tofs, 100.0);
    EXPECT_EQ(ts.tols, 101.0);
    EXPECT_EQ(ts.desc[0], 9);
    EXPECT_EQ(ts.further, 0.5);
    EXPECT_EQ(ts.furtherValue, 77u);
    EXPECT_EQ(ts.nsamp, 41u);
    EXPECT_EQ(ts.nbytes, 400u);
    EXPECT_EQ(ts.compress, 2);
    EXPECT_EQ(ts.datatype, 3);
    EXPECT_EQ(ts.size, 4);
    // Data is not copied: it points into the input just after the header, and capacity stays 0.
    EXPECT_EQ(ts.data, b.data() + 64);
    EXPECT_EQ(ts.capacity, 0u);

    struct Case {
        uint32_t len;
        uint32_t nbytes;
    };
    // Each length is too short: less than a header (63), one byte short of 400 data bytes, a bare
    // header with 1 data byte claimed, and zero.
    for (Case c : {Case{63, 0}, Case{64 + 399, 400}, Case{64, 1}, Case{0, 0}}) {
        Bytes bad = tsHeader(1, c.nbytes);
        // The buffer always holds at least a full header, so the refusal must come from the length
        // argument, not from the memory behind it.
        bad.resize(std::max<size_t>(c.len, 64));
        errno = 0;
        EXPECT_EQ(wexUnpackGenericTS(bad.data(), c.len, &ts), -1) << c.len << " " << c.nbytes;
        EXPECT_EQ(errno, WSAEINVAL);
    }
}

TEST(WexNames, ParseStreamName)
{
    struct Case {
        const char* text;
        bool ok;
        const char* sta;
        const char* chan;
        const char* loc;
    };
    // Parts may be split by . / , : ; or backslash. A missing location becomes two spaces, and
    // over-long parts are cut to 7, 3 and 2 characters. A station alone, or empty text, is
    // refused.
    const Case cases[] = {
        {"STA1.BHZ", true, "STA1", "BHZ", "  "},     {"STA1/BHZ/10", true, "STA1", "BHZ", "10"},
        {"STA1,BHZ,10", true, "STA1", "BHZ", "10"},  {"A:B;C", true, "A", "B", "C"},
        {"A\\B", true, "A", "B", "  "},              {"ABCDEFGHIJ.BHZ.00", true, "ABCDEFG", "BHZ", "00"},
        {"STA.LONGCHAN.LOCX", true, "STA", "LON", "LO"}, {"STA1", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const Case& c : cases) {
        WEX_STREAM_NAME n{};
        EXPECT_EQ(wexParseStreamName(c.text, &n), c.ok) << c.text;
        if (!c.ok)
            continue;
        EXPECT_STREQ(n.sta, c.sta) << c.text;
        EXPECT_STREQ(n.chan, c.chan) << c.text;
        EXPECT_STREQ(n.loc, c.loc) << c.text;
    }
    errno = 0;
    // Null text is refused and sets errno to WSAEINVAL.
    EXPECT_FALSE(wexParseStreamName(nullptr, nullptr));
    EXPECT_EQ(errno, WSAEINVAL);
}

TEST(WexNames, ExpandSpecifier)
{
    // No specifier expands to a single all-wildcard name.
    UTIL_LIST* all = wexExpandStreamNameSpecifier(nullptr);
    ASSERT_NE(all, nullptr);
    ASSERT_EQ(all->count, 1);
    WEX_STREAM_NAME star = name("*", "*", "*");
    EXPECT_TRUE(wexStreamNameMatch(static_cast<WEX_STREAM_NAME*>(all->array[0]), &star));
    utilListDestroy(all);

    // '+' separates names, each parsed as in ParseStreamName; the list keeps their order.
    UTIL_LIST* two = wexExpandStreamNameSpecifier("A.B+C.D.00");
    ASSERT_NE(two, nullptr);
    ASSERT_EQ(two->count, 2);
    WEX_STREAM_NAME cd = name("C", "D", "00");
    EXPECT_TRUE(wexStreamNameMatch(static_cast<WEX_STREAM_NAME*>(two->array[1]), &cd));
    utilListDestroy(two);

    // "C" alone fails to parse, so the whole specifier gives nullptr instead of a partial list.
    EXPECT_EQ(wexExpandStreamNameSpecifier("A.B+C"), nullptr);
}

TEST(WexNames, MatchComparesUpToTheNul)
{
    WEX_STREAM_NAME a = name("STA", "BHZ", "  ");
    WEX_STREAM_NAME b = a;
    b.sta[5] = 'X';  // garbage after the NUL
    // Each field is compared only up to its NUL, so bytes after it don't matter.
    EXPECT_TRUE(wexStreamNameMatch(&a, &b));
    b = a;
    strcpy(b.chan, "BHN");
    EXPECT_FALSE(wexStreamNameMatch(&a, &b));
}

TEST(WexNames, SampleInterval)
{
    struct Case {
        int16_t f, m;
        double interval;
    };
    // Interval in seconds from factor and multiplier: 40 and 1 give 0.025, 20 and -2 give 0.1, -10
    // and 1 give 10, and a zero in either gives 0.0.
    for (Case c : {Case{40, 1, 0.025}, Case{-10, 1, 10.0}, Case{20, -2, 0.1}, Case{100, 1, 0.01},
                   Case{-2, -4, 0.5}, Case{0, 1, 0.0}, Case{40, 0, 0.0}, Case{0, 0, 0.0}})
        EXPECT_DOUBLE_EQ(wexSampleInterval(c.f, c.m), c.interval) << c.f << " " << c.m;
}

}  // namespace

namespace {

TEST(WexResume, PacketMovesItsStreamAndDecidesCompletion)
{
    struct Case {
        const char* what;
        uint32_t policy;
        double end, tols;
        int16_t factor;
        double begin;
        uint32_t status;
    };
    const double t = 1700000000.0;
    // With factor 100 the interval is 0.01, so a last sample at t+9.99 moves begin to t+10, equal
    // to the end, and status stays 2; a last sample at the end gives t+10.01, past it, and status
    // 1. An end of -4.0 never completes, policy 3 sets begin to -3.0 whatever the packet, and
    // factor 0 moves begin by the smallest double step.
    const Case cases[] = {
        {"last sample before the end", 2, t + 10, t + 9.99, 100, t + 10, 2},
        {"last sample at the end", 2, t + 10, t + 10, 100, t + 10.01, 1},
        {"open end never completes", 2, -4.0, t + 1e6, 100, t + 1e6 + 0.01, 2},
        {"newest data policy", 3, t + 10, t + 20, 100, -3.0, 2},
        {"unknown rate still moves past the sample", 2, t + 10, t + 10, 0, std::nextafter(t + 10, 2 * t), 1},
    };
    for (const Case& c : cases) {
        auto* h = new WEX_HANDLE{};
        wexInitDataRequest(&h->dreq);
        h->dreq.policy = c.policy;
        WEX_STREAM_REQUEST streams[2] = {{name("OTHER", "BHZ", "  "), t, c.end, 2},
                                         {name("STA", "BHZ", "  "), t, c.end, 2}};
        h->dreq.streams = streams;
        h->dreq.nstreams = 2;
        WEX_GENERIC_TS ts{};
        ts.name = name("STA", "BHZ", "  ");
        ts.name.sta[6] = 'Q';  // stale byte after the NUL must not hide the stream
        ts.factor = c.factor;
        ts.multiplier = 1;
        ts.tols = c.tols;
        // Only the request whose name matches the packet moves, its begin set past the packet's
        // last sample; the OTHER request must keep begin t.
        wexUpdateStreamRequest(h, &ts);
        EXPECT_DOUBLE_EQ(streams[1].begin, c.begin) << c.what;
        EXPECT_EQ(streams[1].status, c.status) << c.what;
        EXPECT_EQ(streams[0].begin, t) << c.what;
        delete h;
    }
}

}  // namespace

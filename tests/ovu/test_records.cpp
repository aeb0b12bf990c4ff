// Ovu record types, data headers and decompression, against records written by the
// test server's own encoders and records made here field by field.
#include <gtest/gtest.h>

#include <cstring>

#include "ovu/ovu.h"
#include "ovu/ovu10.h"
#include "servers/vornserver.h"
#include "vask/vask_fixture.h"

namespace {

// Zero-filled record of the given length with only the listed bytes set, so each case shows just
// the bytes that decide it. Every offset must lie below length, since operator[] does not check
// it.
Bytes record(int length, std::initializer_list<std::pair<int, uint8_t>> bytes)
{
    Bytes r(size_t(length), 0);
    for (const auto& [offset, value] : bytes)
        r[size_t(offset)] = value;
    return r;
}

// Stores v big-endian: 480 (0x01E0) becomes 0x01 at offset and 0xE0 at offset + 1. This matches
// the OVU_ORDER_BIG the header tests expect.
void setWord(Bytes& r, int offset, uint16_t v)
{
    r[size_t(offset)] = uint8_t(v >> 8);
    r[size_t(offset) + 1] = uint8_t(v);
}

Bytes label(const char* text)
{
    // 64 spaces with the text copied over the front and no terminator. The text must not be longer
    // than 64 bytes.
    Bytes r(64, ' ');
    std::memcpy(r.data(), text, std::strlen(text));
    return r;
}

int rtype(const Bytes& r, int revision)
{
    // Passes a copy made by exactCopy along with the record's size in bytes and the revision.
    return ovu_rtype(exactCopy(r).get(), int32_t(r.size()), revision);
}

TEST(RecordType, ByRevision)
{
    // The bitwise complement of 'D'. The 60-byte cases put a letter in byte 0 and, when valid, its
    // complement in byte 1.
    const uint8_t notD = uint8_t(~'D');
    struct Case {
        Bytes record;
        int revision;
        int type;
    };
    // 60-byte records (revisions 5, 7, 9) carry a letter and its complement, and a second byte
    // equal to the letter is corrupt. 64-byte records (revisions 1 to 4) carry a single letter.
    // 64-byte labels are read at revisions 0 and -1.
    const Case cases[] = {
        {record(60, {{0, 'D'}, {1, notD}}), 5, OVU_RTYPE_DATA},
        {record(60, {{0, 'A'}, {1, uint8_t(~'A')}}), 9, OVU_RTYPE_DATA},
        {record(60, {{0, 'D'}, {1, 'D'}}), 5, OVU_RTYPE_CORRUPT},
        {record(60, {{0, 's'}, {1, uint8_t(~'s')}}), 7, 0x2000},
        {record(60, {{0, 'Q'}, {1, uint8_t(~'Q')}}), 7, OVU_RTYPE_NONE},
        {record(64, {{0, 'D'}}), 3, OVU_RTYPE_DATA},
        {record(64, {{0, 'P'}}), 1, 256},
        {record(64, {{0, 'A'}}), 2, OVU_RTYPE_NONE},
        {label("*** END OF TAPE"), 0, OVU_RTYPE_END_LABEL},
        {label("cartdmp 12"), -1, OVU_RTYPE_DUMP_LABEL},
        {label("NORA/OVU OME"), 0, OVU_RTYPE_ORIGIN_LABEL},
        {label("nothing"), 0, OVU_RTYPE_NONE},
        // Records shorter than their header, or than a label, are no type at all.
        {record(59, {{0, 'D'}, {1, notD}}), 5, OVU_RTYPE_NONE},
        {record(63, {{0, 'D'}}), 4, OVU_RTYPE_NONE},
        {Bytes{'*', '*', '*', ' ', 'E', 'N', 'D'}, 0, OVU_RTYPE_NONE},
    };
    // The message shows the revision and first byte, which is enough to tell which row failed.
    for (const Case& c : cases)
        EXPECT_EQ(rtype(c.record, c.revision), c.type) << c.revision << " " << c.record[0];
}

// result is what ovudb_dhead returns. wrdsiz is checked only when result is 0, and holds 0
// otherwise.
struct HeaderCase {
    const char* what;
    int revision;
    Bytes record;
    int result;
    int32_t wrdsiz;
};

// A 60-byte header with format, chan, filt and stream as big-endian words at offsets 34, 36, 38
// and 56, and nsamp fixed at 480 at offset 40. From revision 7 on, offset 24 holds 3; the "rev7
// layout word 4" case shows a 4 there is refused.
Bytes rev57(int revision, uint16_t format, uint16_t chan, uint16_t filt, uint16_t stream)
{
    Bytes r(60, 0);
    if (revision >= 7)
        setWord(r, 24, 3);
    setWord(r, 34, format);
    setWord(r, 36, chan);
    setWord(r, 38, filt);
    setWord(r, 40, 480);
    setWord(r, 56, stream);
    return r;
}

TEST(DataHeader, ChecksAndWordSizes)
{
    // Each failed check has its own negative code, and the order differs by layout. At revision 5,
    // a bad chan gives -101 and a bad stream -103. At revision 7, a bad offset-24 word gives -101
    // and a bad chan -102. Word sizes follow filt (7 gives 4, 1 gives 2), stream (11 gives 4, 12
    // gives 2) or format (1 gives 2, 0 and 9 give 4). Records one byte short of 60 or 64 give
    // -101.
    const HeaderCase cases[] = {
        {"rev2 letter X", 2, record(64, {{38, 'X'}}), -101, 0},
        {"rev2 chan 6", 2, record(64, {{38, 'C'}, {40, 6}}), -102, 0},
        {"rev2 filt 8", 2, record(64, {{38, 'I'}, {41, 8}}), -103, 0},
        {"rev2 filt 7", 2, record(64, {{38, 'C'}, {41, 7}}), 0, 4},
        {"rev2 filt 1", 2, record(64, {{38, 'C'}, {41, 1}}), 0, 2},
        {"rev3", 3, record(64, {{2, 0x55}}), 0, 2},
        {"rev4 stream 11", 4, record(64, {{5, 11}}), 0, 4},
        {"rev4 stream 12", 4, record(64, {{5, 12}}), 0, 2},
        {"rev5 chan 24", 5, rev57(5, 1, 24, 0, 0), -101, 0},
        {"rev5 filt 5", 5, rev57(5, 1, 0, 5, 0), -102, 0},
        {"rev6 format 0x0008", 6, rev57(6, 0x0008, 0, 0, 0), -104, 0},
        {"rev5 stream 65", 5, rev57(5, 1, 0, 0, 65), -103, 0},
        {"rev5 format 0x0001", 5, rev57(5, 0x0001, 23, 4, 64), 0, 2},
        {"rev5 format 0x0000", 5, rev57(5, 0x0000, 0, 0, 0), 0, 4},
        {"rev5 format 0x0009", 5, rev57(5, 0x0009, 0, 0, 0), 0, 4},
        {"rev7 layout word 4", 7, [] { Bytes r = rev57(7, 1, 0, 0, 0); setWord(r, 24, 4); return r; }(), -101, 0},
        {"rev7 chan 25", 7, rev57(7, 1, 25, 0, 0), -102, 0},
        {"rev8 filt 21", 8, rev57(8, 1, 0, 21, 0), -103, 0},
        {"rev9 stream -1", 9, rev57(9, 1, 0, 0, 0xFFFF), -104, 0},
        {"rev7 format 0x0001", 7, rev57(7, 0x0001, 0, 0, 0), 0, 2},
        {"rev7 chan 23", 7, rev57(7, 0x0001, 23, 20, 0), 0, 4},
        {"rev5 cut short", 5, Bytes(59, 0), -101, 0},
        {"rev2 cut short", 2, record(63, {{38, 'C'}}), -101, 0},
    };
    for (const HeaderCase& c : cases) {
        OVU_DHEAD h;
        EXPECT_EQ(ovudb_dhead(nullptr, &h, exactCopy(c.record).get(), int32_t(c.record.size()), c.revision), c.result)
            << c.what;
        if (c.result == 0) {
            EXPECT_EQ(h.wrdsiz, c.wrdsiz) << c.what;
            EXPECT_EQ(h.revision, c.revision);
            EXPECT_EQ(h.order, OVU_ORDER_BIG);
        }
    }
    // A separate call checks nsamp, which rev57 sets to 480 at offset 40.
    OVU_DHEAD h;
    const Bytes r = rev57(5, 1, 0, 0, 0);
    ASSERT_EQ(ovudb_dhead(nullptr, &h, r.data(), 60, 5), 0);
    EXPECT_EQ(h.nsamp, 480);
}

TEST(DataHeader, FailuresThatWriteToStandardError)
{
    // Format 0x0008 with stream 9, chan 3 and filt 2 at revision 7 must give -105, with a message
    // naming all four values.
    const Bytes inconsistent = rev57(7, 0x0008, 3, 2, 9);
    const std::pair<int, const char*> cases[] = {
        {7, "Inconsistent header? stream = 9, format = 0x0008, chan = 3, filt = 2\n"},
        {1, "dbdhead_rev1: not written!\n"},
        {12, "Error in library routine ovudb_dhead(): unsupported revision code '12'.\n"},
    };
    // Parallel to cases: revision 7 gives -105, revision 1 gives -101 and revision 12 gives -301,
    // each with the message at the same index.
    const int results[] = {-105, -101, -301};
    for (size_t i = 0; i < 3; ++i) {
        OVU_DHEAD h;
        // Capture must start before the call, since these failures write to standard error; the
        // captured text is then compared exactly.
        testing::internal::CaptureStderr();
        EXPECT_EQ(ovudb_dhead(nullptr, &h, inconsistent.data(), 64, cases[i].first), results[i]);
        EXPECT_EQ(testing::internal::GetCapturedStderr(), cases[i].second);
    }
}

TEST(Revision10, PacketTypesAndTheTsHeader)
{
    // 'T','S' is OVU10_TS only when followed by 10 and then 1. Another version byte, another
    // fourth byte, or cutting the packet to three bytes gives OVU10_NONE.
    const std::pair<Bytes, int> types[] = {
        {{'T', 'S', 10, 1}, OVU10_TS},   {{'T', 'S', 9, 0}, OVU10_NONE}, {{'T', 'S', 10, 2}, OVU10_NONE},
        {{'C', 'A', 10, 0}, OVU10_CA},   {{'C', 'F', 10, 0}, OVU10_CF},  {{'L', 'M', 10, 1}, OVU10_LM},
        {{'X', 'X', 10, 0}, OVU10_NONE}, {{'I', 0xB6}, OVU10_I},         {{'T', 'S', 10}, OVU10_NONE},
    };
    for (const auto& [packet, type] : types)
        EXPECT_EQ(ovu10_type(exactCopy(packet).get(), int32_t(packet.size())), type);

    const int32_t sample = 3;
    Bytes ts = vornEncodeOvuRecord(10, 4, false, &sample, 1);
    // Offset 58 holds the revision-10 sample count. 0xFFFF must read back as 65535, not -1.
    setWord(ts, 58, 0xFFFF);
    OVU10_TSHDR h;
    // Success returns OVU10_TSHDR_LEN. A length one short of the header, or a packet whose letters
    // were changed to CA, returns 0.
    EXPECT_EQ(ovu10_unpack_tshdr(exactCopy(ts).get(), int32_t(ts.size()), &h), OVU10_TSHDR_LEN);
    EXPECT_EQ(h.nsamp, 65535);  // unsigned
    EXPECT_STREQ(h.stream, "VORNTS");
    EXPECT_EQ(ovu10_unpack_tshdr(exactCopy(ts).get(), OVU10_TSHDR_LEN - 1, &h), 0);
    ts[0] = 'C';
    ts[1] = 'A';
    EXPECT_EQ(ovu10_unpack_tshdr(ts.data(), int32_t(ts.size()), &h), 0);
}

class Decompress : public VaskTest {
protected:
    // Expands a record; on success the result in *out.
    bool expand(int revision, const Bytes& in, int32_t comp, Bytes* out, int32_t* nbyte = nullptr)
    {
        // The copy must stay alive through the assign below, since the returned pointer can be the
        // input itself, as the last test shows for an uncompressed record.
        auto copy = exactCopy(in);
        int32_t length = int32_t(in.size());
        const uint8_t* r = ovu_decompress(revision, &comp, &length, copy.get());
        if (nbyte != nullptr)
            *nbyte = length;
        if (r == nullptr) {
            // On failure the length must be left as it was, so the caller still holds a usable
            // original.
            EXPECT_EQ(length, int32_t(in.size()));  // left as it was
            return false;
        }
        // On success comp must be cleared to 0 and length must hold the expanded size.
        EXPECT_EQ(comp, 0);
        out->assign(r, r + length);
        return true;
    }
    static std::vector<int32_t> samples(int n, int32_t scale)
    {
        // Alternating signs, with magnitudes kept under 32000 by the modulo. For i = 3 and scale
        // 97 this gives -(291 % 32000) = -291.
        std::vector<int32_t> s(static_cast<size_t>(n));
        for (int i = 0; i < n; ++i)
            s[size_t(i)] = (i % 2 ? -1 : 1) * (i * scale % 32000);
        return s;
    }
};

TEST_F(Decompress, EveryRevisionComesBackAsItsPlainRecord)
{
    // For revisions 2 to 10 and word sizes 2 and 4, the compressed encoding must expand to exactly
    // the uncompressed encoding of the same samples. The result is 1024 bytes, or 2112 at revision
    // 10.
    for (int revision = 2; revision <= 10; ++revision) {
        for (int wrdsiz : {2, 4}) {
            SCOPED_TRACE("revision " + std::to_string(revision) + " word size " + std::to_string(wrdsiz));
            const int n = vornOvuSamples(revision, wrdsiz);
            const auto s = samples(n, wrdsiz == 4 ? 977 : 97);
            const Bytes plain = vornEncodeOvuRecord(revision, wrdsiz, false, s.data(), n);
            Bytes out;
            ASSERT_TRUE(expand(revision, vornEncodeOvuRecord(revision, wrdsiz, true, s.data(), n), 1, &out));
            EXPECT_EQ(out.size(), revision == 10 ? 2112u : 1024u);
            EXPECT_EQ(out, plain);
        }
    }
}

TEST_F(Decompress, RecordsThatDoNotExpand)
{
    const auto s240 = samples(240, 13);
    Bytes rev5 = vornEncodeOvuRecord(5, 4, true, s240.data(), 240);
    Bytes out;

    // With nsamp changed to 241, 4-byte words would need 964 data bytes while the stream holds
    // 960, so the record is refused and the mismatch is logged once.
    Bytes claims241 = rev5;
    setWord(claims241, 40, 241);
    EXPECT_FALSE(expand(5, claims241, 1, &out));
    EXPECT_EQ(logged("ovuN_decompress: dlen 960 != wrdsiz 4 * nsamp 241"), 1);

    // Changing the letter and its complement to 'C' makes the record non-data, so expansion is
    // refused.
    Bytes notData = rev5;
    notData[0] = 'C';
    notData[1] = uint8_t(~'C');
    EXPECT_FALSE(expand(5, notData, 1, &out));
    EXPECT_EQ(logged("ovuN_decompress: non-data or corrupt record sent compressed?"), 1);

    testing::internal::CaptureStderr();
    // Revision 1 writes to standard error; the output is captured only to keep it off the console.
    EXPECT_FALSE(expand(1, rev5, 1, &out));  // revision-1 headers never decode
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(expand(5, Bytes(rev5.begin(), rev5.end() - 1), 1, &out));  // the stream cut short
    EXPECT_FALSE(expand(5, rev5, 2, &out));

    const auto s513 = samples(513, 7);
    // At revision 10, 513 samples exceed the 512 limit. 512 samples sent with comp 2 fail on the
    // compression type. A revision-5 record read as revision 10, and revision 11, are also
    // refused.
    EXPECT_FALSE(expand(10, vornEncodeOvuRecord(10, 4, true, s513.data(), 513), 1, &out));
    EXPECT_EQ(logged("ovu10_decompress: tshdr.nsamp 513 > 512!"), 1);
    EXPECT_FALSE(expand(10, vornEncodeOvuRecord(10, 4, true, s513.data(), 512), 2, &out));
    EXPECT_EQ(logged("ovu10_decompress: unsupported compression type (2)"), 1);
    EXPECT_FALSE(expand(10, rev5, 1, &out));
    EXPECT_FALSE(expand(11, rev5, 1, &out));
}

TEST_F(Decompress, EdgesOfTheCounts)
{
    Bytes out;
    int32_t nbyte = 0;
    // With no samples, a revision-10 record expands to its header alone.
    const Bytes empty = vornEncodeOvuRecord(10, 4, true, nullptr, 0);
    ASSERT_TRUE(expand(10, empty, 1, &out, &nbyte));
    EXPECT_EQ(nbyte, OVU10_TSHDR_LEN);

    // Revision 5 with 4-byte samples leaves 4 bytes to fill with zeros.
    const auto s = samples(240, 31);
    ASSERT_TRUE(expand(5, vornEncodeOvuRecord(5, 4, true, s.data(), 240), 1, &out, &nbyte));
    // A 60-byte header plus 240 × 4 = 960 data bytes comes to 1020, which leaves the last 4 of the
    // 1024 bytes as zeros.
    EXPECT_EQ(nbyte, 1024);
    EXPECT_EQ(Bytes(out.end() - 4, out.end()), Bytes(4, 0));

    // Uncompressed records come back as themselves.
    const Bytes plain = vornEncodeOvuRecord(5, 4, false, s.data(), 240);
    // With comp 0 nothing is expanded, and the same pointer comes back.
    int32_t comp = 0, length = 1024;
    EXPECT_EQ(ovu_decompress(5, &comp, &length, plain.data()), plain.data());
}

}  // namespace

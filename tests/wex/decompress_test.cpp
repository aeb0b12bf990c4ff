// Making packets usable: byte order of uncompressed data, first-difference decoding.
#include <gtest/gtest.h>

#include <algorithm>
#include <arpa/inet.h>
#include <cstring>
#include <vector>

#include "wex/wex.h"

namespace {

// Byte width of one sample for each datatype; every type not listed, WEX_INT32, WEX_REAL32 and the
// OVU types among them, counts as 4. Packet stores this in ts.size, which the decoder checks
// against the type.
uint8_t wordSizeOf(uint8_t datatype)
{
    switch (datatype) {
    case WEX_INT8:
        return 1;
    case WEX_INT16:
        return 2;
    case WEX_INT64:
    case WEX_REAL64:
        return 8;
    default:
        return 4;
    }
}

// A packet over a data buffer of its own (aligned, like a handle's frame buffer).
struct Packet {
    // Every data vector used in these tests fits in 256 bytes (the largest is 65), which the
    // constructor relies on when it copies.
    alignas(8) uint8_t bytes[256] = {};
    WEX_GENERIC_TS ts{};
    // Output descriptor for compressed packets, owned by the Packet and handed back to the library
    // once, in the destructor.
    WEX_GENERIC_TS* out = wexCreateGenericTS();

    Packet(uint8_t compress, uint8_t datatype, uint8_t order, uint32_t nsamp, std::vector<uint8_t> data)
    {
        std::copy(data.begin(), data.end(), bytes);
        ts.compress = compress;
        ts.datatype = datatype;
        ts.order = order;
        ts.nsamp = nsamp;
        ts.size = wordSizeOf(datatype);
        ts.nbytes = uint32_t(data.size());
        ts.data = bytes;
        // Factor 40 with multiplier 1 must be carried through decoding; CompressedInt32 checks
        // that the output keeps 40.
        ts.factor = 40;
        ts.multiplier = 1;
    }
    ~Packet() { wexDestroyGenericTS(out); }
    // Gives out when the data had to be decoded, &ts when uncompressed data was handled in place,
    // or nullptr with errno set on refusal.
    WEX_GENERIC_TS* run() { return wexDecompressGenericTS(&ts, out); }
};

// Reads nsamp 32-bit words starting offset bytes into the data, in whatever byte order they are
// stored; native records pass 64 to skip their header.
std::vector<int32_t> samplesOf(const WEX_GENERIC_TS* ts, size_t offset = 0)
{
    std::vector<int32_t> v(ts->nsamp);
    memcpy(v.data(), ts->data + offset, v.size() * 4);
    return v;
}

TEST(WexDecompress, CompressedInt32)
{
    // With compress 2 the three code bytes yield 10 and then two steps of -1, as the expected
    // samples show.
    Packet p(2, WEX_INT32, 0, 3, {0x14, 0x03, 0x03});
    WEX_GENERIC_TS* ts = p.run();
    ASSERT_EQ(ts, p.out);
    EXPECT_EQ(samplesOf(ts), (std::vector<int32_t>{10, 9, 8}));
    // Decoded output is reported as uncompressed: 3 samples of 4 bytes give nbytes 12, order 0
    // marks host order, and capacity may exceed what was used.
    EXPECT_EQ(ts->compress, 1);
    EXPECT_EQ(ts->nbytes, 12u);
    EXPECT_EQ(ts->order, 0);
    EXPECT_EQ(ts->factor, 40);
    EXPECT_EQ(ts->capacity >= 12u, true);
}

TEST(WexDecompress, EmptyPacketsComeBackEmptyOverABuffer)
{
    Packet swapped(2, WEX_INT32, 1, 0, {});
    WEX_GENERIC_TS* ts = swapped.run();
    ASSERT_EQ(ts, swapped.out);
    EXPECT_EQ(ts->nbytes, 0u);
    // Even with no samples, the compressed path returns a non-null buffer and clears the swap
    // flag.
    EXPECT_NE(ts->data, nullptr);
    EXPECT_EQ(ts->order, 0);

    Packet plain(1, WEX_INT16, 0, 0, {});
    // An empty uncompressed packet needs no work and comes back as the input descriptor itself.
    ASSERT_EQ(plain.run(), &plain.ts);
}

TEST(WexDecompress, UncompressedSwapsOnceByType)
{
    // Order 1 asks for a swap: each 2-byte word is reversed in place and the flag is then cleared.
    Packet p16(1, WEX_INT16, 1, 2, {0x11, 0x22, 0x33, 0x44});
    ASSERT_EQ(p16.run(), &p16.ts);
    EXPECT_EQ(std::vector<uint8_t>(p16.bytes, p16.bytes + 4), (std::vector<uint8_t>{0x22, 0x11, 0x44, 0x33}));
    EXPECT_EQ(p16.ts.order, 0);
    ASSERT_EQ(p16.run(), &p16.ts);  // flag cleared: left alone
    EXPECT_EQ(p16.bytes[0], 0x22);

    float f = 1.5f;
    uint32_t bits;
    memcpy(&bits, &f, 4);
    // htonl yields the big-endian form of the float's bits, which the order-1 swap must turn back
    // into 1.5f.
    bits = htonl(bits);
    std::vector<uint8_t> be(4);
    memcpy(be.data(), &bits, 4);
    Packet p32f(1, WEX_REAL32, 1, 1, be);
    ASSERT_EQ(p32f.run(), &p32f.ts);
    float back;
    memcpy(&back, p32f.bytes, 4);
    EXPECT_EQ(back, 1.5f);

    Packet p64(1, WEX_INT64, 1, 1, {1, 2, 3, 4, 5, 6, 7, 8});
    ASSERT_EQ(p64.run(), &p64.ts);
    // 8-byte words are reversed whole, so bytes 1 to 8 start with 8.
    EXPECT_EQ(p64.bytes[0], 8);

    // WEX_OVU8 data is not swapped on the uncompressed path; both the bytes and the order flag
    // stay as they were.
    Packet native(1, WEX_OVU8, 1, 1, {1, 2, 3, 4});
    ASSERT_EQ(native.run(), &native.ts);
    EXPECT_EQ(native.ts.order, 1);
    EXPECT_EQ(native.bytes[0], 1);
}

TEST(WexDecompress, NativeRecordsKeepTheirHeaderAndGetBigEndianSamples)
{
    std::vector<uint8_t> data(60);
    for (size_t i = 0; i < 60; ++i)
        data[i] = uint8_t(i + 1);
    for (uint8_t c : {0x14, 0x03, 0x03})
        data.push_back(c);
    Packet p(2, WEX_OVU8, 0, 3, data);
    WEX_GENERIC_TS* ts = p.run();
    ASSERT_NE(ts, nullptr);
    // Output is a 64-byte header (the 60 input bytes, then 4 zero bytes) followed by 3 samples of
    // 4 bytes: 76 in all.
    EXPECT_EQ(ts->nbytes, 4u * 3 + 64);
    EXPECT_EQ(0, memcmp(ts->data, data.data(), 60));
    EXPECT_EQ(std::vector<uint8_t>(ts->data + 60, ts->data + 64), std::vector<uint8_t>(4, 0));
    std::vector<int32_t> s = samplesOf(ts, 64);
    // Samples of native records are written big-endian, so ntohl restores 10 and 8.
    EXPECT_EQ(int32_t(ntohl(uint32_t(s[0]))), 10);
    EXPECT_EQ(int32_t(ntohl(uint32_t(s[2]))), 8);

    // WEX_OVU10 takes a 64-byte header from the input; with one code byte after it, the output is
    // 64 + 4 = 68 bytes.
    std::vector<uint8_t> d12(64, 0);
    d12.push_back(0x14);
    Packet ok12(2, WEX_OVU10, 0, 1, d12);
    ASSERT_NE(ok12.run(), nullptr);
    EXPECT_EQ(ok12.out->nbytes, 68u);
}

TEST(WexDecompress, Refusals)
{
    struct Case {
        const char* what;
        uint8_t compress, datatype, order;
        uint32_t nsamp;
        std::vector<uint8_t> data;
        int error;
    };
    std::vector<uint8_t> flagged(64, 0);
    // Same shape as the valid WEX_OVU10 record, but header byte 56 set to 0x10 makes the decoder
    // refuse it as unsupported.
    flagged[56] = 0x10;
    flagged.push_back(0x02);
    const Case cases[] = {
        {"compressed int16", 2, WEX_INT16, 0, 1, {0x02}, WSAEOPNOTSUPP},
        {"steim compression", 3, WEX_INT32, 0, 1, {0x02}, WSAEOPNOTSUPP},
        {"ovu10 with unsupported flags", 2, WEX_OVU10, 0, 1, flagged, WSAEOPNOTSUPP},
        {"codes run out", 2, WEX_INT32, 0, 3, {0x14, 0x03, 0x83}, WSAEINVAL},
        {"more samples than code bytes", 2, WEX_INT32, 0, 4, {0x14, 0x03, 0x03}, WSAEINVAL},
        {"native header cut short", 2, WEX_OVU8, 0, 0, std::vector<uint8_t>(59, 0), WSAEINVAL},
        {"uncompressed samples beyond the data", 1, WEX_INT32, 1, 2, {1, 2, 3, 4}, WSAEINVAL},
        {"samples in host order beyond the data", 1, WEX_INT16, 0, 3, {1, 2, 3, 4}, WSAEINVAL},
        {"unknown uncompressed type", 1, 9, 1, 1, {1, 2, 3, 4}, WSAEINVAL},
    };
    for (const Case& c : cases) {
        Packet p(c.compress, c.datatype, c.order, c.nsamp, c.data);
        // Cleared first so that the check sees only what this call set.
        errno = 0;
        EXPECT_EQ(p.run(), nullptr) << c.what;
        EXPECT_EQ(errno, c.error) << c.what;
    }
    // The sample-size byte must be the word size of the type, whatever the byte order.
    for (uint8_t order : {0, 1}) {
        Packet p(1, WEX_INT16, order, 1, {1, 2, 3, 4});
        // A size of 4 contradicts the 2-byte WEX_INT16 word; it is refused even with order 0,
        // where no swap would touch the data.
        p.ts.size = 4;
        errno = 0;
        EXPECT_EQ(p.run(), nullptr) << int(order);
        EXPECT_EQ(errno, WSAEINVAL);
    }
    errno = 0;
    EXPECT_EQ(wexDecompressGenericTS(nullptr, nullptr), nullptr);
    EXPECT_EQ(errno, WSAEINVAL);
}

TEST(WexDecompress, OutputBufferGrowsAndIsReused)
{
    WEX_GENERIC_TS* out = wexCreateGenericTS();
    ASSERT_TRUE(CheckAllocation(out, 16));
    uint8_t* first = out->data;
    // A smaller request keeps both the buffer and its capacity of 16.
    EXPECT_TRUE(CheckAllocation(out, 8));
    EXPECT_EQ(out->data, first);
    EXPECT_EQ(out->capacity, 16u);
    EXPECT_TRUE(CheckAllocation(out, 4096));
    EXPECT_EQ(out->capacity, 4096u);
    // With keep set, destroy leaves the descriptor in place and returns it; once keep is cleared,
    // the same call frees it and returns nullptr.
    out->keep = 1;
    EXPECT_EQ(wexDestroyGenericTS(out), out);
    out->keep = 0;
    EXPECT_EQ(wexDestroyGenericTS(out), nullptr);
}

}  // namespace

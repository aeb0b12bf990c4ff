/*
 * Checks the big-endian packers and unpackers. Each utilPack call writes a value most significant
 * byte first, and each utilUnpack call reads one back. Both return the number of bytes they wrote
 * or read, which lets a caller advance a buffer pointer by the result.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

TEST(Pack, WritesMostSignificantByteFirst)
{
    uint8_t buf[8] = {};
    // 16909060 is 0x01020304, so the four bytes come out as 01 02 03 04.
    EXPECT_EQ(utilPackUINT32(buf, 16909060), 4);
    EXPECT_EQ(Bytes(buf, buf + 4), (Bytes{0x01, 0x02, 0x03, 0x04}));
    EXPECT_EQ(utilPackUINT64(buf, 0x0102030405060708ULL), 8);
    EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{1, 2, 3, 4, 5, 6, 7, 8}));
    EXPECT_EQ(utilPackREAL64(buf, 1.0), 8);
    // 0x3FF0000000000000 is the IEEE 754 double bit pattern of 1.0.
    EXPECT_EQ(Bytes(buf, buf + 8), (Bytes{0x3F, 0xF0, 0, 0, 0, 0, 0, 0}));
}

TEST(Unpack, ReadsMostSignificantByteFirst)
{
    const uint8_t wire[] = {0x80, 0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
    uint16_t u16;
    uint32_t u32;
    uint64_t u64;
    EXPECT_EQ(utilUnpackUINT16(wire, &u16), 2);
    EXPECT_EQ(u16, 0x8001);
    EXPECT_EQ(utilUnpackUINT32(wire, &u32), 4);
    EXPECT_EQ(u32, 0x80010203u);
    EXPECT_EQ(utilUnpackUINT64(wire, &u64), 8);
    EXPECT_EQ(u64, 0x8001020304050607ULL);

    // 0x3F800000 is the IEEE 754 single-precision bit pattern of 1.0.
    const uint8_t one[] = {0x3F, 0x80, 0x00, 0x00};
    float f;
    EXPECT_EQ(utilUnpackREAL32(one, &f), 4);
    EXPECT_EQ(f, 1.0f);
}

TEST(Pack, RealsSurviveTheRoundTripBitForBit)
{
    for (double value : {0.0, -0.0, 1117024496.789, -1e-300, std::numeric_limits<double>::infinity(),
                         std::numeric_limits<double>::denorm_min()}) {
        uint8_t buf[8];
        utilPackREAL64(buf, value);
        double back;
        utilUnpackREAL64(buf, &back);
        // The sign is checked on its own because -0.0 compares equal to 0.0.
        EXPECT_EQ(std::signbit(back), std::signbit(value));
        EXPECT_EQ(back, value);
    }
}

TEST(Pack, BytesAreCopiedAsTheyAre)
{
    const uint8_t src[] = {9, 8, 7};
    uint8_t wire[3] = {};
    EXPECT_EQ(utilPackBytes(wire, src, 3), 3);
    uint8_t dst[3] = {};
    EXPECT_EQ(utilUnpackBytes(wire, dst, 3), 3);
    EXPECT_EQ(Bytes(dst, dst + 3), Bytes(src, src + 3));
    // A zero count copies nothing and returns 0.
    EXPECT_EQ(utilPackBytes(wire, src, 0), 0);
}

} // namespace

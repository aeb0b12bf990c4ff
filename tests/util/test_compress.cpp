/*
 * Tests utilDecompressINT32 on hand-made codes and on streams from encodeFirstDifferences, an
 * encoder written apart from the decoder. Every call goes through decode, which passes an
 * exact-size heap copy of the input, fills the output with a sentinel and sets errno to a nonzero
 * value. A test can then check the returned last sample, the stored samples, that errno became 0
 * or WSAEINVAL, and that nothing was written past the decoded samples.
 */
#include "util/util.h"

#include "util/first_difference_encoder.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdint>
#include <limits>
#include <memory>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Decodes from a heap block of exactly the input's size, so a read past it is caught
// by the address sanitizer.
int32_t decode(const Bytes& in, int32_t n, std::vector<int32_t>* out)
{
    std::unique_ptr<uint8_t[]> exact(new uint8_t[in.size() + (in.empty() ? 1 : 0)]);
    std::copy(in.begin(), in.end(), exact.get());
    // At least one slot, so out[0] holds a sentinel to check even when n is 0 or negative.
    out->assign(n > 0 ? n : 1, INT32_C(0x5A5A5A5A));
    errno = 12345;
    return utilDecompressINT32(out->data(), exact.get(), n, in.size());
}

struct Case {
    Bytes input;
    std::vector<int32_t> samples;
};

TEST(Decompress, DecodesCodesAndDifferences)
{
    // In the five-byte code, 0x81 gives sign 1 and magnitude bits 0, and the next bytes set bits 6
    // to 33, which wrap to 0xFFFFFFC0; negated modulo 2^32 that is 64.
    const Case cases[] = {
        {{0x02}, {1}},
        {{0x03}, {-1}},
        {{0x7E}, {63}},
        {{0x80, 0x01}, {64}},
        {{0x14, 0x03, 0x03}, {10, 9, 8}},
        // A full five-byte code: magnitude bits past bit 31 wrap away.
        {{0x81, 0xFF, 0xFF, 0xFF, 0x7F}, {64}},
    };
    for (const Case& c : cases) {
        std::vector<int32_t> out;
        const int32_t last = decode(c.input, static_cast<int32_t>(c.samples.size()), &out);
        EXPECT_EQ(out, c.samples);
        EXPECT_EQ(last, c.samples.back());
        EXPECT_EQ(errno, 0);
    }
}

TEST(Decompress, RoundTripsExtremesWithWrappingDifferences)
{
    const std::vector<int32_t> samples = {std::numeric_limits<int32_t>::max(), std::numeric_limits<int32_t>::min(),
                                          0, -1, 123456789, -123456789, std::numeric_limits<int32_t>::min(), 64, 63};
    std::vector<int32_t> out;
    EXPECT_EQ(decode(encodeFirstDifferences(samples), static_cast<int32_t>(samples.size()), &out), 63);
    EXPECT_EQ(out, samples);
    EXPECT_EQ(errno, 0);
}

struct BadCase {
    const char* why;
    Bytes input;
    int32_t n;
    std::vector<int32_t> written;  // whole samples decoded before the fault
};

TEST(Decompress, StopsAtTheEndOfItsInput)
{
    const BadCase cases[] = {
        {"fewer codes than samples", {0x02, 0x02}, 3, {1, 2}},
        {"a code cut short", {0x02, 0x80}, 2, {1}},
        {"a code longer than five bytes", {0x02, 0x81, 0x80, 0x80, 0x80, 0x80, 0x00}, 2, {1}},
        {"no input at all", {}, 1, {}},
        {"a negative count", {0x02}, -1, {}},
    };
    for (const BadCase& c : cases) {
        std::vector<int32_t> out;
        EXPECT_EQ(decode(c.input, c.n, &out), 0) << c.why;
        EXPECT_EQ(errno, WSAEINVAL) << c.why;
        for (size_t i = 0; i < c.written.size(); ++i)
            EXPECT_EQ(out[i], c.written[i]) << c.why;
        // The slot just after the whole samples must still hold the sentinel.
        EXPECT_EQ(out[c.written.size()], INT32_C(0x5A5A5A5A)) << c.why << ": a partial sample was stored";
    }
}

TEST(Decompress, ZeroSamplesDecodeNothing)
{
    std::vector<int32_t> out;
    EXPECT_EQ(decode({0x02}, 0, &out), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(out[0], INT32_C(0x5A5A5A5A));
}

} // namespace

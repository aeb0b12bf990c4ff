// The Vorn-side utility pieces: bounded 16- and 32-bit first-difference decoding, the
// host's order word, the time formatter's buffer and the library log.
#include "vask_fixture.h"

#include <algorithm>
#include <cerrno>
#include <thread>

#include "util/first_difference_encoder.h"

namespace {

struct Case16 {
    Bytes input;
    std::vector<int16_t> samples;
};

TEST(Decompress16, DecodesCodesAndWrapsIn16Bits)
{
    const Case16 cases[] = {
        {{0x0A, 0x07}, {5, 2}},
        {{0xC8, 0x01}, {100}},
        // From 32767 a difference of 1 wraps to -32768.
        {encodeFirstDifferences({32767, 32768}), {32767, -32768}},
        // Magnitude bits above 16 are dropped: 65536 + 3 decodes as 3.
        {encodeFirstDifferences({65539}), {3}},
        {encodeFirstDifferences({-300, 300, -32768, 0}), {-300, 300, -32768, 0}},
    };
    for (const Case16& c : cases) {
        auto in = exactCopy(c.input);
        std::vector<int16_t> out(c.samples.size());
        errno = 12345;
        const int16_t last = util_decompress16(out.data(), in.get(), int32_t(out.size()), c.input.size());
        EXPECT_EQ(out, c.samples);
        EXPECT_EQ(last, c.samples.back());
        EXPECT_EQ(errno, 0);
    }
}

TEST(Decompress16, StopsAtTheEndOfItsInput)
{
    // Each input ends inside the codes of the samples asked for.
    const std::pair<Bytes, int32_t> cases[] = {
        {{}, 1},
        {{0x0A}, 2},
        {{0x0A, 0x81}, 2},                          // a code cut after its first byte
        {{0x81, 0x81, 0x81, 0x81, 0x81, 0x01}, 1},  // a code of six bytes
    };
    for (const auto& [input, count] : cases) {
        auto in = exactCopy(input);
        std::vector<int16_t> out(size_t(count), 77);
        EXPECT_EQ(util_decompress16(out.data(), in.get(), count, input.size()), 0);
        EXPECT_EQ(errno, WSAEINVAL);
    }
    int16_t none = 0;
    EXPECT_EQ(util_decompress16(&none, nullptr, 0, 0), 0);
    EXPECT_EQ(errno, 0);
    EXPECT_EQ(util_decompress16(&none, nullptr, -1, 0), 0);
    EXPECT_EQ(errno, WSAEINVAL);
}

TEST(Decompress16, ThreadsDecodingAtOnceEachGetTheirOwnSamples)
{
    // The Vorn display and tap each decode on a thread of their own; two streams decoded
    // at the same time must not see each other's samples.
    auto decodeRepeatedly = [](int16_t base, bool* allRight) {
        std::vector<int32_t> values(4096);
        for (size_t i = 0; i < values.size(); ++i)
            values[i] = base + int32_t(i % 100);
        const Bytes stream = encodeFirstDifferences(values);
        auto in = exactCopy(stream);
        std::vector<int16_t> out(values.size());
        *allRight = true;
        for (int round = 0; round < 300 && *allRight; ++round) {
            util_decompress16(out.data(), in.get(), int32_t(out.size()), stream.size());
            *allRight = std::equal(out.begin(), out.end(), values.begin());
        }
    };
    bool firstRight = false;
    bool secondRight = false;
    std::thread first(decodeRepeatedly, int16_t(1000), &firstRight);
    std::thread second(decodeRepeatedly, int16_t(-1000), &secondRight);
    first.join();
    second.join();
    EXPECT_TRUE(firstRight);
    EXPECT_TRUE(secondRight);
}

TEST(Decompress32, IsBoundedByItsInput)
{
    const Bytes stream = encodeFirstDifferences({100000, -7, 42});
    auto in = exactCopy(stream);
    std::vector<int32_t> out(3);
    EXPECT_EQ(util_decompress32(out.data(), in.get(), 3, stream.size()), 42);
    EXPECT_EQ(out, (std::vector<int32_t>{100000, -7, 42}));
    EXPECT_EQ(util_decompress32(out.data(), in.get(), 4, stream.size()), 0);
    EXPECT_EQ(errno, WSAEINVAL);
}

TEST(Order, IsTheLittleEndianWordOnThisHost)
{
    EXPECT_EQ(util_order(), VASK_LITTLE_ENDIAN);
}

TEST(Dttostr, ReturnsOneBufferHoldingTheLastText)
{
    const char* first = util_dttostr(1117024496.789, 0);
    const char* second = util_dttostr(0.0, 4);
    EXPECT_EQ(first, second);
    EXPECT_STREQ(second, "1970001");
}

TEST(Log, DeliversFormattedTextOnlyToASink)
{
    loggedLines().clear();
    util_logsink(nullptr);
    util_log(UTIL_LOG_ERROR, "%s: %d", "nowhere", 1);
    EXPECT_TRUE(loggedLines().empty());
    util_logsink(captureLog);
    util_log(UTIL_LOG_WARNING, "%s: %d", "here", 2);
    util_logsink(nullptr);
    ASSERT_EQ(loggedLines().size(), 1u);
    EXPECT_EQ(loggedLines()[0].level, UTIL_LOG_WARNING);
    EXPECT_EQ(loggedLines()[0].text, "here: 2");
}

}  // namespace

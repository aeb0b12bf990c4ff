/*
 * Tests the in-place byte-order reversal of arrays of 16-, 32- and 64-bit words. The cases include
 * counts that cover only part of the buffer or none of it.
 */
#include "util/util.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Copies the bytes into an aligned word array, lets swap reverse count words in place and copies
// the result back, so expectations can be written byte by byte. in.size() must be a multiple of
// sizeof(Word).
template <typename Word, typename Swap>
Bytes swapped(const Bytes& in, long count, Swap swap)
{
    std::vector<Word> words(in.size() / sizeof(Word));
    std::memcpy(words.data(), in.data(), in.size());
    swap(words.data(), count);
    Bytes out(in.size());
    std::memcpy(out.data(), words.data(), in.size());
    return out;
}

TEST(Swap, ReversesTheBytesOfEachWord)
{
    const Bytes eight = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    EXPECT_EQ(swapped<uint16_t>(eight, 4, utilSwapUINT16), (Bytes{0x22, 0x11, 0x44, 0x33, 0x66, 0x55, 0x88, 0x77}));
    EXPECT_EQ(swapped<uint32_t>(eight, 2, utilSwapUINT32), (Bytes{0x44, 0x33, 0x22, 0x11, 0x88, 0x77, 0x66, 0x55}));
    EXPECT_EQ(swapped<uint64_t>(eight, 1, utilSwapUINT64), (Bytes{0x88, 0x77, 0x66, 0x55, 0x44, 0x33, 0x22, 0x11}));
}

TEST(Swap, TouchesOnlyTheCountedWords)
{
    const Bytes eight = {0x11, 0x22, 0x33, 0x44, 0x55, 0x66, 0x77, 0x88};
    // Only the first 32-bit word is reversed, and the second keeps its byte order.
    EXPECT_EQ(swapped<uint32_t>(eight, 1, utilSwapUINT32), (Bytes{0x44, 0x33, 0x22, 0x11, 0x55, 0x66, 0x77, 0x88}));
    // Zero and negative counts leave the buffer as it was.
    for (long count : {0L, -1L}) {
        EXPECT_EQ(swapped<uint16_t>(eight, count, utilSwapUINT16), eight);
        EXPECT_EQ(swapped<uint32_t>(eight, count, utilSwapUINT32), eight);
        EXPECT_EQ(swapped<uint64_t>(eight, count, utilSwapUINT64), eight);
    }
}

} // namespace

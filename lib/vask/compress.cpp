/*
 * Expands a stream of variable-length sign-and-magnitude codes into 16-bit samples. Each code is
 * the difference from the previous sample, and the samples are built up as a running sum. The
 * 32-bit form is handed to utilDecompressINT32. errno carries the outcome: 0 on success, WSAEINVAL
 * on a negative count or on a stream that ends early.
 */
#include "vask/vask_util.h"

#include <cerrno>

#include "util/util.h"

namespace {

constexpr int kMaxCodeBytes = 5;
constexpr uint8_t kMoreBytes = 0x80;

// One sign-and-magnitude code at in[*pos], kept to its low 16 bits.  false when the
// input ends inside the code or the code runs past kMaxCodeBytes bytes.
bool decodeCode16(const uint8_t* in, size_t byteCount, size_t* pos, uint16_t* value)
{
    size_t p = *pos;
    if (p >= byteCount)
        return false;
    uint8_t byte = in[p++];
    const bool negative = (byte & 1) != 0;
    uint32_t magnitude = (byte >> 1) & 0x3F;
    // The first byte holds the sign in bit 0 and six magnitude bits. Each further byte adds seven
    // bits above them, so 0x85 0x02 gives 2 | 2<<6 = 130, which the sign makes -130.
    for (int shift = 6, used = 1; byte & kMoreBytes; shift += 7, ++used) {
        if (used == kMaxCodeBytes || p >= byteCount)
            return false;
        byte = in[p++];
        magnitude |= static_cast<uint32_t>(byte & 0x7F) << shift;
    }
    *pos = p;
    *value = static_cast<uint16_t>(negative ? 0u - magnitude : magnitude);
    return true;
}

}  // namespace

int32_t util_decompress32(int32_t* output, const uint8_t* input, int32_t count, size_t byteCount)
{
    return utilDecompressINT32(output, input, count, byteCount);
}

int16_t util_decompress16(int16_t* output, const uint8_t* input, int32_t count, size_t byteCount)
{
    if (count < 0) {
        errno = WSAEINVAL;
        return 0;
    }
    size_t pos = 0;
    uint16_t sample = 0;
    for (int32_t i = 0; i < count; ++i) {
        uint16_t diff;
        if (!decodeCode16(input, byteCount, &pos, &diff)) {
            errno = WSAEINVAL;
            return 0;
        }
        sample = static_cast<uint16_t>(sample + diff);
        output[i] = static_cast<int16_t>(sample);
    }
    errno = 0;
    return static_cast<int16_t>(sample);
}

#include "util/util.h"

#include <cerrno>

namespace {

constexpr int kMaxCodeBytes = 5;
constexpr uint8_t kMoreBytes = 0x80;

// Decodes one sign-and-magnitude code at in[*pos], advancing *pos.  false when the
// input ends inside the code or the code runs past kMaxCodeBytes bytes.  Magnitude
// bits beyond bit 31 wrap away, as the 32-bit decoders of the servers do.
inline bool decodeCode(const uint8_t* in, size_t byteCount, size_t* pos, uint32_t* value)
{
    size_t p = *pos;
    if (p >= byteCount)
        return false;
    uint8_t byte = in[p++];
    const bool negative = (byte & 1) != 0;
    uint32_t magnitude = (byte >> 1) & 0x3F;
    for (int shift = 6, used = 1; byte & kMoreBytes; shift += 7, ++used) {
        if (used == kMaxCodeBytes || p >= byteCount)
            return false;
        byte = in[p++];
        magnitude |= static_cast<uint32_t>(byte & 0x7F) << shift;
    }
    *pos = p;
    *value = negative ? 0u - magnitude : magnitude;
    return true;
}

} // namespace

int32_t utilDecompressINT32(int32_t* output, const uint8_t* input, int32_t n, size_t byteCount)
{
    if (n < 0) {
        errno = WSAEINVAL;
        return 0;
    }
    size_t pos = 0;
    uint32_t sample = 0;
    for (int32_t i = 0; i < n; ++i) {
        uint32_t diff;
        if (!decodeCode(input, byteCount, &pos, &diff)) {
            errno = WSAEINVAL;
            return 0;
        }
        // Unsigned addition wraps the way the stream's 32-bit differences expect.
        sample += diff;
        output[i] = static_cast<int32_t>(sample);
    }
    errno = 0;
    return static_cast<int32_t>(sample);
}

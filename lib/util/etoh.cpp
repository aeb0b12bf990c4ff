// Big-endian wire values to host values.
#include "util/util.h"

#include <bit>

namespace {

// Folds the bytes in most significant first, so 00 00 01 02 gives 258.
uint64_t readBigEndian(const uint8_t* in, int bytes)
{
    uint64_t value = 0;
    for (int i = 0; i < bytes; ++i)
        value = (value << 8) | in[i];
    return value;
}

} // namespace

// Like each unpacker here, it returns the number of bytes consumed, so callers advance a cursor
// with p += the result.
int utilUnpackUINT16(const uint8_t* in, uint16_t* value)
{
    *value = static_cast<uint16_t>(readBigEndian(in, 2));
    return 2;
}

int utilUnpackUINT32(const uint8_t* in, uint32_t* value)
{
    *value = static_cast<uint32_t>(readBigEndian(in, 4));
    return 4;
}

int utilUnpackUINT64(const uint8_t* in, uint64_t* value)
{
    *value = readBigEndian(in, 8);
    return 8;
}

// The 32 bits are reinterpreted, not converted: 3F 80 00 00 gives 1.0f.
int utilUnpackREAL32(const uint8_t* in, float* value)
{
    *value = std::bit_cast<float>(static_cast<uint32_t>(readBigEndian(in, 4)));
    return 4;
}

int utilUnpackREAL64(const uint8_t* in, double* value)
{
    *value = std::bit_cast<double>(readBigEndian(in, 8));
    return 8;
}

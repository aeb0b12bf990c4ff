// Host values to the big-endian wire order.
#include "util/util.h"

#include <bit>

// Stores the low byte last, so 258 becomes 00 00 01 02. Returns 4 so callers can advance their
// cursor.
int utilPackUINT32(uint8_t* out, uint32_t value)
{
    for (int i = 3; i >= 0; --i, value >>= 8)
        out[i] = static_cast<uint8_t>(value);
    return 4;
}

int utilPackUINT64(uint8_t* out, uint64_t value)
{
    for (int i = 7; i >= 0; --i, value >>= 8)
        out[i] = static_cast<uint8_t>(value);
    return 8;
}

// Writes the raw bits of value in big-endian order, the reverse of utilUnpackREAL64.
int utilPackREAL64(uint8_t* out, double value)
{
    return utilPackUINT64(out, std::bit_cast<uint64_t>(value));
}

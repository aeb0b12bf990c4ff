/*
 * Copies a fixed four-byte pattern into a native word, so its value reveals host byte order.
 */
#include "vornutil/vornutil.h"

#include <cstring>

uint32_t util_order()
{
    static const uint8_t bytes[4] = {0x76, 0x54, 0x32, 0x10};
    uint32_t word;
    std::memcpy(&word, bytes, sizeof word);
    return word;
}

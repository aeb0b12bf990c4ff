/*
 * Copies count bytes into or out of a buffer and returns count so a caller can advance a cursor; a
 * count of zero or less copies nothing.
 */
#include "util/util.h"

#include <cstring>

int utilPackBytes(uint8_t* out, const void* src, int count)
{
    if (count > 0)
        std::memcpy(out, src, static_cast<size_t>(count));
    return count;
}

int utilUnpackBytes(const uint8_t* in, void* dst, int count)
{
    if (count > 0)
        std::memcpy(dst, in, static_cast<size_t>(count));
    return count;
}

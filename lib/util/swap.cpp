#include "util/util.h"

// Each width is swapped on its own words: viewing a 32-bit array through 16-bit
// pointers would break the aliasing rules the optimiser relies on.

void utilSwapUINT16(uint16_t* words, long count)
{
    for (long i = 0; i < count; ++i)
        words[i] = __builtin_bswap16(words[i]);
}

void utilSwapUINT32(uint32_t* words, long count)
{
    for (long i = 0; i < count; ++i)
        words[i] = __builtin_bswap32(words[i]);
}

void utilSwapUINT64(uint64_t* words, long count)
{
    for (long i = 0; i < count; ++i)
        words[i] = __builtin_bswap64(words[i]);
}

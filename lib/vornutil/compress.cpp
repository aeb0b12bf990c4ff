#include "vornutil/vornutil.h"

#include <cerrno>
#include <vector>

#include "util/util.h"

int32_t util_decompress32(int32_t* output, const uint8_t* input, int32_t count, size_t byteCount)
{
    return utilDecompressINT32(output, input, count, byteCount);
}

int16_t util_decompress16(int16_t* output, const uint8_t* input, int32_t count, size_t byteCount)
{
    // The 16-bit stream is the 32-bit one kept to its low 16 bits: magnitudes and sums
    // wrap alike in both widths.  The wide samples go through an area of the calling
    // thread's own, grown to the largest count it asked for, so that threads decoding
    // at the same time never write into each other's samples.
    thread_local std::vector<int32_t> wide;
    if (count > 0 && wide.size() < static_cast<size_t>(count))
        wide.resize(static_cast<size_t>(count));
    const int32_t last = utilDecompressINT32(wide.data(), input, count, byteCount);
    if (errno != 0)
        return 0;
    for (int32_t i = 0; i < count; ++i)
        output[i] = static_cast<int16_t>(wide[static_cast<size_t>(i)]);
    return static_cast<int16_t>(last);
}

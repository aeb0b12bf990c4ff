// Feeds arbitrary bytes to the first-difference decoder: whatever a server sends, the
// decoder must stay inside its input and output and report a short stream.
#include "util/util.h"

#include <cerrno>
#include <cstdlib>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    // The first two bytes choose the sample count, so counts both below and above the
    // number of codes in the rest are tried.
    const int32_t n = ((data[0] << 8 | data[1]) & 0x0FFF) - 16;
    data += 2;
    size -= 2;
    std::vector<int32_t> output(n > 0 ? static_cast<size_t>(n) : 0);
    // An exact heap copy makes any read past the input visible to the sanitizer.
    std::vector<uint8_t> input(data, data + size);
    const int32_t last = utilDecompressINT32(output.data(), input.data(), n, input.size());
    if (errno == 0 && n > 0 && last != output[static_cast<size_t>(n) - 1])
        std::abort();
    if (errno != 0 && (errno != WSAEINVAL || last != 0))
        std::abort();
    return 0;
}

/*
 * Looks up a datatype code in a fixed table and returns its word size in bytes, or -1 for a null
 * or unlisted code.
 */
#include "util/cssio.h"

#include <cstring>

namespace {

struct WordSize {
    const char* code;
    int bytes;
};

constexpr WordSize kWordSizes[] = {
    {"a0", 12}, {"b0", 15}, {"c0", 24}, {"t4", 4}, {"t8", 8}, {"s4", 4},
    {"s2", 2},  {"f4", 4},  {"f8", 8},  {"i4", 4}, {"i2", 2}, {"g2", 2},
};

} // namespace

int cssioWordSize(const char* code)
{
    if (code == nullptr)
        return -1;
    // Matching uses strcmp on the whole string, so case counts and a longer code such as "s4x"
    // finds nothing.
    for (const WordSize& w : kWordSizes)
        if (std::strcmp(code, w.code) == 0)
            return w.bytes;
    return -1;
}

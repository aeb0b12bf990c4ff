// Big-endian numbers as the wire protocols carry them, written and read by the tests
// and the test server on their own, so that a fault in the libraries' packers cannot
// hide behind the same fault on the other side.
#pragma once

#include <cstdint>
#include <cstring>
#include <vector>

// Appends the low n bytes of v, the most significant first.
inline void appendBe(std::vector<uint8_t>& out, uint64_t v, int n)
{
    for (int i = n - 1; i >= 0; --i)
        out.push_back(uint8_t(v >> (8 * i)));
}

inline void appendBeDouble(std::vector<uint8_t>& out, double d)
{
    uint64_t bits;
    std::memcpy(&bits, &d, 8);
    appendBe(out, bits, 8);
}

inline uint32_t readBe32(const uint8_t* p)
{
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

inline double readBeDouble(const uint8_t* p)
{
    uint64_t bits = uint64_t(readBe32(p)) << 32 | readBe32(p + 4);
    double d;
    std::memcpy(&d, &bits, 8);
    return d;
}

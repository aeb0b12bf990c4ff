// An encoder for the first-difference sample stream, written from the format rather
// than from the decoder, so tests and benchmarks check the decoder independently:
// per sample the difference to the previous one (32-bit wrapping), as sign in bit 0
// and six magnitude bits in the first byte, seven in each further byte, bit 7 of a
// byte marking that another follows.
#pragma once

#include <cstdint>
#include <vector>

inline std::vector<uint8_t> encodeFirstDifferences(const std::vector<int32_t>& samples)
{
    std::vector<uint8_t> out;
    out.reserve(samples.size() * 2);
    uint32_t previous = 0;
    for (int32_t sample : samples) {
        const auto diff = static_cast<int32_t>(static_cast<uint32_t>(sample) - previous);
        previous = static_cast<uint32_t>(sample);
        uint64_t magnitude = static_cast<uint64_t>(diff < 0 ? -static_cast<int64_t>(diff) : diff);
        auto byte = static_cast<uint8_t>(((magnitude & 0x3F) << 1) | (diff < 0 ? 1 : 0));
        for (magnitude >>= 6; magnitude != 0; magnitude >>= 7) {
            out.push_back(byte | 0x80);
            byte = static_cast<uint8_t>(magnitude & 0x7F);
        }
        out.push_back(byte);
    }
    return out;
}

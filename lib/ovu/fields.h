// Fields of Ovu headers, read at their offsets: big-endian 16-bit words and single
// signed bytes.  The callers have checked the record's length.
#pragma once

#include <cstdint>

inline int16_t ovuWord(const uint8_t* record, int offset)
{
    return static_cast<int16_t>(record[offset] << 8 | record[offset + 1]);
}

inline int16_t ovuByte(const uint8_t* record, int offset)
{
    return static_cast<int8_t>(record[offset]);
}

// CSS 3.0 datatype codes: the two-character code of a sample layout and the bytes one
// sample of a code takes.
#pragma once

#include <cstdint>

// Byte-order words of sample data.
inline constexpr uint32_t CSSIO_BIG_ENDIAN = 0x76543210u;
inline constexpr uint32_t CSSIO_LITTLE_ENDIAN = 0x10325476u;

// The code for samples of size bytes in byte order `order`, integers when `integer` is
// not 0, else floating point: "s2"/"s4" big-endian and "i2"/"i4" little-endian
// integers, "t4"/"f4" big/little-endian 4-byte floats, "-" for anything else.
// Never NULL; the text is constant.
const char* cssioDatatype(int size, uint32_t order, int integer);

// Bytes per sample of code (compared exactly, case matters), -1 for an unknown code
// or NULL.
int cssioWordSize(const char* code);

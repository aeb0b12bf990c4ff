// The utility pieces that only the Vorn-side libraries carry: the levelled library
// log, the host's byte-order word, bounded first-difference decoders into 32-bit and
// 16-bit samples, and a time formatter with a buffer of its own.  The Vask client and
// the Ovu record library both rest on them.
#pragma once

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Levels of util_log.
enum : int { UTIL_LOG_ERROR = 1, UTIL_LOG_WARNING = 2, UTIL_LOG_DETAIL = 3 };

// Where util_log delivers a formatted message; NULL (the default) delivers nothing.
using UtilLogSink = void (*)(int level, const char* message);

// Sets the sink of util_log; NULL turns the log off again.  No program of the suite
// sets one, so the log writes nothing there; tests and tools read it through a sink.
void util_logsink(UtilLogSink sink);

// Formats a message printf-style and hands it to the sink.  Without a sink it returns
// at once, formatting nothing.
void util_log(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));
void util_vlog(int level, const char* format, va_list args);

// The host's byte-order word: the bytes 0x76 0x54 0x32 0x10 read back as one native
// word, so 0x10325476 on a little-endian host and 0x76543210 on a big-endian one.
// Compared with the order word of a channel or record to decide whether to swap.
uint32_t util_order();

// Decodes count samples of a first-difference stream of byteCount bytes into output
// (room for count samples).  Returns the last sample with errno 0.  A stream that ends
// before count codes, or a code longer than 5 bytes, stops the decoding with errno
// 10022 and result 0.  A count of 0 decodes nothing; a negative count is refused
// (10022).  Never reads past input[byteCount - 1].
int32_t util_decompress32(int32_t* output, const uint8_t* input, int32_t count, size_t byteCount);

// The same stream into 16-bit samples: magnitudes and sums keep their low 16 bits
// (sums wrap modulo 65536).  Same results and errors as util_decompress32.
int16_t util_decompress16(int16_t* output, const uint8_t* input, int32_t count, size_t byteCount);

// Formats an epoch time with utilDttostr in the given layout into one process-wide
// buffer of 26 bytes and returns it; the next call overwrites it.
const char* util_dttostr(double time, int layout);

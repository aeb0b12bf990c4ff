// Revision-10 packets of the Ovu network: their types, the TS (time-series) header
// and the expansion of compressed TS packets.
#pragma once

#include <cstdint>

inline constexpr int32_t OVU10_TSHDR_LEN = 64;
inline constexpr int32_t OVU10_MAXSAMP = 512;  // samples of one TS packet

// Packet types of ovu10_type.
enum : int {
    OVU10_NONE = 0,
    OVU10_TS = 1,      // "TS": time series
    OVU10_CA = 2,      // "CA"
    OVU10_CF = 4,      // "CF"
    OVU10_LM = 8,      // "LM"
    OVU10_I = 0x8000,  // 'I' and its complement
};

// The TS header: a 50-byte common header, then the stream's fields.
struct OVU10_TSHDR {
    int32_t subformat;  // byte 3: 0 or 1, the layout of the time information
    int32_t unit;       // 16 bits at byte 4
    char stream[7];     // 6 characters at byte 50, NUL-terminated
    uint16_t nsamp;     // 16 bits at byte 58, unsigned
    int16_t factor;     // sample-rate factor at byte 60
    int16_t mult;       // sample-rate multiplier at byte 62
};

// The type of a packet of length bytes; OVU10_NONE for one too short for its type.
int ovu10_type(const uint8_t* packet, int32_t length);

// Reads the TS header of a packet of length bytes.  Returns OVU10_TSHDR_LEN for a TS
// packet that holds its header, 0 for anything else.
int ovu10_unpack_tshdr(const uint8_t* packet, int32_t length, OVU10_TSHDR* header);

// The revision-10 half of ovu_decompress (ovu.h): expands a compressed TS packet of
// *nbyte bytes into its header and *nsamp 32-bit samples in network order.
const uint8_t* ovu10_decompress(int32_t* comp, int32_t* nbyte, const uint8_t* record);

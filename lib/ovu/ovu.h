// Ovu: the data-logger records of the Ovu network that ovu waveform packets carry.
//
// Records of revisions 1 to 9 are 1024 bytes, a header followed by samples; revision
// 10 sends packets of its own kinds (ovu10.h).  The library tells record types apart,
// decodes data headers and expands records whose samples arrived first-difference
// compressed.  Every function takes the length of the record it reads and reads
// nothing past it.  Decompressed records live in process-wide buffers, so one thread
// at a time uses the library.
#pragma once

#include <cstdint>
#include <cstdio>

inline constexpr int32_t OVU_RECLEN = 1024;  // record length of revisions 1 to 9

// Record types of ovu_rtype.
enum : int {
    OVU_RTYPE_NONE = 0,          // not a type the revision knows
    OVU_RTYPE_DATA = 2,          // a data record
    OVU_RTYPE_DUMP_LABEL = 1024, // tape labels: "tapedmp", "cartdmp"
    OVU_RTYPE_ORIGIN_LABEL = 2048, // "Soviet", "NORA/OVU OME"
    OVU_RTYPE_END_LABEL = 4096,  // "*** END"
    OVU_RTYPE_CORRUPT = 0xFFFF,  // type byte and its complement disagree
};

// Byte-order words of record samples: revision 1 is little-endian, later ones big.
inline constexpr uint32_t OVU_ORDER_REV1 = 0x10325476;
inline constexpr uint32_t OVU_ORDER_BIG = 0x76543210;

// A decoded data header, as far as the suite reads it.
struct OVU_DHEAD {
    int32_t revision;
    uint32_t order;   // byte order of the record's samples
    int32_t wrdsiz;   // bytes per sample, 2 or 4
    int16_t nsamp;
    int16_t format, chan, filt, stream;  // the header's codes as read
};

// The type of a record of length bytes: by the type byte for revisions 1 to 4, by the
// type byte and its complement from revision 5 on, by the label text for revision 0
// or less.  A record shorter than its header (12 bytes for a label) is
// OVU_RTYPE_NONE.
int ovu_rtype(const uint8_t* record, int32_t length, int revision);

// Decodes the data header of a record of length bytes into header.  0, or the
// negative result of the revision's decoder (-101 also for a record shorter than its
// header); -301 for a revision outside 1 to 9.  database stands for a station
// channel map the suite never loads; pass NULL.  Some failures write a line to the
// stream of ovu_errstream.
int ovudb_dhead(const void* database, OVU_DHEAD* header, const uint8_t* record, int32_t length, int revision);

// Header and data lengths of a revision's records: 64 and 960 below revision 5,
// 60 and 960 from it on.
void ovu_dhlen(int revision, int* hlen, int* dlen);

// Expands a record of *nbyte bytes whose samples arrived compressed (*comp not 0).
// Returns the expanded record in a process-wide buffer that the next call reuses,
// with *nbyte its length and *comp 0: for revisions 1 to 9 a 1024-byte record with
// the header as received and the samples in the record's own byte order, for
// revision 10 a TS packet with 32-bit samples in network order.  With *comp 0 the
// record itself comes back unchanged.  NULL when the record cannot be expanded;
// *comp and *nbyte stay as they were then.
const uint8_t* ovu_decompress(int revision, int32_t* comp, int32_t* nbyte, const uint8_t* record);

// Where the header checks write their lines: the standard error stream by default
// (NULL restores it).
void ovu_errstream(FILE* stream);
FILE* ovu_errstream();

// The revision 1 to 9 half of ovu_decompress.
const uint8_t* ovuN_decompress(int revision, int32_t* comp, int32_t* nbyte, const uint8_t* record);

// The per-revision data-header decoders behind ovudb_dhead.  Each reads a record
// that holds at least its revision's header, fills the header's codes, word size and
// sample count, and returns 0 or its negative check result.
#pragma once

#include "ovu/ovu.h"

int dbdhead_rev1(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev2(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev3(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev4(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev5(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev6(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev7(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev8(OVU_DHEAD* header, const uint8_t* record);
int dbdhead_rev9(OVU_DHEAD* header, const uint8_t* record);

// Word size from the format bits of revisions 5 and later: 4 when bit 3 is set,
// otherwise 2 when bit 0 is set, else 4.
inline int32_t ovuFormatWordSize(int16_t format)
{
    if (format & 0x0008)
        return 4;
    return (format & 0x0001) ? 2 : 4;
}

// Bit 3 set with bit 0 clear: a format no logger writes.
inline bool ovuFormatInconsistent(int16_t format)
{
    return (format & 0x0008) && !(format & 0x0001);
}

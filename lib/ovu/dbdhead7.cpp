/*
 * Decodes revision 7 headers, and revisions 8 and 9 through them. A layout word at 24 must be 2 or
 * 3; then the revision 5 fields are checked with wider channel and filter ranges. An inconsistent
 * format is also printed to the library's error stream.
 */
#include "ovu/dbdhead.h"
#include "ovu/fields.h"

#include <cstdio>

namespace {

void reportInconsistent(const OVU_DHEAD* header)
{
    // The format is printed as four hex digits of its unsigned value.
    std::fprintf(ovu_errstream(), "Inconsistent header? stream = %hd, format = 0x%04hx, chan = %hd, filt = %hd\n",
                 header->stream, static_cast<unsigned short>(header->format), header->chan, header->filt);
}

}  // namespace

int dbdhead_rev7(OVU_DHEAD* header, const uint8_t* record)
{
    const int16_t layout = ovuWord(record, 24);
    header->format = ovuWord(record, 34);
    header->chan = ovuWord(record, 36);
    header->filt = ovuWord(record, 38);
    header->nsamp = ovuWord(record, 40);
    header->stream = ovuWord(record, 56);
    // Every field is read before the checks, so the header holds the record's values even when a
    // check fails.
    if (layout != 2 && layout != 3)
        return -101;
    if (header->chan < 0 || header->chan > 24)
        return -102;
    if (header->filt < 0 || header->filt > 20)
        return -103;
    if (ovuFormatInconsistent(header->format)) {
        reportInconsistent(header);
        return -105;
    }
    if (header->stream < 0 || header->stream > 64)
        return -104;
    // Channels 22 to 24 always carry 4-byte samples.
    header->wrdsiz = header->chan >= 22 ? 4 : ovuFormatWordSize(header->format);
    return 0;
}

// Revisions 8 and 9 read exactly as revision 7.
int dbdhead_rev8(OVU_DHEAD* header, const uint8_t* record)
{
    return dbdhead_rev7(header, record);
}

int dbdhead_rev9(OVU_DHEAD* header, const uint8_t* record)
{
    return dbdhead_rev7(header, record);
}

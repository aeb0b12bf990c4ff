/*
 * Decodes revision 5 headers, and revision 6 through them. Words at 34, 36, 38, 40 and 56 are read
 * before any check, then channel, filter, format and stream are checked in that order, each with
 * its own code.
 */
#include "ovu/dbdhead.h"
#include "ovu/fields.h"

int dbdhead_rev5(OVU_DHEAD* header, const uint8_t* record)
{
    header->format = ovuWord(record, 34);
    header->chan = ovuWord(record, 36);
    header->filt = ovuWord(record, 38);
    header->nsamp = ovuWord(record, 40);
    header->stream = ovuWord(record, 56);
    if (header->chan < 0 || header->chan > 23)
        return -101;
    if (header->filt < 0 || header->filt > 4)
        return -102;
    // Format is checked before stream, so a record failing both gives -104, not -103.
    if (ovuFormatInconsistent(header->format))
        return -104;
    if (header->stream < 0 || header->stream > 64)
        return -103;
    // Format 0x0001 gives 2; 0x0009 and 0x0000 give 4.
    header->wrdsiz = ovuFormatWordSize(header->format);
    return 0;
}

// Revision 6 headers read exactly as revision 5.
int dbdhead_rev6(OVU_DHEAD* header, const uint8_t* record)
{
    return dbdhead_rev5(header, record);
}

/*
 * Decodes revision 2 headers from bytes 38, 40 and 41 and the word at 60, checking format,
 * channel, then filter.
 */
#include "ovu/dbdhead.h"
#include "ovu/fields.h"

int dbdhead_rev2(OVU_DHEAD* header, const uint8_t* record)
{
    header->format = ovuByte(record, 38);
    header->chan = ovuByte(record, 40);
    header->filt = ovuByte(record, 41);
    header->nsamp = ovuWord(record, 60);
    if (header->format != 'C' && header->format != 'I')
        return -101;
    if (header->chan < 0 || header->chan > 5)
        return -102;
    if (header->filt < 0 || header->filt > 7)
        return -103;
    // Filter 7 means 4-byte words; filters 0 to 6 mean 2.
    header->wrdsiz = header->filt == 7 ? 4 : 2;
    return 0;
}

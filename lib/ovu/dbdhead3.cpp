/*
 * Decodes revision 3 headers with no checks: every record gives 0 and 2-byte words.
 */
#include "ovu/dbdhead.h"
#include "ovu/fields.h"

int dbdhead_rev3(OVU_DHEAD* header, const uint8_t* record)
{
    header->format = ovuByte(record, 2);
    header->chan = ovuByte(record, 3);
    header->filt = ovuByte(record, 4);
    header->nsamp = ovuWord(record, 42);
    header->wrdsiz = 2;
    return 0;
}

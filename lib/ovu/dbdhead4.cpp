#include "ovu/dbdhead.h"
#include "ovu/fields.h"

// Revision 3's layout with a stream code, which chooses the word size.
int dbdhead_rev4(OVU_DHEAD* header, const uint8_t* record)
{
    dbdhead_rev3(header, record);
    header->stream = ovuByte(record, 5);
    header->wrdsiz = header->stream <= 11 ? 4 : 2;
    return 0;
}

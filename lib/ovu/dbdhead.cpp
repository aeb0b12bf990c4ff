/*
 * Decodes a data record's header by revision. ovudb_dhead checks the revision is 1 to 9 and the
 * record holds that revision's header length, then calls the decoder at index revision - 1 of the
 * table and sets the byte order. Diagnostics go to the stream set by ovu_errstream, or stderr when
 * none is set.
 */
#include "ovu/dbdhead.h"

#include <cstdio>
#include <cstring>

namespace {

using Decoder = int (*)(OVU_DHEAD*, const uint8_t*);

// Entry i decodes revision i + 1, so the order must follow the revision numbers.
const Decoder kDecoders[] = {dbdhead_rev1, dbdhead_rev2, dbdhead_rev3, dbdhead_rev4, dbdhead_rev5,
                             dbdhead_rev6, dbdhead_rev7, dbdhead_rev8, dbdhead_rev9};

FILE* g_errstream = nullptr;

}  // namespace

void ovu_errstream(FILE* stream)
{
    g_errstream = stream;
}

FILE* ovu_errstream()
{
    return g_errstream != nullptr ? g_errstream : stderr;
}

int ovudb_dhead(const void* /*database*/, OVU_DHEAD* header, const uint8_t* record, int32_t length, int revision)
{
    // Zeroing first leaves fields a decoder does not set at 0, and the revision is recorded even
    // when it is rejected.
    std::memset(header, 0, sizeof *header);
    header->revision = revision;
    if (revision < 1 || revision > 9) {
        std::fprintf(ovu_errstream(), "Error in library routine ovudb_dhead(): unsupported revision code '%d'.\n",
                     revision);
        return -301;
    }
    int hlen, dlen;
    ovu_dhlen(revision, &hlen, &dlen);
    if (length < hlen)
        return -101;
    const int result = kDecoders[revision - 1](header, record);
    // The order is set whatever the decoder returned.
    header->order = revision == 1 ? OVU_ORDER_REV1 : OVU_ORDER_BIG;
    return result;
}

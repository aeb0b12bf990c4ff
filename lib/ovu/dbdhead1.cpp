#include "ovu/dbdhead.h"

#include <cstdio>

// Revision-1 headers were never described to the suite: no record of them decodes.
int dbdhead_rev1(OVU_DHEAD* /*header*/, const uint8_t* /*record*/)
{
    std::fputs("dbdhead_rev1: not written!\n", ovu_errstream());
    return -101;
}

/*
 * Picks the header length by a revision threshold of 5; the data length is fixed.
 */
#include "ovu/ovu.h"

void ovu_dhlen(int revision, int* hlen, int* dlen)
{
    *hlen = revision < 5 ? 64 : 60;
    *dlen = 960;
}

/*
 * Checks the byte-order word first and then the size. For example, size 4, little-endian and
 * integer 0 give "f4".
 */
#include "util/cssio.h"

const char* cssioDatatype(int size, uint32_t order, int integer)
{
    const bool big = order == CSSIO_BIG_ENDIAN;
    if (!big && order != CSSIO_LITTLE_ENDIAN)
        return "-";
    if (integer) {
        if (size == 2)
            return big ? "s2" : "i2";
        if (size == 4)
            return big ? "s4" : "i4";
        return "-";
    }
    if (size == 4)
        return big ? "t4" : "f4";
    return "-";
}

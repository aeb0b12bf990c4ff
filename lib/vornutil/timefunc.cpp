/*
 * Formats a time through one static buffer that every call overwrites.
 */
#include "vornutil/vornutil.h"

#include "util/util.h"

const char* util_dttostr(double time, int layout)
{
    static char text[UTIL_DTTOSTR_BUFLEN];
    utilDttostr(time, layout, text);
    return text;
}

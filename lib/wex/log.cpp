// Messages of the Wex layer.
#include "wex/wex.h"

#include <cstdarg>

// Formats into a 1024-byte buffer, cutting longer text, and passes it to mlog through "%s", so
// percent signs in the text are not reinterpreted. With no handle or no log, nothing happens.
void wexLogMsg(WEX_HANDLE* h, int level, const char* format, ...)
{
    if (h == nullptr || h->lp == nullptr)
        return;
    char text[1024];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    mlogMsg(h->lp, level, "%s", text);
}

// Ending a connection.
#include "plen/plen.h"

#include <cerrno>

PLEN_HANDLE* plenClose(PLEN_HANDLE* ph)
{
    if (ph == nullptr)
        return nullptr;
    // Callers close on their failure paths and report the failure's errno afterwards.
    int saved = errno;
    if (ph->sd != INVALID_SOCKET) {
        sockShutdown(ph->sd);
        ph->sd = utilCloseSocket(ph->sd);
        mlogMsg(ph->lp, MLOG_DEBUG, "%s: %s: connection closed", ph->ident, "plenClose");
    }
    plenFreeHandle(ph);
    errno = saved;
    return nullptr;
}

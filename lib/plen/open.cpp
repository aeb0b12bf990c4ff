// Preparing a handle and opening a connection.
#include "plen/plen.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

const PLEN_ATTR PLEN_DEFAULT_ATTR = {
    PLEN_DEFAULT_TIMEOUT, 0, 0, PLEN_DEFAULT_RETRY_LEVEL, 1, PLEN_DEFAULT_RETRY_DELAY, nullptr, 0, nullptr, nullptr,
};

namespace {

void openTrafficLog(PLEN_HANDLE* ph, const char* path)
{
    // The attribute points at the handle's own copy, so the caller's string need not outlive the
    // handle; a failed copy leaves both null and no log.
    ph->trafficPath = strdup(path);
    ph->attr.trafficLog = ph->trafficPath;
    if (ph->trafficPath == nullptr)
        return;
    // Opened for appending in binary mode, so entries from earlier runs are kept.
    ph->traffic = fopen(ph->trafficPath, "ab");
    if (ph->traffic != nullptr)
        mlogMsg(ph->lp, MLOG_INFO, "logging traffic to %s", ph->trafficPath);
    else
        mlogMsg(ph->lp, MLOG_WARNING, "%s: fopen: %s: %s (ignored)", "plenInitHandle", ph->trafficPath,
                strerror(errno));
}

}  // namespace

void plenInitHandle(PLEN_HANDLE* ph, const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug)
{
    if (ph == nullptr)
        return;
    std::lock_guard<std::recursive_mutex> lock(ph->mutex);
    ph->attr = attr != nullptr ? *attr : PLEN_DEFAULT_ATTR;
    // Raises any smaller timeout, zero or negative included, to 30000 ms.
    if (ph->attr.timeout < PLEN_DEFAULT_TIMEOUT)
        ph->attr.timeout = PLEN_DEFAULT_TIMEOUT;
    ph->sd = INVALID_SOCKET;
    ph->port = port;
    ph->lp = lp;
    ph->debug = debug;
    ph->seqno = 0;
    ph->pid = 0;
    snprintf(ph->host, sizeof ph->host, "%s", server != nullptr ? server : "");
    ph->peerAddr[0] = '\0';
    ph->ident[0] = '\0';
    ph->traffic = nullptr;
    ph->trafficPath = nullptr;
    ph->recvPos = ph->recvEnd = 0;
    // The path is taken out and cleared before openTrafficLog runs, so attr.trafficLog ends either
    // null or the handle's own copy, never the caller's string.
    const char* path = ph->attr.trafficLog;
    ph->attr.trafficLog = nullptr;
    if (path != nullptr)
        openTrafficLog(ph, path);
}

PLEN_HANDLE* plenOpen(const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug)
{
    // A name longer than the host field would be cut and so name another host.
    if (server == nullptr || port <= 0 || strlen(server) >= PLEN_HOSTNAMELEN) {
        mlogMsg(lp, MLOG_ERR, "%s: invalid argument(s)", "plenOpen");
        errno = WSAEINVAL;
        return nullptr;
    }
    // Non-throwing new, so an allocation failure is reported through errno like every other
    // failure.
    PLEN_HANDLE* ph = new (std::nothrow) PLEN_HANDLE;
    if (ph == nullptr) {
        mlogMsg(lp, MLOG_ERR, "%s: malloc: %s", "plenOpen", strerror(ENOMEM));
        errno = WSAEINVAL;
        return nullptr;
    }
    plenInitHandle(ph, server, port, attr, lp, debug);
    if (debug > 0)
        mlogSetThreshold(lp, MLOG_DEBUG);
    // The error is saved before logging; plenClose frees the handle and restores errno itself, and
    // errno is set again afterwards.
    if (!plenConnect(ph)) {
        int error = errno;
        mlogMsg(lp, MLOG_ERR, "%s: plenConnect: %s", "plenOpen", wsaErrorText(error));
        plenClose(ph);
        errno = error;
        return nullptr;
    }
    return ph;
}

// Opening and closing a Wex handle.
#include "wex/wex.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Releases the connection, owned strings, data request, acknowledgment list and both time-series
// objects, then the handle. wexCreateHandle also uses it to unwind a handle that is only partly
// built.
void freeHandle(WEX_HANDLE* h)
{
    h->ph = plenClose(h->ph);
    free(h->server);
    free(h->trafficPath);
    wexClearDataRequest(&h->dreq);
    utilListDestroy(&h->ackList);
    wexDestroyGenericTS(h->raw);
    wexDestroyGenericTS(h->ts);
    delete h;
}

// The handle's own copy of the attributes: the caller's traffic-log path may not
// outlive the handle, which needs it again at every reconnection.  Every connection
// of the handle stops at its break flag as well as at the caller's cancel flag.
bool copyAttributes(WEX_HANDLE* h, const PLEN_ATTR* attr)
{
    // Copied by value, falling back to PLEN_DEFAULT_ATTR when attr is null.
    h->attr = attr != nullptr ? *attr : PLEN_DEFAULT_ATTR;
    h->attr.breakFlag = &h->breakFlag;
    if (h->attr.trafficLog == nullptr)
        return true;
    // A failed strdup makes handle creation fail.
    h->trafficPath = strdup(h->attr.trafficLog);
    h->attr.trafficLog = h->trafficPath;
    return h->trafficPath != nullptr;
}

}  // namespace

// Builds a handle without connecting. Every failure, including a null server or an out-of-memory
// condition, is reported as WSAEINVAL with nothing left allocated.
WEX_HANDLE* wexCreateHandle(const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug)
{
    if (server == nullptr) {
        errno = WSAEINVAL;
        return nullptr;
    }
    WEX_HANDLE* h = new (std::nothrow) WEX_HANDLE{};
    if (h == nullptr) {
        errno = WSAEINVAL;
        return nullptr;
    }
    h->lp = lp;
    h->debug = debug;
    h->port = port;
    h->decompress = 1;
    h->retryWait = WEX_RETRY_WAIT;
    h->breakFlag = 0;
    wexInitDataRequest(&h->dreq);
    utilListInit(&h->ackList);
    h->raw = wexCreateGenericTS();
    h->ts = wexCreateGenericTS();
    h->server = strdup(server);
    if (h->raw == nullptr || h->ts == nullptr || h->server == nullptr || !copyAttributes(h, attr)) {
        freeHandle(h);
        errno = WSAEINVAL;
        return nullptr;
    }
    return h;
}

WEX_HANDLE* wexOpenHandle(const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug)
{
    WEX_HANDLE* h = wexCreateHandle(server, port, attr, lp, debug);
    if (h == nullptr)
        return nullptr;
    // The connection gets the handle's own server string and attributes, so it never points at
    // caller memory that may go away.
    h->ph = plenOpen(h->server, port, &h->attr, lp, debug);
    if (h->ph == nullptr)
        return wexClose(h);
    return h;
}

// A null params uses wexInitDefaultParams, and a null server means "localhost". The log is passed
// only when logFlag is set. The reconnection settings are copied onto the handle only after the
// connection has opened.
WEX_HANDLE* wexConnect(const char* server, WEX_PARAMS* params)
{
    WEX_PARAMS defaults;
    if (params == nullptr) {
        wexInitDefaultParams(&defaults);
        params = &defaults;
    }
    MLOG* lp = params->logFlag ? &params->log : nullptr;
    WEX_HANDLE* h = wexOpenHandle(server != nullptr ? server : "localhost", params->port, &params->attr, lp,
                                  params->debug);
    if (h != nullptr) {
        h->decompress = params->decompress;
        h->retryWait = params->retryWait;
        h->maxReconnects = params->maxReconnects;
        h->onReconnect = params->onReconnect;
        h->reconnectContext = params->reconnectContext;
    }
    return h;
}

// Keeps errno across the teardown, so the error that led to closing reaches the caller. It returns
// nullptr for assignment.
WEX_HANDLE* wexClose(WEX_HANDLE* h)
{
    if (h != nullptr) {
        int saved = errno;
        freeHandle(h);
        errno = saved;
    }
    return nullptr;
}

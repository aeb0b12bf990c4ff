// Parameters, packet records and the sample interval.
#include "wex/wex.h"

#include <cerrno>
#include <cstdlib>
#include <new>

bool wexInitDefaultParams(WEX_PARAMS* params)
{
    if (params == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    params->port = WEX_DEFAULT_PORT;
    params->attr = PLEN_DEFAULT_ATTR;
    params->debug = 0;
    params->logFlag = 0;
    params->decompress = 1;
    params->retryWait = WEX_RETRY_WAIT;
    params->maxReconnects = 0;
    params->onReconnect = nullptr;
    params->reconnectContext = nullptr;
    return true;
}

// The result is positive whenever both are non-zero: factor 40 with multiplier 1 gives 0.025 s,
// factor -10 with multiplier 1 gives 10 s, and factor -10 with multiplier -2 gives 5 s.
double wexSampleInterval(int16_t factor, int16_t multiplier)
{
    double f = factor, m = multiplier;
    if (factor == 0 || multiplier == 0)
        return 0;
    if (factor > 0)
        return multiplier > 0 ? m / f : -m / f;
    return multiplier > 0 ? -f / m : f / m;
}

WEX_GENERIC_TS* wexCreateGenericTS()
{
    // Zero-filled, so capacity and keep are 0: the first CheckAllocation allocates a fresh buffer,
    // and destroying the packet frees it.
    return static_cast<WEX_GENERIC_TS*>(calloc(1, sizeof(WEX_GENERIC_TS)));
}

WEX_GENERIC_TS* wexDestroyGenericTS(WEX_GENERIC_TS* ts)
{
    if (ts == nullptr || ts->keep)
        return ts;
    // Capacity 0 means the data belongs to someone else, so only the record itself is freed.
    if (ts->capacity > 0)
        free(ts->data);
    free(ts);
    return nullptr;
}

bool CheckAllocation(WEX_GENERIC_TS* ts, uint64_t size)
{
    // Capacity is a 32-bit field, so a larger size could not be recorded.
    if (ts == nullptr || size > UINT32_MAX) {
        errno = WSAEINVAL;
        return false;
    }
    // Buffers only grow; one that is large enough is reused as it is.
    if (ts->capacity >= size)
        return true;
    // A buffer the packet does not own is never grown in place.
    uint8_t* grown = static_cast<uint8_t*>(realloc(ts->capacity > 0 ? ts->data : nullptr, size));
    if (grown == nullptr)
        return false;
    ts->data = grown;
    ts->capacity = static_cast<uint32_t>(size);
    return true;
}

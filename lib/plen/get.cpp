// Accessors of a handle's fields, read under its mutex.
#include "plen/plen.h"

#include <cerrno>

namespace {

// Shared by every getter. It rejects a null handle with errno 10022 and the getter's own missing
// value. Otherwise it reads under the recursive mutex, so a thread already holding it may call.
template <typename T, typename Get>
T locked(PLEN_HANDLE* ph, T missing, Get get)
{
    if (ph == nullptr) {
        errno = WSAEINVAL;
        return missing;
    }
    std::lock_guard<std::recursive_mutex> lock(ph->mutex);
    return get(ph);
}

}  // namespace

int32_t plenGetTimeout(PLEN_HANDLE* ph)
{
    return locked<int32_t>(ph, -1, [](PLEN_HANDLE* h) { return h->attr.timeout; });
}

int32_t plenGetRetryLevel(PLEN_HANDLE* ph)
{
    return locked<int32_t>(ph, -1, [](PLEN_HANDLE* h) { return h->attr.retryLevel; });
}

int32_t plenGetRetryDelay(PLEN_HANDLE* ph)
{
    return locked<int32_t>(ph, -1, [](PLEN_HANDLE* h) { return h->attr.retryDelay; });
}

int plenGetDebug(PLEN_HANDLE* ph)
{
    return locked<int>(ph, 0, [](PLEN_HANDLE* h) { return h->debug; });
}

const char* plenPeerIdent(PLEN_HANDLE* ph)
{
    // Returns a pointer into the handle, valid only while the handle lives.
    return locked<const char*>(ph, "NULL", [](PLEN_HANDLE* h) { return static_cast<const char*>(h->ident); });
}

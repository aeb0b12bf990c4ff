// The simple entry points: one call for a list, one to start a data request, and
// the list exchange they share.
#include "wex/wex_internal.h"

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

namespace {

// Sets errno and returns false, for one-line failure returns.
bool fail(int error)
{
    errno = error;
    return false;
}

// Same for the frame handler's -1 result.
int failFrame(int error)
{
    errno = error;
    return -1;
}

// Takes one list frame.  1 = go on, 0 = the end, -1 = failed (errno set).
int takeListFrame(const PLEN_FRAME& f, UTIL_LIST* list, const WexListKind& kind, bool* record)
{
    *record = false;
    switch (f.type) {
    case WEX_TYPE_END:
        // The end frame turns the list into an array view; if that fails, the list counts as
        // failed.
        return utilListSetArrayView(list) ? 0 : -1;
    case PLEN_TYPE_ALERT:
        // Alerts and refusals end the list with distinct errors: WSAECONNABORTED and
        // WSAEOPNOTSUPP.
        return failFrame(WSAECONNABORTED);
    case PLEN_TYPE_REFUSED:
        return failFrame(WSAEOPNOTSUPP);
    default:
        break;
    }
    // Frames of any other type, such as heartbeats, are skipped and do not count as records.
    if (f.type != kind.recordType)
        return 1;
    if (f.len != static_cast<uint32_t>(kind.recordLen))
        return failFrame(WSAEINVAL);
    // The buffer is sized for the larger of the two record types, aligned to 8 and zero-filled, so
    // any bytes the unpacker does not set read as zero.
    alignas(8) uint8_t storage[sizeof(WEX_CNF) > sizeof(WEX_SOH) ? sizeof(WEX_CNF) : sizeof(WEX_SOH)] = {};
    kind.unpack(f.payload, storage);
    *record = true;
    return utilListAppend(list, storage, static_cast<int32_t>(kind.memSize)) ? 1 : -1;
}

}  // namespace

// Reads frames into list until the end frame arrives. Each frame is received into a buffer large
// enough for either record kind, but capped at kind.bufLen. The stop flag is checked before every
// receive, giving WSAEINTR.
bool wexRecvRecordList(PLEN_HANDLE* ph, UTIL_LIST* list, const WexListKind& kind)
{
    if (ph == nullptr || list == nullptr)
        return fail(WSAEINVAL);
    using Clock = std::chrono::steady_clock;
    uint8_t buf[WEX_CNF_BUFLEN > WEX_SOH_BUFLEN ? WEX_CNF_BUFLEN : WEX_SOH_BUFLEN];
    PLEN_FRAME frame{};
    auto noted = Clock::now();
    for (;;) {
        if (plenStopRequested(&ph->attr))
            return fail(WSAEINTR);
        if (!plenRecvFrame(ph, &frame, buf, kind.bufLen))
            return false;
        bool record = false;
        int more = takeListFrame(frame, list, kind, &record);
        if (more <= 0)
            return more == 0;
        // For example, with a 30000 ms timeout and a heartbeat every 10 s but no record, the third
        // heartbeat after the last record gives WSAETIMEDOUT.
        if (record)
            noted = Clock::now();
        // Heartbeats alone do not keep a list alive past the timeout.
        if (Clock::now() - noted >= std::chrono::milliseconds(plenGetTimeout(ph)))
            return fail(WSAETIMEDOUT);
    }
}

// Sends the empty request frame of this kind and collects the records into a new list. On failure
// it logs which step failed, destroys the list and returns null with that step's errno.
UTIL_LIST* wexRequestList(WEX_HANDLE* h, const WexListKind& kind)
{
    if (h == nullptr) {
        errno = WSAEINVAL;
        return nullptr;
    }
    UTIL_LIST* list = utilListCreate();
    if (list == nullptr)
        return nullptr;
    const char* failed = nullptr;
    if (!plenSendEmptyMessage(h->ph, kind.requestType))
        failed = "plenSendEmptyMessage";
    else if (!wexRecvRecordList(h->ph, list, kind))
        failed = kind.receiver;
    if (failed == nullptr)
        return list;
    // errno is saved before logging and destroying the list, then restored for the caller.
    int error = errno;
    wexLogMsg(h, MLOG_ERR, "%s: %s failed", kind.caller, failed);
    utilListDestroy(list);
    errno = error;
    return nullptr;
}

// Connects, requests one list and closes the connection before copying. The records are then
// copied into one contiguous block of count × memSize bytes, in list order. An empty list gives an
// array with count 0 and null records.
WEX_RECORD_ARRAY* wexGetList(const char* server, WEX_PARAMS* params, const WexListKind& kind)
{
    WEX_HANDLE* h = wexConnect(server, params);
    if (h == nullptr)
        return nullptr;
    UTIL_LIST* list = wexRequestList(h, kind);
    int error = errno;
    wexClose(h);
    if (list == nullptr) {
        errno = error;
        return nullptr;
    }
    auto* array = static_cast<WEX_RECORD_ARRAY*>(calloc(1, sizeof(WEX_RECORD_ARRAY)));
    void* records = list->count > 0 ? calloc(static_cast<size_t>(list->count), kind.memSize) : nullptr;
    if (array == nullptr || (list->count > 0 && records == nullptr)) {
        free(array);
        free(records);
        utilListDestroy(list);
        // A failed allocation is reported as WSAEINVAL, and everything allocated so far is freed.
        errno = WSAEINVAL;
        return nullptr;
    }
    auto* out = static_cast<uint8_t*>(records);
    for (UTIL_LIST_NODE* node = utilListFirstNode(list); node != nullptr; node = utilListNextNode(node)) {
        memcpy(out + array->count * kind.memSize, node->data, kind.memSize);
        ++array->count;
    }
    array->records = records;
    utilListDestroy(list);
    errno = 0;
    return array;
}

// Frees the record block and the array. It returns nullptr so the caller can clear its pointer.
WEX_RECORD_ARRAY* wexFreeRecordArray(WEX_RECORD_ARRAY* array)
{
    if (array != nullptr) {
        free(array->records);
        free(array);
    }
    return nullptr;
}

// Connects and sends a data request, returning the open handle once the server has acknowledged
// it. A null dreq is replaced by wexAllocDefaultDataRequest. That default request is freed before
// returning; made stays null when the caller's own request is used.
WEX_HANDLE* wexInitiateDataRequest(const char* server, WEX_PARAMS* params, const WEX_DATA_REQUEST* dreq)
{
    WEX_HANDLE* h = wexConnect(server, params);
    if (h == nullptr)
        return nullptr;
    WEX_DATA_REQUEST* made = nullptr;
    if (dreq == nullptr) {
        made = wexAllocDefaultDataRequest();
        // wexClose returns nullptr, which becomes the result.
        if (made == nullptr)
            return wexClose(h);
        dreq = made;
    }
    int status = 0;
    bool ok = wexSendDataRequest(h, dreq, &status);
    // errno is captured right after the send, before freeing and logging can change it.
    int error = errno;
    // An alert (busy, refused, shutting down) instead of the end is no acknowledgment.
    if (ok && status != 0) {
        ok = false;
        error = WSAECONNABORTED;
    }
    wexFreeDataRequest(made);
    if (ok)
        return h;
    wexLogMsg(h, MLOG_ERR, "%s: wexSendDataRequest: %s", "wexInitiateDataRequest", wsaErrorText(error));
    wexClose(h);
    errno = error;
    return nullptr;
}

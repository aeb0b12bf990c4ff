// The state-of-health list: oldest and newest sample of every stream.
#include "wex/wex_internal.h"

namespace {

// Adapts wexUnpackSoh to the untyped unpacker that WexListKind holds.
int unpackSoh(const uint8_t* in, void* record)
{
    return wexUnpackSoh(in, static_cast<WEX_SOH*>(record));
}

}  // namespace

// These fields are the caller and receiver names used in logs, the request and record frame types,
// the wire length, the receive-buffer limit, the memory size of one record and its unpacker.
const WexListKind kWexSohList = {
    "wexRequestSoh", "wexPlenRecvStreamSohList", WEX_TYPE_SOH_REQ, WEX_TYPE_SOH, WEX_SOH_LEN, WEX_SOH_BUFLEN,
    sizeof(WEX_SOH), unpackSoh,
};

// The generic record-list receiver, run with the state-of-health descriptor.
bool wexPlenRecvStreamSohList(PLEN_HANDLE* ph, UTIL_LIST* list)
{
    return wexRecvRecordList(ph, list, kWexSohList);
}

UTIL_LIST* wexRequestSoh(WEX_HANDLE* h)
{
    return wexRequestList(h, kWexSohList);
}

// Connects, fetches the list and disconnects, all in one call.
WEX_RECORD_ARRAY* wexGetSohList(const char* server, WEX_PARAMS* params)
{
    return wexGetList(server, params, kWexSohList);
}

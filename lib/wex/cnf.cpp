// The configuration list: name, sample rate and the other values of every stream.
#include "wex/wex_internal.h"

namespace {

int unpackCnf(const uint8_t* in, void* record)
{
    return wexUnpackCnf(in, static_cast<WEX_CNF*>(record));
}

}  // namespace

const WexListKind kWexCnfList = {
    "wexRequestCnf", "wexPlenRecvStreamCnfList", WEX_TYPE_CNF_REQ, WEX_TYPE_CNF, WEX_CNF_LEN, WEX_CNF_BUFLEN,
    sizeof(WEX_CNF), unpackCnf,
};

bool wexPlenRecvStreamCnfList(PLEN_HANDLE* ph, UTIL_LIST* list)
{
    return wexRecvRecordList(ph, list, kWexCnfList);
}

UTIL_LIST* wexRequestCnf(WEX_HANDLE* h)
{
    return wexRequestList(h, kWexCnfList);
}

WEX_RECORD_ARRAY* wexGetCnfList(const char* server, WEX_PARAMS* params)
{
    return wexGetList(server, params, kWexCnfList);
}

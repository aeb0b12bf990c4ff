// Helpers shared by the list modules of the Wex library; not part of its interface.
#pragma once

#include "wex/wex.h"

// What tells the state-of-health list from the configuration list.
struct WexListKind {
    const char* caller;        // "wexRequestSoh", for messages
    const char* receiver;      // "wexPlenRecvStreamSohList", for messages
    uint32_t requestType;      // the empty request frame
    uint32_t recordType;       // the frames that carry one record each
    int recordLen;             // wire size of a record; other sizes are refused
    uint32_t bufLen;           // receive buffer
    size_t memSize;            // size of a record in memory
    int (*unpack)(const uint8_t* in, void* record);
};

extern const WexListKind kWexSohList;
extern const WexListKind kWexCnfList;

// Receives record frames up to the end frame and appends the records to list.
// Stops with errno 10004 when a stop flag of the connection is set.
bool wexRecvRecordList(PLEN_HANDLE* ph, UTIL_LIST* list, const WexListKind& kind);
UTIL_LIST* wexRequestList(WEX_HANDLE* h, const WexListKind& kind);
WEX_RECORD_ARRAY* wexGetList(const char* server, WEX_PARAMS* params, const WexListKind& kind);

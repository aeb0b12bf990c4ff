// Wex: the client of the Wex data-request service, over Plen connections.
//
// A client asks a Wex server for its state-of-health and configuration lists, sends
// data requests (streams by name and time window) and reads generic time-series
// packets, which leave the library decompressed and in host byte order.  Reading
// reconnects after failures and asks again for what is still missing.
//
// Stopping: another thread stops a handle's work by setting its break flag to 1
// (wexSetBreakFlag), or the work of every connection made with a set of parameters by
// setting the cancel flag of their Plen attributes (params.attr.cancel) to any value
// but 0.  Every wait (connecting, each socket read or write, the pauses between tries)
// looks at both at least every PLEN_STOP_SLICE_MS (50) milliseconds, so the call in
// progress ends within a fraction of a second: wexReadGenericTS with status
// WEX_READ_BROKEN and errno 0, the other calls with their failure and errno 10004.
//
// Wire formats are big-endian.  Failures return false, NULL or -1 and leave a Windows
// Sockets number in errno (10004 stopped, 10022 invalid argument or unusable data,
// 10045 not supported, 10053 the server sent an alert, 10060 timed out, ...).
#pragma once

#include <atomic>
#include <cstdint>

#include "plen/plen.h"
#include "util/util.h"

inline constexpr int WEX_DEFAULT_PORT = 39136;
inline constexpr uint32_t WEX_FRAME_BUFLEN = 32768;  // payload room of a handle's frames
inline constexpr uint32_t WEX_SOH_BUFLEN = 144;
inline constexpr uint32_t WEX_CNF_BUFLEN = 160;
inline constexpr int WEX_RETRY_WAIT = 5000;  // ms after a connection error or an alert
// Failures in a row, with no packet between them, after which reading gives up.
inline constexpr int WEX_MAX_FRUITLESS_TRIES = 3;

// Wire sizes.
inline constexpr int WEX_STREAM_NAME_LEN = 12;
inline constexpr int WEX_SEQNO_LEN = 12;
inline constexpr int WEX_STREAM_REQ_LEN = 28;
inline constexpr int WEX_SOH_LEN = 48;
inline constexpr int WEX_CNF_LEN = 55;
inline constexpr int WEX_GENERIC_TS_HDR_LEN = 64;

// Frame types of the service.
enum : uint32_t {
    WEX_TYPE_END = 0,
    WEX_TYPE_SOH_REQ = 1001,
    WEX_TYPE_CNF_REQ = 1002,
    WEX_TYPE_FORMAT = 1004,
    WEX_TYPE_COMPRESS = 1005,
    WEX_TYPE_POLICY = 1006,
    WEX_TYPE_STREAM_REQ = 1007,
    WEX_TYPE_SOH = 1009,
    WEX_TYPE_CNF = 1011,
    WEX_TYPE_GENERIC_TS = 1012,
    WEX_TYPE_BEG_SEQNO = 1014,
    WEX_TYPE_END_SEQNO = 1015,
};

// Code values.
enum : uint32_t { WEX_STREAM_COMPLETE = 1, WEX_STREAM_INCOMPLETE = 2 };
enum : uint32_t { WEX_FORMAT_UNDEF = 0, WEX_FORMAT_GENERIC = 1, WEX_FORMAT_NATIVE = 2 };
enum : uint32_t {
    WEX_COMPRESS_UNDEF = 0,
    WEX_COMPRESS_NONE = 1,
    WEX_COMPRESS_FIRST_DIFF = 2,
    WEX_COMPRESS_STEIM1 = 3,
    WEX_COMPRESS_STEIM2 = 4,
};
enum : uint32_t {
    WEX_POLICY_UNDEF = 0,
    WEX_POLICY_NONE = 1,
    WEX_POLICY_MIN_GAP = 2,
    WEX_POLICY_MIN_DELAY = 3,
};
enum : uint8_t {
    WEX_INT8 = 1,
    WEX_INT16 = 2,
    WEX_INT32 = 3,
    WEX_INT64 = 4,
    WEX_REAL32 = 5,
    WEX_REAL64 = 6,
    WEX_OVU8 = 11,
    WEX_OVU10 = 12,
};

// Special times of a stream request.
inline constexpr double WEX_TIME_UNSET = -1.0;
inline constexpr double WEX_TIME_NEWEST = -3.0;
inline constexpr double WEX_TIME_NO_END = -4.0;

// Status of wexReadGenericTS.
enum : int { WEX_READ_PACKET = 0, WEX_READ_COMPLETE = 1, WEX_READ_FAILED = 2, WEX_READ_BROKEN = 3 };

// Status of wexSendDataRequest on failure (an alert leaves its code instead).
enum : int { WEX_ACK_IOERR = 3, WEX_ACK_UNEXPECTED = 10, WEX_ACK_INTERNAL = 99 };

// --- records -------------------------------------------------------------------------

// Station, channel and location, each NUL-terminated and zero-filled after it.  A
// location of two blanks is a stream without one; "*" asks the server for every value.
struct WEX_STREAM_NAME {
    char sta[8];
    char chan[4];
    char loc[3];
};

struct WEX_SEQNO {
    uint32_t signature;  // 0: not set
    uint64_t counter;
};

struct WEX_STREAM_REQUEST {
    WEX_STREAM_NAME name;
    double begin;     // epoch seconds or a special time
    double end;
    uint32_t status;  // WEX_STREAM_COMPLETE or WEX_STREAM_INCOMPLETE
};

struct WEX_SOH {
    WEX_STREAM_NAME name;
    double oldest;
    uint16_t oldestFlags;
    double newest;
    uint16_t newestFlags;
    double further;
    uint32_t counter1;
    uint32_t counter2;
};

struct WEX_CNF {
    WEX_STREAM_NAME name;
    int16_t factor;      // sample-rate factor F
    int16_t multiplier;  // sample-rate multiplier M
    float group1[4];
    float group2[4];
    char text[8];
};

// One generic time-series packet.
struct WEX_GENERIC_TS {
    WEX_STREAM_NAME name;
    int16_t factor;
    int16_t multiplier;
    double tofs;          // time of the first sample
    uint16_t tofsFlags;
    double tols;          // time of the last sample
    uint16_t tolsFlags;
    uint8_t desc[4];
    double further;
    uint32_t furtherValue;
    uint32_t nsamp;
    uint8_t compress;
    uint8_t datatype;
    uint8_t order;        // 1: the samples must be swapped to host order
    uint8_t size;         // bytes per sample
    uint32_t nbytes;      // data byte count
    uint8_t* data;
    uint32_t capacity;    // of an owned data buffer; 0 = the data is not owned
    int keep;             // set: wexDestroyGenericTS leaves the packet alone
};

struct WEX_DATA_REQUEST {
    WEX_SEQNO begSeqno;
    WEX_SEQNO endSeqno;
    uint32_t policy;
    uint32_t format;
    uint32_t compress;
    uint32_t nstreams;
    WEX_STREAM_REQUEST* streams;  // owned
};

struct WEX_RECORD_ARRAY {
    uint32_t count;
    union {
        WEX_SOH* soh;
        WEX_CNF* cnf;
        void* records;
    };
};

// Told by wexReadGenericTS, on the reading thread, just before each reconnection try:
// the server name and port the handle was opened with, and the try's number in the
// current row of tries (1 for the first after a packet, or after the call began).
// context is the caller's own pointer from the parameters.  It must return quickly
// and must not use the handle; a window shows the news through a queued call.
using WEX_RECONNECT_CALLBACK = void (*)(void* context, const char* server, int port, uint32_t attempt);

struct WEX_PARAMS {
    int port;
    PLEN_ATTR attr;
    int debug;
    int logFlag;     // not 0: log is handed to the connection and the Wex messages
    MLOG log;        // untouched by the defaults
    int decompress;  // not 0: packets are returned decompressed, in host order
    int retryWait;   // ms after a connection error or an alert (WEX_RETRY_WAIT)
    // Reconnection tries in a row after which wexReadGenericTS gives up with
    // WEX_READ_FAILED; 0 (the default) = as many as attr.maxAttempts allows (0 there:
    // without end, until a stop).  See wexReadGenericTS.
    uint32_t maxReconnects;
    WEX_RECONNECT_CALLBACK onReconnect;  // NULL (the default): nobody is told
    void* reconnectContext;              // handed to onReconnect
};

// One connection to a Wex server with what reading needs.  One thread uses a handle;
// another may only set its break flag.
struct WEX_HANDLE {
    char* server;
    int port;
    PLEN_ATTR attr;      // used again when reconnecting
    char* trafficPath;   // the handle's copy of attr.trafficLog
    MLOG* lp;
    int debug;
    PLEN_HANDLE* ph;     // NULL while disconnected
    alignas(8) uint8_t buf[WEX_FRAME_BUFLEN];
    PLEN_FRAME frame;
    WEX_DATA_REQUEST dreq;  // the active request as the server acknowledged it
    uint32_t ackType;       // frame type of the acknowledged-stream entries
    UTIL_LIST ackList;      // WEX_STREAM_REQUEST records
    WEX_GENERIC_TS* raw;    // data in buf
    WEX_GENERIC_TS* ts;     // decompressed, owns its data
    int decompress;
    int retryWait;
    uint32_t maxReconnects;              // from the parameters; 0 for wexOpenHandle
    WEX_RECONNECT_CALLBACK onReconnect;  // likewise
    void* reconnectContext;
    std::atomic<unsigned char> breakFlag;  // 1: stop (attr.breakFlag points here)
};

// --- wire forms (pack) ---------------------------------------------------------------
// Each takes the buffer position first and returns the bytes written or read; the
// caller guarantees the room.

int wexPackStreamName(uint8_t* out, const WEX_STREAM_NAME* name);
int wexUnpackStreamName(const uint8_t* in, WEX_STREAM_NAME* name);
int wexPackStreamReq(uint8_t* out, const WEX_STREAM_REQUEST* req);
int wexUnpackStreamReq(const uint8_t* in, WEX_STREAM_REQUEST* req);
int wexPackSeqno(uint8_t* out, const WEX_SEQNO* seqno);
int wexUnpackSeqno(const uint8_t* in, WEX_SEQNO* seqno);
int wexUnpackSoh(const uint8_t* in, WEX_SOH* soh);
int wexUnpackCnf(const uint8_t* in, WEX_CNF* cnf);
int wexUnpackGenericTSHDR(const uint8_t* in, WEX_GENERIC_TS* ts);

// Unpacks a time-series frame payload of len bytes: the header, then data pointing
// into the payload.  Returns 64 plus the data byte count; -1 with errno 10022 when the
// payload is shorter than a header or the data byte count does not fit in it.
int wexUnpackGenericTS(const uint8_t* payload, uint32_t len, WEX_GENERIC_TS* ts);

// --- names and codes (string, utils) -------------------------------------------------

// Parses "STA.CHAN" or "STA.CHAN.LOC" (also split at , : ; / and backslash); each
// part is cut to its width.  false for any other number of parts (errno 10022 for
// missing arguments).
bool wexParseStreamName(const char* text, WEX_STREAM_NAME* name);
// A list of the names of a "+"-joined text (NULL = "*.*.*") with its array view
// built, or NULL when a part does not parse.
UTIL_LIST* wexExpandStreamNameSpecifier(const char* text);
// true when station, channel and location are equal up to their NULs.
bool wexStreamNameMatch(const WEX_STREAM_NAME* a, const WEX_STREAM_NAME* b);
// Seconds between samples of rate factor F and multiplier M; 0 when either is 0,
// which callers take as an unknown rate.
double wexSampleInterval(int16_t factor, int16_t multiplier);
// Names of the code values ("generic", "comp", "minimal gap", "int32", ...); "?" for
// a value without one.
const char* wexFormatString(uint32_t format);
const char* wexCompressString(uint32_t compress);
const char* wexPolicyString(uint32_t policy);
const char* wexDatatypeString(uint32_t datatype);
const char* wexStreamStatusString(uint32_t status);

// --- parameters, handles and packets (open, utils) -----------------------------------

// Port 39136, the Plen defaults, debug 0, log flag 0, decompress 1, retry wait 5000,
// no bound on reconnections and no reconnection callback.  false with errno 10022 for
// NULL.
bool wexInitDefaultParams(WEX_PARAMS* params);
// An open handle to server (NULL = this machine) with params (NULL = defaults).
WEX_HANDLE* wexConnect(const char* server, WEX_PARAMS* params);
WEX_HANDLE* wexOpenHandle(const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug);
// The same handle without a connection yet (ph NULL), for a caller that supplies one.
WEX_HANDLE* wexCreateHandle(const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug);
// Closes the connection and frees the handle with everything it owns; NULL.
WEX_HANDLE* wexClose(WEX_HANDLE* h);

WEX_GENERIC_TS* wexCreateGenericTS();
// Frees the packet and its owned data and returns NULL; a kept packet is returned.
WEX_GENERIC_TS* wexDestroyGenericTS(WEX_GENERIC_TS* ts);
// true when the packet's owned buffer holds at least size bytes, growing it when
// needed (a failed growth keeps the old buffer).
bool CheckAllocation(WEX_GENERIC_TS* ts, uint64_t size);

// Formats a message and hands it to the handle's log; nothing without one.
void wexLogMsg(WEX_HANDLE* h, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// --- data requests (datreq) ----------------------------------------------------------

void wexInitDataRequest(WEX_DATA_REQUEST* dreq);
void wexClearDataRequest(WEX_DATA_REQUEST* dreq);
WEX_DATA_REQUEST* wexFreeDataRequest(WEX_DATA_REQUEST* dreq);
WEX_DATA_REQUEST* wexSetDataRequestFormat(WEX_DATA_REQUEST* dreq, uint32_t format);
WEX_DATA_REQUEST* wexSetDataRequestCompress(WEX_DATA_REQUEST* dreq, uint32_t compress);
WEX_DATA_REQUEST* AllocSimpleRequest(const char* specifier);
WEX_DATA_REQUEST* wexAllocSimpleDataRequest(double begin, double end, const char* specifier);
// Newest data of every stream, without end.
WEX_DATA_REQUEST* wexAllocDefaultDataRequest();
WEX_STREAM_REQUEST* wexFindStreamRequest(const WEX_GENERIC_TS* ts, WEX_DATA_REQUEST* dreq);
// copy gets the defaults, dreq's options and only its incomplete streams.
bool wexCopyIncompleteRequest(const WEX_DATA_REQUEST* dreq, WEX_DATA_REQUEST* copy);
bool wexPlenSendDataRequest(PLEN_HANDLE* ph, const WEX_DATA_REQUEST* dreq);
// Sends dreq and receives the acknowledgment, which becomes the active request.
// Sets *status to 0 first.  An alert ends the acknowledgment with true and its code in
// *status; failures give false with WEX_ACK_IOERR, WEX_ACK_UNEXPECTED or
// WEX_ACK_INTERNAL.
bool wexSendDataRequest(WEX_HANDLE* h, const WEX_DATA_REQUEST* dreq, int* status);

// --- reading (ts) --------------------------------------------------------------------

// The next packet with *status 0, or NULL with status WEX_READ_COMPLETE (alert 2, or
// no incomplete stream left to ask for after a reconnection), WEX_READ_FAILED or
// WEX_READ_BROKEN (a stop: the break flag, or the cancel flag of the attributes).  The
// packet belongs to the handle until the next call.
//
// A lost connection is given up, and after the retry wait a new one is opened and
// asked for the incomplete streams from where their last packets left them.  Each
// reconnection try is one connection attempt (its wait at most the Plen timeout)
// with, once connected, the re-request and its acknowledgment; onReconnect hears of
// each try first, and failed connection attempts are spaced by the retry delay of the
// attributes.  The read fails (WEX_READ_FAILED, errno the last failure's) when
//   - maxReconnects tries in a row (attr.maxAttempts when that is 0; no limit when both
//     are 0) have not brought a packet,
//   - a connection attempt fails with an error class above the retry level,
//   - WEX_MAX_FRUITLESS_TRIES failures in a row (lost connections, refused
//     re-requests, alerts) have not brought a packet, or
//   - a packet cannot be used (errno 10022 or 10045; reading on resumes after it).
// A read that fails after trying to reconnect waits the retry wait before it returns;
// the caller may call again, which starts a new row of tries.  With the default waits a server that refuses
// (maxReconnects 3) fails the read 5 + 10 + 10 + 5 = 30 s after the connection was
// lost; a server that stops answering is noticed after the Plen timeout (30 s).
WEX_GENERIC_TS* wexReadGenericTS(WEX_HANDLE* h, int* status);
// Stores value in the break flag (1 stops the handle's work, 0 lets it go on); safe
// from any thread while another reads.  A read broken off may be taken up again once
// the flag is 0: a frame it was receiving waits whole in the connection's buffer, and
// a reconnection it was making starts anew.  Returns h.
WEX_HANDLE* wexSetBreakFlag(WEX_HANDLE* h, unsigned char value);
unsigned char wexGetBreakFlag(WEX_HANDLE* h);
// Moves the packet's stream in the active request just past the packet.
void wexUpdateStreamRequest(WEX_HANDLE* h, const WEX_GENERIC_TS* ts);
// The usable form of a packet: ts itself (uncompressed, swapped in place) or out
// (decompressed); NULL with errno 10022 (bad packet) or 10045 (not supported).
WEX_GENERIC_TS* wexDecompressGenericTS(WEX_GENERIC_TS* ts, WEX_GENERIC_TS* out);

// --- lists and simple entry points (soh, cnf, ezio) ----------------------------------

bool wexPlenRecvStreamSohList(PLEN_HANDLE* ph, UTIL_LIST* list);
bool wexPlenRecvStreamCnfList(PLEN_HANDLE* ph, UTIL_LIST* list);
UTIL_LIST* wexRequestSoh(WEX_HANDLE* h);
UTIL_LIST* wexRequestCnf(WEX_HANDLE* h);
WEX_RECORD_ARRAY* wexGetSohList(const char* server, WEX_PARAMS* params);
WEX_RECORD_ARRAY* wexGetCnfList(const char* server, WEX_PARAMS* params);
WEX_RECORD_ARRAY* wexFreeRecordArray(WEX_RECORD_ARRAY* array);
// A connected handle whose request (NULL = the default) the server acknowledged;
// NULL when it could not be made, also when the server answered with an alert
// (errno 10053).  The caller's request is only read.
WEX_HANDLE* wexInitiateDataRequest(const char* server, WEX_PARAMS* params, const WEX_DATA_REQUEST* dreq);

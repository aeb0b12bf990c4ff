// Plen: the framed TCP protocol between a Wex client and a Wex server.
//
// A frame is a 16-byte preamble ("PLEN", sequence number, type, payload length, all
// 32-bit big-endian), the payload, and a signature block (id, length, at most
// PLEN_MAXSIGLEN bytes).  This library is the client side: a connection handle with
// timed non-blocking socket I/O, connection retries by error class, the handshake,
// alerts, and an optional traffic log of every frame.
//
// Failures return FALSE (false), NULL or -1 and leave a Windows Sockets number in
// errno, set last (10022 invalid argument, 10041 wrong protocol tag, 10054 connection
// reset, 10060 timed out, ...); success of a transfer leaves errno 0.
//
// Stopping: every wait of the library (connecting, each socket read or write, the
// pause between connection attempts) looks at the stop flags of the attributes at
// least every PLEN_STOP_SLICE_MS milliseconds, so another thread can end any call
// within a fraction of a second.  A call ended that way fails with errno 10004
// (WSAEINTR, "Interrupted function call."), which no retry loop of the library retries.
#pragma once

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <mutex>

#include "platform/sockets.h"
#include "util/util.h"

inline constexpr int PLEN_HOSTNAMELEN = 255;    // host name field, NUL included
inline constexpr int PLEN_PEERADDRLEN = 16;     // dotted IPv4 address, NUL included
inline constexpr int PLEN_PEERIDENTLEN = 256;   // "pid%lu@%s", NUL included
inline constexpr uint32_t PLEN_MAXSIGLEN = 40;  // largest signature block accepted
inline constexpr int PLEN_PREAMBLE_LEN = 16;
inline constexpr int PLEN_SIG_PREAMBLE_LEN = 8;
inline constexpr int PLEN_HANDSHAKE_BUFLEN = 64;  // the server's reply must fit
// Received bytes wait here until frames are cut from them.  A frame with a payload up
// to PLEN_RECV_BUFLEN - 64 bytes is taken only once it has arrived whole, so a wait
// that is cut short leaves the connection at the start of that frame.
inline constexpr uint32_t PLEN_RECV_BUFLEN = 65536;
// The longest a wait goes without looking at the stop flags.
inline constexpr int PLEN_STOP_SLICE_MS = 50;

inline constexpr int32_t PLEN_DEFAULT_TIMEOUT = 30000;  // also the least a handle holds
inline constexpr int32_t PLEN_DEFAULT_RETRY_LEVEL = 2;
inline constexpr int32_t PLEN_DEFAULT_RETRY_DELAY = 10000;
// A timeout the server offers in the handshake is taken only within these bounds.
inline constexpr uint32_t PLEN_MIN_SERVER_TIMEOUT = 1000;
inline constexpr uint32_t PLEN_MAX_SERVER_TIMEOUT = 0x7FFFFFFF;

// Frame types of the protocol itself; 0 and 1001 to 1015 belong to the Wex service.
enum : uint32_t {
    PLEN_TYPE_HANDSHAKE = 1,
    PLEN_TYPE_ALERT = 100,
    PLEN_TYPE_HEARTBEAT = 101,
    PLEN_TYPE_REFUSED = 102,  // a list request the Wex service refused
};

// Handshake parameter types.
enum : uint32_t {
    PLEN_PARAM_PID = 2,
    PLEN_PARAM_TIMEOUT = 3,
    PLEN_PARAM_SNDBUF = 4,
    PLEN_PARAM_RCVBUF = 5,
};

// Error classes; plenErrorLevel gives only TRANSIENT or FATAL.
enum : int {
    PLEN_ERR_NONE = 0,
    PLEN_ERR_TRANSIENT = 1,
    PLEN_ERR_NONFATAL = 2,
    PLEN_ERR_FATAL = 3,
};

// Alert codes (the 32-bit payload of an alert frame).
enum : uint32_t {
    PLEN_ALERT_NONE = 0,
    PLEN_ALERT_DISCONNECT = 1,
    PLEN_ALERT_REQUEST_COMPLETE = 2,
    PLEN_ALERT_IOERR = 3,
    PLEN_ALERT_FAULT = 4,
    PLEN_ALERT_BUSY = 5,
    PLEN_ALERT_SIGNATURE = 6,
    PLEN_ALERT_ACCESS_REFUSED = 7,
    PLEN_ALERT_REQUEST_REFUSED = 8,
    PLEN_ALERT_SHUTDOWN = 9,
    PLEN_ALERT_ILLEGAL_FRAME = 10,
    PLEN_ALERT_UNEXPECTED_DATA = 11,
};

// Connection attributes, copied by value into every handle.
struct PLEN_ATTR {
    int32_t timeout;      // ms, the wait of every socket read or write (at least 30000)
    int32_t sndbuf;       // socket send buffer in bytes; 0 = the system's default
    int32_t rcvbuf;       // socket receive buffer in bytes; 0 = the system's default
    int32_t retryLevel;   // highest error class plenConnect retries
    int32_t reserved;     // not interpreted
    int32_t retryDelay;   // ms between connection attempts
    const char* trafficLog;  // path of the traffic log, or NULL for none
    // Connection attempts plenConnect makes: interactive callers use 1, unattended
    // acquisition 0 (until it succeeds, fails fatally or is cancelled).
    uint32_t maxAttempts;
    // Stop flags another thread may set; either may be NULL.  The caller's cancel flag
    // stops at any value but 0, the break flag of the Wex handle that owns the
    // connection (set by the Wex library itself) at the value 1.  Every wait looks at
    // both (see the top of this file); a stopped call fails with errno 10004.  The
    // flags must outlive every handle made with the attributes.
    const std::atomic<unsigned char>* cancel;
    const std::atomic<unsigned char>* breakFlag;
};

// The defaults: 30000, 0, 0, 2, 1, 10000, no traffic log, attempts without limit, no
// stop flags.
extern const PLEN_ATTR PLEN_DEFAULT_ATTR;

// One client connection.
struct PLEN_HANDLE {
    SOCKET sd;                          // INVALID_SOCKET when there is none
    int port;                           // the server's TCP port
    char peerAddr[PLEN_PEERADDRLEN];    // the peer's dotted address
    char host[PLEN_HOSTNAMELEN];        // server name, then the peer's host name
    uint32_t pid;                       // server process id from the handshake
    char ident[PLEN_PEERIDENTLEN];      // "pid?@" once connected, "pid%lu@%s" after it
    PLEN_ATTR attr;                     // the handle's own copy
    uint32_t seqno;                     // sequence number of the next frame sent
    std::recursive_mutex mutex;         // guards the fields, serialises sending
    MLOG* lp;                           // may be NULL: no messages
    int debug;                          // not 0: socket trouble at level 3 instead of 7
    FILE* traffic;                      // open traffic log, or NULL
    char* trafficPath;                  // the handle's copy of the traffic-log path
    // Bytes received and not yet taken: recvBuf[recvPos, recvEnd).  Only the
    // receiving thread touches them.
    uint32_t recvPos;
    uint32_t recvEnd;
    alignas(8) uint8_t recvBuf[PLEN_RECV_BUFLEN];
};

// One frame in memory.  The payload points into the caller's buffer.
struct PLEN_FRAME {
    uint32_t seqno;
    uint32_t type;
    uint32_t len;
    uint8_t* payload;
    uint32_t sigId;
    uint32_t sigLen;
    uint8_t sig[PLEN_MAXSIGLEN];
};

// --- handle, attributes and accessors ----------------------------------------------

// Prepares handle storage for a connection to server:port (no socket yet).  attr NULL
// means the defaults; a timeout below 30000 becomes 30000.  A server name of 255
// characters or more is cut to 254.  Opens the traffic log when attr names one (a log
// that cannot be opened is reported and done without).  A NULL handle does nothing.
void plenInitHandle(PLEN_HANDLE* ph, const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug);

// Getters, read under the handle's mutex.  A NULL handle gives -1 (0 for the debug
// flag, "NULL" for the ident) with errno 10022.
int32_t plenGetTimeout(PLEN_HANDLE* ph);
int32_t plenGetRetryLevel(PLEN_HANDLE* ph);
int32_t plenGetRetryDelay(PLEN_HANDLE* ph);
int plenGetDebug(PLEN_HANDLE* ph);
const char* plenPeerIdent(PLEN_HANDLE* ph);

// --- error classes and alert texts -------------------------------------------------

// PLEN_ERR_TRANSIENT for 10004, 10050-10052, 10054, 10060, 10061, 10064, 10065;
// PLEN_ERR_FATAL for every other number.
int plenErrorLevel(int error);
// "NONE", "TRANSIENT", "NON-FATAL", "FATAL"; "UNKNOWN" for other classes.
const char* plenErrorLevelString(int level);
// True for the errors a timed transfer retries: 11, 10004 and 10035.
bool plenIgnorableError(int error);
// The text of an alert code; "alert code %lu" for codes without one, built in a
// buffer shared by all callers.
const char* plenAlertString(uint32_t code);
// The code of a type-100 frame with a payload; -1 with errno 10022 otherwise.
long plenAlertCode(const PLEN_FRAME* frame);

// true when a stop flag of attr (may be NULL) is set: its cancel flag not 0 or its
// break flag 1.
bool plenStopRequested(const PLEN_ATTR* attr);
// Sleeps ms milliseconds unless a stop flag of attr (may be NULL) is set before or
// meanwhile, in which case it returns early with false.
bool plenDelay(int ms, const PLEN_ATTR* attr);

// --- connection ----------------------------------------------------------------------

// A handle connected to server:port with the handshake done, or NULL with errno set.
// A NULL server or a port of 0 or below gives errno 10022; a stop flag of attr set
// before or during the call gives 10004.
PLEN_HANDLE* plenOpen(const char* server, int port, const PLEN_ATTR* attr, MLOG* lp, int debug);

// Resolves the server and connects, retrying every retry delay while the error class
// is not above the retry level, at most attr.maxAttempts times (0 = no limit) and until
// a stop flag is set (then errno 10004).  Each attempt waits for the connection at most
// the handle's timeout (then 10060).  Runs the handshake.  true when connected.
// Resolving the name is the system's own wait and is not cut short by a stop.
bool plenConnect(PLEN_HANDLE* ph);

// Sends the handshake and applies the server's reply.  A reply of another type fails
// with errno 10041; parameters are read only while they lie within the reply.
bool plenClientHandshake(PLEN_HANDLE* ph);

// Shuts down and closes the connection, closes the traffic log and frees the handle.
// Always NULL, for the caller to store.
PLEN_HANDLE* plenClose(PLEN_HANDLE* ph);

// --- frames --------------------------------------------------------------------------

// Sends a frame (type, len, payload) under the handle's mutex; fills in the frame's
// sequence number and (empty) signature.  true when every byte was written.
bool plenSendFrame(PLEN_HANDLE* ph, PLEN_FRAME* frame);
// A frame whose payload is value as 4 big-endian bytes.
bool plenSendUINT32Message(PLEN_HANDLE* ph, uint32_t type, uint32_t value);
// A frame without payload.
bool plenSendEmptyMessage(PLEN_HANDLE* ph, uint32_t type);

// Receives one frame; its payload is read into buf (size bytes).  A missing tag gives
// 10041; a payload longer than size or a signature above PLEN_MAXSIGLEN gives 10022
// and leaves the rest unread (the caller closes the connection).  A frame that fits
// the receive buffer is taken only once it is whole: after a time-out (10060) or a
// stop (10004) while it arrives, the next call starts on that frame again, so a
// connection stopped between or inside frames can be read on.
bool plenRecvFrame(PLEN_HANDLE* ph, PLEN_FRAME* frame, uint8_t* buf, uint32_t size);

// Exactly count bytes from / to the connection, each wait at most the handle's
// timeout (then 10060); a closed peer gives 10054, a stop 10004.  Reading goes
// through the handle's receive buffer: one receive call takes whatever has arrived,
// up to the buffer's room.
bool read_to(PLEN_HANDLE* ph, uint8_t* buf, size_t count);
bool write_to(PLEN_HANDLE* ph, const uint8_t* buf, size_t count);

// --- signature block (auth) and traffic log (stats); used by send and receive ------

// Writes the signature block of a frame sent: id 0, length 0.
bool plenSendSignature(PLEN_HANDLE* ph, PLEN_FRAME* frame);
// Reads the signature block of a frame received into the frame.
bool plenRecvSignature(PLEN_HANDLE* ph, PLEN_FRAME* frame);

// Traffic-log entries; nothing when the handle has no traffic log.
void plenLogPreamble(PLEN_HANDLE* ph, const char* stage, const uint8_t* preamble, const PLEN_FRAME* frame);
void plenLogPayload(PLEN_HANDLE* ph, const char* stage, const uint8_t* payload, uint32_t len);
void plenLogSigPreamble(PLEN_HANDLE* ph, const char* stage, const uint8_t* bytes, const PLEN_FRAME* frame);

// Level of the socket-trouble messages: 3 with the debug flag, 7 without.
int plenTroubleLevel(PLEN_HANDLE* ph);
// After a failed wait or transfer call of fn: true when the error is retried (logged
// "(IGNORED)"); false with the failure logged and the error in errno.
bool plenRetryOrFail(PLEN_HANDLE* ph, const char* fn, const char* call, int error);

// Closes the handle's socket and traffic log and frees it and its path copy.
void plenFreeHandle(PLEN_HANDLE* ph);

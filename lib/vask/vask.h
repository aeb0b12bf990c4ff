// Vask: the client of a Vorn server.
//
// A client connects, sends one request (the server's configuration, or waveforms of
// chosen stations and channels over a time window), receives the server's
// configuration as the confirmation and, after a waveform request, reads waveform
// packets until the server ends the data.  Messages are length-prefixed and
// big-endian; a message of length 0 (a BREAK) announces a 4-byte code in the next
// message.
//
// The client keeps its message buffer, its error code and its scratch areas in one
// process-wide state, so one thread at a time uses it and a program holds one Vask
// connection at a time.  It reads ahead: one read takes whatever the socket holds, and
// the bytes beyond the message asked for wait in that state for the next read of the
// same socket (a read of another socket drops them), so a socket the client has read
// from is read through the client only.  Failures return -1 (or 0 where a function returns 1 for
// success) and leave a code from 1 to 17, or a code the server sent after a BREAK, in
// vask_errno; Vask_ErrStr gives its text.
//
// Every wait (connecting, reading, writing, the heartbeats of a live stream, the
// pauses between tries) looks at the cancel flag of vask_SetCancel at least every
// 100 ms; a cancelled call fails with code 16.
//
// The client comes in two editions with a state of their own each: the current one,
// and the older, smaller one of the Vorn display (vask_SelectEdition), which speaks
// the same protocol with lower limits, fewer formats and plainer failures.
#pragma once

#include <atomic>
#include <cstdint>

#include "platform/sockets.h"
#include "vornutil/vornutil.h"

inline constexpr int VASK_DEFAULT_PORT = 14002;
inline constexpr int VASK_MAXSTA = 64;       // stations of a request or configuration
inline constexpr int VASK_MAXCHN = 64;       // channels of a station
inline constexpr int32_t VASK_MAXDAT = 8192;  // data bytes of a gen1, raw or ovu packet
inline constexpr int32_t SEED_PAKLEN = 4096;  // data bytes of a seed packet
inline constexpr int VASK_NAMELEN = 8;       // station and channel names on the wire
// Room of the process-wide message buffer, and so the largest message received.
inline constexpr uint32_t VASK_MSGBUF_LEN = 362516;
// Room of a packet's data area and of the decompression scratch area.
inline constexpr int32_t VASK_DATA_AREA = 32768;
// Socket buffer size that replaces a request's size of 0 or less.
inline constexpr int VASK_DEFAULT_BUFSIZ = 16384;

// The limits of the older edition: its receive limit, its packets' data area and
// the data bytes of its gen1 and raw packets.
inline constexpr uint32_t VASK_OLDER_MSGBUF_LEN = 345872;
inline constexpr int32_t VASK_OLDER_DATA_AREA = 4096;
inline constexpr int32_t VASK_OLDER_MAXDAT = 1024;

// What the older edition's Vask_Connect2 returns for each failure (the current
// edition returns -1 for all of them).
enum : int {
    VASK_CONNECT_FAILED = -1,    // no host name, a failed exchange, a time-out of 0
    VASK_CONNECT_RESOLVE = -2,   // the host name does not resolve (code 17)
    VASK_CONNECT_SERVICE = -3,   // the service name is unknown
    VASK_CONNECT_PORT = -4,      // port 0 or less
    VASK_CONNECT_SOCKET = -5,    // no socket could be made
    VASK_CONNECT_REFUSED = -6,   // the connection failed
};

// Codes of vask_errno.  4 to 8 are the server's, sent after a BREAK.
enum : int32_t {
    VASK_EPROTOCOL = 1,   // unsupported protocol
    VASK_EREQUEST = 2,    // unrecognized request code
    VASK_EFORMAT = 3,     // unsupported format
    VASK_ENODATA = 4,     // none of the requested stations/channels are available
    VASK_ESERVER = 5,     // server fault
    VASK_EBUSY = 6,       // server busy
    VASK_EREFUSED = 7,    // unauthorized connection refused by server
    VASK_EREJECTED = 8,   // request rejected by server
    VASK_ESIGNAL = 9,     // unable to install signal handler
    VASK_ELIMIT = 10,     // implementation defined limit exceeded
    VASK_EDATA = 11,      // illegal data received
    VASK_ETOOBIG = 12,    // message too large to receive
    VASK_ETIMEDOUT = 13,  // connection timed out
    VASK_ENOCONN = 14,    // no connection with peer
    VASK_ENOPEER = 15,    // no peer
    VASK_EIO = 16,        // I/O error
    VASK_EHOST = 17,      // can't resolve hostname/address
};

// Request types.
enum : int32_t { VASK_CNF_REQUEST = 1, VASK_WAV_REQUEST = 2 };

// Waveform packet formats.
enum : int32_t { VASK_GEN1 = 1, VASK_SEED = 2, VASK_RAW = 3, VASK_OVU = 4 };

// Codes that follow a BREAK in the waveform stream (others are errors, 4 to 8).
enum : uint32_t { VASK_BREAK_HEARTBEAT = 0, VASK_BREAK_END = 1 };

// Byte-order words of sample data.
inline constexpr uint32_t VASK_LITTLE_ENDIAN = 0x10325476;
inline constexpr uint32_t VASK_BIG_ENDIAN = 0x76543210;

// End time of a channel request that asks for data without end.
inline constexpr double VASK_OPEN_END = -1.0;

// ---------------------------------------------------------------------------------
// Records.
// ---------------------------------------------------------------------------------

// A time as the wire carries it.
struct VaskTime {
    int32_t sec;
    uint32_t usec;
};

struct VaskChnReq {
    char name[VASK_NAMELEN];  // NUL-padded, sent as stored
    double beg;               // epoch seconds
    double end;               // epoch seconds, or VASK_OPEN_END
};

struct VaskStaReq {
    char name[VASK_NAMELEN];
    int32_t nchn;             // at most VASK_MAXCHN
    VaskChnReq chn[VASK_MAXCHN];
};

struct VaskPreamble {
    int32_t client;  // client identifier
    int32_t word;    // 16 bits on the wire; callers put 1
};

struct VaskWavReq {
    int32_t option1, option2, option3;  // 16 bits each on the wire, sent as given
    int32_t nsta;                       // at most VASK_MAXSTA
    VaskStaReq sta[VASK_MAXSTA];
};

// A request.  Zero-fill it before filling it, which gives the names their padding.
struct VaskRequest {
    int32_t protocol;  // only 1
    int32_t type;      // VASK_CNF_REQUEST or VASK_WAV_REQUEST
    int32_t timeout;   // Vask_Connect2 sends 30 whatever the caller put here
    int32_t sndbuf;    // socket buffer sizes; 0 or less becomes VASK_DEFAULT_BUFSIZ
    int32_t rcvbuf;
    VaskPreamble preamble;
    VaskWavReq wave;   // type 2 only
};

// One channel of the configuration.  type to latency come with format 2 only and are
// 0 in a format-1 configuration.
struct VaskChnCnf {
    char name[VASK_NAMELEN + 1];     // NUL-terminated copy of the 8 wire bytes
    char instype[VASK_NAMELEN + 1];
    int32_t wrdsiz;                  // bytes per sample
    uint32_t order;                  // byte-order word of the samples
    float sint;                      // sample interval in seconds, as decoded
    float calib, calper, vang, hang;
    double beg, end;                 // span the server holds, epoch seconds
    int32_t type, hlen, dlen, nrec, nhide, latency;
};

struct VaskStaCnf {
    char name[VASK_NAMELEN + 1];
    float lat, lon, elev, depth;
    int32_t nchn;
    VaskChnCnf chn[VASK_MAXCHN];
};

// The server's configuration.
struct VaskConfig {
    int32_t format;  // 1 or 2
    int32_t value;   // stored unchanged
    int32_t nsta;
    VaskStaCnf sta[VASK_MAXSTA];
};

// Header fields of the packet formats.
struct VaskGen1Header {
    int32_t sta, chn;  // indices into the configuration
    double tofs;       // time of the first sample
    int32_t flag;      // not 0: the packet does not continue the previous one
    int32_t comp;      // 0 after decoding: samples in host order
    int32_t nsamp;
    int32_t nbyte;
};
struct VaskSeedHeader { int32_t nbyte; };
struct VaskRawHeader { int32_t nbyte; };
struct VaskOvuHeader {
    int32_t revision;  // Ovu record revision
    int32_t comp;
    int32_t nbyte;
};

// One decoded waveform packet: the header of its format, and its data.  A gen1
// packet's data are nsamp samples of the channel's word size in host order; an ovu
// packet's data an Ovu record, decompressed when it arrived compressed.
struct VaskPacket {
    int32_t format;  // VASK_GEN1 ... VASK_OVU
    VaskGen1Header gen1;
    VaskSeedHeader seed;
    VaskRawHeader raw;
    VaskOvuHeader ovu;
    alignas(8) uint8_t data[VASK_DATA_AREA];
};

// ---------------------------------------------------------------------------------
// Error code.
// ---------------------------------------------------------------------------------

// The location of the process-wide error code; use vask_errno.
int32_t* vask_errno_location();
#define vask_errno (*vask_errno_location())

// The text of the current vask_errno; "unknown error 0x%x" for other codes, in a
// process-wide buffer that the next such call overwrites.
const char* Vask_ErrStr();

// ---------------------------------------------------------------------------------
// Messages and timed socket I/O.  None of these closes the socket; after a failure
// the position in the stream is lost and the caller closes it.
// ---------------------------------------------------------------------------------

// Writes count bytes; each chunk waits at most 30 s for the socket to take it.
// 1 when all went out; 0 with code 13 (time-out) or 16.
int vask_Write(SOCKET sd, const uint8_t* data, int32_t count);

// Reads exactly count bytes, first those read ahead; a read of the socket waits, at
// most 120 s, only while the socket holds nothing.  1 when done (at once for 0); 0
// with code 13 (time-out), 14 (the peer closed or reset) or 16.
int vask_Read(SOCKET sd, uint8_t* buffer, int32_t count);

// Sends the body in buffer[4 .. 4 + length) as one message, putting the length prefix
// into buffer[0 .. 4).  0, or -1 with the code of vask_Write.
int vask_SendMsg(SOCKET sd, uint8_t* buffer, int32_t length);

// Receives one message: its body into buffer (room for maxlen bytes) and its length
// into *msglen; a length of 0 is a BREAK.  0, or -1: code 10 for a maxlen below 4
// (the socket is not touched), 12 for a message longer than maxlen (its body stays
// unread: the next read starts with it), or the code of vask_Read.
int vask_RecvMsg(SOCKET sd, uint8_t* buffer, uint32_t maxlen, uint32_t* msglen);

// The wire pair of t in a process-wide pair that the next call overwrites: whole
// seconds and microseconds, both truncated toward zero (-1.0 gives -1 and 0).  A t
// outside the 32-bit seconds gives the pair of -1.0.
const VaskTime* vask_time(double t);

// The epoch time of a wire pair.
double vask_dtime(const VaskTime* pair);

// ---------------------------------------------------------------------------------
// Connection and requests.
// ---------------------------------------------------------------------------------

// Connects to host:port (host name or dotted IPv4 address), sends the request and
// receives the server's configuration into config.  Returns the connected socket,
// in non-blocking mode, which the caller closes; or -1 with vask_errno set.
//   service, protocol name and spare are not used (callers pass NULL, "tcp", 30).
//   The request's timeout becomes 30 and socket buffer sizes of 0 or less 16384.
//   retry 0 makes one attempt; another value retries transient failures (connections
//   that are refused or time out, a confirmation that times out) after pauses of
//   30, 60, 90, 0, 30 ... seconds; a negative value also retries after a refusal or
//   any other failure of the request exchange.
//   maxAttempts above 0 bounds the number of attempts.
// A request that cannot be encoded fails before any connection (codes 1, 2, 10);
// a host that does not resolve fails with 17.
// The older edition keeps the caller's time-out (no socket is made while it is 0 or
// less), pauses (n mod 4) times that many milliseconds, looks a service name up in
// the services database, gives up on a failed connect at once and tells its
// failures apart (VASK_CONNECT_RESOLVE ... VASK_CONNECT_REFUSED); callers take any
// negative result as failure.
SOCKET Vask_Connect2(const char* host, const char* service, int port, const char* protocol,
                     VaskRequest* request, VaskConfig* config, int retry, int32_t spare, int maxAttempts = 0);

// Fills an IPv4 address from a host name or a dotted address.  1, or 0.
int SetHostAddr(sockaddr_in* address, const char* host, int port);

// Encodes the request into the message buffer and sends it.  0, or -1 with the code
// of the encoding or of vask_Write.
int vask_SendReq(SOCKET sd, const VaskRequest* request);

// Largest encoded request body: 64 stations of 64 channels.
inline constexpr int32_t VASK_MAXREQ = 22 + 8 + VASK_MAXSTA * (10 + VASK_MAXCHN * 24);

// Encodes the request body into dest (room for VASK_MAXREQ bytes).  Returns its
// length, or -1: code 1 for a protocol other than 1, 2 for a type other than 1 and 2,
// 10 for more than 64 stations or channels, or a time that the wire cannot carry
// (negative other than -1.0, or past the 32-bit seconds).
int32_t vask_EncodeReq(uint8_t* dest, const VaskRequest* request);
// The pieces of vask_EncodeReq; each returns the bytes written, or -1.
int32_t vask_EncodePreamble(uint8_t* dest, int32_t protocol, const VaskPreamble* preamble);
int32_t vask_EncodeWavReq(uint8_t* dest, int32_t protocol, const VaskWavReq* wave);
int32_t vask_EncodeStaReq(uint8_t* dest, int32_t protocol, const VaskStaReq* sta);
int32_t vask_EncodeChnReq(uint8_t* dest, int32_t protocol, const VaskChnReq* chn);

// Receives the confirmation: the configuration, decoded into config.  0, or -1: the
// server's code after a refusal (a BREAK), or the code of the receive or decoding.
int vask_RecvCnf(SOCKET sd, VaskConfig* config);

// ---------------------------------------------------------------------------------
// Decoding.  Every reader is bounded by the length of the message it reads.
// ---------------------------------------------------------------------------------

// Decodes a configuration body of length bytes.  0, or -1: code 3 for a format other
// than 1 and 2, 10 for more than 64 stations or channels, 11 for a body shorter than
// its contents.
int vask_DecodeCnf(VaskConfig* config, const uint8_t* body, uint32_t length);
int vask_DecodeStaCnf(int32_t format, VaskStaCnf* sta, const uint8_t* body, uint32_t length, uint32_t* pos);
int vask_DecodeChnCnf(int32_t format, VaskChnCnf* chn, const uint8_t* body, uint32_t length, uint32_t* pos);

// Receives the next waveform packet into packet.  0 for a packet; 1 at the end of the
// requested data (vask_errno 0); -1 on failure.  Heartbeats are skipped.
int Vask_RecvWav(SOCKET sd, const VaskConfig* config, VaskPacket* packet);

// Decodes a waveform packet body of length bytes and prepares its samples
// (vask_Decompress).  0, or -1: code 3 for an unknown format, 10 for a byte count
// above the format's limit, 11 for a body shorter than its header or its byte count,
// a negative count, or samples that do not fit the packet or match its channel.
int vask_DecodeWav(const VaskConfig* config, VaskPacket* packet, const uint8_t* body, uint32_t length);

// Brings the samples of a gen1 packet into host order, decompressing them, and
// decompresses a compressed ovu record.  0, or -1 with code 3 or 11.
int vask_Decompress(const VaskConfig* config, VaskPacket* packet);

// ---------------------------------------------------------------------------------
// Editions.
// ---------------------------------------------------------------------------------

enum VaskEditionId { VASK_EDITION_CURRENT, VASK_EDITION_OLDER };

// Makes the edition's state the one every function of the client uses from now on.
// Each edition keeps its own error code, buffers and seams.  A program chooses once,
// before it connects; the current edition is the default.
void vask_SelectEdition(VaskEditionId edition);
VaskEditionId vask_Edition();

// Waits until data can be read from the socket (bytes read ahead of it count), or its
// peer has closed it: 1 then; 0 when seconds have passed, the wait was cancelled
// (vask_SetCancel) or the socket failed.  It looks at the cancel flag every 100 ms.
// The reads of the client wait this way whenever nothing is read ahead; the older
// edition, whose cancel flag is the Vorn display's run flag, for 60 seconds a chunk.
int WaitForSocketData(SOCKET sd, int seconds);

// ---------------------------------------------------------------------------------
// Seams and settings.  Each sets that of the selected edition.
// ---------------------------------------------------------------------------------

// Every wait of the client ends, failing with code 16, once *flag holds stopValue.
// Another thread sets the flag; NULL (the default) removes it.
void vask_SetCancel(const std::atomic<int>* flag, int stopValue = 1);

// The pause between connection attempts: pause(ms) waits ms milliseconds and returns
// false when the wait was cancelled.  NULL restores the default, which sleeps in
// slices of 100 ms and looks at the cancel flag between them.
using VaskPauseFn = bool (*)(int ms);
void vask_SetPause(VaskPauseFn pause);

// The waits of vask_Read and vask_Write for one chunk, in milliseconds (by default
// 120,000 and 30,000, in the older edition 60,000 both); 0 or less restores the
// default.
void vask_SetTimeouts(int readMs, int writeMs);

// The receive buffer the client gives the sockets it opens, in place of the request's
// rcvbuf, which the request still announces as it is: a larger socket buffer lets a
// server run ahead of a reader that is busy writing what it received.  0 or less
// (the default) gives each socket the request's size.
void vask_SetReceiveBuffer(int bytes);

// The clock the waits measure their time-outs with: milliseconds of a steady clock.
// NULL restores the system's.
void vask_SetClock(int64_t (*clock)());

// The process-wide state of the client and the traits of its editions.
//
// Everything the functions of vask.h keep between calls lives in one VaskState, and
// every way in which an edition of the client differs is a field of VaskEdition.
// Each edition has a state of its own; vask_SelectEdition chooses the one every
// function uses.
#pragma once

#include <atomic>
#include <cstdint>

#include "vask/vask.h"

struct VaskEdition {
    uint32_t messageBufferLength;  // the receive limit of every message
    int32_t dataAreaLength;        // a packet's data area and the scratch area
    int32_t maxDataBytes;          // byte count limit of gen1, raw and ovu packets
    int32_t maxSeedBytes;          // byte count limit of seed packets
    uint32_t configFormats;        // bit n set: configuration format n is known
    uint32_t waveformFormats;      // bit n set: waveform format n is known
    int readTimeoutMs;             // wait for one chunk of a read
    int writeTimeoutMs;            // wait for one chunk of a write
    int connectTimeoutMs;          // wait for a connection; 0: until the system gives up
    int32_t requestTimeout;        // the time-out the request announces; 0: the caller's
    // The pause after attempt n is (n mod 4) times this; 0: times the request's
    // time-out, taken as milliseconds.
    int retryPauseMs;
    bool logs;                     // messages go to util_log
    bool retriesConnects;          // a connection refused or unanswered is tried again
    bool socketErrorsAsIO;         // time-outs and closed connections leave code 16
    // Vask_Connect2 tells its failures apart: -2 resolution, -3 service name, -4 port,
    // -5 socket, -6 connect (otherwise every failure is -1).  Such an edition also
    // takes the port from the services database when a service name is given, and
    // makes no socket while the request's time-out is 0 or less.
    bool detailedConnectResults;
};

// The current edition.
inline constexpr VaskEdition kVaskEdition = {
    VASK_MSGBUF_LEN,
    VASK_DATA_AREA,
    VASK_MAXDAT,
    SEED_PAKLEN,
    (1u << 1) | (1u << 2),
    (1u << VASK_GEN1) | (1u << VASK_SEED) | (1u << VASK_RAW) | (1u << VASK_OVU),
    120000,
    30000,
    0,
    30,
    30000,
    true,
    true,
    false,
    false,
};

// The older, smaller edition of the Vorn display: configuration format 1 and the
// gen1 and raw packets only, 1024 data bytes a packet in a data area of 4096, one
// minute for every wait, the caller's time-out announced and used for pauses of 0,
// 60, 120 and 180 ms, no messages, and socket troubles all reported as code 16.
inline constexpr VaskEdition kVaskOlderEdition = {
    VASK_OLDER_MSGBUF_LEN,
    VASK_OLDER_DATA_AREA,
    VASK_OLDER_MAXDAT,
    SEED_PAKLEN,
    1u << 1,
    (1u << VASK_GEN1) | (1u << VASK_RAW),
    60000,
    60000,
    60000,
    0,
    0,
    false,
    false,
    true,
    true,
};

// What one read of a socket may bring in beyond the message asked for.
inline constexpr uint32_t VASK_READ_AHEAD_LEN = 65536;

// Bytes a read took from a socket beyond what it was asked for, kept for the next
// read of that socket: one read brings in many messages.  The socket is known by its
// descriptor and its inode, so that a new socket that reuses the number of a closed
// one never gets the bytes of the old one.
struct VaskReadAhead {
    SOCKET sd = INVALID_SOCKET;
    uint64_t device = 0;
    uint64_t inode = 0;
    uint32_t begin = 0;  // the unread bytes are bytes[begin .. end)
    uint32_t end = 0;
    alignas(8) uint8_t bytes[VASK_READ_AHEAD_LEN];
};

// Clock of the waits, in milliseconds of a steady clock (vask_SetClock).
using VaskClockFn = int64_t (*)();

struct VaskState {
    explicit VaskState(const VaskEdition& traits)
        : edition(traits), readTimeoutMs(traits.readTimeoutMs), writeTimeoutMs(traits.writeTimeoutMs)
    {
    }
    const VaskEdition& edition;
    int32_t error = 0;
    VaskTime pair{};
    char unknownText[32] = {};
    const std::atomic<int>* cancel = nullptr;
    int stopValue = 1;
    VaskPauseFn pause = nullptr;
    VaskClockFn clock = nullptr;
    int readTimeoutMs;
    int writeTimeoutMs;
    int socketReceiveBuffer = 0;  // vask_SetReceiveBuffer; 0: the request's size
    alignas(8) uint8_t message[VASK_MSGBUF_LEN];
    alignas(8) uint8_t scratch[VASK_DATA_AREA];
    VaskReadAhead readAhead;
};

// The state of the selected edition.
VaskState& vaskState();

// True once the cancel flag holds its stop value.
bool vaskCancelled();

// Sets vask_errno; returns -1 for the callers to pass on.
int vaskFail(int32_t code);

// Sets the code of a socket trouble (13 time-out, 14 no connection, 16 other), as
// the edition reports it; returns -1.
int vaskFailSocket(int32_t code);

// True when 0 <= count <= limit; otherwise logs "increase LIMIT" under the name fn
// and sets code 10.
bool vaskWithinLimit(int32_t count, int32_t limit, const char* fn, const char* limitName);

// util_log for an edition that logs; nothing for one that does not.
void vaskLog(int level, const char* format, ...) __attribute__((format(printf, 2, 3)));

// Milliseconds of the steady clock, or of the clock of vask_SetClock.
int64_t vaskNowMs();

// The pause between connection attempts (vask_SetPause); false when cancelled.
bool vaskPause(int ms);

// How a wait for a socket ended.
enum class VaskWait { Ready, TimedOut, Cancelled, Failed };

// Waits until the socket can be read (or its peer has closed it) or written, at most
// timeoutMs, looking at the cancel flag between slices.  Interrupted waits are waited
// again.
VaskWait vaskWaitReady(SOCKET sd, bool forWrite, int timeoutMs);

// How often a wait looks at the cancel flag.
inline constexpr int VASK_CANCEL_SLICE_MS = 100;

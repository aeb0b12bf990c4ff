// The process-wide state of the client and the traits of its edition.
//
// Everything the functions of vask.h keep between calls lives in one VaskState, and
// every limit that distinguishes an edition of the client is a field of VaskEdition,
// so another edition is another table of traits with a state of its own.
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
    int32_t requestTimeout;        // the time-out the request announces
    int retryPauseMs;              // the pause after attempt n is (n mod 4) times this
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
    30,
    30000,
};

struct VaskState {
    const VaskEdition& edition = kVaskEdition;
    int32_t error = 0;
    VaskTime pair{};
    char unknownText[32] = {};
    const std::atomic<int>* cancel = nullptr;
    int stopValue = 1;
    VaskPauseFn pause = nullptr;
    int readTimeoutMs = kVaskEdition.readTimeoutMs;
    int writeTimeoutMs = kVaskEdition.writeTimeoutMs;
    alignas(8) uint8_t message[VASK_MSGBUF_LEN];
    alignas(8) uint8_t scratch[VASK_DATA_AREA];
};

VaskState& vaskState();

// True once the cancel flag holds its stop value.
bool vaskCancelled();

// Sets vask_errno; returns -1 for the callers to pass on.
int vaskFail(int32_t code);

// True when 0 <= count <= limit; otherwise logs "increase LIMIT" under the name fn
// and sets code 10.
bool vaskWithinLimit(int32_t count, int32_t limit, const char* fn, const char* limitName);

// The pause between connection attempts (vask_SetPause); false when cancelled.
bool vaskPause(int ms);

// How often a wait looks at the cancel flag.
inline constexpr int VASK_CANCEL_SLICE_MS = 100;

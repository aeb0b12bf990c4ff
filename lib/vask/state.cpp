// The process-wide state, the error code and its texts, and the seams.
#include "vask/state.h"

#include <algorithm>
#include <cerrno>
#include <cstdarg>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

// Indexed by error code minus one, so the order of these texts must follow the codes 1 to 17.
const char* const kErrorTexts[] = {
    "unsupported protocol",
    "unrecognized request code",
    "unsupported format",
    "none of the requested stations/channels are available",
    "server fault",
    "server busy",
    "unauthorized connection refused by server",
    "request rejected by server",
    "unable to install signal handler",
    "implementation defined limit exceeded",
    "illegal data received",
    "message too large to receive",
    "connection timed out",
    "no connection with peer",
    "no peer",
    "I/O error",
    "can't resolve hostname/address",
};

}  // namespace

namespace {

// The message buffers alone are a third of a megabyte each: static, never on a stack.
VaskState g_current(kVaskEdition);
// There is one state per edition, so selecting an edition switches the whole state, including the
// error code, timeouts, cancel flag and read-ahead.
VaskState g_older(kVaskOlderEdition);
std::atomic<VaskState*> g_selected{&g_current};

}  // namespace

VaskState& vaskState()
{
    return *g_selected.load(std::memory_order_acquire);
}

void vask_SelectEdition(VaskEditionId edition)
{
    g_selected.store(edition == VASK_EDITION_OLDER ? &g_older : &g_current, std::memory_order_release);
}

VaskEditionId vask_Edition()
{
    return &vaskState() == &g_older ? VASK_EDITION_OLDER : VASK_EDITION_CURRENT;
}

bool vaskCancelled()
{
    const VaskState& st = vaskState();
    // Cancelled means that a flag is set and currently holds the chosen stop value.
    return st.cancel != nullptr && st.cancel->load() == st.stopValue;
}

int vaskFail(int32_t code)
{
    vaskState().error = code;
    return -1;
}

int vaskFailSocket(int32_t code)
{
    // An edition with socketErrorsAsIO reports every socket failure as VASK_EIO.
    return vaskFail(vaskState().edition.socketErrorsAsIO ? VASK_EIO : code);
}

void vaskLog(int level, const char* format, ...)
{
    if (!vaskState().edition.logs)
        return;
    va_list args;
    va_start(args, format);
    util_vlog(level, format, args);
    va_end(args);
}

int64_t vaskNowMs()
{
    // A clock set through vask_SetClock replaces the steady clock for every deadline in vaskPause
    // and vaskWaitReady.
    if (const VaskClockFn clock = vaskState().clock)
        return clock();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool vaskWithinLimit(int32_t count, int32_t limit, const char* fn, const char* limitName)
{
    // Counts from 0 through limit pass; a negative count fails with the same message as an
    // oversized one.
    if (count >= 0 && count <= limit)
        return true;
    vaskLog(UTIL_LOG_ERROR, "%s: increase %s (%d) to %d", fn, limitName, limit, count);
    vaskFail(VASK_ELIMIT);
    return false;
}

int32_t* vask_errno_location()
{
    return &vaskState().error;
}

const char* Vask_ErrStr()
{
    VaskState& st = vaskState();
    constexpr int32_t kCount = sizeof kErrorTexts / sizeof kErrorTexts[0];
    // Codes outside 1..17 are formatted into the state's own buffer, e.g. 0 gives "unknown error
    // 0x0" and -1 gives "unknown error 0xffffffff".
    if (st.error >= 1 && st.error <= kCount)
        return kErrorTexts[st.error - 1];
    std::snprintf(st.unknownText, sizeof st.unknownText, "unknown error 0x%x", static_cast<unsigned>(st.error));
    return st.unknownText;
}

void vask_SetCancel(const std::atomic<int>* flag, int stopValue)
{
    VaskState& st = vaskState();
    st.cancel = flag;
    st.stopValue = stopValue;
}

void vask_SetPause(VaskPauseFn pause)
{
    vaskState().pause = pause;
}

void vask_SetTimeouts(int readMs, int writeMs)
{
    VaskState& st = vaskState();
    // A zero or negative value restores the edition's default.
    st.readTimeoutMs = readMs > 0 ? readMs : st.edition.readTimeoutMs;
    st.writeTimeoutMs = writeMs > 0 ? writeMs : st.edition.writeTimeoutMs;
}

void vask_SetReceiveBuffer(int bytes)
{
    vaskState().socketReceiveBuffer = bytes > 0 ? bytes : 0;
}

void vask_SetClock(int64_t (*clock)())
{
    vaskState().clock = clock;
}

bool vaskPause(int ms)
{
    VaskState& st = vaskState();
    // An installed pause function decides the wait, but its success still counts as false when a
    // cancel was set meanwhile.
    if (st.pause != nullptr)
        return st.pause(ms) && !vaskCancelled();
    const int64_t until = vaskNowMs() + ms;
    for (;;) {
        if (vaskCancelled())
            return false;
        const int64_t left = until - vaskNowMs();
        if (left <= 0)
            return true;
        // Sleeps in slices of at most VASK_CANCEL_SLICE_MS, so a cancel is noticed within one
        // slice.
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<int64_t>(left, VASK_CANCEL_SLICE_MS)));
    }
}

VaskWait vaskWaitReady(SOCKET sd, bool forWrite, int timeoutMs)
{
    const int64_t deadline = vaskNowMs() + timeoutMs;
    for (;;) {
        if (vaskCancelled())
            return VaskWait::Cancelled;
        // Whole milliseconds: the time is out only once a whole one more has passed,
        // so that a wait never ends early.
        const int64_t left = deadline - vaskNowMs();
        if (left < 0)
            return VaskWait::TimedOut;
        // Each wait is capped at VASK_CANCEL_SLICE_MS, so a cancel is checked between slices; e.g.
        // with left 0 it still waits 1 ms.
        const int ready = sockWait(sd, forWrite, static_cast<int>(std::min<int64_t>(left + 1, VASK_CANCEL_SLICE_MS)));
        if (ready > 0)
            return VaskWait::Ready;
        // An interrupted wait or errno 11 just loops back to recheck the cancel flag and the
        // deadline.
        if (ready < 0 && errno != WSAEINTR && errno != 11)
            return VaskWait::Failed;
    }
}

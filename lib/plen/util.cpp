// Error classes, the waits that a stop cuts short and the message level of socket
// trouble.
#include "plen/plen.h"
#include "plen/transfer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <thread>

// Network and peer trouble is classed as transient. Everything else is fatal, including 0 and
// unknown codes.
int plenErrorLevel(int error)
{
    switch (error) {
    case WSAEINTR:
    case WSAENETDOWN:
    case WSAENETUNREACH:
    case WSAENETRESET:
    case WSAECONNRESET:
    case WSAETIMEDOUT:
    case WSAECONNREFUSED:
    case WSAEHOSTDOWN:
    case WSAEHOSTUNREACH:
        return PLEN_ERR_TRANSIENT;
    default:
        return PLEN_ERR_FATAL;
    }
}

// The same call is simply tried again after these errors. Besides the named codes, 11 is matched
// as a raw number.
bool plenIgnorableError(int error)
{
    return error == 11 || error == WSAEINTR || error == WSAEWOULDBLOCK;
}

// A null attr or null flag means no stop. Any non-zero cancel value stops, but breakFlag stops
// only when it is exactly 1.
bool plenStopRequested(const PLEN_ATTR* attr)
{
    return attr != nullptr
           && ((attr->cancel != nullptr && attr->cancel->load() != 0)
               || (attr->breakFlag != nullptr && attr->breakFlag->load() == 1));
}

// Returns true when ms has passed and false on a stop; the flags are checked before each slice of
// at most PLEN_STOP_SLICE_MS. Rounding the remainder up stops a sub-millisecond rest from ending
// the delay early. An ms of 0 or less returns true at once unless a stop is already set.
bool plenDelay(int ms, const PLEN_ATTR* attr)
{
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (plenStopRequested(attr))
            return false;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(left.count(), PLEN_STOP_SLICE_MS)));
    }
}

PlenWait plenWaitReady(PLEN_HANDLE* ph, SOCKET sd, bool forWrite)
{
    // The deadline is fixed once per wait. Each slice waits for what remains, capped at
    // PLEN_STOP_SLICE_MS, so the stop flags are seen at least once per slice.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ph->attr.timeout);
    for (;;) {
        if (plenStopRequested(&ph->attr))
            return PlenWait::Stopped;
        auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        int ready = sockWait(sd, forWrite, static_cast<int>(std::clamp<long>(left.count(), 0, PLEN_STOP_SLICE_MS)));
        if (ready > 0)
            return PlenWait::Ready;
        if (ready < 0)
            return PlenWait::Failed;
        // The wait times out once the slice just waited covered all that remained. For example,
        // with a timeout of 250 and a slice of 100, it waits 100, 100 and then 50, and 50 ≤ 100
        // gives TimedOut. A timeout of 0 makes a single zero-length poll.
        if (left.count() <= PLEN_STOP_SLICE_MS)
            return PlenWait::TimedOut;
    }
}

// Socket trouble is logged as an error only on handles with debug set; otherwise it goes out at
// debug level.
int plenTroubleLevel(PLEN_HANDLE* ph)
{
    return ph != nullptr && ph->debug ? MLOG_ERR : MLOG_DEBUG;
}

// An ignorable error is logged at MLOG_ERR, whatever debug says, and returns true so the caller's
// loop tries again. Any other error is logged at trouble level, stored in errno and returns false.
bool plenRetryOrFail(PLEN_HANDLE* ph, const char* fn, const char* call, int error)
{
    if (plenIgnorableError(error)) {
        mlogMsg(ph->lp, MLOG_ERR, "%s: %s: %s: %s (IGNORED)", ph->ident, fn, call, wsaErrorText(error));
        return true;
    }
    mlogMsg(ph->lp, plenTroubleLevel(ph), "%s: %s: %s: %s", ph->ident, fn, call, wsaErrorText(error));
    errno = error;
    return false;
}

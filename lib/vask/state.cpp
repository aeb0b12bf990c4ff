// The process-wide state, the error code and its texts, and the seams.
#include "vask/state.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

namespace {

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

VaskState& vaskState()
{
    // The message buffer alone is a third of a megabyte: static, never on a stack.
    static VaskState state;
    return state;
}

bool vaskCancelled()
{
    const VaskState& st = vaskState();
    return st.cancel != nullptr && st.cancel->load() == st.stopValue;
}

int vaskFail(int32_t code)
{
    vaskState().error = code;
    return -1;
}

bool vaskWithinLimit(int32_t count, int32_t limit, const char* fn, const char* limitName)
{
    if (count >= 0 && count <= limit)
        return true;
    util_log(UTIL_LOG_ERROR, "%s: increase %s (%d) to %d", fn, limitName, limit, count);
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
    st.readTimeoutMs = readMs > 0 ? readMs : st.edition.readTimeoutMs;
    st.writeTimeoutMs = writeMs > 0 ? writeMs : st.edition.writeTimeoutMs;
}

bool vaskPause(int ms)
{
    VaskState& st = vaskState();
    if (st.pause != nullptr)
        return st.pause(ms) && !vaskCancelled();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (vaskCancelled())
            return false;
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(left.count(), VASK_CANCEL_SLICE_MS)));
    }
}

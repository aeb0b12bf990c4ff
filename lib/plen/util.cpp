// Error classes, the cancellable delay and the message level of socket trouble.
#include "plen/plen.h"

#include <cerrno>
#include <chrono>
#include <thread>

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

bool plenIgnorableError(int error)
{
    return error == 11 || error == WSAEINTR || error == WSAEWOULDBLOCK;
}

bool plenDelay(int ms, const std::atomic<unsigned char>* cancel)
{
    // Short slices keep a cancelled wait from outliving its caller's patience.
    constexpr int kSliceMs = 20;
    auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    for (;;) {
        if (cancel != nullptr && cancel->load() != 0)
            return false;
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(std::min<long>(left.count(), kSliceMs)));
    }
}

int plenTroubleLevel(PLEN_HANDLE* ph)
{
    return ph != nullptr && ph->debug ? MLOG_ERR : MLOG_DEBUG;
}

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

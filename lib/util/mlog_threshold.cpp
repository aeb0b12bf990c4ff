/*
 * Reads and sets a handle's threshold while holding the handle's mutex, with mlogSeverityString
 * serving as the range check for 0 to 7.
 */
#include "util/mlog.h"

#include "platform/sockets.h"

#include <cerrno>

int mlogGetThreshold(MLOG* lp)
{
    if (lp == nullptr) {
        errno = WSAEINVAL;
        return -1;
    }
    std::lock_guard<std::recursive_mutex> lock(lp->mutex);
    return lp->threshold;
}

int mlogSetThreshold(MLOG* lp, int level)
{
    if (lp == nullptr) {
        errno = WSAEINVAL;
        return -1;
    }
    if (mlogSeverityString(level) == nullptr)
        return -1;
    std::lock_guard<std::recursive_mutex> lock(lp->mutex);
    lp->threshold = level;
    return level;
}

/*
 * Sets up and copies log handles. mlogInit fills every setting while holding the handle's own
 * mutex. Copying moves the settings between two handles while holding both mutexes.
 */
#include "util/mlog.h"

#include "platform/sockets.h"

#include <cerrno>
#include <cstring>

namespace {

template <size_t N>
void setText(char (&field)[N], const char* value, const char* fallback)
{
    // snprintf cuts a value longer than the field to N - 1 characters and always ends it with a
    // NUL, so every field stays terminated.
    std::snprintf(field, N, "%s", value != nullptr ? value : fallback);
}

} // namespace

// Copies keep their own mutex: a Win32 mutex handle could be shared by copies, but
// nothing here needs two handles to serialise against each other.
MLOG::MLOG(const MLOG& other)
{
    *this = other;
}

MLOG& MLOG::operator=(const MLOG& other)
{
    if (this == &other)
        return *this;
    // scoped_lock takes both mutexes with deadlock avoidance, so two threads copying a pair of
    // handles in opposite directions do not block each other; other is const, hence the cast.
    std::scoped_lock lock(mutex, const_cast<std::recursive_mutex&>(other.mutex));
    quiet = other.quiet;
    callback = other.callback;
    std::memcpy(output, other.output, sizeof output);
    std::memcpy(prefix, other.prefix, sizeof prefix);
    std::memcpy(prefix2, other.prefix2, sizeof prefix2);
    std::memcpy(msg, other.msg, sizeof msg);
    std::memcpy(tsformat, other.tsformat, sizeof tsformat);
    threshold = other.threshold;
    return *this;
}

bool mlogInit(MLOG* lp, const char* output, const char* prefix, const char* prefix2, const char* tsformat,
              int threshold)
{
    if (lp == nullptr || mlogSeverityString(threshold) == nullptr) {
        errno = WSAEINVAL;
        return false;
    }
    std::lock_guard<std::recursive_mutex> lock(lp->mutex);
    lp->quiet = 0;
    lp->callback = nullptr;
    setText(lp->output, output, "stderr");
    setText(lp->prefix, prefix, "");
    setText(lp->prefix2, prefix2, "");
    // A NULL layout becomes empty, which turns time stamps off rather than restoring the default
    // layout.
    setText(lp->tsformat, tsformat, "");
    lp->msg[0] = '\0';
    lp->threshold = threshold;
    return true;
}

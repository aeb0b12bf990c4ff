// Texts of alert codes and error classes.
#include "plen/plen.h"

#include <cerrno>

namespace {

// Indexed by alert code; the twelve texts cover codes 0 to 11.
const char* const kAlertTexts[] = {
    "no error",
    "normal disconnect",
    "request complete",
    "I/O error",
    "server fault",
    "too many active connections",
    "frame signature failed to verify",
    "access to server refused",
    "client request refused",
    "shutdown in progress",
    "illegal frame received",
    "unexpected frame data",
};

// Indexed by error class number.
const char* const kLevelTexts[] = {"NONE", "TRANSIENT", "NON-FATAL", "FATAL"};

}  // namespace

// A code past the table, such as 12, gives "alert code 12". That text lasts only until the same
// thread's next unknown code.
const char* plenAlertString(uint32_t code)
{
    if (code < sizeof kAlertTexts / sizeof kAlertTexts[0])
        return kAlertTexts[code];
    // Per thread, so that two threads naming unknown codes do not overwrite each other.
    static thread_local char buf[32];
    snprintf(buf, sizeof buf, "alert code %lu", static_cast<unsigned long>(code));
    return buf;
}

const char* plenErrorLevelString(int level)
{
    return level >= 0 && level <= PLEN_ERR_FATAL ? kLevelTexts[level] : "UNKNOWN";
}

// Reads the code from the first 4 payload bytes, big-endian. Returns -1 with WSAEINVAL for a null
// frame, a non-alert frame, or one shorter than 4 bytes.
long plenAlertCode(const PLEN_FRAME* frame)
{
    if (frame == nullptr || frame->type != PLEN_TYPE_ALERT || frame->len < 4 || frame->payload == nullptr) {
        errno = WSAEINVAL;
        return -1;
    }
    uint32_t code = 0;
    utilUnpackUINT32(frame->payload, &code);
    return static_cast<long>(code);
}

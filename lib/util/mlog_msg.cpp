/*
 * Formats and delivers log messages. mlogMsg checks the threshold, prints the text into the
 * handle's msg while holding its mutex, and strips trailing newlines. mlogWriteMsg then passes the
 * text to the callback, or writes it with a time stamp and a pid:tid header to the chosen stream.
 */
#include "util/mlog.h"

#include <cstdarg>
#include <cstring>
#include <ctime>
#include <strings.h>
#include <unistd.h>

namespace {

// Room for both prefixes plus 64 characters for the blank, the brackets and the two ids.
constexpr size_t kHeaderLen = 2 * MLOG_NAMELEN + 64;
constexpr size_t kTimeStampLen = 64;

bool isStandardStream(FILE* fp)
{
    return fp == stderr || fp == stdout;
}

// "prefix prefix2[pid:tid]", each prefix only when set.
void formatHeader(const MLOG* lp, char* header, size_t size)
{
    std::snprintf(header, size, "%s%s%s[%d:%d]", lp->prefix, lp->prefix[0] ? " " : "", lp->prefix2,
                  static_cast<int>(getpid()), static_cast<int>(gettid()));
}

// The local time in the handle's layout; empty when the layout is empty or the text
// does not fit.
void formatTimeStamp(const MLOG* lp, char* stamp, size_t size)
{
    stamp[0] = '\0';
    if (lp->tsformat[0] == '\0')
        return;
    const time_t now = std::time(nullptr);
    struct tm local;
    if (localtime_r(&now, &local) == nullptr || std::strftime(stamp, size, lp->tsformat, &local) == 0)
        stamp[0] = '\0';
}

} // namespace

FILE* mlogOpenOutput(MLOG* lp)
{
    if (strcasecmp(lp->output, "stderr") == 0)
        return stderr;
    if (strcasecmp(lp->output, "stdout") == 0 || std::strcmp(lp->output, "-") == 0)
        return stdout;
    return std::fopen(lp->output, "a+");
}

void mlogWriteMsg(MLOG* lp, int /*level*/)
{
    char header[kHeaderLen];
    formatHeader(lp, header, sizeof header);
    if (lp->quiet)
        return;
    // The callback gets only the message text, with no time stamp or header.
    if (lp->callback != nullptr) {
        lp->callback(lp->msg);
        return;
    }
    FILE* fp = mlogOpenOutput(lp);
    if (fp == nullptr)
        return;
    char stamp[kTimeStampLen];
    formatTimeStamp(lp, stamp, sizeof stamp);
    if (stamp[0] != '\0')
        std::fprintf(fp, "%s ", stamp);
    std::fprintf(fp, "%s %s\n", header, lp->msg);
    // Closing a standard stream would end later logging to it, so stderr and stdout are only
    // flushed.
    if (isStandardStream(fp))
        std::fflush(fp);
    else
        std::fclose(fp);
}

void mlogMsg(MLOG* lp, int level, const char* format, ...)
{
    // The threshold is checked before any formatting, so a dropped level costs no vsnprintf.
    if (lp == nullptr || level > mlogGetThreshold(lp))
        return;
    std::lock_guard<std::recursive_mutex> lock(lp->mutex);
    std::memset(lp->msg, 0, sizeof lp->msg);
    va_list args;
    va_start(args, format);
    std::vsnprintf(lp->msg, sizeof lp->msg, format, args);
    va_end(args);
    size_t len = std::strlen(lp->msg);
    // For example "done\n\n" becomes "done"; newlines inside the text are kept.
    while (len > 0 && lp->msg[len - 1] == '\n')
        lp->msg[--len] = '\0';
    mlogWriteMsg(lp, level);
}

/*
 * Keeps one process-wide sink in an atomic pointer, so setting and reading it need no lock. Each
 * message is formatted into a 512-byte stack buffer, cut short if longer, then handed to the sink;
 * with no sink set, logging returns before formatting.
 */
#include "vornutil/vornutil.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>

namespace {

std::atomic<UtilLogSink> g_sink{nullptr};

}  // namespace

void util_logsink(UtilLogSink sink)
{
    g_sink.store(sink);
}

void util_vlog(int level, const char* format, va_list args)
{
    UtilLogSink sink = g_sink.load();
    if (sink == nullptr)
        return;
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    sink(level, text);
}

void util_log(int level, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    util_vlog(level, format, args);
    va_end(args);
}

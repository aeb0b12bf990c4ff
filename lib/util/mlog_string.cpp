/*
 * Maps syslog levels 0 to 7 to their short names, indexing the table only after a range check.
 */
#include "util/mlog.h"

namespace {

constexpr const char* kSeverityNames[] = {"EMERG", "ALERT", "CRIT", "ERR", "WARNING", "NOTICE", "INFO", "DEBUG"};

} // namespace

const char* mlogSeverityString(int level)
{
    if (level < MLOG_EMERG || level > MLOG_DEBUG)
        return nullptr;
    return kSeverityNames[level];
}

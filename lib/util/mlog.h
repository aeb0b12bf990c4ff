// The levelled message log.  A message carries a syslog level (0 most urgent to 7
// debugging); a handle drops every message above its threshold and delivers the rest
// to its callback, to stderr or stdout, or to a file opened and closed for each
// message (so others may rotate or read it between messages).  A NULL handle is no log.
#pragma once

#include <cstdio>
#include <mutex>

enum : int {
    MLOG_EMERG = 0,
    MLOG_ALERT = 1,
    MLOG_CRIT = 2,
    MLOG_ERR = 3,
    MLOG_WARNING = 4,
    MLOG_NOTICE = 5,
    MLOG_INFO = 6,
    MLOG_DEBUG = 7,
};

inline constexpr size_t MLOG_NAMELEN = 256;
inline constexpr size_t MLOG_MSGLEN = 1024;  // messages are cut to MLOG_MSGLEN - 1
inline constexpr size_t MLOG_TSLEN = 192;

using MLOG_CALLBACK = void (*)(const char* message);

// A log handle.  A default-constructed handle logs to "stderr" at MLOG_INFO with empty
// prefixes and time stamps like "2005:145-12:34:56"; mlogInit sets it up in one call.
// Copying copies the settings; each copy keeps a mutex of its own.
struct MLOG {
    // Recursive like the Win32 mutex it replaces: a callback may log to its own handle.
    std::recursive_mutex mutex;
    int quiet = 0;                      // not 0: passing messages are formatted, then dropped
    MLOG_CALLBACK callback = nullptr;   // when set, receives the text instead of any output
    char output[MLOG_NAMELEN] = "stderr";  // "stderr", "stdout", "-" (any case) or a file path
    char prefix[MLOG_NAMELEN] = "";
    char prefix2[MLOG_NAMELEN] = "";
    char msg[MLOG_MSGLEN] = "";
    char tsformat[MLOG_TSLEN] = "%Y:%j-%H:%M:%S";  // strftime layout of the local time
    int threshold = MLOG_INFO;          // messages with a level above it are dropped

    MLOG() = default;
    MLOG(const MLOG& other);
    MLOG& operator=(const MLOG& other);
};

// Sets output, prefixes, time-stamp layout and threshold of lp and clears quiet flag
// and callback; NULL texts count as empty (output: "stderr").  Texts are cut to their
// fields.  false with errno 10022 for a NULL handle or a threshold outside 0 to 7.
bool mlogInit(MLOG* lp, const char* output, const char* prefix, const char* prefix2,
              const char* tsformat, int threshold);

// Formats and delivers a message unless lp is NULL or level is above the threshold.
// Trailing newlines are stripped; text beyond MLOG_MSGLEN - 1 characters is cut.
// Never reports an error.
void mlogMsg(MLOG* lp, int level, const char* format, ...) __attribute__((format(printf, 3, 4)));

// The threshold; -1 with errno 10022 for a NULL handle.
int mlogGetThreshold(MLOG* lp);

// Sets the threshold when level is 0 to 7 and returns it; -1 otherwise (errno 10022
// for a NULL handle), leaving the threshold as it was.
int mlogSetThreshold(MLOG* lp, int level);

// "EMERG" ... "DEBUG" for levels 0 to 7, NULL for any other level.
const char* mlogSeverityString(int level);

// Delivers lp->msg; the caller holds lp->mutex (mlogMsg does this).
void mlogWriteMsg(MLOG* lp, int level);

// The stream for lp->output: stderr, stdout, or the file opened in mode "a+".  NULL
// when the file cannot be opened.  The caller closes a file, not the standard streams.
FILE* mlogOpenOutput(MLOG* lp);

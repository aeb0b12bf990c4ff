// Child programs: found by name, started detached, or run with their output captured.
// Programs are started from an argument list, never through a shell.
#pragma once

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

// The full path of an executable program: a name with a '/' is taken as it is (when
// it is an executable absolute path); otherwise the program's own folder (that of
// /proc/self/exe) is searched first, then the absolute folders of PATH; the current
// folder never.  "" when not found.
std::string findProgram(const char* name);

// Starts the program detached (its own session, stdin from /dev/null) with the
// arguments after argv[0]; the child is reaped by the system, so no zombie remains.
// Returns false with a reason in *error (when error is given) if the program could
// not be started, exec failures included.
bool startProgram(const std::string& path, const std::vector<std::string>& args,
                  std::string* error);

struct CapturedRun {
    bool started = false;    // false: the program could not be started (see error)
    bool timedOut = false;   // the time ran out while the program still ran or wrote
    bool cancelled = false;  // the cancel flag was set while the program still ran or wrote
    int exitStatus = -1;     // its exit code, or 128 + the signal that ended it; -1 when
                             // it was left running or its status could not be known
    std::string output;      // the first maxBytes bytes of stdout and stderr together
    std::string error;
    // Set while a program left running after a time-out or a cancel has not ended;
    // null when the program had ended by the time the capture returned.
    std::shared_ptr<const std::atomic<bool>> stillRunning;
};

// Sees every chunk of output as it is read, also the bytes past maxBytes.
using OutputObserver = std::function<void(std::string_view chunk)>;

// Runs the program in a process group of its own with stdin from /dev/null, stdout and
// stderr on one pipe, and SIGPIPE ignored, and reads that pipe while it runs, keeping
// the first maxBytes bytes and discarding the rest so the program never blocks on a
// full pipe, until it has ended and the pipe is read to its end.  After timeoutMs, or
// as soon as *cancel becomes true, the capture stops but the program is left running:
// the pipe is closed (its further writes fail with EPIPE instead of killing it) and it
// is reaped in the background when it ends.  The observer is called on this thread.
CapturedRun runCaptured(const std::string& path, const std::vector<std::string>& args,
                        size_t maxBytes, int timeoutMs,
                        const std::atomic<bool>* cancel = nullptr,
                        const OutputObserver& observer = nullptr);

// The retrieval worker of the data tap: one Wex data request for every ticked
// channel, packets spooled to a temporary file as they arrive, then decoded into
// sample files and a wfdisc table.
//
// The worker reaches the window only through FetchUi; the window implements it with
// queued calls, and blocking queued calls where the worker waits for an answer.
//
// A run, as the window drives it: Reset the CTapRun, fill a FetchJob, Start a
// CFetchThread.  On command 500 Join it, show the results over run.writers when
// failureFlag is 0, then clear the writers (which closes their files).  A window that
// closes during a run calls Cancel and then Join.
#pragma once

#include "tap/StationList.h"
#include "tap/WfdiscWriter.h"

#include <atomic>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

struct WEX_HANDLE;
struct WEX_PARAMS;

enum class FetchAnswer { Abort, Retry, Ignore };

class FetchUi {
public:
    virtual ~FetchUi() = default;
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Empties the status line, sets the progress bar to 0 and hides both.
    virtual void HideProgress() = 0;
    // The window's cursor back to the arrow.
    virtual void RestoreCursor() = 0;
    // An error box captioned "Quellor" with an OK button; returns when it is closed.
    virtual void ShowError(const std::string& text) = 0;
    // The Abort/Retry/Ignore box captioned "Quellor"; returns the button pressed.
    virtual FetchAnswer AskAbortRetryIgnore(const std::string& text) = 0;
    virtual void Beep() = 0;
    // Posts command 500: the run has ended, its outcome is in the CTapRun.
    virtual void PostFetchDone() = 0;
};

// What one run leaves for the window: the writers (listed by the results dialog) and
// the failure flag.  The worker fills both before it posts command 500 and touches
// neither afterwards.
class CTapRun {
public:
    // Before a run starts: no writers, no failure.
    void Reset()
    {
        writers.clear();
        failureFlag = 0;
        cancel = 0;
    }

    // From the window, when it must close during a run: connection attempts and
    // reading stop, and the run ends as if aborted, without messages.
    void Cancel();
    // The worker's connection, which Cancel breaks off; null when there is none.
    void SetActiveHandle(WEX_HANDLE* handle);

    CWriterArray writers;
    std::atomic<int> failureFlag{0};
    std::atomic<unsigned char> cancel{0};

private:
    std::mutex m_handleLock;
    WEX_HANDLE* m_activeHandle = nullptr;
};

// Everything the worker reads.  The window keeps these unchanged while the run goes
// on (its controls are disabled).
struct FetchJob {
    const CStationList* catalogue = nullptr;
    std::string server;
    int port = 39136;
    int outputByteOrder = 0;
    std::string wfdiscPath; // absolute; the sample files go into its folder
    double begin = 0;
    double end = 0;
    // Lets tests shorten the connection's waits; runs after the defaults are set.
    std::function<void(WEX_PARAMS&)> adjustParams;
};

// One whole retrieval on the calling thread; ends by posting command 500 exactly once.
void WexFetchThread(const FetchJob& job, CTapRun& run, FetchUi& ui);

// Runs WexFetchThread on a thread of its own; joined, never detached.
class CFetchThread {
public:
    ~CFetchThread() { Join(); }
    void Start(FetchJob job, CTapRun& run, FetchUi& ui);
    void Join();
    bool Running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};

// The retrieval worker of a data tap: one request for every ticked channel, packets
// spooled to a temporary file as they arrive, then decoded into sample files and a
// wfdisc table.  The protocol's session (TapProtocol.h) makes the request and reads
// the packets; the spool file, the decoding pass, the writers and the way a run ends
// are the same for every protocol.
//
// The worker reaches the window only through FetchUi; the window implements it with
// queued calls, and blocking queued calls where the worker waits for an answer.  The
// progress and the status text come once a packet: the window keeps only the newest
// and shows it at its own pace.
//
// A run, as the window drives it: Reset the CTapRun, fill a FetchJob, Start a
// CFetchThread.  On command 500 Join it, show the results over run.writers when
// failureFlag is 0, then clear the writers (which closes their files).  A window that
// stops a run, or closes during one, calls Cancel and then Join.
//
// The table and the sample files are written through the run's OutputFiles: they
// take their names only when the run ends by itself.  A stopped run leaves the folder
// as it was; a run that fails while writing them (a full disk) leaves an earlier
// table at the path and the files it names as they were, and where there was none,
// the rows written before the failure.
#pragma once

#include "tap/engine/StationList.h"
#include "tap/engine/TapConfig.h"
#include "tap/engine/WfdiscWriter.h"

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

class SpoolForm;
class TapProtocol;

enum class FetchAnswer { Abort, Retry, Ignore };

class FetchUi {
public:
    virtual ~FetchUi() = default;
    // Called for every packet.  The window may show them a little late, but always
    // before what the worker calls afterwards (a box, the hiding, the end).
    virtual void SetProgress(int percent) = 0;
    virtual void SetStatusText(const std::string& text) = 0;
    // Empties the status line, sets the progress bar to 0 and hides both.
    virtual void HideProgress() = 0;
    // The window's cursor back to the arrow.
    virtual void RestoreCursor() = 0;
    // An error box captioned with the tap's name and an OK button; returns when it is
    // closed.
    virtual void ShowError(const std::string& text) = 0;
    // The Abort/Retry/Ignore box captioned with the tap's name; returns the button
    // pressed.
    virtual FetchAnswer AskAbortRetryIgnore(const std::string& text) = 0;
    // An OK/Cancel box with its own caption; true for OK.
    virtual bool AskOkCancel(const std::string& text, const std::string& caption) = 0;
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

    // From the window, to stop a run (the user's stop, or the window must close):
    // connection attempts, reading and decoding stop within a second, and the run ends
    // as if aborted: no messages, the failure flag set, the spool file gone, and the
    // table's folder as it was (an earlier table at the path untouched).
    void Cancel();
    // How the protocol breaks off its current connection at once, from any thread;
    // empty while there is no connection.  Set anew for every connection, and
    // called at once when the run is already cancelled.
    void SetBreaker(std::function<void()> breaker);

    CWriterArray writers;
    std::atomic<int> failureFlag{0};
    std::atomic<unsigned char> cancel{0};

private:
    std::mutex m_breakerLock;
    std::function<void()> m_breaker;
};

// Everything the worker reads.  The window keeps these unchanged while the run goes
// on (its controls are disabled).
struct FetchJob {
    const CStationList* catalogue = nullptr;
    std::string server;
    int port = 0;
    int outputByteOrder = 0;
    int timeFormat = 0;     // the user's time layout, for taps that name files by time
    std::string wfdiscPath; // absolute; the sample files go into its folder
    double begin = 0;
    double end = 0;
};

// The job of a run from the tap's settings (server, port, byte order, time layout and
// table path) over the catalogue's ticked channels, from begin to end.
FetchJob MakeFetchJob(const CStationList& catalogue, const TapSettings& settings, double begin, double end);

// What the worker offers the protocol's session during a run.
class FetchSteps {
public:
    virtual ~FetchSteps() = default;
    virtual FetchUi& Ui() = 0;
    // Ends the run with the message (none: quietly, as after Abort or a cancel);
    // returns false for the session to return.
    virtual bool Fail(const char* message) = 0;
    // Creates the spool file (a temporary file named with the prefix) or fails the
    // run with "Temporary file creation error"; true when it is there.
    virtual bool CreateSpool(const char* prefix) = 0;
    virtual int SpoolFd() const = 0;
    // Moves the progress bar to the packet's last sample and shows the status text.
    virtual void ShowProgress(double lastTime, const std::string& status) = 0;
    // Says in the status line that the connection is being made again: "Reconnecting
    // to <server>, try <attempt>" (1 for the first try of each row of tries).
    virtual void ShowReconnecting(unsigned attempt) = 0;
};

// The tries to reconnect in a row after which a retrieval's read gives up and the user
// is asked what to do; the first connection gets as many attempts.
inline constexpr unsigned kFetchReconnectTries = 3;

// The protocol's part of one run, made by TapProtocol::NewSession.
class FetchSession {
public:
    virtual ~FetchSession() = default;
    // Creates a writer per ticked channel in the run, connects and sends the request
    // (creating the spool file on the way); false once the run has failed.
    virtual bool Request(FetchSteps& steps) = 0;
    // Writes every packet to the spool file until the server's data end or the user
    // chooses to convert what arrived; false once the run has failed.  The connection
    // is closed when it returns.
    virtual bool Receive(FetchSteps& steps) = 0;
    // The form of the records Receive wrote, for the decoding pass.
    virtual SpoolForm& Form() = 0;
};

// Progress of a packet in percent of the window.  Times from a server can be
// anything, so the ratio is clamped before it becomes an integer.
int ProgressPercent(double lastTime, double begin, double end);

// One whole retrieval on the calling thread; ends by posting command 500 exactly once.
void RunFetch(TapProtocol& protocol, const FetchJob& job, CTapRun& run, FetchUi& ui);

// Runs RunFetch on a thread of its own; joined, never detached.
class CFetchThread {
public:
    ~CFetchThread() { Join(); }
    void Start(TapProtocol& protocol, FetchJob job, CTapRun& run, FetchUi& ui);
    void Join();
    bool Running() const { return m_thread.joinable(); }

private:
    std::thread m_thread;
};

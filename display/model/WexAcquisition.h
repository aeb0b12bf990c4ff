// The data path of the Wex display: the acquisition thread asks the Wex server for the
// streams of every displayed channel from the start of the buffered window on, without
// end, and appends each packet that arrives to the first channel of its stream; its
// watchdog thread ends a blocked read once the run flag is cleared.
//
// Stopping: the run flag is the only stop signal.  WakeForStop wakes the watchdog at
// once; it then sets the acquisition's stop flag, which the connection attempts and
// waits of the libraries look at (Plen's cancel flag), and the break flag of the
// handle in the slot, which ends a read.  The thread closes its handle, waits for the
// watchdog and posts 556.
#pragma once

#include "display/model/Acquisition.h"

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>

struct WEX_GENERIC_TS;
struct WEX_HANDLE;
struct WEX_PARAMS;

struct WexAcquisitionOptions {
    // Requests begin at most this often, so that a server that ends every request at
    // once, or refuses it, is not asked again and again; a request whose connection
    // attempts already took this long is made again at once.
    int requestSpacingMs = 3000;
    // How often the watchdog looks at the run flag when nobody wakes it.
    int watchdogPeriodMs = 2000;
    // Lets tests shorten the library's waits; runs after the defaults are set.
    std::function<void(WEX_PARAMS&)> adjustParams;
};

// True when the packet can be shown: 32-bit integer samples in host order with 4 × n
// data bytes, a rate that gives a usable interval, and finite start and end times.
bool PacketUsable(const WEX_GENERIC_TS& packet);

// "+STA.CHAN.LOC" for every channel in display order, joined.
std::string StreamSpecifier(const CTraceData& traces);

// Appends a copy of the packet to the first channel whose station and channel equal
// the packet's ignoring case and whose location code equals it exactly.  Unusable
// packets and packets of no channel are dropped.  Takes the data lock.
void DeliverPacket(CTraceData& traces, const WEX_GENERIC_TS& packet);

class CWexAcquisition : public CAcquisitionThread {
public:
    explicit CWexAcquisition(std::atomic<int>& runFlag, WexAcquisitionOptions options = {});
    // A thread still running is stopped and joined first.
    ~CWexAcquisition() override;

    // The factory of the Wex edition.
    static std::unique_ptr<CAcquisition> Make(std::atomic<int>& runFlag);

private:
    void ResetRun() override;
    void ThreadProc() override { AcquisitionThreadProc(); }
    void AcquisitionThreadProc();
    void WatchdogThreadProc();
    void RequestLoop(WEX_PARAMS& params, double startTime);
    // Reads until the run ends or the request does; false when the run ended.
    bool ReadLoop(WEX_HANDLE* handle);
    // Waits until requestSpacingMs after the last request began, or until the run ends.
    void PauseBeforeRequest();
    void StoreHandle(WEX_HANDLE* handle);
    void CloseHandle();

    const WexAcquisitionOptions m_options;
    std::atomic<unsigned char> m_stop{0};  // Plen's cancel flag of every connection
    WEX_HANDLE* m_slot = nullptr;          // the thread's current handle, or none; under m_lock
    bool m_requested = false;              // a request has been made in this run
    std::chrono::steady_clock::time_point m_lastRequest;
};

// What the trace window shares with the acquisition thread: the channels of a run with
// their packets and ranges, the two time windows, and the data lock that guards them.
//
// The channels are created before the acquisition thread starts and deleted only
// after it has ended, so the thread reads their names without a lock; it takes the
// data lock to append packets, and the user-interface thread takes it to drop old
// packets, move the windows, lay out, fit and draw.
#pragma once

#include "display/model/TimeWindow.h"
#include "display/model/TraceGeometry.h"

#include <mutex>
#include <string>

class CTraceData {
public:
    std::mutex& DataLock() const { return m_dataLock; }

    // Guarded by the data lock (apart from the names, see above).
    ChannelList& Channels() { return m_channels; }
    const ChannelList& Channels() const { return m_channels; }
    TimeWindow& Window() { return m_window; }
    const TimeWindow& Window() const { return m_window; }

    // Only while no acquisition thread runs; they take no lock (a caller that must keep
    // other readers out holds the data lock).
    void AddTraceChannel(const std::string& station, const std::string& channel, const std::string& location,
                         double samplesPerSecond);
    void RemoveAllChannels();

    // The selected channel, or null when the index lies outside the list.
    CTraceChannel* SelectedChannel() const;
    int SelectedIndex() const { return m_selected; }
    void SetSelectedIndex(int index) { m_selected = index; }

    // The refresh steps; each takes the data lock.
    // now: the clock minus the delay, whole seconds.
    void AdvanceTimeWindow(double now, int displayedTime, int bufferedTime);
    // Drops every packet that ends before the buffered start; the others keep their order.
    void TrimPackets();

private:
    mutable std::mutex m_dataLock;
    ChannelList m_channels;
    TimeWindow m_window;
    int m_selected = -1;
};

/*
 * Implements the shared trace data's channel list, the selection lookup and the two refresh steps
 * that take the data lock.
 */
#include "display/model/TraceData.h"


void CTraceData::AddTraceChannel(const std::string& station, const std::string& channel, const std::string& location,
                                 double samplesPerSecond)
{
    auto entry = std::make_unique<CTraceChannel>();
    entry->stationName = station;
    entry->channelName = channel;
    entry->locationCode = location;
    entry->samplesPerSecond = samplesPerSecond;
    m_channels.push_back(std::move(entry));
}

void CTraceData::RemoveAllChannels()
{
    m_channels.clear();
}

CTraceChannel* CTraceData::SelectedChannel() const
{
    // m_selected starts at -1 and SetSelectedIndex accepts any value, so this check covers both no
    // selection and an index left past the end after RemoveAllChannels.
    if (m_selected < 0 || m_selected >= static_cast<int>(m_channels.size()))
        return nullptr;
    return m_channels[static_cast<size_t>(m_selected)].get();
}

void CTraceData::AdvanceTimeWindow(double now, int displayedTime, int bufferedTime)
{
    // The free function of the same name does the work; the lock orders the update with every
    // other holder of the data lock.
    std::lock_guard<std::mutex> lock(m_dataLock);
    ::AdvanceTimeWindow(m_window, now, displayedTime, bufferedTime);
}

void CTraceData::TrimPackets()
{
    std::lock_guard<std::mutex> lock(m_dataLock);
    // Called after AdvanceTimeWindow, this uses the current refresh's buffered start; a packet
    // that straddles the start is kept.
    const double start = m_window.bufferedStart;
    for (auto& channel : m_channels)
        channel->DropPacketsEndingBefore(start);
}

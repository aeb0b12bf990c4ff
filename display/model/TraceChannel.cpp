/*
 * Implements the packet record's ownership of its samples and a trace channel's packet list. The
 * channel keeps two parallel vectors, the packets and their times. AddPacket appends to both, and
 * DropPacketsEndingBefore compacts both in one pass, so index i of each always refers to the same
 * packet.
 */
#include "display/model/TraceChannel.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <new>

CDataPacket::CDataPacket()
    : stationName{}
    , reserved{}
    , channelName{}
    , sampleInterval(0)
    , startTime(0)
    , endTime(0)
    , reserved2(0)
    , sampleCount(0)
    , samples(nullptr)
{
}

CDataPacket::~CDataPacket()
{
    delete[] samples;
}

int CDataPacket::SetSamples(int count, const std::int32_t* source)
{
    // Any earlier array is freed first, so an empty or failed call leaves samples null rather than
    // stale.
    delete[] samples;
    samples = nullptr;
    if (count <= 0)
        return 0;
    // With nothrow, a failed allocation returns null and the call returns 0 instead of throwing.
    samples = new (std::nothrow) std::int32_t[static_cast<size_t>(count)];
    if (samples == nullptr)
        return 0;
    // The source may be a byte buffer of the library's, not aligned for integers.
    std::memcpy(samples, source, static_cast<size_t>(count) * sizeof(std::int32_t));
    return count;
}

void CopyPacketName(char (&to)[32], const char* from, size_t width)
{
    std::memset(to, 0, sizeof to);
    // At most 31 bytes are copied, so the last byte keeps the NUL from memset; width 40 with a
    // 35-character name keeps 31.
    std::memcpy(to, from, strnlen(from, std::min(width, sizeof to - 1)));
}

void CTraceChannel::AddPacket(std::unique_ptr<CDataPacket> packet)
{
    const double interval = packet->sampleInterval;
    // Start 10 with 100 samples at 0.01 gives 10.99; an empty packet gets minus infinity, so a
    // "last before the window" test skips it.
    const double last = packet->sampleCount > 0 ? packet->startTime + (packet->sampleCount - 1) * interval
                                                : -std::numeric_limits<double>::infinity();
    m_times.push_back({packet->startTime, packet->endTime, last, interval, packet->sampleCount});
    m_packets.push_back(std::move(packet));
    ++packetsReceived;
}

void CTraceChannel::DropPacketsEndingBefore(double t)
{
    size_t kept = 0;
    for (size_t i = 0; i < m_packets.size(); ++i) {
        if (m_times[i].endTime < t)
            continue;
        // kept never exceeds i, so this stable in-place compaction never overwrites an entry not
        // yet visited.
        m_packets[kept] = std::move(m_packets[i]);
        m_times[kept] = m_times[i];
        ++kept;
    }
    // Cuts off the moved-from tail entries of both vectors together.
    m_packets.resize(kept);
    m_times.resize(kept);
}

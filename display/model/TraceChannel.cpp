#include "display/model/TraceChannel.h"

#include <cstring>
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
    delete[] samples;
    samples = nullptr;
    if (count <= 0)
        return 0;
    samples = new (std::nothrow) std::int32_t[static_cast<size_t>(count)];
    if (samples == nullptr)
        return 0;
    // The source may be a byte buffer of the library's, not aligned for integers.
    std::memcpy(samples, source, static_cast<size_t>(count) * sizeof(std::int32_t));
    return count;
}

void CTraceChannel::AddPacket(std::unique_ptr<CDataPacket> packet)
{
    packets.push_back(std::move(packet));
    ++packetsReceived;
}

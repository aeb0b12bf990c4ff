// The two records the displays work on: a received packet with its own copy of the
// samples, and a displayed channel with its names, its place on screen, its vertical
// range and the packets received for it.
//
// The acquisition thread creates packets and appends them; the user-interface thread
// drops old ones, fits, draws and deletes the channels after the thread has ended.
// A channel's packet list and range are shared between the two, so every access to
// them happens under the trace window's data lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class CDataPacket {
public:
    CDataPacket();
    virtual ~CDataPacket();
    CDataPacket(const CDataPacket&) = delete;
    CDataPacket& operator=(const CDataPacket&) = delete;

    // Copies count samples from source into an array of the record's own and returns
    // count; 0 when the array cannot be allocated (the record then keeps none).  The
    // sample count field is the writer's to set.
    int SetSamples(int count, const std::int32_t* source);

    char stationName[32];
    char reserved[16];     // the Vorn display keeps the station's lat, lon, elev, depth here
    char channelName[32];
    float sampleInterval;  // seconds from one sample to the next
    double startTime;      // of the first sample, epoch seconds
    double endTime;        // of the last sample
    std::int32_t reserved2;  // the Vorn display keeps the packet's flag here
    std::int32_t sampleCount;
    std::int32_t* samples;  // owned; null until SetSamples
};

// Copies a name of at most width characters, ended early by a NUL, into a packet's
// name field: cut to 31 characters and padded with NULs.
void CopyPacketName(char (&to)[32], const char* from, size_t width);

// A rectangle with heights measured upward from the window's bottom edge.
struct CBandRect {
    int left = 0;
    int right = 0;
    int bottom = 0;
    int top = 0;
    bool operator==(const CBandRect&) const = default;
};

// The times of a packet, kept in an array beside the packet list, so that the walks
// over a long buffer read a compact array and touch only the packets they use.
struct CPacketTimes {
    double startTime;
    double endTime;
    double lastSampleTime;  // start time + (count - 1) × interval
    double sampleInterval;
    std::int32_t sampleCount;
};

inline constexpr std::int32_t kInitialRangeMin = -3000;
inline constexpr std::int32_t kInitialRangeMax = 3000;

class CTraceChannel {
public:
    CTraceChannel() = default;
    virtual ~CTraceChannel() = default;
    CTraceChannel(const CTraceChannel&) = delete;
    CTraceChannel& operator=(const CTraceChannel&) = delete;

    // Appends the packet (the channel takes it over) and counts it as received.
    void AddPacket(std::unique_ptr<CDataPacket> packet);
    // Deletes every packet that ends before t; the others keep their order.
    void DropPacketsEndingBefore(double t);

    // The packets in the order of arrival (not necessarily of time), and their times.
    const std::vector<std::unique_ptr<CDataPacket>>& Packets() const { return m_packets; }
    const std::vector<CPacketTimes>& PacketTimes() const { return m_times; }

    std::int32_t packetsReceived = 0;  // never goes down, also not when packets are dropped
    CBandRect traceRect;
    CBandRect bandRect;
    std::string stationName;
    std::string channelName;
    std::string locationCode;
    double samplesPerSecond = 0;
    std::int32_t rangeMin = kInitialRangeMin;  // value at the bottom of the trace rectangle
    std::int32_t rangeMax = kInitialRangeMax;  // value at its top; always above rangeMin

private:
    std::vector<std::unique_ptr<CDataPacket>> m_packets;
    std::vector<CPacketTimes> m_times;  // m_times[i] of m_packets[i]
};

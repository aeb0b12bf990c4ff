// The record of one gen1 packet with what the Vorn programs need of the server's
// configuration: the station with its coordinates, the channel with its instrument
// and calibration, the times of the first and last sample, and the samples as 32-bit
// integers in host order.  The tap spools these records; the display copies them
// into the packets of its channels.
#pragma once

#include <cstdint>

#include "vask/vask.h"

// Room of a record's own sample area: every 2-byte sample a packet's data area can
// hold.
inline constexpr int32_t VORN_RECORD_AREA = VASK_DATA_AREA / 2;

struct VornPacketRecord {
    char sta[VASK_NAMELEN + 1];  // station name, NUL-terminated
    float lat, lon, elev, depth;
    char chan[VASK_NAMELEN + 1];  // channel name, NUL-terminated
    char instype[VASK_NAMELEN + 1];
    float sint;                   // sample interval in seconds
    float calib, calper, vang, hang;
    double tofs;                  // time of the first sample, epoch seconds
    double tlast;                 // time of the last sample: tofs + (nsamp - 1) * sint
    int32_t flag;                 // not 0: the packet does not continue the previous one
    int32_t nsamp;
    int32_t wrdsiz;               // bytes per sample on the wire, 2 or 4
    // nsamp samples: the packet's own for 4-byte samples (valid while the packet is),
    // else the area below.
    const int32_t* samples;
    int32_t area[VORN_RECORD_AREA];  // 2-byte samples widened with their sign
};

// Fills record from a decoded gen1 packet (samples in host order, as Vask_RecvWav
// leaves them) and the configuration of its connection.  0, or -1 for a packet that
// is not gen1, names no channel of the configuration, or whose channel's word size
// is neither 2 nor 4, or whose samples do not fit its data.
int MakeVornRecord(const VaskConfig* config, const VaskPacket* packet, VornPacketRecord* record);

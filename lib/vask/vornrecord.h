// One decoded Vorn waveform packet together with what a program needs of its channel's
// configuration: the record the Vorn tap spools and the Vorn display keeps.
//
// MakeVornRecord builds it from the configuration a connection returned and a packet
// Vask_RecvWav decoded; only gen1 packets carry samples of a configured channel.
#pragma once

#include <cstdint>
#include <string_view>

#include "vask/vask.h"

// Samples a record holds: as many 32-bit samples as the data area of a packet.
inline constexpr int32_t VORN_RECORD_MAXSAMP = 8192;

struct VornPacketRecord {
    char sta[VASK_NAMELEN];      // station name; a name of 8 characters has no terminator
    float lat, lon, elev, depth; // station coordinates from the configuration
    char chan[VASK_NAMELEN];     // channel name, as sta
    char instype[VASK_NAMELEN];  // instrument type, as sta
    float sint;                  // sample interval in seconds
    float calib, calper, vang, hang;
    double tofs;                 // epoch seconds of the first sample
    double tlast;                // epoch seconds of the last one: tofs + (nsamp - 1) * sint
    int32_t flag;                // the gen1 flag: not 0 when the packet does not continue the one before
    int32_t nsamp;
    int32_t wrdsiz;              // bytes per sample on the wire, 2 or 4
    int32_t samples[VORN_RECORD_MAXSAMP]; // host order; 2-byte samples widened with their sign
};

// The text of one of the record's 8-character name fields.
inline std::string_view VornName(const char (&field)[VASK_NAMELEN])
{
    std::size_t length = 0;
    while (length < VASK_NAMELEN && field[length] != '\0')
        ++length;
    return std::string_view(field, length);
}

// Fills record from a decoded packet and the configuration of its connection.
// Returns 0, or -1 (record unspecified) for a packet that is not gen1, whose station
// or channel index lies outside the configuration, whose channel's word size is
// neither 2 nor 4, or whose sample count does not fit the record.
int MakeVornRecord(const VaskConfig* config, const VaskPacket* packet, VornPacketRecord* record);

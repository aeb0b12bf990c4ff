/*
 * Identifies revision-10 packets and reads the TS header's fields from fixed big-endian offsets.
 * ovu10_unpack_tshdr calls ovu10_type first, so a header is decoded only from a packet whose
 * letters, revision byte and subformat byte all pass.
 */
#include "ovu/fields.h"
#include "ovu/ovu10.h"

#include <cstring>

namespace {

constexpr uint8_t kRevision = 10;

struct Kind {
    char letters[3];
    int type;
};

constexpr Kind kKinds[] = {{"TS", OVU10_TS}, {"CA", OVU10_CA}, {"CF", OVU10_CF}, {"LM", OVU10_LM}};

}  // namespace

int ovu10_type(const uint8_t* packet, int32_t length)
{
    if (length < 2)
        return OVU10_NONE;
    // The 'I' packet needs only its letter and complement, so it is recognised before the revision
    // and subformat bytes are required.
    if (packet[0] == 'I' && packet[1] == static_cast<uint8_t>(~'I'))
        return OVU10_I;
    if (length < 4 || packet[2] != kRevision || packet[3] > 1)
        return OVU10_NONE;
    for (const Kind& k : kKinds)
        if (std::memcmp(packet, k.letters, 2) == 0)
            return k.type;
    return OVU10_NONE;
}

int ovu10_unpack_tshdr(const uint8_t* packet, int32_t length, OVU10_TSHDR* header)
{
    if (length < OVU10_TSHDR_LEN || ovu10_type(packet, length) != OVU10_TS)
        return 0;
    header->subformat = packet[3];
    header->unit = static_cast<uint16_t>(ovuWord(packet, 4));
    std::memcpy(header->stream, packet + 50, 6);
    header->stream[6] = '\0';
    header->nsamp = static_cast<uint16_t>(ovuWord(packet, 58));
    header->factor = ovuWord(packet, 60);
    header->mult = ovuWord(packet, 62);
    return OVU10_TSHDR_LEN;
}

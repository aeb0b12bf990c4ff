// Arbitrary waveform packets against a configuration, in both editions of the client:
// the input is a 16-bit length, a configuration body of that length and a packet
// body.  Decoding stays inside the body, the edition's data area and the scratch
// area, a decoded gen1 packet holds exactly its samples, and its record takes them
// all.
#include <cstdlib>
#include <memory>
#include <vector>

#include "vask/vask.h"
#include "vask/vornrecord.h"

namespace {

void decodeIn(VaskEditionId edition, const std::vector<uint8_t>& cnf, const std::vector<uint8_t>& body)
{
    static auto config = std::make_unique<VaskConfig>();
    static auto packet = std::make_unique<VaskPacket>();
    static auto record = std::make_unique<VornPacketRecord>();
    vask_SelectEdition(edition);
    const int32_t area = edition == VASK_EDITION_OLDER ? VASK_OLDER_DATA_AREA : VASK_DATA_AREA;
    if (vask_DecodeCnf(config.get(), cnf.data(), static_cast<uint32_t>(cnf.size())) != 0)
        return;
    if (vask_DecodeWav(config.get(), packet.get(), body.data(), static_cast<uint32_t>(body.size())) != 0)
        return;
    if (packet->format == VASK_GEN1) {
        const VaskGen1Header& h = packet->gen1;
        const int32_t wrdsiz = config->sta[h.sta].chn[h.chn].wrdsiz;
        if (h.comp != 0 || h.nbyte != h.nsamp * wrdsiz || h.nbyte > area)
            std::abort();
        if (MakeVornRecord(config.get(), packet.get(), record.get()) != 0 || record->nsamp != h.nsamp)
            std::abort();
    }
    if (packet->format == VASK_OVU && (packet->ovu.nbyte < 0 || packet->ovu.nbyte > area))
        std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 2)
        return 0;
    const size_t cnfLength = size_t(data[0]) << 8 | data[1];
    if (cnfLength > size - 2)
        return 0;
    const std::vector<uint8_t> cnf(data + 2, data + 2 + cnfLength);
    const std::vector<uint8_t> body(data + 2 + cnfLength, data + size);
    decodeIn(VASK_EDITION_CURRENT, cnf, body);
    decodeIn(VASK_EDITION_OLDER, cnf, body);
    vask_SelectEdition(VASK_EDITION_CURRENT);
    return 0;
}

// Arbitrary waveform packets against a configuration: the input is a 16-bit length,
// a configuration body of that length and a packet body.  Decoding stays inside the
// body, the data area and the scratch area, and a decoded gen1 packet holds exactly
// its samples.
#include <cstdlib>
#include <memory>
#include <vector>

#include "vask/vask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static auto config = std::make_unique<VaskConfig>();
    static auto packet = std::make_unique<VaskPacket>();
    if (size < 2)
        return 0;
    const size_t cnfLength = size_t(data[0]) << 8 | data[1];
    if (cnfLength > size - 2)
        return 0;
    const std::vector<uint8_t> cnf(data + 2, data + 2 + cnfLength);
    const std::vector<uint8_t> body(data + 2 + cnfLength, data + size);
    if (vask_DecodeCnf(config.get(), cnf.data(), static_cast<uint32_t>(cnf.size())) != 0)
        return 0;
    if (vask_DecodeWav(config.get(), packet.get(), body.data(), static_cast<uint32_t>(body.size())) != 0)
        return 0;
    if (packet->format == VASK_GEN1) {
        const VaskGen1Header& h = packet->gen1;
        const int32_t wrdsiz = config->sta[h.sta].chn[h.chn].wrdsiz;
        if (h.comp != 0 || h.nbyte != h.nsamp * wrdsiz || h.nbyte > VASK_DATA_AREA)
            std::abort();
    }
    if (packet->format == VASK_OVU && (packet->ovu.nbyte < 0 || packet->ovu.nbyte > VASK_DATA_AREA))
        std::abort();
    return 0;
}

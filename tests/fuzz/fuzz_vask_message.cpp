// A hostile Vorn server: its bytes, after a request, go through the confirmation and
// then the waveform stream, message by message, BREAKs and all.
#include <unistd.h>

#include <cstdint>
#include <memory>

#include "tests/support/peer_sockets.h"
#include "vask/vask.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 65536)
        return 0;
    int peer = -1;
    const int sd = socketThatSaid(data, size, peer);
    if (sd < 0)
        return 0;
    static auto config = std::make_unique<VaskConfig>();
    static auto packet = std::make_unique<VaskPacket>();
    if (vask_RecvCnf(sd, config.get()) == 0)
        for (int i = 0; i < 64 && Vask_RecvWav(sd, config.get(), packet.get()) == 0; ++i) {
        }
    close(sd);
    close(peer);
    return 0;
}

// Frames from a hostile peer: the frame receiver, the handshake reply and the list
// receivers must refuse what does not fit, never read past a buffer.
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "plen/plen.h"
#include "tests/support/peer_sockets.h"
#include "wex/wex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    // Everything the peer says is written at once; then it stops talking.
    int peer = -1;
    const int sd = socketThatSaid(data + 1, size - 1, peer);
    if (sd < 0)
        return 0;

    PLEN_HANDLE h;
    plenInitHandle(&h, "fuzz", 1, nullptr, nullptr, 0);
    h.sd = sd;
    h.attr.timeout = 10;
    switch (data[0] % 4) {
    case 0:
        plenClientHandshake(&h);
        break;
    case 1:
    case 2: {
        UTIL_LIST list;
        utilListInit(&list);
        (data[0] % 4 == 1 ? wexPlenRecvStreamCnfList : wexPlenRecvStreamSohList)(&h, &list);
        utilListDestroy(&list);
        break;
    }
    default: {
        uint8_t* buf = static_cast<uint8_t*>(malloc(data[0]));
        PLEN_FRAME frame;
        while (plenRecvFrame(&h, &frame, buf, data[0]))
            plenAlertCode(&frame);
        free(buf);
    }
    }
    close(sd);
    close(peer);
    return 0;
}

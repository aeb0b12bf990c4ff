// Frames from a hostile peer: the frame receiver, the handshake reply and the list
// receivers must refuse what does not fit, never read past a buffer.
#include <sys/socket.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

#include "plen/plen.h"
#include "wex/wex.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 65536)
        return 0;
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0)
        return 0;
    // Everything the peer says is written at once; then it stops talking.
    if (send(fds[1], data + 1, size - 1, MSG_NOSIGNAL) != static_cast<ssize_t>(size - 1)) {
        close(fds[0]);
        close(fds[1]);
        return 0;
    }
    shutdown(fds[1], SHUT_WR);

    PLEN_HANDLE h;
    plenInitHandle(&h, "fuzz", 1, nullptr, nullptr, 0);
    h.sd = fds[0];
    h.attr.timeout = 10;
    sockSetNonBlocking(h.sd, true);
    switch (data[0] % 4) {
    case 0:
        plenClientHandshake(&h);
        break;
    case 1: {
        UTIL_LIST list;
        utilListInit(&list);
        wexPlenRecvStreamCnfList(&h, &list);
        utilListDestroy(&list);
        break;
    }
    case 2: {
        UTIL_LIST list;
        utilListInit(&list);
        wexPlenRecvStreamSohList(&h, &list);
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
    close(fds[0]);
    close(fds[1]);
    return 0;
}

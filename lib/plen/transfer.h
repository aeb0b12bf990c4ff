// The wait-and-move loop under read_to and write_to.
#pragma once

#include "plen/plen.h"

#include <cerrno>

// How a transfer loop ended.
enum class PlenTransferEnd {
    Done,      // every byte moved; errno 0
    TimedOut,  // a wait outlasted the handle's timeout
    Closed,    // the transfer call moved nothing: the peer has gone
    Failed,    // a wait or transfer call failed; logged, its error in errno
};

// Moves count bytes, waiting before each transfer at most the handle's timeout for
// the socket to be ready (forWrite: for writing).  move(done, left) moves at most
// left bytes after the done ones already moved and returns what the socket call
// returned.  Errors plenRetryOrFail retries are retried; in its messages fn names
// the caller, "select" the wait and call the transfer.  The readers and writers
// differ only in what a timeout or a gone peer means to them, so that is left to
// them.
template <typename Move>
PlenTransferEnd plenTransfer(PLEN_HANDLE* ph, bool forWrite, size_t count, const char* fn, const char* call,
                             Move move)
{
    const int timeout = ph->attr.timeout;
    size_t done = 0;
    while (done < count) {
        int ready = sockWait(ph->sd, forWrite, timeout);
        if (ready == 0)
            return PlenTransferEnd::TimedOut;
        if (ready < 0) {
            if (!plenRetryOrFail(ph, fn, "select", errno))
                return PlenTransferEnd::Failed;
            continue;
        }
        ssize_t n = move(done, count - done);
        if (n == 0)
            return PlenTransferEnd::Closed;
        if (n < 0) {
            if (!plenRetryOrFail(ph, fn, call, errno))
                return PlenTransferEnd::Failed;
            continue;
        }
        done += static_cast<size_t>(n);
    }
    errno = 0;
    return PlenTransferEnd::Done;
}

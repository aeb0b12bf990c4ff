// The waits and the wait-and-move loop under read_to, write_to and connecting.
#pragma once

#include "plen/plen.h"

#include <cerrno>

// How a wait for a socket ended.
enum class PlenWait {
    Ready,
    TimedOut,  // the handle's timeout passed
    Failed,    // the wait itself failed; its error in errno
    Stopped,   // a stop flag of the handle's attributes was set
};

// Waits until sd is ready for reading or writing (forWrite), at most the handle's
// timeout, in slices of PLEN_STOP_SLICE_MS that each look at the stop flags first.
PlenWait plenWaitReady(PLEN_HANDLE* ph, SOCKET sd, bool forWrite);

// How a transfer loop ended.
enum class PlenTransferEnd {
    Done,      // every byte moved; errno 0
    TimedOut,  // a wait outlasted the handle's timeout
    Closed,    // the transfer call moved nothing: the peer has gone
    Failed,    // a wait or transfer call failed; logged, its error in errno
    Stopped,   // a stop flag was set; errno 10004
};

// Moves at least count bytes, waiting before each transfer call for the socket to be
// ready (forWrite: for writing).  move(done) makes one transfer call after the done
// bytes already moved and returns what the call returned.  Errors plenRetryOrFail
// retries are retried; in its messages fn names the caller, "select" the wait and
// call the transfer.  The readers and writers differ only in what a timeout or a gone
// peer means to them, so that is left to them.
template <typename Move>
PlenTransferEnd plenTransfer(PLEN_HANDLE* ph, bool forWrite, size_t count, const char* fn, const char* call,
                             Move move)
{
    size_t done = 0;
    while (done < count) {
        switch (plenWaitReady(ph, ph->sd, forWrite)) {
        case PlenWait::Ready:
            break;
        case PlenWait::TimedOut:
            return PlenTransferEnd::TimedOut;
        case PlenWait::Stopped:
            errno = WSAEINTR;
            return PlenTransferEnd::Stopped;
        case PlenWait::Failed:
            if (!plenRetryOrFail(ph, fn, "select", errno))
                return PlenTransferEnd::Failed;
            continue;
        }
        ssize_t n = move(done);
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

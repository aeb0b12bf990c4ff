/*
 * Routes every write through one replaceable function, and builds whole-buffer writes on it.
 * WriteParts uses the hook stored by SetWriteParts, or writev when none is set; WriteAll calls it
 * with one part until every byte is out.
 */
#include "tap/engine/FileIo.h"

#include <atomic>
#include <cerrno>
#include <unistd.h>

namespace {

std::atomic<WritePartsFn> g_writeParts{nullptr};

} // namespace

ssize_t WriteParts(int fd, const iovec* parts, int count)
{
    const WritePartsFn write = g_writeParts.load(std::memory_order_relaxed);
    return write != nullptr ? write(fd, parts, count) : ::writev(fd, parts, count);
}

void SetWriteParts(WritePartsFn write)
{
    g_writeParts.store(write, std::memory_order_relaxed);
}

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written)
{
    const char* next = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        // Each pass sends only what is still missing, starting just after the bytes already
        // written.
        const iovec part = {const_cast<char*>(next + done), size - done};
        const ssize_t step = WriteParts(fd, &part, 1);
        if (step < 0) {
            if (errno == EINTR)
                continue;
            break;
        }
        done += static_cast<std::size_t>(step);
    }
    if (written != nullptr)
        *written = done;
    return done == size;
}

void UniqueFd::Reset(int fd)
{
    if (m_fd >= 0)
        ::close(m_fd);
    m_fd = fd;
}

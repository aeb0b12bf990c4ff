#include "tap/engine/FileIo.h"

#include <cerrno>
#include <unistd.h>

bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written)
{
    const char* next = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t step = ::write(fd, next + done, size - done);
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

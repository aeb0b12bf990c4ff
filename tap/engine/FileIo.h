// Whole-buffer writes and an owned descriptor for the tap's files.
#pragma once

#include <cstddef>
#include <sys/types.h>
#include <sys/uio.h>

// Writes all size bytes, resuming after interrupted and partial writes.
// True on success; *written (when given) receives the bytes that went out.
bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written = nullptr);

// Hands parts to the system in one gathered write, as writev does.  Every write of
// the tap's files (the spool, the sample files, the table) goes through here.
ssize_t WriteParts(int fd, const iovec* parts, int count);

// Seam: what WriteParts calls in place of writev, so tests can fill the disk at any
// write; nullptr restores writev.  Set it while no retrieval runs.
using WritePartsFn = ssize_t (*)(int fd, const iovec* parts, int count);
void SetWriteParts(WritePartsFn write);

// Closes its descriptor when it goes, on every way out of a function.
class UniqueFd {
public:
    explicit UniqueFd(int fd = -1) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    void Reset(int fd = -1);

private:
    int m_fd;
};

// Whole-buffer writes and an owned descriptor for the tap's files.
#pragma once

#include <cstddef>

// Writes all size bytes, resuming after interrupted and partial writes.
// True on success; *written (when given) receives the bytes that went out.
bool WriteAll(int fd, const void* data, std::size_t size, std::size_t* written = nullptr);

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

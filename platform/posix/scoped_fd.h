// A file descriptor owned by one object and closed when that object goes (or
// is given another descriptor). Movable, never copied.
#pragma once

#include <unistd.h>
#include <utility>

namespace platform {

class ScopedFd {
public:
    explicit ScopedFd(int fd = -1) : m_fd(fd) {}
    ~ScopedFd() { Reset(); }
    ScopedFd(ScopedFd&& other) noexcept : m_fd(other.Release()) {}
    ScopedFd& operator=(ScopedFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    ScopedFd(const ScopedFd&) = delete;
    ScopedFd& operator=(const ScopedFd&) = delete;

    int Get() const { return m_fd; }
    bool IsOpen() const { return m_fd >= 0; }

    // Closes the descriptor held so far and takes `fd` (-1: none).
    void Reset(int fd = -1) {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
        m_fd = fd;
    }
    // Hands the descriptor over without closing it; the object holds none.
    int Release() { return std::exchange(m_fd, -1); }

private:
    int m_fd;
};

} // namespace platform

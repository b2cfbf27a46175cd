// Helpers of the pipe stand-in's suites: readable results in failure messages,
// and a bare client that bypasses the stand-in's own checks.
#pragma once

#include "platform/named_pipe.h"

#include <cerrno>
#include <cstring>
#include <ostream>
#include <string>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

namespace platform {
inline void PrintTo(PipeResult result, std::ostream* out) {
    *out << PipeResultName(result);
}
} // namespace platform

namespace sr_test {

inline sockaddr_un AddressOf(const std::string& path) {
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
    return address;
}

// Connects a plain socket to `path`; the descriptor, or -1 with errno set.
inline int RawConnect(const std::string& path) {
    const sockaddr_un address = AddressOf(path);
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd >= 0 &&
        ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) {
        const int failure = errno;
        ::close(fd);
        errno = failure;
        return -1;
    }
    return fd;
}

} // namespace sr_test

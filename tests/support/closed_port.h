// A loopback port where nothing listens, for as long as the object lives: a
// socket bound to it and never put to listening holds the port, so no other
// program can take it meanwhile, and a connection to it is refused at once.
// The one way the tests get a port that refuses connections.
#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace sr_test {

// A TCP socket bound to an ephemeral port of 127.0.0.1 and not listening; its
// port in `port`. -1 (and `port` left alone) when none could be bound.
inline int BindLoopbackPort(int& port) {
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t len = sizeof addr;
    if (fd < 0 || ::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        ::getsockname(fd, reinterpret_cast<sockaddr*>(&addr), &len) != 0) {
        if (fd >= 0) {
            ::close(fd);
        }
        return -1;
    }
    port = ntohs(addr.sin_port);
    return fd;
}

class ClosedPort {
public:
    ClosedPort() : m_fd(BindLoopbackPort(m_port)) {}
    ~ClosedPort() {
        if (m_fd >= 0) {
            ::close(m_fd);
        }
    }
    ClosedPort(const ClosedPort&) = delete;
    ClosedPort& operator=(const ClosedPort&) = delete;

    // 0 when no port could be bound.
    int Port() const { return m_port; }

private:
    int m_port = 0; // before m_fd, which is bound with it
    int m_fd;
};

} // namespace sr_test

/*
 * Non-blocking TCP client built from POSIX sockets. ResolveTcpHost fills a TcpAddresses list that
 * getaddrinfo allocates and List frees. StartConnect tries one entry of that list by index;
 * WaitReady then waits for send readiness and ConnectError gives the outcome. Send and Receive
 * report each call through Moved, which separates would-block from failure so that callers can
 * wait and retry.
 */
#include "platform/tcp_connection.h"

#include "platform/posix/scoped_fd.h"

#include <cerrno>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>

namespace platform {
namespace {

bool IsTransient(int error) {
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

// recv and send return -1 on error. Any other count, 0 included, is kDone with that many bytes.
TcpTransfer Moved(long count) {
    if (count >= 0) {
        return {TcpTransfer::Status::kDone, count, 0};
    }
    // errno is read at once, before any other call can overwrite it.
    const int error = errno;
    if (IsTransient(error)) {
        return {TcpTransfer::Status::kWouldBlock, 0, 0};
    }
    return {TcpTransfer::Status::kFailed, -1, error};
}

} // namespace

// getaddrinfo()'s list, freed with it.
struct TcpAddresses::List {
    explicit List(addrinfo* found) : first(found) {}
    ~List() { ::freeaddrinfo(first); }
    List(const List&) = delete;
    List& operator=(const List&) = delete;

    addrinfo* first;
};

struct TcpConnection::Socket {
    ScopedFd fd;
};

TcpAddresses::TcpAddresses() = default;
TcpAddresses::TcpAddresses(std::unique_ptr<List> list) : m_list(std::move(list)) {}
TcpAddresses::~TcpAddresses() = default;
TcpAddresses::TcpAddresses(TcpAddresses&& other) noexcept = default;
TcpAddresses& TcpAddresses::operator=(TcpAddresses&& other) noexcept = default;

std::size_t TcpAddresses::Count() const {
    std::size_t count = 0;
    for (const addrinfo* address = m_list ? m_list->first : nullptr; address;
         address = address->ai_next) {
        ++count;
    }
    return count;
}

TcpAddresses ResolveTcpHost(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    // AI_NUMERICSERV takes the port as a number and skips any service-name lookup.
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    // An empty host yields an empty list (Count() of 0) rather than a query.
    if (host.empty() ||
        ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return TcpAddresses();
    }
    return TcpAddresses(std::make_unique<TcpAddresses::List>(found));
}

TcpConnection::TcpConnection() : m_socket(std::make_unique<Socket>()) {}
TcpConnection::~TcpConnection() = default;

void TcpConnection::Close() {
    m_socket->fd.Reset();
}

TcpStart TcpConnection::StartConnect(const TcpAddresses& addresses, std::size_t index, int& error) {
    const addrinfo* address = addresses.Get() ? addresses.Get()->first : nullptr;
    // Walks `index` entries along the list. An index past the end leaves the pointer null and
    // gives EINVAL, so a caller can try entries 0, 1, 2 and so on until kNoSocket.
    for (; address && index > 0; --index) {
        address = address->ai_next;
    }
    if (!address) {
        error = EINVAL;
        return TcpStart::kNoSocket;
    }
    ScopedFd& fd = m_socket->fd;
    // Reset closes the socket of any earlier attempt on this connection before the new one is
    // stored.
    fd.Reset(::socket(address->ai_family, address->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                      address->ai_protocol));
    if (!fd.IsOpen()) {
        error = errno;
        return TcpStart::kNoSocket;
    }
    if (::connect(fd.Get(), address->ai_addr, address->ai_addrlen) == 0) {
        return TcpStart::kConnected;
    }
    // On a non-blocking socket, EINPROGRESS (or EINTR) means the connection goes on in the
    // background and WaitReady must be used.
    if (errno != EINPROGRESS && errno != EINTR) {
        error = errno;
        return TcpStart::kFailed;
    }
    return TcpStart::kPending;
}

int TcpConnection::ConnectError() const {
    int error = 0;
    socklen_t size = sizeof error;
    // Once a pending connect makes the socket writable, SO_ERROR holds its outcome: 0 for success
    // or the errno value of the failure.
    if (::getsockopt(m_socket->fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    return error;
}

TcpWait TcpConnection::WaitReady(TcpReadyTo what, int timeoutMs, int& error) {
    const short events = what == TcpReadyTo::kSend ? POLLOUT : POLLIN;
    pollfd ready{m_socket->fd.Get(), events, 0};
    const int woke = ::poll(&ready, 1, timeoutMs);
    if (woke > 0) {
        return TcpWait::kReady;
    }
    // EINTR counts as kNotYet, like a time-out, and the caller waits again.
    if (woke < 0 && errno != EINTR) {
        error = errno;
        return TcpWait::kFailed;
    }
    return TcpWait::kNotYet;
}

TcpTransfer TcpConnection::Send(const void* data, std::size_t size) {
    // MSG_NOSIGNAL makes a send to a closed peer fail with EPIPE instead of raising SIGPIPE.
    return Moved(::send(m_socket->fd.Get(), data, size, MSG_NOSIGNAL));
}

TcpTransfer TcpConnection::Receive(void* data, std::size_t size) {
    return Moved(::recv(m_socket->fd.Get(), data, size, 0));
}

} // namespace platform

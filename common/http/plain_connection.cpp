#include "common/http/plain_connection.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <wx/log.h>

namespace sr::http {
namespace {

using Clock = std::chrono::steady_clock;

bool IsTransient(int error) {
    return error == EINTR || error == EAGAIN || error == EWOULDBLOCK;
}

long long WholeSeconds(std::chrono::milliseconds span) {
    return std::chrono::duration_cast<std::chrono::seconds>(span).count();
}

} // namespace

AddressList ResolveHost(const std::string& host, int port) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_NUMERICSERV;
    addrinfo* found = nullptr;
    if (host.empty() ||
        ::getaddrinfo(host.c_str(), std::to_string(port).c_str(), &hints, &found) != 0) {
        return AddressList(nullptr, ::freeaddrinfo);
    }
    return AddressList(found, ::freeaddrinfo);
}

void PlainConnection::Close() {
    m_fd.Reset();
}

bool PlainConnection::Interrupted() {
    if (m_rules.cancel.IsSet()) {
        wxLogStatus("request cancelled");
        m_cause = FailureCause::kCancelled;
        return true;
    }
    if (Clock::now() >= m_rules.deadline) {
        wxLogStatus("request deadline passed");
        m_cause = FailureCause::kTimedOut;
        return true;
    }
    return false;
}

void PlainConnection::FailWith(const char* what, int error) {
    wxLogStatus("%s: %s", what, std::strerror(error));
    m_cause = CauseOfErrno(error);
}

PlainConnection::Wait PlainConnection::WaitFor(short events) {
    const Clock::time_point silentAt = Clock::now() + m_rules.silence;
    for (;;) {
        if (Interrupted()) {
            return Wait::kFailed;
        }
        const Clock::time_point now = Clock::now();
        if (now >= silentAt) {
            wxLogStatus("no answer from the service for %lld s", WholeSeconds(m_rules.silence));
            m_cause = FailureCause::kTimedOut;
            return Wait::kFailed;
        }
        const auto left = std::min(m_rules.deadline, silentAt) - now;
        const long long sliceMs = std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1,
            kCancelSliceMs);
        pollfd ready{m_fd.Get(), events, 0};
        const int woke = ::poll(&ready, 1, static_cast<int>(sliceMs));
        if (woke > 0) {
            // Errors and hang-ups count as ready: the next call on the socket
            // reports them.
            return Wait::kReady;
        }
        if (woke < 0 && errno != EINTR) {
            FailWith("waiting on the connection failed", errno);
            return Wait::kFailed;
        }
    }
}

bool PlainConnection::ConnectTo(const addrinfo& address) {
    m_fd.Reset(::socket(address.ai_family, address.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC,
                        address.ai_protocol));
    if (!m_fd.IsOpen()) {
        FailWith("no socket for the connection", errno);
        return false;
    }
    if (::connect(m_fd.Get(), address.ai_addr, address.ai_addrlen) == 0) {
        return true;
    }
    if (errno != EINPROGRESS && errno != EINTR) {
        FailWith("connection failed", errno);
        return false;
    }
    if (WaitFor(POLLOUT) != Wait::kReady) {
        return false;
    }
    int error = 0;
    socklen_t size = sizeof error;
    if (::getsockopt(m_fd.Get(), SOL_SOCKET, SO_ERROR, &error, &size) != 0) {
        error = errno;
    }
    if (error != 0) {
        FailWith("connection failed", error);
        return false;
    }
    return true;
}

bool PlainConnection::Connect(const addrinfo* addresses) {
    for (const addrinfo* address = addresses; address; address = address->ai_next) {
        if (ConnectTo(*address)) {
            return true;
        }
        // A wait rule ends the whole attempt, not just this address.
        if (m_rules.cancel.IsSet() || Clock::now() >= m_rules.deadline) {
            break;
        }
    }
    Close();
    return false;
}

bool PlainConnection::SendAll(const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        if (Interrupted()) {
            return false;
        }
        const ssize_t sent = ::send(m_fd.Get(), next, size, MSG_NOSIGNAL);
        if (sent > 0) {
            next += sent;
            size -= static_cast<std::size_t>(sent);
        } else if (sent < 0 && !IsTransient(errno)) {
            FailWith("sending the request failed", errno);
            return false;
        } else if (WaitFor(POLLOUT) != Wait::kReady) {
            return false;
        }
    }
    return true;
}

long PlainConnection::Receive(void* data, std::size_t size) {
    for (;;) {
        // Checked before every read too: a peer that never pauses must not
        // outlast the deadline or a cancellation.
        if (Interrupted()) {
            return -1;
        }
        const ssize_t got = ::recv(m_fd.Get(), data, size, 0);
        if (got >= 0) {
            return static_cast<long>(got);
        }
        if (!IsTransient(errno)) {
            FailWith("receiving the reply failed", errno);
            return -1;
        }
        if (WaitFor(POLLIN) != Wait::kReady) {
            return -1;
        }
    }
}

} // namespace sr::http

/*
 * Implements pipe connections over non-blocking Unix stream sockets. Every read and write waits
 * through WaitFor against one deadline taken at the start of the call, so a timeout bounds the
 * whole call, and the stop callback can cancel it. Frames put a 4-byte little-endian length before
 * the body. ConnectToPipe retries until a listener answers or the deadline passes, and keeps the
 * connection only when the peer's credentials name the current user.
 */
#include "platform/named_pipe.h"

#include "platform/posix/pipe_socket.h"

#include <cerrno>
#include <cstring>
#include <limits>
#include <poll.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace platform {
namespace {

using pipe_detail::Deadline;
using pipe_detail::DeadlineAfter;
using pipe_detail::WaitFor;

// How long a client waits before it tries again to reach a pipe that nobody
// listens on yet.
constexpr std::chrono::milliseconds kConnectRetry{20};

// Errors that mean the other end closed, reported as kPeerGone rather than kFailed.
bool PeerHasGone(int error) {
    return error == EPIPE || error == ECONNRESET || error == ENOTCONN;
}

// One receive into `buffer`: kOk with `got` > 0, kPeerGone at the end of the
// stream, or the wait's outcome.
PipeResult ReceiveOnce(int fd, char* buffer, std::size_t size, std::size_t& got, Deadline deadline,
                       const PipeStop& stop) {
    for (;;) {
        const PipeResult ready = WaitFor(fd, POLLIN, deadline, stop);
        if (ready != PipeResult::kOk) {
            return ready;
        }
        // EAGAIN, EWOULDBLOCK and EINTR loop back to wait again against the same deadline; other
        // errors end the receive.
        const ssize_t n = ::recv(fd, buffer, size, 0);
        if (n > 0) {
            got = static_cast<std::size_t>(n);
            return PipeResult::kOk;
        }
        if (n == 0) {
            return PipeResult::kPeerGone;
        }
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return PeerHasGone(errno) ? PipeResult::kPeerGone : PipeResult::kFailed;
        }
    }
}

// All receives share one deadline, so the timeout bounds the whole read; a size of 0 returns kOk
// without waiting.
PipeResult ReceiveAll(int fd, char* buffer, std::size_t size, Deadline deadline,
                      const PipeStop& stop) {
    std::size_t done = 0;
    while (done < size) {
        std::size_t got = 0;
        const PipeResult result = ReceiveOnce(fd, buffer + done, size - done, got, deadline, stop);
        if (result != PipeResult::kOk) {
            return result;
        }
        done += got;
    }
    return PipeResult::kOk;
}

} // namespace

// Fixed English text for each result; a value outside the enum gives "unknown".
const char* PipeResultName(PipeResult result) {
    switch (result) {
    case PipeResult::kOk:
        return "ok";
    case PipeResult::kTimedOut:
        return "timed out";
    case PipeResult::kCancelled:
        return "cancelled";
    case PipeResult::kPeerGone:
        return "peer gone";
    case PipeResult::kRefused:
        return "refused";
    case PipeResult::kFailed:
        return "failed";
    }
    return "unknown";
}

PipeConnection::PipeConnection() = default;
PipeConnection::PipeConnection(std::unique_ptr<Native> native) : m_native(std::move(native)) {}
PipeConnection::~PipeConnection() = default;
PipeConnection::PipeConnection(PipeConnection&& other) noexcept = default;
PipeConnection& PipeConnection::operator=(PipeConnection&& other) noexcept = default;

bool PipeConnection::IsOpen() const {
    return m_native && m_native->fd.IsOpen();
}

void PipeConnection::Close() {
    if (m_native) {
        m_native->fd.Reset();
    }
}

// A default-made connection has no native part and reports pid 0 and an empty identity.
long PipeConnection::PeerPid() const {
    return m_native ? m_native->peerPid : 0;
}

UserIdentity PipeConnection::PeerUser() const {
    return m_native ? m_native->peerUser : UserIdentity{};
}

PipeResult PipeConnection::ReadExact(void* buffer, std::size_t size, int timeoutMs,
                                     const PipeStop& stop) {
    if (!IsOpen()) {
        return PipeResult::kFailed;
    }
    return ReceiveAll(m_native->fd.Get(), static_cast<char*>(buffer), size,
                      DeadlineAfter(timeoutMs), stop);
}

PipeResult PipeConnection::ReadSome(void* buffer, std::size_t maxSize, std::size_t& received,
                                    int timeoutMs, const PipeStop& stop) {
    received = 0;
    // A zero maxSize is refused, because a zero-byte recv returns 0, which ReceiveOnce reads as
    // the end of the stream.
    if (!IsOpen() || maxSize == 0) {
        return PipeResult::kFailed;
    }
    return ReceiveOnce(m_native->fd.Get(), static_cast<char*>(buffer), maxSize, received,
                       DeadlineAfter(timeoutMs), stop);
}

PipeResult PipeConnection::Write(const void* data, std::size_t size, int timeoutMs,
                                 const PipeStop& stop) {
    if (!IsOpen()) {
        return PipeResult::kFailed;
    }
    const int fd = m_native->fd.Get();
    const Deadline deadline = DeadlineAfter(timeoutMs);
    const char* bytes = static_cast<const char*>(data);
    std::size_t done = 0;
    while (done < size) {
        const PipeResult ready = WaitFor(fd, POLLOUT, deadline, stop);
        if (ready != PipeResult::kOk) {
            return ready;
        }
        // MSG_NOSIGNAL turns a send to a closed peer into EPIPE instead of a SIGPIPE that would
        // end the process; a short send only advances `done`.
        const ssize_t n = ::send(fd, bytes + done, size - done, MSG_NOSIGNAL);
        if (n >= 0) {
            done += static_cast<std::size_t>(n);
        } else if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            return PeerHasGone(errno) ? PipeResult::kPeerGone : PipeResult::kFailed;
        }
    }
    return PipeResult::kOk;
}

PipeResult PipeConnection::ReadFrame(std::string& body, std::size_t maxBody, int timeoutMs,
                                     const PipeStop& stop) {
    body.clear();
    unsigned char length[4];
    PipeResult result = ReadExact(length, sizeof length, timeoutMs, stop);
    if (result != PipeResult::kOk) {
        return result;
    }
    // Little-endian: the bytes 10 00 00 00 give a size of 16.
    const std::uint32_t size = std::uint32_t{length[0]} | std::uint32_t{length[1]} << 8 |
                               std::uint32_t{length[2]} << 16 | std::uint32_t{length[3]} << 24;
    // An oversized length is refused before anything is allocated; its body is left unread in the
    // socket.
    if (size > maxBody) {
        return PipeResult::kRefused;
    }
    std::string received(size, '\0');
    result = ReadExact(received.data(), size, timeoutMs, stop);
    // `body` is filled only on success; on failure it stays empty, since it was cleared at the
    // start.
    if (result == PipeResult::kOk) {
        body.swap(received);
    }
    return result;
}

PipeResult PipeConnection::WriteFrame(const void* body, std::size_t size, int timeoutMs,
                                      const PipeStop& stop) {
    // A body longer than this can't be described by the 4-byte length.
    if (size > std::numeric_limits<std::uint32_t>::max()) {
        return PipeResult::kFailed;
    }
    std::string frame(4 + size, '\0');
    // Low byte first, matching ReadFrame: a size of 300 gives 2C 01 00 00.
    for (int i = 0; i < 4; ++i) {
        frame[static_cast<std::size_t>(i)] = static_cast<char>((size >> (8 * i)) & 0xff);
    }
    if (size > 0) {
        std::memcpy(&frame[4], body, size);
    }
    // Header and body go out in one Write, so they share one deadline.
    return Write(frame.data(), frame.size(), timeoutMs, stop);
}

PipeResult ConnectToPipe(const std::string& name, int timeoutMs, PipeConnection& out,
                         const PipeStop& stop, std::string* error) {
    // Any earlier connection in `out` is closed first, so `out` is left closed on every failure.
    out.Close();
    std::string path;
    sockaddr_un address{};
    if (!pipe_detail::PipeAddress(name, path, address, error)) {
        return PipeResult::kFailed;
    }
    const Deadline deadline = DeadlineAfter(timeoutMs);
    for (;;) {
        // A fresh socket for each attempt, since POSIX leaves a socket's state unspecified after a
        // failed connect.
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
        if (fd < 0) {
            return PipeResult::kFailed;
        }
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0) {
            long pid = 0;
            UserIdentity user;
            // The listener's owner is checked before any byte is exchanged; credentials that can't
            // be read count as a refusal too.
            if (!pipe_detail::PeerCredentials(fd, pid, user) || user != CurrentUser()) {
                ::close(fd);
                if (error) {
                    *error = "the listener on " + path + " belongs to another user";
                }
                return PipeResult::kRefused;
            }
            out = pipe_detail::AdoptConnection(fd, pid, user);
            return PipeResult::kOk;
        }
        const int failure = errno;
        ::close(fd);
        // Nobody listens yet (no socket file, or a stale one), or the
        // listener's queue is full: try again until the time-out.
        if (failure != ENOENT && failure != ECONNREFUSED && failure != EAGAIN) {
            if (error) {
                *error = "cannot connect to " + path + ": " + std::strerror(failure);
            }
            // Permission errors on the socket path count as a refusal, and all other errors as a
            // failure.
            return failure == EACCES || failure == EPERM ? PipeResult::kRefused
                                                         : PipeResult::kFailed;
        }
        // Stop and deadline are checked only after a failed attempt, so a listener that is already
        // up is reached even with a timeout of zero.
        if (stop && stop()) {
            return PipeResult::kCancelled;
        }
        if (std::chrono::steady_clock::now() >= deadline) {
            if (error) {
                *error = "nobody listens on " + path;
            }
            return PipeResult::kTimedOut;
        }
        // The sleep between attempts lets the call run up to one retry interval past the deadline.
        std::this_thread::sleep_for(kConnectRetry);
    }
}

} // namespace platform

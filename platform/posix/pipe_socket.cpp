/*
 * Turns a pipe name into a socket file path and address in the runtime folder, bounds waits on a
 * descriptor by a deadline and an optional stop request, reads the peer's kernel-recorded
 * credentials, and wraps a connected socket in a PipeConnection. WaitFor takes the Deadline that
 * DeadlineAfter makes, so a caller can make one deadline and spend it across several waits.
 * AdoptConnection hands the descriptor to the connection's ScopedFd, and DescriptorOf reads it
 * back for waits that cover several connections.
 */
#include "platform/posix/pipe_socket.h"

#include "platform/runtime_dir.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>

namespace platform::pipe_detail {
namespace {

// How often a wait with a stop request asks it: short enough that a
// cancellation ends the wait promptly, long enough to cost nothing measurable.
constexpr std::chrono::milliseconds kStopSlice{20};

// Stores the reason only when the caller asked for one, and always returns false so that callers
// can write `return Fail(...)`.
bool Fail(std::string* error, const std::string& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

} // namespace

Deadline DeadlineAfter(int timeoutMs) {
    // Clamping means a time-out of -5 gives a deadline of now, so the first wait just polls once.
    return std::chrono::steady_clock::now() + std::chrono::milliseconds(std::max(timeoutMs, 0));
}

bool PipeAddress(const std::string& name, std::string& path, sockaddr_un& address,
                 std::string* error) {
    // A '/' would climb into or out of the runtime folder, and an embedded NUL would cut the C
    // path short.
    if (name.empty() || name == "." || name == ".." || name.find('/') != std::string::npos ||
        name.find('\0') != std::string::npos) {
        return Fail(error, "the pipe name \"" + name + "\" is not a plain file name");
    }
    std::string folder;
    if (!GetRuntimeFolder(folder, error)) {
        return false;
    }
    const std::string candidate = folder + "/" + name;
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // sun_path must also hold the terminating NUL: with Linux's 108-byte sun_path, a 107-character
    // path fits and a 108-character path fails.
    if (candidate.size() >= sizeof address.sun_path) {
        return Fail(error, "the pipe path " + candidate + " is too long for a socket");
    }
    // The + 1 copies the terminating NUL as well.
    std::memcpy(address.sun_path, candidate.c_str(), candidate.size() + 1);
    path = candidate;
    return true;
}

PipeResult WaitFor(int fd, short events, Deadline deadline, const PipeStop& stop) {
    for (;;) {
        if (stop && stop()) {
            return PipeResult::kCancelled;
        }
        const auto now = std::chrono::steady_clock::now();
        // Rounding up makes 0.4 ms left a 1 ms poll rather than a 0 ms one, which would spin until
        // the deadline.
        auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - now);
        if (left.count() < 0) {
            left = std::chrono::milliseconds(0);
        }
        const auto slice = stop ? std::min(left, kStopSlice) : left;
        pollfd entry{fd, events, 0};
        const int ready = ::poll(&entry, 1, static_cast<int>(slice.count()));
        if (ready > 0) {
            return PipeResult::kOk;
        }
        // On EINTR the loop starts over and works out the time left again.
        if (ready < 0 && errno != EINTR) {
            return PipeResult::kFailed;
        }
        // The wait has timed out only when the slice covered all the time left. With 50 ms left
        // and a stop request, the slice is 20 ms and the loop goes on. The last check lets a
        // cancellation win over a time-out.
        if (ready == 0 && left == slice) {
            return stop && stop() ? PipeResult::kCancelled : PipeResult::kTimedOut;
        }
    }
}

bool PeerCredentials(int fd, long& pid, UserIdentity& user) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    if (::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) != 0 ||
        size != sizeof credentials) {
        return false;
    }
    pid = static_cast<long>(credentials.pid);
    user = UserIdentity{static_cast<std::uint64_t>(credentials.uid)};
    return true;
}

int DescriptorOf(const PipeConnection& connection) {
    const PipeConnection::Native* native = connection.GetNative();
    return native ? native->fd.Get() : -1;
}

PipeConnection AdoptConnection(int fd, long pid, UserIdentity user) {
    auto native = std::make_unique<PipeConnection::Native>();
    native->fd.Reset(fd);
    native->peerPid = pid;
    native->peerUser = user;
    return PipeConnection(std::move(native));
}

} // namespace platform::pipe_detail

// What both ends of the pipe stand-in share (named_pipe.h): where the socket
// file of a pipe lives, bounded waits on a descriptor, and the peer's
// credentials. Internal to the stand-in.
#pragma once

#include "platform/named_pipe.h"
#include "platform/pipe_listener.h"
#include "platform/posix/scoped_fd.h"

#include <chrono>
#include <string>
#include <sys/types.h>
#include <sys/un.h>

namespace platform {

// A listener's socket, its lock file and the identity of the socket file it
// made (which it alone removes).
struct PipeListener::Native {
    int socket = -1;
    int lock = -1;
    dev_t device = 0;
    ino_t inode = 0;
};

// One end of a connection: its socket and the peer as the kernel recorded it.
struct PipeConnection::Native {
    ScopedFd fd;
    long peerPid = 0;
    UserIdentity peerUser;
};

} // namespace platform

namespace platform::pipe_detail {

using Deadline = std::chrono::steady_clock::time_point;

// The point `timeoutMs` from now (a negative time-out counts as 0).
Deadline DeadlineAfter(int timeoutMs);

// The socket file of pipe `name` in the runtime folder and its address. False
// with a reason when the name is not a plain file name, the runtime folder is
// unusable, or the path does not fit a socket address.
bool PipeAddress(const std::string& name, std::string& path, sockaddr_un& address,
                 std::string* error);

// Waits until `fd` reports one of `events` (or an error or hang-up, which the
// following call then reads). kOk, kTimedOut at the deadline, kCancelled when
// `stop` asks, kFailed when poll fails. Without a stop request it sleeps in
// one poll; with one it polls in short slices between which it asks.
PipeResult WaitFor(int fd, short events, Deadline deadline, const PipeStop& stop);

// The peer's process id and user as the kernel recorded them at connect time.
bool PeerCredentials(int fd, long& pid, UserIdentity& user);

// The socket of `connection`, for a wait on several at once; -1 when it has
// none or is closed.
int DescriptorOf(const PipeConnection& connection);

// A connection on the connected socket `fd`, whose peer is `pid` and `user`.
PipeConnection AdoptConnection(int fd, long pid, UserIdentity user);

} // namespace platform::pipe_detail

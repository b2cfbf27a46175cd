#include "platform/pipe_listener.h"

#include "platform/posix/pipe_socket.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Gives the reason of a failure to the caller that asked for it; always false.
bool Fail(std::string* error, const std::string& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

std::string SystemReason(const std::string& what) {
    return what + ": " + std::strerror(errno);
}

// Takes the name's lock file; -1 when another listener holds it or it can't be
// opened. A link or a file of another user in its place is refused.
int LockName(const std::string& lockPath, std::string* error) {
    const int fd = ::open(lockPath.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) {
        Fail(error, SystemReason("cannot open the lock file " + lockPath));
        return -1;
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid()) {
        ::close(fd);
        Fail(error, lockPath + " is not a lock file of ours");
        return -1;
    }
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const bool held = errno == EWOULDBLOCK;
        Fail(error, held ? "another listener already holds the pipe " + lockPath
                         : SystemReason("cannot lock " + lockPath));
        ::close(fd);
        return -1;
    }
    return fd;
}

// With the name locked, whatever sits at `path` was left by a listener that
// died: remove it when it is a socket of ours; refuse anything else.
bool ClearStaleSocket(const std::string& path, std::string* error) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return errno == ENOENT || Fail(error, SystemReason("cannot inspect " + path));
    }
    if (!S_ISSOCK(st.st_mode) || st.st_uid != ::geteuid()) {
        return Fail(error, path + " is not a socket of ours; it was left alone");
    }
    return ::unlink(path.c_str()) == 0 ||
           Fail(error, SystemReason("cannot remove the stale socket " + path));
}

} // namespace

PipeListener::PipeListener() : m_native(std::make_unique<Native>()) {}

std::unique_ptr<PipeListener> PipeListener::Create(const std::string& name, std::string* error) {
    std::string path;
    sockaddr_un address{};
    if (!pipe_detail::PipeAddress(name, path, address, error)) {
        return nullptr;
    }
    std::unique_ptr<PipeListener> listener(new PipeListener);
    listener->m_path = path;
    listener->m_native->lock = LockName(path + ".lock", error);
    if (listener->m_native->lock < 0 || !ClearStaleSocket(path, error)) {
        return nullptr;
    }
    listener->m_native->socket = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (listener->m_native->socket < 0) {
        Fail(error, SystemReason("cannot make a socket"));
        return nullptr;
    }
    if (::bind(listener->m_native->socket, reinterpret_cast<const sockaddr*>(&address),
               sizeof address) != 0) {
        Fail(error, SystemReason("cannot bind " + path));
        return nullptr;
    }
    // Nobody can connect before listen(): narrow the mode first. The folder
    // already keeps others out; this keeps them out should it ever be opened.
    struct stat st {};
    if (::chmod(path.c_str(), 0600) != 0 || ::lstat(path.c_str(), &st) != 0) {
        Fail(error, SystemReason("cannot make " + path + " private"));
        ::unlink(path.c_str());
        return nullptr;
    }
    listener->m_native->device = st.st_dev;
    listener->m_native->inode = st.st_ino;
    if (::listen(listener->m_native->socket, 1) != 0) {
        Fail(error, SystemReason("cannot listen on " + path));
        return nullptr;
    }
    return listener;
}

PipeListener::~PipeListener() {
    if (m_native->socket >= 0) {
        ::close(m_native->socket);
        struct stat st {};
        if (::lstat(m_path.c_str(), &st) == 0 && st.st_dev == m_native->device &&
            st.st_ino == m_native->inode) {
            ::unlink(m_path.c_str());
        }
    }
    if (m_native->lock >= 0) {
        ::close(m_native->lock);
    }
}

PipeResult PipeListener::WaitForClient(int timeoutMs, PipeConnection& client,
                                       const PipeStop& stop) {
    client.Close();
    const pipe_detail::Deadline deadline = pipe_detail::DeadlineAfter(timeoutMs);
    for (;;) {
        const PipeResult ready = pipe_detail::WaitFor(m_native->socket, POLLIN, deadline, stop);
        if (ready != PipeResult::kOk) {
            return ready;
        }
        const int fd = ::accept4(m_native->socket, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            // A client that gave up between poll and accept: wait for the next.
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED ||
                errno == EINTR) {
                continue;
            }
            return PipeResult::kFailed;
        }
        long pid = 0;
        UserIdentity user;
        if (!pipe_detail::PeerCredentials(fd, pid, user)) {
            ::close(fd);
            return PipeResult::kFailed;
        }
        if (user != m_peerUser) {
            ::close(fd);
            return PipeResult::kRefused;
        }
        client = pipe_detail::AdoptConnection(fd, pid, user);
        return PipeResult::kOk;
    }
}

} // namespace platform

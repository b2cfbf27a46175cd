// The listening end of the pipe stand-in (named_pipe.h): the socket file
// "<runtime folder>/<name>", mode 0600, with a lock file "<name>.lock" beside
// it that the listener holds for its whole life.
//
// One listener at a time: the lock makes a second listener of the same name,
// in this process or another, fail clearly instead of stealing the socket.
// The lock dies with its process, so a socket file left by a killed launcher is
// stale once the lock is free: the next listener replaces it, but only when it
// is a socket of our own user (checked without following links); anything else
// at that path is left alone and the listener is not made.
//
// The hand-shake's use: Create the listener just before starting the game,
// WaitForClient with its time-out, then compare the client's PeerPid() (the
// kernel's record of the process that connected, SO_PEERCRED) with the process
// id of the game it started, and close a client that is any other process.
#pragma once

#include "platform/named_pipe.h"

#include "platform/user_identity.h"

#include <memory>
#include <string>

namespace platform {

class PipeListener {
public:
    // Listens on pipe `name`; null with a short reason in `error` when the
    // runtime folder is unusable, another listener holds the name, or the path
    // is taken by something that is not a stale socket of ours.
    static std::unique_ptr<PipeListener> Create(const std::string& name,
                                                std::string* error = nullptr);

    // Stops listening and removes the socket file (when it is still the one
    // this listener made), then frees the name.
    ~PipeListener();
    PipeListener(const PipeListener&) = delete;
    PipeListener& operator=(const PipeListener&) = delete;

    // Waits for the next client. kOk with the connection in `client`; kRefused
    // (the client already closed) when the client runs as another user;
    // kTimedOut, kCancelled or kFailed otherwise. A client that connected
    // before the call is taken at once; further clients wait in the queue for
    // the next call.
    PipeResult WaitForClient(int timeoutMs, PipeConnection& client, const PipeStop& stop = {});

    // The socket file's path (for diagnostics and tests).
    const std::string& Path() const { return m_path; }

    // The user whose processes are accepted: this process's effective user
    // unless a test that can't run as two users sets another, to see a
    // mismatch refused.
    void SetPeerUserForTest(UserIdentity user) { m_peerUser = user; }

    struct Native; // the back end's own listening socket and lock
    // For the back end (the conversation layer's I/O thread waits until a
    // client is there, together with other sockets, then calls
    // WaitForClient(0, ...)).
    Native& GetNative() const { return *m_native; }

private:
    PipeListener();

    std::string m_path;
    std::unique_ptr<Native> m_native;
    UserIdentity m_peerUser = CurrentUser();
};

} // namespace platform

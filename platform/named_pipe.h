// Stand-in for a local named pipe: a Unix domain stream socket named after the
// pipe in the private runtime folder (runtime_dir.h). The launcher listens
// (pipe_listener.h), the game connects (ConnectToPipe), and both ends talk
// through a PipeConnection.
//
// Who may talk: the runtime folder is 0700 and the socket file 0600, so only
// our own user reaches the socket; each end also reads the other's credentials
// from the kernel (SO_PEERCRED, taken when the client called connect) and
// refuses a peer of another user. The listener's owner learns the client's
// process id from PeerPid() and decides itself whether that is the process it
// expects (the launcher accepts only the game process it started).
//
// Every wait is bounded: each call takes a time-out in milliseconds (the whole
// call's budget, so a peer that trickles bytes can't stretch it) and an
// optional stop request, polled every few milliseconds, that ends the wait
// from another thread. Every read is bounded in length by its caller.
#pragma once

#include "platform/user_identity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace platform {

// How a pipe call ended.
enum class PipeResult {
    kOk,
    kTimedOut,  // the time-out passed first
    kCancelled, // the stop request was seen
    kPeerGone,  // the other end closed or reset the connection
    kRefused,   // the peer is of another user, or announced more than the bound
    kFailed,    // the system call failed, or the connection is closed
};

// Short English name of a result, for log lines and test messages.
const char* PipeResultName(PipeResult result);

// True when the caller wants the wait to end (e.g. its owner cut the link).
// An empty function never asks. Called on the waiting thread.
using PipeStop = std::function<bool()>;

// One end of an established connection. Not copyable; closes on destruction.
// One thread at a time may use it.
class PipeConnection {
public:
    struct Native; // the back end's own end of the connection

    PipeConnection();
    // For the listener and ConnectToPipe: takes a connected end.
    explicit PipeConnection(std::unique_ptr<Native> native);
    ~PipeConnection();
    PipeConnection(PipeConnection&& other) noexcept;
    PipeConnection& operator=(PipeConnection&& other) noexcept;
    PipeConnection(const PipeConnection&) = delete;
    PipeConnection& operator=(const PipeConnection&) = delete;

    bool IsOpen() const;
    void Close();

    // The peer's process id and user as the system recorded them when the
    // connection was made (SO_PEERCRED); 0 and no user when never opened.
    long PeerPid() const;
    UserIdentity PeerUser() const;

    // Reads exactly `size` bytes into `buffer` (the caller's bound). kPeerGone
    // when the peer closes before all arrived; on any result but kOk the bytes
    // already read are lost and the connection is no longer usable for framed
    // reads.
    PipeResult ReadExact(void* buffer, std::size_t size, int timeoutMs, const PipeStop& stop = {});

    // Reads what has arrived, at least one byte and at most `maxSize`; the
    // count in `received`. Bytes beyond `maxSize` stay for the next read.
    PipeResult ReadSome(void* buffer, std::size_t maxSize, std::size_t& received, int timeoutMs,
                        const PipeStop& stop = {});

    // Writes all `size` bytes. A peer that has gone yields kPeerGone, never a
    // signal.
    PipeResult Write(const void* data, std::size_t size, int timeoutMs, const PipeStop& stop = {});

    // A frame is a 4-byte little-endian length N followed by N bytes. ReadFrame
    // refuses (kRefused) an announced N above `maxBody` before allocating
    // anything, and gives the length and the body `timeoutMs` each.
    PipeResult ReadFrame(std::string& body, std::size_t maxBody, int timeoutMs,
                         const PipeStop& stop = {});
    // Writes the length and the body as one piece; a body over 4 GiB - 1 fails.
    PipeResult WriteFrame(const void* body, std::size_t size, int timeoutMs,
                          const PipeStop& stop = {});

    // For the back end (the conversation layer's I/O thread waits on several
    // connections at once); null when never opened.
    Native* GetNative() const { return m_native.get(); }

private:
    std::unique_ptr<Native> m_native;
};

// Connects to the pipe `name` in the runtime folder, retrying while nobody
// listens yet (the game may start before the launcher's listener is ready)
// until `timeoutMs` passes. A listener of another user is refused. `error`,
// when given, receives a short reason on failure.
PipeResult ConnectToPipe(const std::string& name, int timeoutMs, PipeConnection& out,
                         const PipeStop& stop = {}, std::string* error = nullptr);

} // namespace platform

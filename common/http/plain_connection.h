// One TCP connection of the plain transport on a bare socket of the platform's
// (platform/tcp_connection.h). The socket is non-blocking and every wait on it
// is a bounded wait of this thread's own: nothing
// is registered with the toolkit or any event loop, so a worker thread may use
// it while the GUI thread runs its main loop.
//
// Every wait obeys three rules (WaitRules):
// - the silence: no single wait (to connect, to send, for the next bytes)
//   lasts longer than `silence`;
// - the deadline: no wait goes past `deadline`, the end of the whole request;
// - the cancel flag: a wait polls in slices of at most kCancelSliceMs and gives
//   up at the first slice after the flag is set.
// A wait that ends by one of them fails the operation and logs, at status
// level, which one it was ("request cancelled" for the flag).
//
// After a failed operation, Cause() names why: refused, unreachable, reset
// (from the socket's error), timed out (silence or deadline), cancelled.
#pragma once

#include "common/http/failure_cause.h"
#include "common/worker/cancel_flag.h"
#include "platform/tcp_connection.h"

#include <chrono>
#include <cstddef>
#include <string>

namespace sr::http {

// The longest a cancelled wait goes on before it notices the flag.
constexpr int kCancelSliceMs = 100;

struct WaitRules {
    const CancelFlag& cancel;
    std::chrono::steady_clock::time_point deadline;
    std::chrono::milliseconds silence;
};

// The addresses of a host name for one port, as the resolver returns them.
using AddressList = platform::TcpAddresses;

// Looks `host` up for TCP on `port`; an empty list when it has no address.
// The look-up itself blocks in the resolver, outside the wait rules.
AddressList ResolveHost(const std::string& host, int port);

class PlainConnection {
public:
    explicit PlainConnection(const WaitRules& rules) : m_rules(rules) {}

    PlainConnection(const PlainConnection&) = delete;
    PlainConnection& operator=(const PlainConnection&) = delete;

    // Connects to the first of `addresses` that accepts. False (logged) when
    // none does or a wait rule ends the attempt.
    bool Connect(const AddressList& addresses);

    // Sends every byte. False (logged) when the peer goes away or a wait rule
    // ends the sending. Never raises SIGPIPE.
    bool SendAll(const void* data, std::size_t size);

    // Receives at most `size` bytes: the count (> 0) when some arrived, 0 when
    // the peer closed the connection, -1 (logged) when the connection broke
    // or a wait rule ended the wait.
    long Receive(void* data, std::size_t size);

    // Why the last failed operation failed; kNone while none has.
    FailureCause Cause() const { return m_cause; }

private:
    enum class Wait { kReady, kFailed };
    // True (logged) once the flag is set or the deadline has passed.
    bool Interrupted();
    // Logs `what` with the errno's text and keeps the errno's cause.
    void FailWith(const char* what, int error);
    // Waits until the socket is ready to `what`, under the wait rules.
    Wait WaitFor(platform::TcpReadyTo what);
    bool ConnectTo(const AddressList& addresses, std::size_t index);
    void Close();

    WaitRules m_rules;
    platform::TcpConnection m_socket;
    FailureCause m_cause = FailureCause::kNone;
};

} // namespace sr::http

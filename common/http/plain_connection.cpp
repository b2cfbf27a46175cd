/*
 * Runs one TCP exchange on a non-blocking socket without blocking past the request's wait rules.
 * Every operation follows the same loop: Interrupted checks the cancel flag and the deadline, the
 * socket call is tried, and when it can't proceed yet, WaitFor waits for readiness in short slices
 * and then the call is retried. Interrupted, FailWith and WaitFor all write m_cause, the one
 * record of why the last operation failed that Cause() reports. Connect tries the addresses in
 * order through ConnectTo and closes the socket when none of them connects.
 */
#include "common/http/plain_connection.h"

#include <algorithm>
#include <cstring>
#include <wx/log.h>

namespace sr::http {
namespace {

using Clock = std::chrono::steady_clock;

using platform::TcpReadyTo;
using platform::TcpStart;
using platform::TcpTransfer;
using platform::TcpWait;

// Truncates toward zero, so a silence of 1500 ms is logged as 1 s.
long long WholeSeconds(std::chrono::milliseconds span) {
    return std::chrono::duration_cast<std::chrono::seconds>(span).count();
}

} // namespace

AddressList ResolveHost(const std::string& host, int port) {
    return platform::ResolveTcpHost(host, port);
}

void PlainConnection::Close() {
    m_socket.Close();
}

bool PlainConnection::Interrupted() {
    // The flag is tested before the deadline, so a request that is both cancelled and late reports
    // kCancelled.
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

PlainConnection::Wait PlainConnection::WaitFor(TcpReadyTo what) {
    // The silence window restarts on each call, so it bounds one wait, not the sum of all waits of
    // a request.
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
        // The slice runs to the earlier of the deadline and the silence end. The added 1 ms makes
        // sure the wake-up falls on or after that limit despite rounding down, and the clamp keeps
        // the slice between 1 and kCancelSliceMs. With 350 ms left the slice is 351 clamped to
        // 100; with 0.4 ms left it is 0 + 1 = 1.
        const auto left = std::min(m_rules.deadline, silentAt) - now;
        const long long sliceMs = std::clamp<long long>(
            std::chrono::duration_cast<std::chrono::milliseconds>(left).count() + 1, 1,
            kCancelSliceMs);
        int error = 0;
        // Any result other than ready or failed is a slice that ran out, and the loop goes back to
        // check the flag, the deadline and the silence.
        const TcpWait woke = m_socket.WaitReady(what, static_cast<int>(sliceMs), error);
        if (woke == TcpWait::kReady) {
            // Errors and hang-ups count as ready: the next call on the socket
            // reports them.
            return Wait::kReady;
        }
        if (woke == TcpWait::kFailed) {
            FailWith("waiting on the connection failed", error);
            return Wait::kFailed;
        }
    }
}

bool PlainConnection::ConnectTo(const AddressList& addresses, std::size_t index) {
    int error = 0;
    switch (m_socket.StartConnect(addresses, index, error)) {
    case TcpStart::kConnected:
        return true;
    case TcpStart::kNoSocket:
        FailWith("no socket for the connection", error);
        return false;
    case TcpStart::kFailed:
        FailWith("connection failed", error);
        return false;
    // A pending connect finishes when the socket becomes writable; only then does ConnectError say
    // whether it worked.
    case TcpStart::kPending:
        break;
    }
    if (WaitFor(TcpReadyTo::kSend) != Wait::kReady) {
        return false;
    }
    error = m_socket.ConnectError();
    if (error != 0) {
        FailWith("connection failed", error);
        return false;
    }
    return true;
}

bool PlainConnection::Connect(const AddressList& addresses) {
    const std::size_t count = addresses.Count();
    for (std::size_t index = 0; index < count; ++index) {
        if (ConnectTo(addresses, index)) {
            return true;
        }
        // A wait rule ends the whole attempt, not just this address.
        if (m_rules.cancel.IsSet() || Clock::now() >= m_rules.deadline) {
            break;
        }
    }
    // The socket is left closed once every address has failed or a wait rule ended the attempt.
    Close();
    return false;
}

bool PlainConnection::SendAll(const void* data, std::size_t size) {
    const char* next = static_cast<const char*>(data);
    while (size > 0) {
        if (Interrupted()) {
            return false;
        }
        const TcpTransfer sent = m_socket.Send(next, size);
        // A kDone with a count of 0 falls through to the same branch as a would-block: wait until
        // the socket can take more data.
        if (sent.status == TcpTransfer::Status::kDone && sent.count > 0) {
            next += sent.count;
            size -= static_cast<std::size_t>(sent.count);
        } else if (sent.status == TcpTransfer::Status::kFailed) {
            FailWith("sending the request failed", sent.error);
            return false;
        } else if (WaitFor(TcpReadyTo::kSend) != Wait::kReady) {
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
        const TcpTransfer got = m_socket.Receive(data, size);
        if (got.status == TcpTransfer::Status::kDone) {
            // A count of 0 here means the peer closed the connection, and it is returned as it is.
            return got.count;
        }
        if (got.status == TcpTransfer::Status::kFailed) {
            FailWith("receiving the reply failed", got.error);
            return -1;
        }
        if (WaitFor(TcpReadyTo::kReceive) != Wait::kReady) {
            return -1;
        }
    }
}

} // namespace sr::http

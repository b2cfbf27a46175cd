/*
 * Client side of a request and reply conversation over a PipeConnection. Connect reaches the
 * service's socket and then sends a kConnect transaction naming the topic. Each request goes
 * through Transact, which stamps a fresh serial, writes one frame and reads until the reply with
 * that serial arrives. ReadMessage is the one reading path: it feeds raw bytes into m_reader, ends
 * the connection on a broken frame or kDisconnect, and acknowledges each kAdviseData at once,
 * queuing it in m_advise for ReceiveAdvise. A failed read or write closes the connection, so later
 * transactions report kPeerGone.
 */
#include "platform/conversation_client.h"

#include "platform/posix/pipe_socket.h"

#include <algorithm>
#include <chrono>

namespace platform {
namespace {

using Clock = std::chrono::steady_clock;

// Size of the stack buffer that each ReadSome fills; larger messages arrive over several reads and
// m_reader assembles them.
constexpr std::size_t kReadChunk = 64 * 1024;

// Rounds up and clamps at zero: 2.4 ms left gives 3, and a passed deadline gives 0.
int MsLeft(Clock::time_point deadline) {
    const auto left = std::chrono::ceil<std::chrono::milliseconds>(deadline - Clock::now());
    return static_cast<int>(std::max<long long>(left.count(), 0));
}

} // namespace

std::unique_ptr<ConversationClient> ConversationClient::Connect(const std::string& service,
                                                                const std::string& topic,
                                                                int timeoutMs, std::string* error) {
    // The deadline is fixed before connecting, so the connect retries and the kConnect transaction
    // share a single timeoutMs budget.
    const Clock::time_point deadline = pipe_detail::DeadlineAfter(timeoutMs);
    std::unique_ptr<ConversationClient> client(new ConversationClient);
    const PipeResult reached =
        ConnectToPipe(wire::SocketName(service), timeoutMs, client->m_connection, {}, error);
    if (reached != PipeResult::kOk) {
        return nullptr;
    }
    wire::Message request;
    request.kind = wire::Kind::kConnect;
    request.name = topic;
    request.data = service;
    // The transaction gets only the time that connecting left over.
    const ConversationReply reply = client->Transact(std::move(request), MsLeft(deadline));
    if (!reply.Accepted()) {
        // An answer that arrived (io kOk) but wasn't accepted counts as a refusal; any other io
        // means no answer came, and the error is named by its result.
        if (error) {
            *error = reply.io == PipeResult::kOk
                         ? "the server refused a conversation on " + topic
                         : std::string("no answer to the connection: ") + PipeResultName(reply.io);
        }
        return nullptr;
    }
    return client;
}

void ConversationClient::End() {
    m_connection.Close();
}

PipeResult ConversationClient::ReadMessage(wire::Message& out, int timeoutMs, bool stopAtAdvise) {
    const Clock::time_point deadline = pipe_detail::DeadlineAfter(timeoutMs);
    for (;;) {
        // Messages already complete in the reader are handed out before any new read, so bytes
        // kept from an earlier timed-out call are used first.
        const auto next = m_reader.Next(out);
        if (next == wire::FrameReader::Result::kBroken) {
            End();
            return PipeResult::kFailed;
        }
        if (next == wire::FrameReader::Result::kMessage) {
            if (out.kind == wire::Kind::kDisconnect) {
                End();
                return PipeResult::kPeerGone;
            }
            if (out.kind != wire::Kind::kAdviseData) {
                return PipeResult::kOk;
            }
            wire::Message ack;
            ack.kind = wire::Kind::kReply;
            ack.serial = out.serial;
            // At most kMaxHeldAdvise data messages are held. Beyond that limit the ack still goes
            // out but without kAcknowledged, and the data is dropped.
            if (m_advise.size() < kMaxHeldAdvise) {
                m_advise.push_back(AdviseData{out.name, out.format, std::move(out.data)});
                ack.value = wire::kAcknowledged;
            }
            const std::string frame = wire::EncodeFrame(ack);
            // The ack gets at least 1000 ms even when the caller's deadline has already passed, so
            // a due acknowledgement is still attempted.
            const PipeResult sent =
                m_connection.Write(frame.data(), frame.size(), std::max(MsLeft(deadline), 1000));
            if (sent != PipeResult::kOk) {
                End();
                return sent;
            }
            // ReceiveAdvise stops here because the data it waits for is now queued; Transact keeps
            // reading for its reply.
            if (stopAtAdvise) {
                return PipeResult::kOk;
            }
            continue;
        }
        // Reached only when the reader holds no complete message.
        if (!m_connection.IsOpen()) {
            return PipeResult::kPeerGone;
        }
        char buffer[kReadChunk];
        std::size_t got = 0;
        const PipeResult read = m_connection.ReadSome(buffer, sizeof buffer, got, MsLeft(deadline));
        if (read == PipeResult::kTimedOut) {
            return read; // nothing lost: what arrived stays in the reader
        }
        if (read != PipeResult::kOk) {
            End();
            return read;
        }
        m_reader.Append(buffer, got);
    }
}

ConversationReply ConversationClient::Transact(wire::Message request, int timeoutMs) {
    ConversationReply reply;
    if (!m_connection.IsOpen()) {
        reply.io = PipeResult::kPeerGone;
        return reply;
    }
    const Clock::time_point deadline = pipe_detail::DeadlineAfter(timeoutMs);
    request.serial = ++m_serial;
    const std::string frame = wire::EncodeFrame(request);
    if (frame.empty()) {
        reply.io = PipeResult::kRefused; // beyond the wire bounds; nothing was sent
        return reply;
    }
    // The write may use the whole timeoutMs; the reading that follows gets only what remains
    // before the deadline.
    reply.io = m_connection.Write(frame.data(), frame.size(), timeoutMs);
    if (reply.io != PipeResult::kOk) {
        End();
        return reply;
    }
    for (;;) {
        wire::Message message;
        // Other messages that ReadMessage returns as kOk also fall through this loop unused.
        reply.io = ReadMessage(message, MsLeft(deadline), false);
        if (reply.io != PipeResult::kOk) {
            return reply;
        }
        // A late reply to a transaction that timed out earlier is skipped.
        if (message.kind == wire::Kind::kReply && message.serial == request.serial) {
            reply.value = message.value;
            reply.format = message.format;
            reply.data = std::move(message.data);
            return reply;
        }
    }
}

ConversationReply ConversationClient::Transact(wire::Kind kind, const std::string& item,
                                               const std::string& data, std::uint32_t format,
                                               int timeoutMs) {
    wire::Message request;
    request.kind = kind;
    request.name = item;
    request.format = format;
    request.data = data;
    return Transact(std::move(request), timeoutMs);
}

ConversationReply ConversationClient::Execute(const std::string& data, std::uint32_t format,
                                              int timeoutMs) {
    return Transact(wire::Kind::kExecute, {}, data, format, timeoutMs);
}

ConversationReply ConversationClient::Poke(const std::string& item, const std::string& data,
                                           std::uint32_t format, int timeoutMs) {
    return Transact(wire::Kind::kPoke, item, data, format, timeoutMs);
}

ConversationReply ConversationClient::Request(const std::string& item, std::uint32_t format,
                                              int timeoutMs) {
    return Transact(wire::Kind::kRequest, item, {}, format, timeoutMs);
}

ConversationReply ConversationClient::StartAdvise(const std::string& item, std::uint32_t format,
                                                  int timeoutMs) {
    return Transact(wire::Kind::kAdviseStart, item, {}, format, timeoutMs);
}

ConversationReply ConversationClient::StopAdvise(const std::string& item, std::uint32_t format,
                                                 int timeoutMs) {
    return Transact(wire::Kind::kAdviseStop, item, {}, format, timeoutMs);
}

ConversationReply ConversationClient::Disconnect(int timeoutMs) {
    // The connection is closed whatever the reply, so the client can't be used after Disconnect.
    const ConversationReply reply = Transact(wire::Kind::kDisconnect, {}, {}, 0, timeoutMs);
    End();
    return reply;
}

PipeResult ConversationClient::ReceiveAdvise(AdviseData& out, int timeoutMs) {
    const Clock::time_point deadline = pipe_detail::DeadlineAfter(timeoutMs);
    // This loops because ReadMessage may return kOk for a stray message without queuing anything.
    while (m_advise.empty()) {
        if (!m_connection.IsOpen()) {
            return PipeResult::kPeerGone;
        }
        wire::Message message;
        const PipeResult read = ReadMessage(message, MsLeft(deadline), true);
        if (read != PipeResult::kOk) {
            return read;
        }
        // A stray reply (to a transaction that timed out) is dropped.
    }
    // Advise data is handed out in the order it arrived.
    out = std::move(m_advise.front());
    m_advise.pop_front();
    return PipeResult::kOk;
}

} // namespace platform

// The client side of the conversation layer (conversation_server.h): opens one
// conversation on a service and a topic and runs transactions on it. For a
// program without an event loop (the game's side): every call is synchronous
// and bounded by its time-out, and advise data arrives by a pull.
//
// The server must run as our own user (the kernel's record of the listener,
// SO_PEERCRED); everything it sends is bounded by the wire bounds
// (conversation_wire.h), and a server that breaks the protocol or goes away
// ends the conversation: every later call fails with kPeerGone or kFailed.
// One thread at a time may use a client.
#pragma once

#include "platform/conversation_wire.h"
#include "platform/named_pipe.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>

namespace platform {

struct ConversationReply {
    PipeResult io = PipeResult::kFailed; // kOk when the server answered
    std::uint32_t value = 0;             // its answer: 0 refused, 1 accepted, 0x8000 acknowledged
    std::uint32_t format = 0;            // Request: the data's format
    std::string data;                    // Request: the data

    bool Accepted() const { return io == PipeResult::kOk && value != 0; }
};

struct AdviseData {
    std::string item;
    std::uint32_t format = 0;
    std::string data;
};

class ConversationClient {
public:
    // Advise data held for ReceiveAdvise; more is refused (answered 0) and lost.
    static constexpr std::size_t kMaxHeldAdvise = 64;

    // Connects to `service` (waiting for it to be registered, within the
    // time-out) and opens a conversation on `topic`. Null with a reason in
    // `error` when nobody serves it in time, the server is of another user,
    // or the server refused the conversation.
    static std::unique_ptr<ConversationClient> Connect(const std::string& service,
                                                       const std::string& topic, int timeoutMs,
                                                       std::string* error = nullptr);

    // Closes the socket without a kDisconnect; the server sees the end of
    // the stream and ends the conversation all the same.
    ~ConversationClient() = default;
    ConversationClient(const ConversationClient&) = delete;
    ConversationClient& operator=(const ConversationClient&) = delete;

    ConversationReply Execute(const std::string& data, std::uint32_t format, int timeoutMs);
    ConversationReply Poke(const std::string& item, const std::string& data, std::uint32_t format,
                           int timeoutMs);
    ConversationReply Request(const std::string& item, std::uint32_t format, int timeoutMs);
    ConversationReply StartAdvise(const std::string& item, std::uint32_t format, int timeoutMs);
    ConversationReply StopAdvise(const std::string& item, std::uint32_t format, int timeoutMs);
    // Ends the conversation and closes the socket.
    ConversationReply Disconnect(int timeoutMs);

    // The next advise data the server sent, waiting up to `timeoutMs` (0: only
    // what has arrived). kOk with `out` filled; kTimedOut; kPeerGone once the
    // server ended the conversation or went away (after the held data).
    PipeResult ReceiveAdvise(AdviseData& out, int timeoutMs);

    // True until the conversation ends (either side, or a broken stream).
    bool IsConnected() const { return m_connection.IsOpen(); }

private:
    ConversationClient() = default;

    ConversationReply Transact(wire::Message request, int timeoutMs);
    ConversationReply Transact(wire::Kind kind, const std::string& item, const std::string& data,
                               std::uint32_t format, int timeoutMs);
    // The next message that is not advise data (advise data is held and
    // acknowledged on the way).
    PipeResult ReadMessage(wire::Message& out, int timeoutMs, bool stopAtAdvise);
    void End();

    PipeConnection m_connection;
    wire::FrameReader m_reader;
    std::deque<AdviseData> m_advise;
    std::uint32_t m_serial = 0;
};

} // namespace platform

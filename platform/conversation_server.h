// The serving side of the conversation layer, the local stand-in for the
// platform's data exchange library: a program registers service names, and
// clients (conversation_client.h) open a conversation on a service and a
// topic, then execute, poke, request and run advise loops on items. Wire
// format: conversation_wire.h.
//
// Each registered service is a Unix domain socket "conversation-<service>" in
// the private runtime folder (0700 folder, 0600 socket, a lock against a second
// server of the same name) and refuses clients of another user by the
// kernel's record of the peer (SO_PEERCRED).
//
// Threads. One I/O thread owns every socket and sleeps in poll() together with
// a wake-up pipe; it never waits on a timer unless a peer has sent part of a
// frame (then it allows that peer the stall time-out to finish it). Every
// callback runs on the thread that called Initialize, through the dispatcher
// that the caller supplies; the methods below are called on that thread too.
// Nothing on that thread ever waits for a peer: replies and advise data are
// handed to the I/O thread, which writes them when the peer reads.
//
// Bounds. A frame beyond the wire bounds, a broken frame, a peer that stalls
// mid-frame, or one that leaves more than kMaxQueuedBytes unread is dropped
// (its conversation ends with a kDisconnect callback). Each client has at most
// one transaction in flight; the I/O thread reads nothing more from it until
// the callback has answered, so a flooding client can't fill the queue of the
// initialising thread.
#pragma once

#include "platform/user_identity.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace platform {

// Identifies one conversation for its whole life; 0 is none.
using ConversationId = std::uint64_t;

enum class ConversationEvent {
    kConnect,        // a client asks for topic on service: answer nonzero to accept
    kConnectConfirm, // the accepted conversation now has its id
    kDisconnect,     // the client ended the conversation or went away
    kExecute,        // data: the command; answer 0x8000 to acknowledge
    kPoke,           // item and data; answer 0x8000 to acknowledge
    kRequest,        // item and format; answer with data (none: the request fails)
    kAdviseStart,    // item and format; answer nonzero to start the advise loop
    kAdviseStop,     // item; the loop ends whatever the answer
    kAdviseRequest,  // during PostAdvise, once per advise loop: answer with data
};

struct ConversationTransaction {
    ConversationEvent event = ConversationEvent::kConnect;
    ConversationId conversation = 0; // 0 in kConnect
    std::string service;             // UTF-8, as registered
    std::string topic;               // UTF-8
    std::string item;                // UTF-8; empty where the event has none
    std::uint32_t format = 0;
    std::string data;
};

struct ConversationAnswer {
    std::uint32_t value = 0;
    std::optional<std::string> data; // kRequest and kAdviseRequest only
};

// Runs a task later, in the order given, on the thread that initialised the
// layer. Called from the I/O thread. A GUI program passes one that queues the
// task on its event loop (which keeps running inside modal loops); a test
// passes a queue it pumps itself.
using ConversationDispatcher = std::function<void(std::function<void()>)>;
using ConversationCallback =
    std::function<ConversationAnswer(const ConversationTransaction& transaction)>;

struct ConversationOptions {
    // A peer that sent part of a frame and then nothing for this long is dropped.
    int stallMs = 10000;
    // Clients connected at once (conversations or not); later ones are closed.
    std::size_t maxClients = 8;
    // Bytes written to a client that it has not read yet; past that it is dropped.
    std::size_t maxQueuedBytes = 4u << 20;
    // The user whose processes may connect. Only a test that can't run as two
    // users changes it, to see a mismatch refused.
    UserIdentity peerUser = CurrentUser();
};

class ConversationServer {
public:
    // Starts the I/O thread; null with a reason in `error` when it can't.
    static std::unique_ptr<ConversationServer> Initialize(ConversationDispatcher dispatcher,
                                                          ConversationCallback callback,
                                                          std::string* error = nullptr,
                                                          ConversationOptions options = {});

    // Stops the I/O thread and closes every socket (clients see the end of
    // the stream) and removes the services' socket files. No callback runs
    // afterwards, not even one already queued on the dispatcher.
    ~ConversationServer();
    ConversationServer(const ConversationServer&) = delete;
    ConversationServer& operator=(const ConversationServer&) = delete;

    // Listens for clients of `service` (a plain file name of at most 64
    // bytes). False with a reason when the name is taken or the socket can't
    // be made.
    bool RegisterService(const std::string& service, std::string* error = nullptr);
    // Stops listening for new clients; conversations already open go on.
    bool UnregisterService(const std::string& service);

    // For every advise loop on `topic` and `item`, asks the callback for the
    // data (kAdviseRequest, synchronously, before this returns) and queues it
    // to the client. True unless no loop took data.
    bool PostAdvise(const std::string& topic, const std::string& item);

    // Ends a conversation from this side: the client gets kDisconnect and the
    // end of the stream. No kDisconnect callback follows. False when no such
    // conversation exists.
    bool Disconnect(ConversationId conversation);

    struct Core; // shared with the I/O thread and queued tasks

private:
    explicit ConversationServer(std::shared_ptr<Core> core) : m_core(std::move(core)) {}
    std::shared_ptr<Core> m_core;
};

} // namespace platform

/*
 * Turns the I/O thread's events into conversation transactions for the application's callback and
 * keeps per-client conversation state on the thread that called Initialize. Each IoEvent is
 * wrapped in a task handed to the dispatcher. The task reaches the Core through a weak pointer and
 * runs Answer for a request or Gone for a dropped client. Answer replies with a kSend that resumes
 * the client, so the I/O thread reports that client's next request only after the reply is queued.
 * The destructor marks the core closed before stopping the I/O thread, so tasks still queued do
 * nothing.
 */
#include "platform/conversation_server.h"

#include "platform/posix/conversation_io.h"

#include <iterator>
#include <map>
#include <set>
#include <utility>
#include <vector>

namespace platform {

using conversation_detail::IoCommand;
using conversation_detail::IoEvent;
using conversation_detail::IoThread;

namespace {

// Upper bound on a service name's length in bytes; names must also be non-empty.
constexpr std::size_t kMaxServiceBytes = 64;

// Stores the reason when the caller asked for one, and returns false so callers can return
// Fail(...) directly.
bool Fail(std::string* error, const std::string& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

} // namespace

// Everything below but `io` belongs to the initialising thread.
struct ConversationServer::Core {
    // Conversation state for one client. connected is set only after the callback accepted
    // kConnect, and loops holds each (item, format) pair that has an advise loop running.
    struct Peer {
        std::string service;
        bool connected = false;
        std::string topic;
        std::set<std::pair<std::string, std::uint32_t>> loops; // item, format
    };

    ConversationDispatcher dispatcher;
    ConversationCallback callback;
    ConversationOptions options;
    bool closed = false;
    std::set<std::string> services;
    std::map<std::uint64_t, Peer> peers; // by client; the client's id is its conversation's
    // Serial for advise data frames, which answer no client request; it starts at 1 and rises by
    // one per frame sent.
    std::uint32_t nextSerial = 1;
    std::unique_ptr<IoThread> io;

    // Builds the transaction from the peer's service and topic and, when a message is given, its
    // name, format and data. A connect carries conversation 0 because no conversation exists until
    // the callback accepts; every other event carries the client id.
    ConversationAnswer Call(ConversationEvent event, std::uint64_t id, const Peer& peer,
                            const wire::Message* message) {
        ConversationTransaction transaction;
        transaction.event = event;
        transaction.conversation = event == ConversationEvent::kConnect ? 0 : id;
        transaction.service = peer.service;
        transaction.topic = peer.topic;
        if (message) {
            transaction.item = message->name;
            transaction.format = message->format;
            transaction.data = message->data;
        }
        return callback(transaction);
    }

    // Encodes one frame and posts it. resume releases the client's in-flight request, and
    // closeAfter closes the client once the frame is written.
    void Send(std::uint64_t id, const wire::Message& message, bool resume, bool closeAfter) {
        IoCommand command;
        command.client = id;
        command.bytes = wire::EncodeFrame(message);
        command.resume = resume;
        command.closeAfter = closeAfter;
        io->Post(std::move(command));
    }

    // Runs one client request through the callback and answers it. Callbacks
    // may call back into the layer (end this conversation, post advise data,
    // even destroy the server), so the peer is looked up again after each.
    void Answer(std::uint64_t id, const std::string& service, const wire::Message& message) {
        wire::Message reply;
        reply.kind = wire::Kind::kReply;
        reply.serial = message.serial;
        bool closeAfter = false;
        // A client's first request creates its peer entry. The local copy keeps the peer unchanged
        // for the callbacks even if one of them erases or changes the map entry.
        auto it = peers.try_emplace(id, Peer{service, false, {}, {}}).first;
        Peer peer = it->second;
        switch (message.kind) {
        case wire::Kind::kConnect: {
            // A second connect on an open conversation gets the reply as built above and changes
            // nothing.
            if (peer.connected) {
                break; // one conversation per connection; the open one goes on
            }
            // The connect names the service in its data; a mismatch with the socket's service
            // refuses it and closes the client.
            if (message.data != peer.service) {
                closeAfter = true;
                break;
            }
            peer.topic = message.name;
            // A zero value from the callback refuses the connect, and the connection closes after
            // the reply.
            if (Call(ConversationEvent::kConnect, id, peer, nullptr).value == 0) {
                closeAfter = true;
                break;
            }
            // A callback may have destroyed the server; once closed, nothing is stored or sent.
            if (closed) {
                return;
            }
            peer.connected = true;
            // Written back only now, so the map shows connected only once the connect was
            // accepted.
            peers[id] = peer;
            Call(ConversationEvent::kConnectConfirm, id, peer, nullptr);
            reply.value = wire::kAccepted;
            break;
        }
        case wire::Kind::kDisconnect:
            closeAfter = true;
            // Without an open conversation the client is still closed, just with no callback. The
            // peer is erased before the callback, so the callback no longer finds it.
            if (peer.connected) {
                peers.erase(id);
                Call(ConversationEvent::kDisconnect, id, peer, nullptr);
                reply.value = wire::kAccepted;
            }
            break;
        case wire::Kind::kExecute:
        case wire::Kind::kPoke:
            if (peer.connected) {
                const auto event = message.kind == wire::Kind::kExecute
                                       ? ConversationEvent::kExecute
                                       : ConversationEvent::kPoke;
                reply.value = Call(event, id, peer, &message).value;
            }
            break;
        case wire::Kind::kRequest:
            if (peer.connected) {
                const ConversationAnswer answer =
                    Call(ConversationEvent::kRequest, id, peer, &message);
                // With no data, or more than the wire limit, the reply carries neither data nor
                // acceptance.
                if (answer.data && answer.data->size() <= wire::kMaxDataBytes) {
                    reply.value = wire::kAccepted;
                    reply.format = message.format;
                    reply.data = *answer.data;
                }
            }
            break;
        case wire::Kind::kAdviseStart:
            if (peer.connected) {
                reply.value = Call(ConversationEvent::kAdviseStart, id, peer, &message).value;
                // Looked up again, because the callback may have ended the conversation, and a
                // loop must not be added to a peer that no longer exists.
                auto again = peers.find(id);
                if (reply.value != 0 && again != peers.end()) {
                    again->second.loops.emplace(message.name, message.format);
                }
            }
            break;
        case wire::Kind::kAdviseStop:
            if (peer.connected) {
                // Removes every loop on the item whatever its format, before the callback runs. It
                // works on the map entry because `peer` is only a copy.
                auto& loops = it->second.loops;
                for (auto loop = loops.begin(); loop != loops.end();) {
                    loop = loop->first == message.name ? loops.erase(loop) : std::next(loop);
                }
                reply.value = Call(ConversationEvent::kAdviseStop, id, peer, &message).value;
            }
            break;
        case wire::Kind::kAdviseData:
        case wire::Kind::kReply:
            return; // the I/O thread passes on requests only
        }
        if (closed) {
            return;
        }
        // A closing client's peer is erased now, so the later kGone finds nothing and makes no
        // second disconnect callback.
        if (closeAfter) {
            peers.erase(id);
        }
        // resume is always true here: the I/O thread waits for this reply before it passes on the
        // client's next request.
        Send(id, reply, true, closeAfter);
    }

    // A client that went away mid-conversation gets the same disconnect callback a kDisconnect
    // would have produced.
    void Gone(std::uint64_t id) {
        auto it = peers.find(id);
        if (it == peers.end()) {
            return;
        }
        const Peer peer = it->second;
        peers.erase(it);
        if (peer.connected) {
            Call(ConversationEvent::kDisconnect, id, peer, nullptr);
        }
    }
};

std::unique_ptr<ConversationServer>
ConversationServer::Initialize(ConversationDispatcher dispatcher, ConversationCallback callback,
                               std::string* error, ConversationOptions options) {
    if (!dispatcher || !callback) {
        Fail(error, "the conversation layer needs a dispatcher and a callback");
        return nullptr;
    }
    auto core = std::make_shared<Core>();
    core->dispatcher = std::move(dispatcher);
    core->callback = std::move(callback);
    core->options = options;
    // The I/O thread holds only a weak reference, so it never keeps the core alive.
    std::weak_ptr<Core> weak = core;
    // Runs on the I/O thread: hand each event to the initialising thread.
    // A task that arrives after the server's end finds the core gone or closed.
    auto report = [weak, dispatch = core->dispatcher](IoEvent event) {
        // Each event crosses to the initialising thread through the dispatcher. The shared pointer
        // taken in the task keeps the core alive while Answer or Gone runs, even if a callback
        // destroys the server.
        dispatch([weak, event = std::move(event)] {
            const std::shared_ptr<Core> alive = weak.lock();
            if (!alive || alive->closed) {
                return;
            }
            if (event.type == IoEvent::Type::kGone) {
                alive->Gone(event.client);
            } else {
                alive->Answer(event.client, event.service, event.message);
            }
        });
    };
    core->io = std::make_unique<IoThread>(options, std::move(report));
    if (!core->io->Start(error)) {
        return nullptr;
    }
    return std::unique_ptr<ConversationServer>(new ConversationServer(std::move(core)));
}

ConversationServer::~ConversationServer() {
    // Set first, so any task already queued with the dispatcher returns without acting.
    m_core->closed = true;
    m_core->io.reset(); // joins the thread, closes the sockets and removes the socket files
    // Peers are dropped without disconnect callbacks.
    m_core->peers.clear();
}

bool ConversationServer::RegisterService(const std::string& service, std::string* error) {
    if (service.empty() || service.size() > kMaxServiceBytes) {
        return Fail(error, "a service name has 1 to 64 bytes");
    }
    if (m_core->services.count(service) != 0) {
        return Fail(error, "the service " + service + " is already registered");
    }
    // The listener is created on the caller's thread, so a failure is reported to the caller and
    // the I/O thread only ever receives a working listener.
    std::unique_ptr<PipeListener> listener = PipeListener::Create(wire::SocketName(service), error);
    if (!listener) {
        return false;
    }
    // When the configured peer user differs from the current user, the listener is set to expect
    // that user instead.
    if (m_core->options.peerUser != CurrentUser()) {
        listener->SetPeerUserForTest(m_core->options.peerUser);
    }
    m_core->services.insert(service);
    IoCommand command;
    command.type = IoCommand::Type::kListen;
    command.service = service;
    command.listener = std::move(listener);
    m_core->io->Post(std::move(command));
    return true;
}

bool ConversationServer::UnregisterService(const std::string& service) {
    // Only registered names are posted; the I/O thread then erases and destroys the listener.
    if (m_core->services.erase(service) == 0) {
        return false;
    }
    IoCommand command;
    command.type = IoCommand::Type::kUnlisten;
    command.service = service;
    m_core->io->Post(std::move(command));
    return true;
}

bool ConversationServer::PostAdvise(const std::string& topic, const std::string& item) {
    // Targets are collected first, because the callbacks below may change peers. A peer with loops
    // on the item in two formats gets one frame per format.
    std::vector<std::pair<std::uint64_t, std::uint32_t>> targets;
    for (const auto& [id, peer] : m_core->peers) {
        for (const auto& [loopItem, format] : peer.loops) {
            if (peer.connected && peer.topic == topic && loopItem == item) {
                targets.emplace_back(id, format);
            }
        }
    }
    // Keep the core alive should a callback destroy the server.
    const std::shared_ptr<Core> core = m_core;
    bool sent = false;
    for (const auto& [id, format] : targets) {
        // Each target is checked again, since an earlier callback may have closed the server or
        // ended this conversation.
        auto it = core->peers.find(id);
        if (core->closed || it == core->peers.end()) {
            continue;
        }
        wire::Message message;
        message.kind = wire::Kind::kAdviseData;
        message.name = item;
        message.format = format;
        const Core::Peer peer = it->second;
        const ConversationAnswer answer =
            core->Call(ConversationEvent::kAdviseRequest, id, peer, &message);
        if (core->closed || !answer.data || answer.data->size() > wire::kMaxDataBytes) {
            continue;
        }
        // Serials advance only for frames actually sent.
        message.serial = core->nextSerial++;
        message.data = *answer.data;
        // This frame is not a reply, so resume is false and the client's in-flight state is left
        // alone.
        core->Send(id, message, false, false);
        sent = true;
    }
    // True when at least one client was sent data.
    return sent;
}

bool ConversationServer::Disconnect(ConversationId conversation) {
    auto it = m_core->peers.find(conversation);
    if (it == m_core->peers.end() || !it->second.connected) {
        return false;
    }
    // Erased at once, so the later kGone makes no disconnect callback for a conversation the
    // application ended itself.
    m_core->peers.erase(it);
    wire::Message message;
    message.kind = wire::Kind::kDisconnect;
    // The client gets a kDisconnect frame and is closed once it is written.
    m_core->Send(conversation, message, false, true);
    return true;
}

} // namespace platform

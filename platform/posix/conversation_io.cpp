/*
 * Runs a single poll() loop on its own thread. The loop accepts clients on each listening socket,
 * feeds their bytes to a frame reader, reports each complete request and each dropped client
 * through the report callback, and writes queued replies. Other threads put commands in a
 * mutex-guarded queue and write a byte to a non-blocking pipe; the loop drains that pipe, swaps
 * the queue out under the lock and applies the commands before it handles socket readiness. A
 * client has at most one request reported at a time: inFlight stops further reads until a kSend
 * with resume clears it. A client whose partial frame stays unfinished longer than stallMs, with
 * no request in flight, is dropped.
 */
#include "platform/posix/conversation_io.h"

#include "platform/posix/pipe_socket.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <fcntl.h>
#include <map>
#include <optional>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>
#include <vector>

namespace platform::conversation_detail {
namespace {

using Clock = std::chrono::steady_clock;

// What one recv() takes from a client at most.
constexpr std::size_t kReadChunk = 64 * 1024;

// One accepted connection, kept in Loop::clients under an id that only grows. `out` holds encoded
// frames not yet written, and partialSince drives the stall time-out.
struct Client {
    PipeConnection connection;
    std::string service;
    wire::FrameReader reader;
    std::string out;
    bool inFlight = false;   // a request waits for the serving side's answer
    bool closeAfter = false; // close once `out` is written
    // Set when the reader is first seen holding an incomplete frame and reset once it holds none.
    std::optional<Clock::time_point> partialSince;
};

// Splits kinds into those a client sends to the serving side, which are reported and answered, and
// the two a client may only send as answers. A value not listed falls through to false.
bool IsRequest(wire::Kind kind) {
    switch (kind) {
    case wire::Kind::kConnect:
    case wire::Kind::kDisconnect:
    case wire::Kind::kExecute:
    case wire::Kind::kPoke:
    case wire::Kind::kRequest:
    case wire::Kind::kAdviseStart:
    case wire::Kind::kAdviseStop:
        return true;
    case wire::Kind::kAdviseData:
    case wire::Kind::kReply:
        return false;
    }
    return false;
}

} // namespace

// The thread's own state; touched by the I/O thread only.
struct IoThread::Loop {
    IoThread& owner;
    std::map<std::string, std::unique_ptr<PipeListener>> listeners;
    // Ordered by id. Ids come from ++lastClient, so the first client gets 1 and no id is reused
    // while the thread runs.
    std::map<std::uint64_t, Client> clients;
    std::uint64_t lastClient = 0;

    // Erasing the client closes its connection; with report set, kGone goes out with the client's
    // service.
    void Drop(std::uint64_t id, bool report) {
        auto it = clients.find(id);
        if (it == clients.end()) {
            return;
        }
        // Copied first, because erase destroys the Client that owns the string.
        const std::string service = it->second.service;
        clients.erase(it);
        if (report) {
            owner.m_report(IoEvent{IoEvent::Type::kGone, id, service, {}});
        }
    }

    // Hands complete messages on, one request at a time. False when the
    // client broke the protocol and was dropped.
    bool TakeMessages(std::uint64_t id, Client& client) {
        // Stops as soon as one request is reported, so the next one stays buffered in the reader
        // until the answer resumes the client. Nothing more is taken from a client that is marked
        // to close.
        while (!client.inFlight && !client.closeAfter) {
            wire::Message message;
            const auto result = client.reader.Next(message);
            if (result == wire::FrameReader::Result::kNeedMore) {
                break;
            }
            // A frame the reader cannot parse breaks the protocol, and so does advise data sent by
            // a client; both drop the client and report it gone.
            if (result == wire::FrameReader::Result::kBroken ||
                message.kind == wire::Kind::kAdviseData) {
                Drop(id, true);
                return false;
            }
            if (IsRequest(message.kind)) {
                client.inFlight = true;
                owner.m_report(
                    IoEvent{IoEvent::Type::kMessage, id, client.service, std::move(message)});
            }
            // A reply answers our advise data; nothing waits for it.
        }
        // An already pending partial keeps its start time, so the stall clock runs from when the
        // partial first appeared. With stallMs 5000, a client that sends half a frame at t=0 and
        // one more byte at t=3s is still dropped at t=5s.
        if (!client.reader.HasPartial()) {
            client.partialSince.reset();
        } else if (!client.partialSince) {
            client.partialSince = Clock::now();
        }
        return true;
    }

    // Runs one posted command on the I/O thread. kListen replaces any listener already held under
    // the same service name, and a kSend to an id already dropped is ignored.
    void Apply(IoCommand& command) {
        switch (command.type) {
        case IoCommand::Type::kListen:
            listeners[command.service] = std::move(command.listener);
            return;
        case IoCommand::Type::kUnlisten:
            listeners.erase(command.service);
            return;
        case IoCommand::Type::kSend: {
            auto it = clients.find(command.client);
            if (it == clients.end()) {
                return;
            }
            Client& client = it->second;
            client.out += command.bytes;
            // Once set, closeAfter stays set: a later send without it cannot cancel the close.
            client.closeAfter = client.closeAfter || command.closeAfter;
            // The cap counts everything still unwritten, not just this frame. Going over it drops
            // the client instead of buffering without bound.
            if (client.out.size() > owner.m_options.maxQueuedBytes) {
                Drop(command.client, true);
                return;
            }
            // resume ends the in-flight request. The stall clock restarts so the time spent
            // waiting on the serving side does not count. Any request already buffered is then
            // taken at once, because no new bytes may arrive to set off a read.
            if (command.resume) {
                client.inFlight = false;
                if (client.reader.HasPartial()) {
                    client.partialSince = Clock::now();
                }
                TakeMessages(command.client, client);
            }
            return;
        }
        }
    }

    // Accepts every pending client without waiting (time-out 0) until the listener returns
    // something other than kOk or kRefused.
    void Accept(PipeListener& listener, const std::string& service) {
        for (;;) {
            PipeConnection connection;
            const PipeResult result = listener.WaitForClient(0, connection);
            if (result == PipeResult::kRefused) {
                continue; // another user's client, already closed
            }
            if (result != PipeResult::kOk) {
                return;
            }
            // Past maxClients, the new connection is accepted and closed at once, so the backlog
            // still drains.
            if (clients.size() >= owner.m_options.maxClients) {
                continue; // closes as it goes out of scope
            }
            // operator[] default-constructs the Client under a fresh id.
            Client& client = clients[++lastClient];
            client.connection = std::move(connection);
            client.service = service;
        }
    }

    // Reads what a client sent. False when it was dropped.
    bool Receive(std::uint64_t id, Client& client) {
        // One recv per readiness. Anything beyond 64 KiB stays in the socket, and poll reports it
        // again in the next round.
        char buffer[kReadChunk];
        const ssize_t n = ::recv(pipe_detail::DescriptorOf(client.connection), buffer,
                                 sizeof buffer, MSG_DONTWAIT);
        // Zero bytes means the peer closed. A transient error (nothing ready, or interrupted)
        // falls through with no data.
        if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
            Drop(id, true);
            return false;
        }
        if (n > 0) {
            client.reader.Append(buffer, static_cast<std::size_t>(n));
        }
        return TakeMessages(id, client);
    }

    // Writes what is queued for a client. False when it was dropped or closed.
    bool Send(std::uint64_t id, Client& client) {
        // Writes as much as the socket takes. MSG_NOSIGNAL turns a closed peer into an EPIPE error
        // here instead of a SIGPIPE signal.
        const ssize_t n = ::send(pipe_detail::DescriptorOf(client.connection), client.out.data(),
                                 client.out.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) {
            Drop(id, true);
            return false;
        }
        if (n > 0) {
            // After a partial write, the rest stays at the front of `out` for the next POLLOUT.
            client.out.erase(0, static_cast<std::size_t>(n));
        }
        // With closeAfter set, the connection closes as soon as the last queued byte is written.
        if (client.out.empty() && client.closeAfter) {
            Drop(id, true);
            return false;
        }
        return true;
    }

    // The poll() time-out: until the first stalled partial frame runs out of
    // time, or none (-1) when no client is in the middle of a frame.
    int Timeout() const {
        std::optional<Clock::time_point> first;
        for (const auto& [id, client] : clients) {
            // A client with a request in flight is not read, so its partial frame cannot stall it.
            if (client.partialSince && !client.inFlight) {
                first = first ? std::min(*first, *client.partialSince) : *client.partialSince;
            }
        }
        if (!first) {
            return -1;
        }
        // Example: with stallMs 2000 and the oldest pending partial seen 1500.4 ms ago,
        // ceil(499.6) gives 500 ms. A partial already past its deadline gives 0, so poll returns
        // at once and DropStalled runs.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            *first + std::chrono::milliseconds(owner.m_options.stallMs) - Clock::now());
        return static_cast<int>(std::max<long long>(left.count(), 0));
    }

    // Collects the ids first, because Drop erases from the map being walked.
    void DropStalled() {
        const auto now = Clock::now();
        std::vector<std::uint64_t> stalled;
        for (const auto& [id, client] : clients) {
            if (client.partialSince && !client.inFlight &&
                now - *client.partialSince >= std::chrono::milliseconds(owner.m_options.stallMs)) {
                stalled.push_back(id);
            }
        }
        for (const std::uint64_t id : stalled) {
            Drop(id, true);
        }
    }
};

IoThread::IoThread(const ConversationOptions& options, std::function<void(IoEvent)> report)
    : m_options(options), m_report(std::move(report)) {}

// m_stopping is set under the lock before the wake-up byte is written. The thread, on finding the
// pipe readable, sees it and returns without applying queued commands. Joining then waits for Run
// to end, and Loop's maps and their sockets are destroyed as Run returns.
IoThread::~IoThread() {
    if (m_thread.joinable()) {
        {
            std::lock_guard<std::mutex> guard(m_lock);
            m_stopping = true;
        }
        const char wake = 1;
        [[maybe_unused]] const ssize_t ignored = ::write(m_wakeWrite.Get(), &wake, 1);
        m_thread.join();
    }
}

bool IoThread::Start(std::string* error) {
    int ends[2];
    // Both ends are non-blocking: Post must never block on a full pipe, and the loop drains the
    // read end until it would block.
    if (::pipe2(ends, O_NONBLOCK | O_CLOEXEC) != 0) {
        if (error) {
            *error = "cannot make the wake-up pipe";
        }
        return false;
    }
    m_wakeRead.Reset(ends[0]);
    m_wakeWrite.Reset(ends[1]);
    // The thread starts only after the pipe exists, because Run polls the read end from its first
    // round.
    m_thread = std::thread([this] { Run(); });
    return true;
}

void IoThread::Post(IoCommand command) {
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_commands.push_back(std::move(command));
    }
    // A full pipe already holds a wake-up; losing this byte loses nothing.
    const char wake = 1;
    [[maybe_unused]] const ssize_t ignored = ::write(m_wakeWrite.Get(), &wake, 1);
}

// Each round rebuilds the poll set: slot 0 is the wake pipe, then one slot per listener, then one
// per client. The parallel vectors record which service or id each slot stands for.
void IoThread::Run() {
    Loop loop{*this, {}, {}, 0};
    std::vector<pollfd> fds;
    std::vector<std::string> polledServices;
    std::vector<std::uint64_t> polledClients;
    for (;;) {
        fds.clear();
        polledServices.clear();
        polledClients.clear();
        fds.push_back({m_wakeRead.Get(), POLLIN, 0});
        for (const auto& [service, listener] : loop.listeners) {
            fds.push_back({listener->GetNative().socket, POLLIN, 0});
            polledServices.push_back(service);
        }
        for (const auto& [id, client] : loop.clients) {
            short events = 0;
            // A client with a request in flight, or one due to close, is not read; its bytes stay
            // in the kernel buffer as back-pressure.
            if (!client.inFlight && !client.closeAfter) {
                events |= POLLIN;
            }
            if (!client.out.empty()) {
                events |= POLLOUT;
            }
            fds.push_back({pipe_detail::DescriptorOf(client.connection), events, 0});
            polledClients.push_back(id);
        }
        const int ready = ::poll(fds.data(), fds.size(), loop.Timeout());
        // Any poll failure other than an interruption ends the thread.
        if (ready < 0 && errno != EINTR) {
            return;
        }

        // Commands are applied before socket events, so a client dropped or a listener removed by
        // a command is skipped below.
        if (fds[0].revents != 0) {
            char drain[64];
            while (::read(m_wakeRead.Get(), drain, sizeof drain) > 0) {
            }
            std::deque<IoCommand> commands;
            {
                std::lock_guard<std::mutex> guard(m_lock);
                if (m_stopping) {
                    return;
                }
                // Swapping holds the lock only for the exchange. Commands then run without it, so
                // Post is never held up by their work.
                commands.swap(m_commands);
            }
            for (IoCommand& command : commands) {
                loop.Apply(command);
            }
        }

        // What was polled may have changed through the commands: look each
        // up again and skip what has gone.
        for (std::size_t i = 0; i < polledClients.size(); ++i) {
            const short revents = fds[1 + polledServices.size() + i].revents;
            auto it = loop.clients.find(polledClients[i]);
            if (revents == 0 || it == loop.clients.end()) {
                continue;
            }
            Client& client = it->second;
            // Writing comes before reading, and a client dropped by Send is not read.
            if ((revents & POLLOUT) && !loop.Send(polledClients[i], client)) {
                continue;
            }
            if (revents & POLLIN) {
                loop.Receive(polledClients[i], client);
            } else if (revents & (POLLHUP | POLLERR | POLLNVAL)) {
                loop.Drop(polledClients[i], true);
            }
        }
        // Clients are served before listeners accept, so new clients join the poll set in the next
        // round.
        for (std::size_t i = 0; i < polledServices.size(); ++i) {
            auto it = loop.listeners.find(polledServices[i]);
            if (fds[1 + i].revents != 0 && it != loop.listeners.end()) {
                loop.Accept(*it->second, polledServices[i]);
            }
        }
        // Runs every round, whether poll timed out or woke for an event.
        loop.DropStalled();
    }
}

} // namespace platform::conversation_detail

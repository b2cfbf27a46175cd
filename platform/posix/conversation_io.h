// The conversation server's I/O thread (conversation_server.h): it owns the
// listening sockets and the clients' sockets, splits what clients send into
// messages and writes what the serving side queued. It knows nothing of
// conversations: it reports each message and each client that went away, and
// takes commands (listen, stop listening, send) from any thread. Internal to
// the layer.
#pragma once

#include "platform/conversation_server.h"
#include "platform/conversation_wire.h"
#include "platform/pipe_listener.h"
#include "platform/posix/scoped_fd.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace platform::conversation_detail {

struct IoCommand {
    enum class Type { kListen, kUnlisten, kSend };
    Type type = Type::kSend;
    std::string service;                    // kListen, kUnlisten
    std::unique_ptr<PipeListener> listener; // kListen
    std::uint64_t client = 0;               // kSend
    std::string bytes;                      // kSend: whole frames
    bool resume = false;                    // kSend: the client's transaction is answered
    bool closeAfter = false;                // kSend: close once the bytes are written
};

struct IoEvent {
    enum class Type { kMessage, kGone };
    Type type = Type::kMessage;
    std::uint64_t client = 0;
    std::string service; // the service the client connected to
    wire::Message message;
};

class IoThread {
public:
    // `report` runs on the I/O thread; it must not block.
    IoThread(const ConversationOptions& options, std::function<void(IoEvent)> report);
    // Stops and joins the thread; every socket closes.
    ~IoThread();
    IoThread(const IoThread&) = delete;
    IoThread& operator=(const IoThread&) = delete;

    bool Start(std::string* error);
    // Safe on any thread; the thread wakes up and applies it.
    void Post(IoCommand command);

private:
    struct Loop;
    void Run();

    ConversationOptions m_options;
    std::function<void(IoEvent)> m_report;
    ScopedFd m_wakeRead;
    ScopedFd m_wakeWrite;
    std::mutex m_lock;
    std::deque<IoCommand> m_commands; // guarded by m_lock
    bool m_stopping = false;          // guarded by m_lock
    std::thread m_thread;
};

} // namespace platform::conversation_detail

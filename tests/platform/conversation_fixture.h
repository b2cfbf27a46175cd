// A conversation server whose callbacks the test thread runs by pumping a task
// queue (task_queue.h), and that records every transaction with the thread it
// ran on.
#pragma once

#include "platform/conversation_client.h"
#include "platform/conversation_server.h"

#include "tests/support/task_queue.h"

#include <functional>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace sr_test {

// A test calls StartServer and then runs client code beside the test thread through RunClient,
// while the test thread pumps the queue so that the server's callbacks run on it. The callback
// reads `answer` at each transaction, so a test may set it after StartServer.
class ConversationFixture : public testing::Test {
public:
    static constexpr char kService[] = "0123456789abcdef";

protected:
    struct Seen {
        platform::ConversationTransaction transaction;
        std::thread::id thread;
    };

    // Starts the server with `options` and registers "0123456789abcdef".
    void StartServer(platform::ConversationOptions options = {}) {
        std::string error;
        server = platform::ConversationServer::Initialize(
            queue.Dispatcher(),
            [this](const platform::ConversationTransaction& transaction) {
                // Recording the thread lets tests check that every callback ran on the pumping
                // thread.
                seen.push_back({transaction, std::this_thread::get_id()});
                // With no `answer` set, every transaction gets value 1 and no data.
                return answer ? answer(transaction) : platform::ConversationAnswer{1, {}};
            },
            &error, options);
        ASSERT_TRUE(server) << error;
        ASSERT_TRUE(server->RegisterService(kService, &error)) << error;
    }

    // Members are destroyed in reverse order, which would end `seen` and `answer` before `server`,
    // so the server is ended first.
    void TearDown() override { server.reset(); }

    void Pump(int ms) { queue.Pump(ms); }
    bool PumpUntil(const std::function<bool()>& done) { return queue.PumpUntil(done); }
    // A false result from RunBeside fails the test.
    void RunClient(const std::function<void()>& body) { EXPECT_TRUE(queue.RunBeside(body)); }

    std::vector<platform::ConversationEvent> Events() const {
        std::vector<platform::ConversationEvent> events;
        for (const Seen& s : seen) {
            events.push_back(s.transaction.event);
        }
        return events;
    }

    TaskQueue queue;
    std::unique_ptr<platform::ConversationServer> server;
    std::function<platform::ConversationAnswer(const platform::ConversationTransaction&)> answer;
    std::vector<Seen> seen;
};

} // namespace sr_test

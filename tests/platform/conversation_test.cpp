// The conversation layer end to end over its sockets: every transaction kind
// reaches the callback on the initialising thread and its answer gets back to
// the client; and the server survives clients that fall silent, vanish,
// announce absurd frames or belong to another user.
#include "platform/conversation_wire.h"
#include "platform/runtime_dir.h"
#include "tests/platform/conversation_fixture.h"
#include "tests/platform/largest_allocation.h"
#include "tests/platform/pipe_test_util.h"
#include "tests/support/test_env.h"

#include <poll.h>
#include <sys/stat.h>

namespace {

using platform::ConversationAnswer;
using platform::ConversationClient;
using platform::ConversationEvent;
using platform::ConversationTransaction;
using platform::PipeResult;
using sr_test::ConversationFixture;
using Event = platform::ConversationEvent;

// Rebuilds the server's socket path (runtime folder, "conversation-", service name) so that raw
// peers can connect without ConversationClient.
std::string SocketPath() {
    std::string folder;
    platform::GetRuntimeFolder(folder);
    return folder + "/conversation-" + ConversationFixture::kService;
}

// The bytes of one client message, as a raw peer sends them.
std::string Frame(platform::wire::Kind kind, const std::string& name, const std::string& data) {
    // The serial is fixed because replies are checked only by kind and value.
    platform::wire::Message message;
    message.kind = kind;
    message.serial = 7;
    message.name = name;
    message.data = data;
    return platform::wire::EncodeFrame(message);
}

// The value of the next reply the server sends on `fd`; -1 when none comes.
long long ReplyValue(int fd) {
    platform::wire::FrameReader reader;
    platform::wire::Message message;
    // Reads in 256-byte chunks until a whole message is buffered. A 5 s poll timeout, read error
    // or end of stream returns -1, and so does a message that is not a reply.
    while (reader.Next(message) != platform::wire::FrameReader::Result::kMessage) {
        char buffer[256];
        pollfd entry{fd, POLLIN, 0};
        const ssize_t n = ::poll(&entry, 1, 5000) > 0 ? ::read(fd, buffer, sizeof buffer) : -1;
        if (n <= 0) {
            return -1;
        }
        reader.Append(buffer, static_cast<std::size_t>(n));
    }
    return message.kind == platform::wire::Kind::kReply ? message.value : -1;
}

// Waits until the server closes `fd` (reads to the end); false after 5 s.
bool ClosedByServer(int fd) {
    char buffer[256];
    // Discards whatever the server still sends; only end of stream or a read error counts as
    // closed, while 5 s without data returns false.
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        if (::poll(&entry, 1, 5000) <= 0) {
            return false;
        }
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n <= 0) {
            return true;
        }
    }
}

using ConversationLayer = ConversationFixture;

// Client calls block until the server answers, which needs the test thread to pump; RunClient runs
// them beside it so both can proceed.
TEST_F(ConversationLayer, CarriesEveryTransactionOnTheInitialisingThread) {
    StartServer();
    // Each kind gets a distinguishable answer so the client side shows which one was dispatched;
    // the final return only covers values outside the listed kinds.
    answer = [](const ConversationTransaction& t) {
        switch (t.event) {
        case Event::kRequest:
            return ConversationAnswer{1, "answer to " + t.item};
        case Event::kAdviseRequest:
            return ConversationAnswer{1, "advised"};
        case Event::kExecute:
        case Event::kPoke:
            return ConversationAnswer{0x8000, {}};
        case Event::kConnect:
        case Event::kConnectConfirm:
        case Event::kDisconnect:
        case Event::kAdviseStart:
        case Event::kAdviseStop:
            return ConversationAnswer{1, {}};
        }
        return ConversationAnswer{};
    };
    std::unique_ptr<ConversationClient> client;
    RunClient([&] {
        std::string error;
        client = ConversationClient::Connect(kService, "IPC_CONNECTION", 5000, &error);
        ASSERT_TRUE(client) << error;
        EXPECT_EQ(client->Execute("run", 13, 5000).value, 0x8000u);
        EXPECT_EQ(client->Poke("Achievement", "kwECAw==", 1, 5000).value, 0x8000u);
        const auto reply = client->Request("Status", 1, 5000);
        EXPECT_EQ(reply.data, "answer to Status");
        EXPECT_EQ(reply.format, 1u);
        EXPECT_TRUE(client->StartAdvise("Words", 1, 5000).Accepted());
    });
    // Advise data goes only to the loop's item and topic.
    EXPECT_FALSE(server->PostAdvise("IPC_CONNECTION", "Other"));
    EXPECT_FALSE(server->PostAdvise("OTHER", "Words"));
    // Only a post whose topic and item match an open advise loop succeeds, and it alone asks the
    // callback for data. That request is the single kAdviseRequest in the list, and its "advised"
    // answer is what the client receives. The refused posts add no event.
    EXPECT_TRUE(server->PostAdvise("IPC_CONNECTION", "Words"));
    RunClient([&] {
        platform::AdviseData data;
        ASSERT_EQ(client->ReceiveAdvise(data, 5000), PipeResult::kOk);
        EXPECT_EQ(data.item, "Words");
        EXPECT_EQ(data.format, 1u);
        EXPECT_EQ(data.data, "advised");
        EXPECT_TRUE(client->StopAdvise("Words", 1, 5000).Accepted());
        EXPECT_TRUE(client->Disconnect(5000).Accepted());
        EXPECT_FALSE(client->IsConnected());
    });

    // Connect yields two events, connect then confirm, and every later client call yields exactly
    // one, in the order it was made.
    EXPECT_EQ(Events(),
              (std::vector<Event>{Event::kConnect, Event::kConnectConfirm, Event::kExecute,
                                  Event::kPoke, Event::kRequest, Event::kAdviseStart,
                                  Event::kAdviseRequest, Event::kAdviseStop, Event::kDisconnect}));
    // The kConnect transaction is exempt from the id check below, so the id is taken from the
    // confirm at index 1.
    const platform::ConversationId id = seen[1].transaction.conversation;
    EXPECT_NE(id, 0u);
    for (const auto& s : seen) {
        EXPECT_EQ(s.thread, std::this_thread::get_id());
        EXPECT_EQ(s.transaction.service, kService);
        EXPECT_EQ(s.transaction.topic, "IPC_CONNECTION");
        if (s.transaction.event != Event::kConnect) {
            EXPECT_EQ(s.transaction.conversation, id);
        }
    }
    // Index 3 is the poke: connect, confirm and execute come first.
    EXPECT_EQ(seen[3].transaction.item, "Achievement");
    EXPECT_EQ(seen[3].transaction.data, "kwECAw==");
    EXPECT_EQ(seen[3].transaction.format, 1u);
}

TEST_F(ConversationLayer, RefusesConnectsAndEndsConversationsFromItsSide) {
    StartServer();
    answer = [](const ConversationTransaction& t) {
        // Only IPC_CONNECTION is accepted, so the other topic's connect gets 0 and the client
        // reports it as refused.
        return ConversationAnswer{t.topic == "IPC_CONNECTION" ? 1u : 0u, {}};
    };
    RunClient([&] {
        std::string error;
        EXPECT_FALSE(ConversationClient::Connect(kService, "other topic", 5000, &error));
        EXPECT_NE(error.find("refused"), std::string::npos) << error;
    });
    std::unique_ptr<ConversationClient> client;
    RunClient([&] { client = ConversationClient::Connect(kService, "IPC_CONNECTION", 5000); });
    ASSERT_TRUE(client);
    // After the refused connect the last event is the second connect's confirm, so this ends that
    // client's conversation from the server side.
    EXPECT_TRUE(server->Disconnect(seen.back().transaction.conversation));
    platform::AdviseData data;
    // The client sees the server-side end as kPeerGone, both when receiving and when making a
    // call.
    EXPECT_EQ(client->ReceiveAdvise(data, 5000), PipeResult::kPeerGone);
    EXPECT_EQ(client->Poke("x", "y", 1, 1000).io, PipeResult::kPeerGone);
    // Pumping lets any late callback arrive; the server ending a conversation itself must not
    // report it back as a disconnect.
    Pump(50);
    EXPECT_EQ(Events().back(), Event::kConnectConfirm) << "no callback for our own disconnect";

    // A second connect on a connection is refused, and its conversation goes on.
    const std::string connect =
        Frame(platform::wire::Kind::kConnect, "IPC_CONNECTION", ConversationFixture::kService);
    const std::string poke = Frame(platform::wire::Kind::kPoke, "Achievement", "kwECAw==");
    const int fd = sr_test::RawConnect(SocketPath());
    ASSERT_GE(fd, 0);
    // A raw peer sends connect, connect, poke: the first is accepted (1), the second refused (0),
    // and the poke still gets 1 because the first conversation stays open. Replies are read in
    // RunClient so the test thread pumps meanwhile.
    for (const auto& [bytes, expected] : {std::pair{connect, 1}, {connect, 0}, {poke, 1}}) {
        ASSERT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        long long value = -2;
        RunClient([&] { value = ReplyValue(fd); });
        EXPECT_EQ(value, expected);
    }
    ::close(fd);
}

TEST_F(ConversationLayer, ClientCallsEndAtTheirTimeOutWhenTheServerIsSilent) {
    StartServer();
    // Nobody pumps: the server takes the connection but never answers.
    std::string error;
    // With no pumping the callback never runs, so Connect waits its 300 ms and reports a time-out.
    // The second Connect fails because no server has that service name.
    EXPECT_FALSE(ConversationClient::Connect(kService, "IPC_CONNECTION", 300, &error));
    EXPECT_NE(error.find("timed out"), std::string::npos) << error;
    EXPECT_FALSE(ConversationClient::Connect("fedcba9876543210", "IPC_CONNECTION", 300, &error))
        << "nobody serves that name";

    std::unique_ptr<ConversationClient> client;
    RunClient([&] { client = ConversationClient::Connect(kService, "IPC_CONNECTION", 5000); });
    ASSERT_TRUE(client);
    // Still nothing pumps, so the poke ends at its 300 ms limit; a zero wait on advise data
    // returns kTimedOut at once since nothing was posted.
    EXPECT_EQ(client->Poke("Achievement", "kwECAw==", 1, 300).io, PipeResult::kTimedOut);
    platform::AdviseData data;
    EXPECT_EQ(client->ReceiveAdvise(data, 0), PipeResult::kTimedOut);
}

// Clients that break off or lie: each is dropped, a conversation it had ends
// with a disconnect callback, and nothing else reaches the callback.
TEST_F(ConversationLayer, DropsPeersThatVanishStallOrAnnounceHugeFrames) {
    // The short stallMs lets the stalling case end well inside ClosedByServer's 5 s wait.
    platform::ConversationOptions options;
    options.stallMs = 200;
    StartServer(options);
    const std::string connect =
        Frame(platform::wire::Kind::kConnect, "IPC_CONNECTION", ConversationFixture::kService);
    struct Case {
        const char* name;
        bool connectFirst;
        std::string bytes;
        bool closeAfter; // the peer closes its end after the bytes
    };
    // The first three cases cut a real connect frame to its first 9 bytes; the rest are hand-made
    // frames the server must refuse.
    const Case cases[] = {
        {"connected peer vanishes mid-frame", true, connect.substr(0, 9), true},
        {"peer vanishes mid-frame before connecting", false, connect.substr(0, 9), true},
        {"connected peer stalls mid-frame", true, connect.substr(0, 9), false},
        {"announces 2^32-1 bytes", false, std::string("\xff\xff\xff\xff", 4) + "abcdefgh", false},
        {"announces a body shorter than the header", false, std::string("\x03\0\0\0abc", 7), false},
        {"unknown kind", false, std::string("\x0f\0\0\0\x63", 5) + std::string(14, '\0'), false},
        {"name longer than its body", false,
         std::string("\x11\0\0\0\x04", 5) + std::string(12, '\0') + "\xff\x00" + "ab", false},
        {"sends advise data to the server", false,
         Frame(platform::wire::Kind::kAdviseData, "x", "y"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing `seen` per case leaves the count checks with only this peer's callbacks.
        seen.clear();
        const int fd = sr_test::RawConnect(SocketPath());
        ASSERT_GE(fd, 0);
        if (c.connectFirst) {
            ASSERT_EQ(::write(fd, connect.data(), connect.size()),
                      static_cast<ssize_t>(connect.size()));
            // Connect and confirm having run means the conversation is open before the bad bytes
            // go out; its reply is read so it does not stay queued in the socket.
            ASSERT_TRUE(PumpUntil([&] { return seen.size() == 2; }));
            char reply[64];
            ASSERT_GT(::read(fd, reply, sizeof reply), 0);
        }
        // The largest allocation made while the bad bytes are handled must stay under 1 MiB, so an
        // announced length alone must not make the server reserve that much.
        sr_test::StartAllocationWatch();
        ASSERT_EQ(::write(fd, c.bytes.data(), c.bytes.size()),
                  static_cast<ssize_t>(c.bytes.size()));
        // A peer that closes its end leaves the server to see end of stream; otherwise the server
        // itself must close within 5 s.
        if (c.closeAfter) {
            ::close(fd);
        } else {
            EXPECT_TRUE(ClosedByServer(fd));
            ::close(fd);
        }
        Pump(100);
        EXPECT_LT(sr_test::StopAllocationWatch(), std::size_t{1} << 20);
        // A dropped connected peer adds exactly one kDisconnect after its connect and confirm; a
        // peer that never connected adds no event.
        if (c.connectFirst) {
            EXPECT_TRUE(PumpUntil([&] { return seen.size() == 3; }));
            EXPECT_EQ(Events().back(), Event::kDisconnect);
        } else {
            EXPECT_TRUE(seen.empty());
        }
    }
    // The server still serves a well-behaved client.
    RunClient([&] { EXPECT_TRUE(ConversationClient::Connect(kService, "IPC_CONNECTION", 5000)); });
}

TEST_F(ConversationLayer, ClientsOfAnotherUserNeverReachTheCallback) {
    platform::ConversationOptions options;
    // Without root, the server is told to expect the next user id, so this process's own client is
    // the stranger and must not connect.
    if (::geteuid() != 0) {
        // Without root no process of another user can be made: let the
        // server expect another user, so that our own client is the stranger.
        options.peerUser = platform::UserIdentity{static_cast<std::uint64_t>(::geteuid()) + 1};
        StartServer(options);
        RunClient(
            [&] { EXPECT_FALSE(ConversationClient::Connect(kService, "IPC_CONNECTION", 500)); });
        EXPECT_TRUE(seen.empty());
        return;
    }
    StartServer(options);
    const std::string path = SocketPath();
    sr_test::GiveToUnprivileged(sr_test::TestDir() + "/elsewhere");
    // With only the run folder opened to others, the connect must still fail with EACCES, so the
    // folder below it keeps them out.
    ASSERT_EQ(::chmod((sr_test::TestDir() + "/run").c_str(), 0711), 0);
    EXPECT_TRUE(sr_test::RunWithoutRoot([&] {
        return sr_test::RawConnect(path) < 0 && errno == EACCES;
    })) << "the runtime folder keeps others out";

    // With the folder and the socket opened, the server itself refuses them.
    ASSERT_EQ(::chmod((sr_test::TestDir() + "/run/stonereach").c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
    const std::string connect =
        Frame(platform::wire::Kind::kConnect, "IPC_CONNECTION", ConversationFixture::kService);
    // The server may close before the write: no SIGPIPE, and either way the
    // stream must end.
    EXPECT_TRUE(sr_test::RunWithoutRoot([&] {
        const int fd = sr_test::RawConnect(path);
        // The peer counts as refused if the send fails because the server already closed the
        // socket, or if the server ends the stream afterwards; MSG_NOSIGNAL keeps a send to a
        // closed socket from raising SIGPIPE.
        return fd >= 0 &&
               (::send(fd, connect.data(), connect.size(), MSG_NOSIGNAL) < 0 || ClosedByServer(fd));
    }));
    Pump(100);
    // The refused peer must not have produced any callback, and the connect after it shows the
    // server still serves its own user.
    EXPECT_TRUE(seen.empty());
    RunClient([&] { EXPECT_TRUE(ConversationClient::Connect(kService, "IPC_CONNECTION", 5000)); });
}

} // namespace

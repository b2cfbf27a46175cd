// The launcher's conversation server as the game meets it: results poked in
// their text forms reach the pool, the response check in both directions,
// and one conversation at a time. The game's side is a real client over the
// conversation layer on a thread of its own; the server's callbacks run on
// the test thread, which pumps them as the event loop would.
#include "common/crypt/crypt.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/link/my_server.h"
#include "platform/conversation_client.h"
#include "tests/support/task_queue.h"
#include "tests/support/test_env.h"
#include "tools/wordbuilder/word_list.h"

#include <gtest/gtest.h>
#include <string>
#include <unistd.h>
#include <vector>
#include <wx/base64.h>

namespace {

using namespace std::string_literals;
using platform::ConversationClient;
using platform::PipeResult;

constexpr char kService[] = "00112233445566778899aabbccddeeff";
constexpr int kWait = 5000;

std::string Bytes(const wxMemoryBuffer& buffer) {
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

// A check message as the game sends it: packed bytes, encrypted under the
// advise item's name, Base64 text.
std::string GameMessage(const std::string& packed, const std::string& passPhrase = "Words") {
    wxMemoryBuffer cipher;
    EXPECT_TRUE(CryptPBKDF2(packed.data(), packed.size(), cipher, passPhrase));
    return wxBase64Encode(cipher.GetData(), cipher.GetDataLen()).ToStdString();
}

class MyServerTest : public testing::Test {
protected:
    void SetUp() override {
        // Saved so TearDown can return to it. get_current_dir_name allocates the string with
        // malloc, which is why TearDown releases it with free.
        m_oldDir = ::get_current_dir_name();
        // Every test runs inside the test directory. The unlink in
        // WithoutAWordListTheCheckAlwaysPassesSilently uses a path relative to it and relies on
        // this.
        ASSERT_EQ(::chdir(sr_test::TestDir().c_str()), 0);
        // The default dictionary holds one list, "Words", with four words. Later comments pair
        // them: "beta" is answered by "gamma", "delta" by "alpha", and the game's key "gamma" is
        // answered by "delta".
        WriteDictionary({{"Words", {"alpha", "beta", "gamma", "delta"}}});
        // The dispatcher is set before Create. That way the server's callbacks go into the test's
        // queue and run on the test thread whenever it pumps.
        IPCServer::SetDispatcher(queue.Dispatcher());
        server = MyServer::GetInstance();
        // Every client in the file connects with this same service and topic. A mismatch would
        // leave Game returning null.
        ASSERT_TRUE(server->Create(kService, "IPC_CONNECTION"));
        // The handlers run on the test thread when it pumps, so plain ints are enough for the
        // counters the tests read after RunBeside or PumpUntil.
        server->AddConnectHandler([this] { ++connects; });
        server->AddDisconnectHandler([this] { ++disconnects; });
        // Pokes land in the fixture's pool unless a test swaps in its own sink, as
        // PokedResultsReachThePoolInEveryTextForm does for each row.
        server->SetResultSink(&sink);
    }

    void TearDown() override {
        // Runs even when a test has already destroyed the instance itself, as
        // ServesOneConversationAtATime does. The dispatcher is cleared afterwards, so the next
        // test starts without it.
        MyServer::DestroyInstance();
        IPCServer::SetDispatcher({});
        EXPECT_EQ(::chdir(m_oldDir), 0);
        std::free(m_oldDir);
    }

    // Packs the lists, encrypts them under a fixed pass phrase and writes them where the server
    // reads its dictionary. Because this is a void helper, an ASSERT failing here only returns
    // from the helper, not from the test.
    static void WriteDictionary(const wordbuilder::WordLists& lists) {
        const std::string plain = wordbuilder::PackWordLists(lists);
        wxMemoryBuffer cipher;
        ASSERT_TRUE(CryptPBKDF2(plain.data(), plain.size(), cipher, "quisbode"));
        sr_test::WriteFile(sr_test::TestDir() + "/data/default/testword.bin", Bytes(cipher));
    }

    // The game opens the conversation (and its advise loop on "Words").
    std::unique_ptr<ConversationClient> Game(bool advise = true) {
        std::unique_ptr<ConversationClient> game;
        // The client blocks while waiting for the server, and the server's replies come from
        // callbacks that the test thread must pump. So the client runs beside the queue rather
        // than on the test thread.
        queue.RunBeside([&] {
            game = ConversationClient::Connect(kService, "IPC_CONNECTION", kWait);
            // Without the advise loop on "Words" the launcher has nowhere to send check words.
            // Tests that pass false either start the loop themselves or never need it.
            if (game && advise) {
                EXPECT_TRUE(game->StartAdvise("Words", 1, kWait).Accepted());
            }
        });
        // The result is null when the server refuses the conversation;
        // ServesOneConversationAtATime relies on this.
        return game;
    }

    std::uint32_t Poke(ConversationClient& game, const std::string& item, const std::string& data,
                       std::uint32_t format = 1) {
        std::uint32_t value = 0;
        // Gives back the value of the server's reply. The tests compare it with 0x8000 as the
        // acknowledgement.
        queue.RunBeside([&] { value = game.Poke(item, data, format, kWait).value; });
        return value;
    }

    // The word of the next check message the launcher sent, with its kind;
    // empty when none arrives within `ms`.
    static std::string Received(ConversationClient& game, int& kind, int ms = kWait) {
        platform::AdviseData advise;
        // A timeout after `ms` counts as "nothing sent", just like any other non-kOk result. That
        // is why tests that expect silence pass a short wait such as 300.
        if (game.ReceiveAdvise(advise, ms) != PipeResult::kOk) {
            return {};
        }
        EXPECT_EQ(advise.item, "Words");
        EXPECT_EQ(advise.format, 1u);
        EXPECT_EQ(advise.data.back(), '\0') << "the text goes with its terminator";
        // The text carries its terminator, so decoding through c_str stops at it rather than
        // reading the NUL as Base64 input.
        const wxMemoryBuffer cipher = wxBase64Decode(advise.data.c_str());
        wxMemoryBuffer plain;
        EXPECT_TRUE(DecryptPBKDF2(cipher.GetData(), cipher.GetDataLen(), plain, "Words"));
        // [uint32 time, kind, fixraw word]
        const std::string bytes = Bytes(plain);
        // The checks below read offsets 0 through 7. A shorter message fails here instead of being
        // indexed past its end.
        if (bytes.size() < 8) {
            ADD_FAILURE() << "a check message of " << bytes.size() << " bytes";
            return {};
        }
        EXPECT_EQ(bytes.substr(0, 2), "\x93\xce");
        // The kind is taken from the single byte at offset 6. Offsets 2 to 5 are not checked at
        // all.
        kind = bytes[6];
        // Byte 7 must equal 0xa0 plus the word's length. For example, "delta" has 5 bytes, so byte
        // 7 is 0xa5 and the whole message is 13 bytes.
        EXPECT_EQ(static_cast<unsigned char>(bytes[7]), 0xa0 + bytes.size() - 8);
        return bytes.substr(8);
    }

    sr_test::TaskQueue queue;
    // The pool is declared before the sink, so it already exists when the sink is constructed with
    // a reference to it.
    GameStatusPool pool;
    PoolResultSink sink{pool};
    MyServer* server = nullptr;
    int connects = 0;
    int disconnects = 0;

private:
    // The directory to return to in TearDown.
    char* m_oldDir = nullptr;
};

TEST_F(MyServerTest, PokedResultsReachThePoolInEveryTextForm) {
    const std::string kwECAw = "kwECAw=="; // [1, 2, 3]
    // The same Base64 text in UTF-16, two bytes per character plus a two-byte terminator, making
    // 18 bytes in all. The row sends it with format 13.
    const std::string utf16 = std::string("k\0w\0E\0C\0A\0w\0=\0=\0\0\0", 18);
    struct Row {
        const char* name;
        std::string item;
        std::string data;
        std::uint32_t format;
        std::vector<GameStatusPool::Item> expected;
    };
    // The stored kind is spelled "Achivement" while the poked item is "Achievement"; the
    // expectations follow the code as it stands. Matching of item names is case-sensitive. An
    // unknown item or another format stores nothing.
    const Row rows[] = {
        {"text", "Achievement", kwECAw, 1, {{"Achivement", "\x93\x01\x02\x03"}}},
        {"text with terminator",
         "Achievement",
         kwECAw + '\0',
         1,
         {{"Achivement", "\x93\x01\x02\x03"}}},
        {"UTF-16 text", "Achievement", utf16, 13, {{"Achivement", "\x93\x01\x02\x03"}}},
        {"line breaks skipped",
         "DungeonResult",
         "kwEC\r\nAw==",
         1,
         {{"DungeonResult", "\x93\x01\x02\x03"}}},
        {"item of another case", "achievement", kwECAw, 1, {}},
        {"unknown item", "Score", kwECAw, 1, {}},
        {"other format", "Achievement", kwECAw, 7, {}},
    };
    auto game = Game(false);
    ASSERT_TRUE(game);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh pool for each row means a row's expected items are only what that single poke
        // produced.
        GameStatusPool fresh;
        PoolResultSink rowSink(fresh);
        server->SetResultSink(&rowSink);
        // Rows that store nothing are acknowledged too, so the reply value says nothing about
        // whether the result was kept.
        EXPECT_EQ(Poke(*game, row.item, row.data, row.format), 0x8000u) << "every poke is acked";
        const auto items = fresh.items();
        // An ASSERT here ends the whole test at the first row whose item count differs, instead of
        // only skipping that row.
        ASSERT_EQ(items.size(), row.expected.size());
        for (std::size_t i = 0; i < items.size(); ++i) {
            EXPECT_EQ(items[i].kind, row.expected[i].kind);
            EXPECT_EQ(items[i].data, row.expected[i].data);
        }
    }
}

TEST_F(MyServerTest, OnlyTheExpectedAnswerClearsTheCheck) {
    auto game = Game();
    ASSERT_TRUE(game);
    MyConnection* connection = server->GetCurrentConnection();
    ASSERT_TRUE(connection);
    // The four words of "Words" make two entries in the table.
    EXPECT_EQ(connection->GetWordTable().size(), 2u);

    // Unanswered: the next check fails.
    EXPECT_TRUE(connection->SendRandomTestWord());
    int kind = -1;
    EXPECT_FALSE(Received(*game, kind).empty());
    EXPECT_FALSE(connection->SendRandomTestWord());
    EXPECT_FALSE(Received(*game, kind).empty());

    // A new conversation starts with no pending answers. The launcher sends
    // "beta" (answer "gamma") or "delta" (answer "alpha").
    queue.RunBeside([&] { game->Disconnect(kWait); });
    game = Game();
    ASSERT_TRUE(game);
    connection = server->GetCurrentConnection();
    EXPECT_TRUE(connection->SendRandomTestWord());
    const std::string word = Received(*game, kind);
    // The launcher's own check words carry kind 1. AnswersTheGamesKeyWordsOnly shows its answers
    // to the game's keys carry kind 0.
    EXPECT_EQ(kind, 1);
    ASSERT_TRUE(word == "beta" || word == "delta") << word;
    const std::string answer = word == "beta" ? "gamma" : "alpha";
    const std::string other = word == "beta" ? "alpha" : "gamma";
    // 0xa5 is the length byte for a five-letter word, the same rule Received checks. Both possible
    // answers have five letters, so one prefix serves either case.
    const std::string rawAnswer = std::string("\xa5") + answer;

    struct Row {
        const char* name;
        std::string data;
        std::size_t pendingAfter;
    };
    // Every row runs against the same single pending answer. The rejected shapes must therefore
    // come first, and only the last row, whose fourth element follows the word, clears it.
    const Row rows[] = {
        {"another word", GameMessage("\x93\x00\x01\xa5"s + other), 1},
        {"two objects back to back",
         GameMessage("\x93\x00\x01"s + rawAnswer + "\x93\x00\x01"s + rawAnswer), 1},
        {"two elements", GameMessage("\x92\x00"s + rawAnswer), 1},
        {"kind not an integer", GameMessage("\x93\x00\xa1x"s + rawAnswer), 1},
        {"another pass phrase", GameMessage("\x93\x00\x01"s + rawAnswer, "words"), 1},
        {"not Base64 of a message", "kwECAw==", 1},
        {"the answer, with a fourth element", GameMessage("\x94\x00\x01"s + rawAnswer + "\xc0"), 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Every poke is acknowledged, whatever its content. The pending count is the only sign of
        // whether the reply was accepted.
        EXPECT_EQ(Poke(*game, "Words", row.data), 0x8000u);
        EXPECT_EQ(connection->PendingAnswerCount(), row.pendingAfter);
    }
    // Once the answer has cleared the pending entry, the next check succeeds again.
    EXPECT_TRUE(connection->SendRandomTestWord());
    EXPECT_FALSE(Received(*game, kind).empty());
}

TEST_F(MyServerTest, AnswersTheGamesKeyWordsOnly) {
    auto game = Game();
    ASSERT_TRUE(game);
    int kind = -1;
    // Key word "gamma" with kind 0: the launcher answers "delta" with kind 0.
    EXPECT_EQ(Poke(*game, "Words", GameMessage("\x93\x00\x00\xa5"s + "gamma")), 0x8000u);
    EXPECT_EQ(Received(*game, kind), "delta");
    EXPECT_EQ(kind, 0);
    // Not a key, or not kind 0: nothing is sent and nothing is tracked.
    EXPECT_EQ(Poke(*game, "Words", GameMessage("\x93\x00\x00\xa4"s + "beta")), 0x8000u);
    EXPECT_EQ(Poke(*game, "Words", GameMessage("\x93\x00\x01\xa5"s + "alpha")), 0x8000u);
    EXPECT_EQ(Received(*game, kind, 300), "");
    EXPECT_EQ(server->GetCurrentConnection()->PendingAnswerCount(), 0u);
}

TEST_F(MyServerTest, WithoutAWordListTheCheckAlwaysPassesSilently) {
    struct Row {
        const char* name;
        bool writeFile;
        bool adviseAccepted;
    };
    // With a dictionary that lacks "Words", the advise loop is accepted but the table is empty.
    // With no dictionary at all, the advise is refused.
    const Row rows[] = {{"no list for the item", true, true}, {"no dictionary", false, false}};
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        ::unlink("data/default/testword.bin");
        if (row.writeFile) {
            WriteDictionary({{"Other", {"a", "b"}}});
        }
        // Game(false) leaves the advise to the next lines, so the test can see whether it is
        // accepted.
        std::unique_ptr<ConversationClient> game = Game(false);
        ASSERT_TRUE(game);
        bool accepted = false;
        queue.RunBeside([&] { accepted = game->StartAdvise("Words", 1, kWait).Accepted(); });
        EXPECT_EQ(accepted, row.adviseAccepted);
        MyConnection* connection = server->GetCurrentConnection();
        EXPECT_TRUE(connection->GetWordTable().empty());
        // With an empty table each check reports success, even twice in a row, and sends nothing.
        // Received then confirms silence after 300 ms.
        EXPECT_TRUE(connection->SendRandomTestWord());
        EXPECT_TRUE(connection->SendRandomTestWord());
        int kind = -1;
        EXPECT_EQ(Received(*game, kind, 300), "");
        // Only one conversation is served at a time, so the next row can connect only after this
        // one ends.
        queue.RunBeside([&] { game->Disconnect(kWait); });
    }
}

TEST_F(MyServerTest, ServesOneConversationAtATime) {
    auto first = Game(false);
    ASSERT_TRUE(first);
    EXPECT_EQ(connects, 1);
    // The refused second client never reaches the connect handler, so the count stays at 1.
    EXPECT_EQ(Game(false), nullptr) << "a second conversation is refused";
    EXPECT_EQ(connects, 1);

    queue.RunBeside([&] { EXPECT_TRUE(first->Disconnect(kWait).Accepted()); });
    // The disconnect handler has already run by the time RunBeside returns, because the queue is
    // pumped while the client disconnects.
    EXPECT_EQ(disconnects, 1);
    EXPECT_EQ(server->GetCurrentConnection(), nullptr);

    auto second = Game(false);
    ASSERT_TRUE(second) << "a new one is accepted after the first ended";
    EXPECT_EQ(connects, 2);
    EXPECT_NE(server->GetCurrentConnection(), nullptr);

    // A game that goes away without a word ends its conversation too.
    second.reset();
    // Dropping the client without a Disconnect gives no reply to wait on, so the test pumps until
    // the handler has counted the second end.
    EXPECT_TRUE(queue.PumpUntil([&] { return disconnects == 2; }));

    // The server's end runs the disconnect handlers for an open conversation.
    auto third = Game(false);
    ASSERT_TRUE(third);
    // Destroying the server runs the disconnect handler for the conversation still open. The
    // client then sees kPeerGone instead of a timeout.
    MyServer::DestroyInstance();
    EXPECT_EQ(disconnects, 3);
    platform::AdviseData data;
    EXPECT_EQ(third->ReceiveAdvise(data, kWait), PipeResult::kPeerGone);
}

// The module's own client side, which the launcher doesn't use itself.
TEST_F(MyServerTest, TheModulesClientSideRunsEachTransaction) {
    // All of the module's client calls run beside the queue, so the server's callbacks for each
    // transaction are still pumped on the test thread.
    queue.RunBeside([&] {
        std::unique_ptr<IPCConnection> game = IPCConnection::ConnectTo(kService, "IPC_CONNECTION");
        ASSERT_TRUE(game);
        EXPECT_TRUE(game->StartAdvise("Words"));
        EXPECT_TRUE(game->Execute("\x83\x65", 2)) << "executes are acknowledged";
        // The size 8 is the Base64 text without a terminator. The result reaches the fixture's
        // pool through the sink set in SetUp.
        EXPECT_TRUE(game->Poke("Achievement", "kwECAw==", 8));
        std::size_t size = 1;
        EXPECT_EQ(game->Request("Status", &size), nullptr) << "the launcher serves no requests";
        EXPECT_TRUE(game->StopAdvise("Words"));
        EXPECT_TRUE(game->Disconnect());
        // After Disconnect a poke fails. This last call does not change the counts checked below.
        EXPECT_FALSE(game->Poke("Achievement", "kwECAw==", 8));
    });
    EXPECT_EQ(connects, 1);
    EXPECT_EQ(disconnects, 1);
    ASSERT_EQ(pool.items().size(), 1u);
    EXPECT_EQ(pool.items()[0].data, "\x93\x01\x02\x03");
}

} // namespace

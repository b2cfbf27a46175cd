// The pipe hand-shake worker against a scripted game on a thread of the test
// (the test's own process is "the started game" unless a row says otherwise):
// what it accepts as replies, the status it reports and the lines it logs,
// that "StartService" waits for the owner's go-ahead, and that a cancel ends
// that wait.
#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "launcher/src/core/game/notice_service_name_thread.h"
#include "launcher/src/core/game/service_name.h"
#include "platform/named_pipe.h"
#include "platform/pipe_listener.h"
#include "tests/platform/pipe_test_util.h"
#include "tests/support/install_fixture.h"
#include "tests/support/thread_event_recorder.h"

#include <algorithm>
#include <atomic>
#include <functional>
#include <gtest/gtest.h>
#include <regex>
#include <spawn.h>
#include <string>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

using platform::PipeConnection;
using platform::PipeResult;

// The timeout handed both to the worker and to every write the scripted game makes.
const int kPipeWaitMs = 1000;

// A failed encryption is recorded as a test failure, but whatever `out` holds is still returned
// and sent.
std::string Encrypt(const std::string& plain, const std::string& key) {
    wxMemoryBuffer in;
    in.AppendData(plain.data(), plain.size());
    wxMemoryBuffer out;
    EXPECT_TRUE(CryptPBKDF1(in, out, key));
    return std::string(static_cast<const char*>(out.GetData()), out.GetDataLen());
}

// Returns a marker instead of failing, so a frame that doesn't open under the service name shows
// up in the compared strings.
std::string Decrypt(const std::string& cipher, const std::string& key) {
    wxMemoryBuffer in;
    in.AppendData(cipher.data(), cipher.size());
    wxMemoryBuffer out;
    if (!DecryptPBKDF1(in, out, key)) {
        return "<does not decrypt>";
    }
    return std::string(static_cast<const char*>(out.GetData()), out.GetDataLen());
}

// How the game answers one of the two frames, given the service name.
using Answer = std::function<void(PipeConnection& pipe, const std::string& name)>;

// Encrypts the reply under the service name the game just received and sends it as one frame. This
// is the form the worker accepts.
Answer Says(const std::string& text) {
    return [text](PipeConnection& pipe, const std::string& name) {
        const std::string cipher = Encrypt(text, name);
        pipe.WriteFrame(cipher.data(), cipher.size(), kPipeWaitMs);
    };
}

// Encrypts under an unrelated key, which makes the worker's decryption fail.
Answer SaysUnderKey(const std::string& text, const std::string& key) {
    return [text, key](PipeConnection& pipe, const std::string&) {
        const std::string cipher = Encrypt(text, key);
        pipe.WriteFrame(cipher.data(), cipher.size(), kPipeWaitMs);
    };
}

// Writes raw bytes without framing, so the worker reads exactly these bytes as the frame's length
// and body.
Answer SendsBytes(const std::string& bytes) {
    return [bytes](PipeConnection& pipe, const std::string&) {
        pipe.Write(bytes.data(), bytes.size(), kPipeWaitMs);
    };
}

const Answer kGoodName = Says("ReceiveServiceName");
const Answer kGoodPassword = Says("ReceiveRegPassword");

// What the scripted game saw.
struct GameSide {
    bool connected = false;
    std::string name;
    std::string passPhrase;
    std::string last; // the plaintext of the frame after the second answer
    // Shows whether the control's start flag was already set when the frame after the second
    // answer arrived.
    bool flagWasSetAtLast = false;
};

// Records the hand-shake's notice as [state 0 "service name"].
struct Recorder : sr_test::JobRecorder<HandshakeJob> {
    // Each notice becomes [what 0 "service name"], so a summary such as [3 0 "0123456789abcdef0"]
    // holds only the status and the name.
    Recorder()
        : JobRecorder([](const HandshakeNotice& notice) {
              return Fields{0, notice.result.serviceName, 0};
          }) {}
};

struct HandshakeRun {
    std::vector<Recorder::Notice> notices;
    std::vector<std::string> log;
    GameSide game;
    std::string summary;
    // How long the owner's stop took, when it stopped instead of giving the
    // go-ahead.
    std::chrono::milliseconds stopTook{-1};

    bool Logged(const std::string& line) const {
        return std::find(log.begin(), log.end(), line) != log.end();
    }
};

// Starts the worker, plays the game's side with `nameAnswer` and
// `passwordAnswer` (a game that never connects when `connect` is false), gives
// the go-ahead once status 3 has arrived (or, without `goAhead`, stops the job
// instead), and returns what happened. The control's game pid is `gamePid`
// (the test process by default), stored `pidDelayMs` after the game
// connected. `beforeGame` runs on the game's thread before it connects.
HandshakeRun RunHandshake(const Answer& nameAnswer, const Answer& passwordAnswer,
                          bool connect = true, long gamePid = ::getpid(), int pidDelayMs = 0,
                          const std::function<void()>& beforeGame = {}, bool goAhead = true) {
    sr_test::WorkerLogLines log;
    HandshakeRun run;
    // The control is shared by the worker, the test loop, which sets gamePid and startFlag, and
    // the game thread, which reads startFlag.
    auto control = std::make_shared<HandshakeControl>();
    {
        Recorder owner;
        // Set on the game thread and read by the test loop, which uses it to time the delayed game
        // pid.
        std::atomic<bool> gameConnected{false};
        std::thread game([&] {
            // A game that never connects leaves the worker with no client on its pipe.
            if (!connect) {
                return;
            }
            if (beforeGame) {
                beforeGame();
            }
            PipeConnection pipe;
            if (platform::ConnectToPipe(kGamePipeName, 3000, pipe) != PipeResult::kOk) {
                return;
            }
            run.game.connected = true;
            gameConnected = true;
            // The first message is read as plain bytes, up to 64, not as a frame. The first test
            // checks that it is the bare name.
            char name[64];
            std::size_t got = 0;
            if (pipe.ReadSome(name, sizeof name, got, 3000) != PipeResult::kOk) {
                return;
            }
            run.game.name.assign(name, got);
            nameAnswer(pipe, run.game.name);
            std::string frame;
            if (pipe.ReadFrame(frame, 4096, 3000) != PipeResult::kOk) {
                return;
            }
            // The second frame is the pass phrase encrypted under the name. The first test uses it
            // to open the store.
            run.game.passPhrase = Decrypt(frame, run.game.name);
            passwordAnswer(pipe, run.game.name);
            // This wait is longer than the others because the frame comes only after the go-ahead.
            // Reading the flag as soon as the frame arrives catches a StartService sent before the
            // flag.
            if (pipe.ReadFrame(frame, 4096, 5000) == PipeResult::kOk) {
                run.game.flagWasSetAtLast = control->startFlag.load();
                run.game.last = Decrypt(frame, run.game.name);
            }
        });
        // With no delay, the pid is set before the worker starts. Otherwise it stays 0 until the
        // game has connected and the loop sets it.
        if (pidDelayMs == 0) {
            control->gamePid = gamePid;
        }
        EXPECT_TRUE(owner.Start([&](std::shared_ptr<sr::OwnerLink> link) {
            return std::make_unique<NoticeServiceNameThread>(std::move(link), "0123456789abcdef0",
                                                             control, kPipeWaitMs);
        }));
        // The 20-second limit keeps a worker that never ends from hanging the test.
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (owner.Job().Running() && !owner.Job().ThreadEnded() &&
               std::chrono::steady_clock::now() < limit) {
            owner.Pump();
            if (pidDelayMs > 0 && gameConnected && control->gamePid == 0) {
                // This sleep runs on the test thread, so the worker's notices wait unpumped for
                // the delay too.
                std::this_thread::sleep_for(std::chrono::milliseconds(pidDelayMs));
                control->gamePid = gamePid;
            }
            // Notices() returns every notice so far, so status 3 is seen on each pass. Setting the
            // flag again is harmless, and the stop happens only while the job is still running.
            for (const auto& notice : owner.Notices()) {
                if (notice.what == 3 && goAhead) {
                    control->startFlag = true;
                } else if (notice.what == 3 && owner.Job().Running()) {
                    const auto before = std::chrono::steady_clock::now();
                    owner.Job().Stop();
                    run.stopTook = std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now() - before);
                }
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(owner.WaitForWorkerEnd(std::chrono::seconds(1))) << "the worker never ended";
        // Joined only after the worker ends, because the game thread can still be waiting up to
        // five seconds for its last frame.
        game.join();
        run.notices = owner.Notices();
        run.summary = owner.Summary();
    }
    // The protocol's lines; the worker's own diagnostics (in English, with
    // the worker's name) are not part of it.
    for (const std::string& line : log.Lines()) {
        // rfind with position 0 tests for the prefix, so only the worker's diagnostic lines are
        // dropped.
        if (line.rfind("NoticeServiceNameThread:", 0) != 0) {
            run.log.push_back(line);
        }
    }
    return run;
}

// These are the protocol's log lines, compared exactly, including the leading space on every line
// but the first.
const char kStarted[] = "■IPCサービス名の通知処理開始";
const char kPipeMade[] = " 名前付きパイプの作成に成功";
const char kConnected[] = " 名前付きパイプの接続に成功";
const char kNoConnection[] = " 名前付きパイプへの接続が有りませんでした";
const char kNameSent[] = " IPCサービス名の通知に成功";
const char kBadNameReply[] = " サービス名通知の返事がおかしい";
const char kPasswordSent[] = " レジストリパスワードの通知に成功";
const char kBadPasswordReply[] = " レジストリパスワード通知の返事がおかしい";
const char kCipherFailed[] = " 暗号解除に失敗しました";
const char kServicePermitted[] = " IPCサービス接続の許可";

TEST(NoticeServiceNameThread, AGoodGameGetsNamePassPhraseAndStartServiceOnlyAfterTheFlag) {
    // Written before the run so the store the launcher writes holds a known value that the game's
    // pass phrase must be able to decode.
    WriteRegValue("LastSignInUser", wxString::FromUTF8("プレイヤー"));
    const HandshakeRun run = RunHandshake(kGoodName, kGoodPassword);

    EXPECT_EQ(run.summary, "[3 0 \"0123456789abcdef0\"]");
    EXPECT_EQ(run.game.name, "0123456789abcdef0") << "message 1 is the bare name";
    // The pass phrase opens the store the launcher wrote.
    std::string stored;
    sr::mp::RawMap values;
    // The store is read back and decoded with the pass phrase the game received, which proves the
    // two match.
    ASSERT_TRUE(RegStoreKey().QueryBinary("value", stored));
    EXPECT_TRUE(DecodeRegStore(stored, run.game.passPhrase, values));
    EXPECT_EQ(values["LastSignInUser"], "プレイヤー");
    EXPECT_EQ(run.game.last, "StartService");
    EXPECT_TRUE(run.game.flagWasSetAtLast) << "StartService came before the start flag";
    // A full success logs these six lines in this order and nothing else from the protocol.
    const std::vector<std::string> expected = {kStarted,  kPipeMade,     kConnected,
                                               kNameSent, kPasswordSent, kServicePermitted};
    EXPECT_EQ(run.log, expected);
}

TEST(NoticeServiceNameThread, AStopEndsTheWaitForTheGoAheadWithoutStartService) {
    // Without the go-ahead the loop stops the job at status 3. The stop must return within a
    // second, and the game must never see StartService.
    const HandshakeRun run = RunHandshake(kGoodName, kGoodPassword, true, ::getpid(), 0, {}, false);
    EXPECT_EQ(run.summary, "[3 0 \"0123456789abcdef0\"]");
    EXPECT_GE(run.stopTook.count(), 0) << "the job was never stopped";
    EXPECT_LT(run.stopTook, std::chrono::seconds(1)) << "the stop waited for a go-ahead";
    EXPECT_FALSE(run.game.passPhrase.empty()) << "the game got as far as the pass phrase";
    EXPECT_EQ(run.game.last, "") << "StartService without the go-ahead";
    EXPECT_FALSE(run.Logged(kServicePermitted));
}

TEST(NoticeServiceNameThread, RepliesAreJudgedByTheirDecryptedText) {
    // 19 bytes: the 18-character reply plus one NUL. One trailing NUL is accepted, but a second
    // NUL makes it a bad reply.
    const std::string nul("ReceiveServiceName\0", 19);
    const std::string passwordNul("ReceiveRegPassword\0", 19);
    struct Row {
        const char* name;
        Answer nameAnswer;
        Answer passwordAnswer;
        const char* summary; // the notices
        const char* line;    // a log line that must be there
    };
    // A reply under another key produces no notice at all, hence the empty summary, and logs the
    // decryption failure. A bare length of 32 with no body ends as status 1, and a length of
    // 2^32−1 as status 2.
    const Row rows[] = {
        {"name reply with one NUL", Says(nul), kGoodPassword, "[3 0 \"0123456789abcdef0\"]",
         kPasswordSent},
        {"password reply with one NUL", kGoodName, Says(passwordNul), "[3 0 \"0123456789abcdef0\"]",
         kPasswordSent},
        {"name reply with two NULs", Says(nul + '\0'), kGoodPassword, "[2 0 \"\"]", kBadNameReply},
        {"prefix of the name reply", Says("ReceiveService"), kGoodPassword, "[2 0 \"\"]",
         kBadNameReply},
        {"empty name reply", Says(""), kGoodPassword, "[2 0 \"\"]", kBadNameReply},
        {"other text as password reply", kGoodName, Says("ReceiveServiceName"), "[2 0 \"\"]",
         kBadPasswordReply},
        {"name reply under another pass phrase", SaysUnderKey("ReceiveServiceName", "other"),
         kGoodPassword, "", kCipherFailed},
        {"password reply under another pass phrase", kGoodName,
         SaysUnderKey("ReceiveRegPassword", "other"), "", kCipherFailed},
        {"a length and no body", SendsBytes(std::string("\x20\0\0\0", 4)), kGoodPassword,
         "[1 0 \"\"]", kNoConnection},
        {"a length of 2^32-1", SendsBytes("\xff\xff\xff\xff" + std::string(16, 'x')), kGoodPassword,
         "[2 0 \"\"]", kBadNameReply},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const HandshakeRun run = RunHandshake(row.nameAnswer, row.passwordAnswer);
        EXPECT_EQ(run.summary, row.summary);
        EXPECT_TRUE(run.Logged(row.line)) << "missing line \"" << row.line << "\"";
    }
}

TEST(NoticeServiceNameThread, NoGameOrAnotherProcessEndsWithStatusOne) {
    // A process of the same user that is not the started game.
    const pid_t other = ::fork();
    ASSERT_GE(other, 0);
    if (other == 0) {
        ::pause();
        ::_exit(0);
    }
    struct Row {
        const char* name;
        bool connect;
        long gamePid;
        bool nameSent;
    };
    const Row rows[] = {
        {"nobody connects", false, ::getpid(), false},
        {"the client is another process of this user", true, other, false},
        {"the game could not be started", true, HandshakeControl::kNoGame, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // In every row the worker reaches status 1 and logs that there was no connection. A
        // refused client never receives the name.
        const HandshakeRun run = RunHandshake(kGoodName, kGoodPassword, row.connect, row.gamePid);
        EXPECT_EQ(run.summary, "[1 0 \"\"]");
        EXPECT_TRUE(run.Logged(kNoConnection));
        EXPECT_EQ(run.game.connected, row.connect);
        EXPECT_EQ(run.game.name, "") << "a refused client must learn nothing";
    }
    ::kill(other, SIGKILL);
    ::waitpid(other, nullptr, 0);
}

TEST(NoticeServiceNameThread, AnotherProcessThatConnectsFirstIsDroppedAndTheGameStillServed) {
    // The game peer as a process of this user that is not the game: it
    // connects first and waits for the name, which it must never get.
    const std::string report = sr_test::TestDir() + "/intruder.txt";
    pid_t intruder = -1;
    // Runs on the game thread before it connects. It starts the peer program, then waits up to
    // three seconds for the peer's report to show it holds the pipe, so the peer is the first
    // client.
    const HandshakeRun run = RunHandshake(kGoodName, kGoodPassword, true, ::getpid(), 0, [&] {
        const std::string reportSwitch = "--report=" + report;
        const char* argv[] = {sr_test::kGamePeerPath, "--wait-ms=3000", "--play-seconds=0",
                              reportSwitch.c_str(), nullptr};
        ASSERT_EQ(
            ::posix_spawn(&intruder, argv[0], nullptr, nullptr, const_cast<char**>(argv), environ),
            0);
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (sr_test::ReadFile(report).find("connected to the pipe") == std::string::npos &&
               std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    });
    ASSERT_GT(intruder, 0);
    ::waitpid(intruder, nullptr, 0);
    EXPECT_NE(sr_test::ReadFile(report).find("connected to the pipe"), std::string::npos)
        << "the other process never connected first";
    EXPECT_NE(sr_test::ReadFile(report).find("no service name"), std::string::npos)
        << sr_test::ReadFile(report);
    EXPECT_EQ(run.summary, "[3 0 \"0123456789abcdef0\"]");
    EXPECT_EQ(run.game.last, "StartService");
    const std::vector<std::string> expected = {kStarted,  kPipeMade,     kConnected,
                                               kNameSent, kPasswordSent, kServicePermitted};
    EXPECT_EQ(run.log, expected) << "the dropped process leaves no line of the protocol";
}

TEST(NoticeServiceNameThread, AGameThatConnectsBeforeItsIdIsKnownIsHeldAndAccepted) {
    // The game connects 200 ms before its pid is stored. The worker must hold that connection and
    // then accept it.
    const HandshakeRun run = RunHandshake(kGoodName, kGoodPassword, true, ::getpid(), 200);
    EXPECT_EQ(run.summary, "[3 0 \"0123456789abcdef0\"]");
    EXPECT_EQ(run.game.last, "StartService");
}

TEST(NoticeServiceNameThread, APipeHeldByAnotherListenerIsStatusZeroWithoutALine) {
    // Holds the pipe name, so the worker cannot create its pipe. It reports status 0 and logs only
    // its start line.
    auto holder = platform::PipeListener::Create(kGamePipeName);
    ASSERT_TRUE(holder);
    const HandshakeRun run = RunHandshake(kGoodName, kGoodPassword, false);
    EXPECT_EQ(run.summary, "[0 0 \"\"]");
    const std::vector<std::string> expected = {kStarted};
    EXPECT_EQ(run.log, expected);
}

TEST(ServiceName, EachByteIsLowerCaseHexWithoutItsLeadingZero) {
    struct Row {
        const char* name;
        std::array<std::uint8_t, 16> bytes;
        const char* expected;
    };
    // Each byte becomes lower-case hex without a leading zero. For example, 0x01 gives "1", 0x10
    // gives "10" and 0x00 gives "0", so 16 bytes give 16 to 32 digits.
    const Row rows[] = {
        {"all zero: 16 digits", {}, "0000000000000000"},
        {"all 0xff: 32 digits",
         {0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff,
          0xff},
         "ffffffffffffffffffffffffffffffff"},
        {"bytes below 16 give one digit",
         {0x01, 0x0a, 0x0f, 0x10, 0xab, 0x00, 0x7f, 0x80, 0x09, 0xc3, 0x05, 0x50, 0x0e, 0xe0, 0x02,
          0x20},
         "1af10ab07f809c3550ee0220"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(ServiceNameFromBytes(row.bytes).utf8_string(), row.expected) << row.name;
    }
    // Two hundred generated names must each fit the same 16-to-32-digit pattern.
    for (int i = 0; i < 200; ++i) {
        const std::string name = MakeServiceName().utf8_string();
        EXPECT_TRUE(std::regex_match(name, std::regex("[0-9a-f]{16,32}"))) << name;
    }
}

} // namespace

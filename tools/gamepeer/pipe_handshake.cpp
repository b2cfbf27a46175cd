/*
 * Plays the game's side of the named-pipe hand-shake and reads the per-user store. PlayHandshake
 * connects to the pipe and reads the service name as raw bytes. It then exchanges encrypted frames
 * keyed with that name: it answers "ReceiveServiceName", reads the registry pass phrase, tries it
 * on the LastSignInUser value, answers "ReceiveRegPassword" and waits for "StartService". Answer
 * decides what is written from the Reply option. After a deliberate misbehaviour the connection is
 * held open until the launcher drops it. The service name and the pass phrase reach the caller
 * through HandshakeOutcome.
 */
#include "tools/gamepeer/pipe_handshake.h"

#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "platform/named_pipe.h"

#include <chrono>
#include <cstdint>

using platform::PipeConnection;
using platform::PipeResult;

namespace gamepeer {
namespace {

// Bounds of what the peer reads: a name is at most 32 digits, a frame of the
// launcher's a few dozen bytes of ciphertext.
constexpr std::size_t kMaxName = 32;
constexpr std::size_t kMaxFrame = 4096;
// The name comes in one write; a pause this long after some of it ends it.
constexpr int kNameQuietMs = 50;

// If encryption fails this returns an empty string, and Answer still sends it as an empty frame.
std::string Encrypt(const std::string& plain, const std::string& passPhrase) {
    wxMemoryBuffer in;
    in.AppendData(plain.data(), plain.size());
    wxMemoryBuffer out;
    if (!CryptPBKDF1(in, out, passPhrase)) {
        return std::string();
    }
    return std::string(static_cast<const char*>(out.GetData()), out.GetDataLen());
}

bool Decrypt(const std::string& cipher, const std::string& passPhrase, std::string& plain) {
    wxMemoryBuffer in;
    in.AppendData(cipher.data(), cipher.size());
    wxMemoryBuffer out;
    if (!DecryptPBKDF1(in, out, passPhrase)) {
        return false;
    }
    plain.assign(static_cast<const char*>(out.GetData()), out.GetDataLen());
    return true;
}

// Little-endian: byte i holds bits 8i to 8i+7, so 32 gives 20 00 00 00 and 0xffffffff gives ff ff
// ff ff.
std::string LengthBytes(std::uint32_t length) {
    std::string bytes(4, '\0');
    for (int i = 0; i < 4; ++i) {
        bytes[static_cast<std::size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xff);
    }
    return bytes;
}

const char* ReplyName(Reply reply) {
    switch (reply) {
    case Reply::kCorrect:
        return "correct";
    case Reply::kWithNul:
        return "nul";
    case Reply::kWrong:
        return "wrong";
    case Reply::kPrefix:
        return "prefix";
    case Reply::kEmpty:
        return "empty";
    case Reply::kOtherKey:
        return "other-key";
    case Reply::kLengthOnly:
        return "length-only";
    case Reply::kHugeLength:
        return "huge-length";
    }
    return "?";
}

// Writes the answer `expected` in the way `reply` says. True when it was the
// correct answer (with or without its NUL), so the hand-shake goes on.
bool Answer(PipeConnection& pipe, const std::string& expected, Reply reply,
            const std::string& passPhrase, int waitMs) {
    // plain and key start as the correct answer, and each case changes at most one of them.
    // kOtherKey keeps the text but encrypts it under "not-" followed by the real key, e.g.
    // "not-12345" for the key "12345".
    std::string plain = expected;
    std::string key = passPhrase;
    switch (reply) {
    case Reply::kCorrect:
        break;
    case Reply::kWithNul:
        plain.push_back('\0');
        break;
    case Reply::kWrong:
        plain = "ReceiveSomethingElse";
        break;
    case Reply::kPrefix:
        // Half the length, rounded down: "ReceiveServiceName" (18 characters) becomes "ReceiveSe".
        plain = expected.substr(0, expected.size() / 2);
        break;
    case Reply::kEmpty:
        plain.clear();
        break;
    case Reply::kOtherKey:
        key = "not-" + passPhrase;
        break;
    case Reply::kLengthOnly:
        // Only the four length bytes announcing 32 are written, and no payload follows.
        pipe.Write(LengthBytes(32).data(), 4, waitMs);
        return false;
    case Reply::kHugeLength: {
        // The length field claims far more than the 64 bytes that actually follow it.
        const std::string bytes = LengthBytes(0xffffffffu) + std::string(64, 'x');
        pipe.Write(bytes.data(), bytes.size(), waitMs);
        return false;
    }
    }
    const std::string cipher = Encrypt(plain, key);
    pipe.WriteFrame(cipher.data(), cipher.size(), waitMs);
    return reply == Reply::kCorrect || reply == Reply::kWithNul;
}

// The name arrives unframed. The first read waits up to waitMs. Further reads of up to
// kNameQuietMs each append to the name until it holds 32 bytes or a read returns anything but kOk,
// so a pause, an error or a close just ends the name. Only a failed first read is a failure.
bool ReadName(PipeConnection& pipe, int waitMs, std::string& name) {
    char buffer[kMaxName];
    std::size_t got = 0;
    if (pipe.ReadSome(buffer, sizeof buffer, got, waitMs) != PipeResult::kOk) {
        return false;
    }
    name.assign(buffer, got);
    while (name.size() < kMaxName &&
           pipe.ReadSome(buffer, kMaxName - name.size(), got, kNameQuietMs) == PipeResult::kOk) {
        name.append(buffer, got);
    }
    return true;
}

bool ReadMessage(PipeConnection& pipe, const std::string& passPhrase, int waitMs,
                 std::string& plain, PeerReport& report, const char* what) {
    std::string cipher;
    const PipeResult read = pipe.ReadFrame(cipher, kMaxFrame, waitMs);
    if (read != PipeResult::kOk) {
        report.Line(std::string("no ") + what + " (" + platform::PipeResultName(read) + ")");
        return false;
    }
    if (!Decrypt(cipher, passPhrase, plain)) {
        report.Line(std::string("the ") + what + " did not decrypt");
        return false;
    }
    return true;
}

// After a misbehaviour: keep the connection open until the launcher lets go
// of it (or two waits pass), so that what it sees is our answer, not our end.
void HoldUntilLauncherLetsGo(PipeConnection& pipe, int waitMs) {
    char byte = 0;
    std::size_t got = 0;
    // The deadline is two waits, e.g. 10000 ms for the default 5000. Reading one byte per 100 ms
    // slice notices a closed pipe within about that time.
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(2 * waitMs);
    while (std::chrono::steady_clock::now() < end) {
        const PipeResult read = pipe.ReadSome(&byte, 1, got, 100);
        // Any result other than data or a time-out, such as the pipe closing, ends the hold early;
        // bytes that do arrive are discarded.
        if (read != PipeResult::kOk && read != PipeResult::kTimedOut) {
            return;
        }
    }
}

} // namespace

// Reads the binary store value, decodes it with the received pass phrase and takes its
// LastSignInUser entry. A missing value, a failed decode and an absent key all give false.
bool ReadLastSignInUser(const std::string& passPhrase, std::string& user) {
    std::string stored;
    sr::mp::RawMap map;
    if (!RegStoreKey().QueryBinary(kRegStoreValueName, stored) ||
        !DecodeRegStore(stored, passPhrase, map)) {
        return false;
    }
    const auto found = map.find("LastSignInUser");
    if (found == map.end()) {
        return false;
    }
    user = found->second;
    return true;
}

bool PlayHandshake(const PeerOptions& options, PeerReport& report, HandshakeOutcome& outcome) {
    PipeConnection pipe;
    std::string error;
    const PipeResult connected =
        platform::ConnectToPipe("Stonereach", options.waitMs, pipe, {}, &error);
    if (connected != PipeResult::kOk) {
        report.Line("no pipe: " + error);
        return false;
    }
    report.Line("connected to the pipe");
    if (!ReadName(pipe, options.waitMs, outcome.serviceName)) {
        report.Line("no service name");
        return false;
    }
    report.Line("service name " + outcome.serviceName);
    // Every encrypted frame, in both directions, is keyed with the service name, not with the pass
    // phrase received later.
    const std::string& nameKey = outcome.serviceName;

    // The Reply option applies to one answer only and the other is always correct, so the
    // misbehaviour shows up at the chosen step.
    const Reply nameReply = options.misbehaveOnPassword ? Reply::kCorrect : options.reply;
    if (!Answer(pipe, "ReceiveServiceName", nameReply, nameKey, options.waitMs)) {
        report.Line(std::string("answered the name: ") + ReplyName(nameReply));
        HoldUntilLauncherLetsGo(pipe, options.waitMs);
        return false;
    }
    if (!ReadMessage(pipe, nameKey, options.waitMs, outcome.registryPassPhrase, report,
                     "pass phrase")) {
        return false;
    }
    report.Line("pass phrase received");
    std::string user;
    // The store read is only reported; its failure does not stop the hand-shake.
    report.Line(ReadLastSignInUser(outcome.registryPassPhrase, user)
                    ? "LastSignInUser " + user
                    : std::string("LastSignInUser not readable with the pass phrase"));

    const Reply passReply = options.misbehaveOnPassword ? options.reply : Reply::kCorrect;
    if (!Answer(pipe, "ReceiveRegPassword", passReply, nameKey, options.waitMs)) {
        report.Line(std::string("answered the pass phrase: ") + ReplyName(passReply));
        HoldUntilLauncherLetsGo(pipe, options.waitMs);
        return false;
    }
    // The launcher sends "StartService" only once its service is registered,
    // which may take a while on a busy machine: a few waits.
    std::string start;
    if (!ReadMessage(pipe, nameKey, 4 * options.waitMs, start, report, "start message")) {
        return false;
    }
    // Any other decrypted text is reported and makes the hand-shake fail, so the caller opens no
    // conversation.
    outcome.startService = start == "StartService";
    report.Line(outcome.startService ? "StartService received" : "unexpected message: " + start);
    return outcome.startService;
}

} // namespace gamepeer

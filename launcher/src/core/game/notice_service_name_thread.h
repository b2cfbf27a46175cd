// The pipe hand-shake that tells a starting game where its conversation
// service is: a job that listens on the pipe "Stonereach", sends the service
// name to the game process the game start flow started, hands it the registry
// pass phrase, reports the outcome (its one notice), and tells the game
// "StartService" once the flow has registered the service and given the
// go-ahead. Every message after the name travels as a frame (4-byte
// little-endian length, then the CryptPBKDF1 ciphertext under the service
// name's code-page bytes).
//
// Which client is the game: the flow starts the game right after this job,
// and the game's process id is known only once wxExecute has returned. The
// flow stores it in HandshakeControl::gamePid; a client that connects
// earlier is held (without a byte sent) until the id is there, for at most one
// pipe wait, and is accepted only when the kernel's record of the connecting
// process (SO_PEERCRED) names that id. Anyone else, also a process of the same
// user, is dropped without a byte sent, and the worker goes on waiting for the
// game within the same pipe wait; when the wait ends without the game, the
// hand-shake ends as if no game had come.
//
// Every wait of the job (for the game, for its replies, for the go-ahead)
// ends as soon as the job is cancelled; the job then ends without a notice.
#pragma once

#include "common/worker/event_ids.h"
#include "common/worker/job.h"
#include "platform/named_pipe.h"

namespace platform {
class PipeListener;
}

#include <atomic>
#include <chrono>
#include <cstddef>
#include <memory>
#include <string>
#include <wx/string.h>

// The pipe's name in the runtime folder; the game knows it too.
inline constexpr char kGamePipeName[] = "Stonereach";
// Longest frame body the worker takes: the game's replies are a few dozen
// bytes of ciphertext, so anything longer is refused before it is allocated.
inline constexpr std::size_t kHandshakeMaxFrame = 4096;

// What the flow and the worker share. The flow writes, the worker reads.
struct HandshakeControl {
    // The go-ahead, set once the conversation service is registered: the
    // worker then sends "StartService" and ends.
    std::atomic<bool> startFlag{false};
    // 0 until the game's start returned; then its process id, or kNoGame when
    // it could not be started (no client is accepted then).
    std::atomic<long> gamePid{0};
    static constexpr long kNoGame = -1;
};

// The outcome of a hand-shake: the state of its one notice, which is also its
// final one. A reply that doesn't decrypt, or a message that can't be
// encrypted, ends the job without a notice: the flow is told nothing then.
enum class HandshakeStatus : int {
    // The owner's own: before the start.
    kNotStarted = -1,
    kPipeNotCreated = 0,
    // No client within the wait, a client that was not the game, a read that
    // timed out, or a game that went away.
    kNoClient = 1,
    // A reply that was not the expected text (or announced more than the bound).
    kBadReply = 2,
    // Name and pass phrase acknowledged; the result names the service. The
    // job goes on: it waits for the go-ahead, sends "StartService" and ends.
    kDone = 3,
    // The owner's own: the owner gave the hand-shake up.
    kCancelled = 4,
};

struct HandshakeJob {
    using State = HandshakeStatus;
    static constexpr State kSent[] = {State::kPipeNotCreated, State::kNoClient, State::kBadReply,
                                      State::kDone};
    static constexpr State kEnds[] = {State::kPipeNotCreated, State::kNoClient, State::kBadReply,
                                      State::kDone};
    static constexpr int EventId(State) { return sr::events::kHandshake; }

    struct Result {
        wxString serviceName; // kDone: the name the game acknowledged
    };
};

using HandshakeNotice = sr::JobNotice<HandshakeJob>;

class NoticeServiceNameThread : public sr::Job<HandshakeJob> {
public:
    // Started by a JobOwner<HandshakeJob>, which gets the notice through
    // `owner`. `pipeWaitMs` bounds each wait: for the client, for its process
    // id, for each part of a frame.
    NoticeServiceNameThread(std::shared_ptr<sr::OwnerLink> owner, const wxString& serviceName,
                            std::shared_ptr<HandshakeControl> control, int pipeWaitMs);

protected:
    ExitCode Entry() override;

private:
    // Waits, for one pipe wait in all, until the started game connects,
    // dropping every other client. kOk with the game in `client`; kTimedOut,
    // kCancelled or kFailed otherwise.
    platform::PipeResult WaitForTheGame(platform::PipeListener& listener,
                                        platform::PipeConnection& client) const;
    // True when the connected client is the started game (waits for its id
    // until `deadline`).
    bool IsTheGame(const platform::PipeConnection& client,
                   std::chrono::steady_clock::time_point deadline) const;
    // Reads one frame and compares its plaintext with `expected` (alone or
    // followed by one NUL). On failure it has reported what the failure calls
    // for: status 1 or 2 with its log line, or only the decryption's line.
    bool ReceiveReply(platform::PipeConnection& client, const std::string& expected,
                      const char* badReplyLine) const;
    // Encrypts and writes one frame; false (with the log line) when the
    // encryption fails. Whether the write arrived is not checked: a lost
    // message shows as the game's silence.
    bool SendFrame(platform::PipeConnection& client, const std::string& message) const;
    // Waits for the go-ahead; false when the job was cancelled first.
    bool WaitForGoAhead() const;
    bool Stopped() const;

    wxString m_serviceName;
    std::string m_passPhrase; // the name's code-page bytes
    std::shared_ptr<HandshakeControl> m_control;
    int m_pipeWaitMs;
};

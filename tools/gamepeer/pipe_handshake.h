// The game's side of the pipe hand-shake: connect to the pipe "Stonereach",
// read the service name (sent bare), answer "ReceiveServiceName" encrypted
// under it, read the registry pass phrase, answer "ReceiveRegPassword", and
// wait for "StartService". Every wait is bounded by the options' waitMs; the
// options can make the peer misbehave at one of the two answers.
#pragma once

#include "tools/gamepeer/peer_options.h"
#include "tools/gamepeer/peer_report.h"

#include <string>

namespace gamepeer {

struct HandshakeOutcome {
    std::string serviceName;        // empty until it was read
    std::string registryPassPhrase; // empty until it was read
    bool startService = false;      // "StartService" arrived
};

// Plays the hand-shake as the options say. True when "StartService" arrived;
// false after a misbehaviour or a failure, each reported.
bool PlayHandshake(const PeerOptions& options, PeerReport& report, HandshakeOutcome& outcome);

// "LastSignInUser" of the per-user store, read with the pass phrase that the
// launcher sent; false when the store can't be read with it.
bool ReadLastSignInUser(const std::string& passPhrase, std::string& user);

} // namespace gamepeer

// The game's conversation with the launcher's service, opened once
// "StartService" has arrived:
//   1. connect to the service on the topic "IPC_CONNECTION";
//   2. start the advise loop on the item kCheckItem, which is also the name of
//      the word list in "data/default/testword.bin" (read from the working
//      directory, the game's folder) and the pass phrase of the check messages;
//   3. poke the results (peer_results.h);
//   4. answer each check word of kind 1 that the launcher advises by poking
//      back the word that follows it in the list (as kind 1 too: a kind 0
//      message is one the launcher answers);
//   5. end the conversation after the given number of answers, when the play
//      time is over, or when the launcher ends it.
// The options make it misbehave instead (peer_options.h). Every call on the
// conversation is bounded by a time-out.
#pragma once

#include "tools/gamepeer/peer_options.h"
#include "tools/gamepeer/peer_report.h"

#include <functional>
#include <string>

namespace gamepeer {

// The advise loop's item: the word list's name and the checks' pass phrase.
inline constexpr char kCheckItem[] = "CheckWords";

struct ConversationStart {
    std::string serviceName; // the service to connect to
    std::string topic = "IPC_CONNECTION";
    std::string registryPassPhrase; // for the per-user values, if needed
    std::function<bool()> ended;    // true once the game was told to end
};

// Runs the conversation to its end and returns. True when it was opened and
// has ended, false when it was never opened.
bool RunConversation(const ConversationStart& start, const PeerOptions& options,
                     PeerReport& report);

} // namespace gamepeer

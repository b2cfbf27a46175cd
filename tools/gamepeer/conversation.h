// The game's conversation with the launcher's service, opened once
// "StartService" has arrived: the advise loop on a word list item, the
// answers to the check words, the poked results, the end of the
// conversation. This is the one entry point for it; the pipe hand-shake and
// the process around it (peer_main.cpp) don't change when it grows.
#pragma once

#include "tools/gamepeer/peer_options.h"
#include "tools/gamepeer/peer_report.h"

#include <string>

namespace gamepeer {

struct ConversationStart {
    std::string serviceName; // the service to connect to
    std::string topic = "IPC_CONNECTION";
    std::string registryPassPhrase; // for the per-user values, if needed
};

// Runs the conversation to its end and returns. Until the conversation layer's
// client is joined here it reports that it has none and returns at once: the
// game then plays on without a conversation, as a game that never opens one.
void RunConversation(const ConversationStart& start, const PeerOptions& options,
                     PeerReport& report);

} // namespace gamepeer

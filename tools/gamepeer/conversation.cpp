#include "tools/gamepeer/conversation.h"

namespace gamepeer {

void RunConversation(const ConversationStart& start, const PeerOptions&, PeerReport& report) {
    report.Line("no conversation client in this build; service " + start.serviceName +
                " not opened");
}

} // namespace gamepeer

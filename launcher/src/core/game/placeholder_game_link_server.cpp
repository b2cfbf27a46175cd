/*
 * Registers nothing: Create logs the skipped service and topic and reports failure, so the flow
 * has no service.
 */
#include "launcher/src/core/game/placeholder_game_link_server.h"

#include <wx/log.h>

bool PlaceholderGameLinkServer::Create(const wxString& serviceName, const wxString& topic) {
    wxLogStatus("PlaceholderGameLinkServer: service %s (topic %s) not registered: no "
                "conversation service given",
                serviceName, topic);
    return false;
}

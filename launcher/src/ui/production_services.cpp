#include "launcher/src/ui/production_services.h"

#include "launcher/src/core/game_status_pool.h"
#include "launcher/src/core/placeholder_game_link_server.h"

#include <wx/utils.h>

LauncherServices ProductionServices() {
    LauncherServices services;
    services.openBrowser = [](const wxString& address) { return wxLaunchDefaultBrowser(address); };
    services.pool = &GameStatusPool::GetInstance();
    // Until the conversation service is joined to the game start, a game that
    // completes the hand-shake finds no service and the first check closes
    // the launcher.
    static PlaceholderGameLinkServer placeholder;
    services.gameLink = &placeholder;
    return services;
}

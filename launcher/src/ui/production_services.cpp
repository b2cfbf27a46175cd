#include "launcher/src/ui/production_services.h"

#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/link/my_server_game_link.h"

#include <wx/utils.h>

LauncherServices ProductionServices() {
    LauncherServices services;
    services.openBrowser = [](const wxString& address) { return wxLaunchDefaultBrowser(address); };
    services.pool = &GameStatusPool::GetInstance();
    // The one conversation service of the run (the server it wraps is
    // process-wide too).
    static MyServerGameLink gameLink;
    services.gameLink = &gameLink;
    return services;
}

#include "launcher/src/ui/production_services.h"

#include "launcher/src/core/game_status_pool.h"

#include <wx/utils.h>

LauncherServices ProductionServices() {
    LauncherServices services;
    services.openBrowser = [](const wxString& address) { return wxLaunchDefaultBrowser(address); };
    services.pool = &GameStatusPool::GetInstance();
    return services;
}

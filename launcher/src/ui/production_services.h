// The services that the launcher program gives its main window: the real
// service calls, the default browser, the shipped timings and the one results
// pool of the process.
#pragma once

#include "launcher/src/core/launcher_services.h"

LauncherServices ProductionServices();

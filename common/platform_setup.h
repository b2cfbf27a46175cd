// The one place where the settings become the stand-ins' configuration.
#pragma once

#include "common/settings.h"

namespace sr {

// Hands the platform-relevant settings (registry root, runtime folder, ANSI
// code page, application folder; for a program of a shared installation, the
// machine-wide hive of the player's own installation) to the stand-ins. Every program calls it at
// start-up, after its settings are final and before any worker runs; call it
// again after changing one of those settings.
void ConfigurePlatform(const Settings& settings);

} // namespace sr

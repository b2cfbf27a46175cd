#include "common/platform_setup.h"

#include "common/player_installation.h"
#include "platform/config.h"
#include "platform/registry.h"

namespace sr {

void ConfigurePlatform(const Settings& settings) {
    platform::Config config;
    config.registryRoot = settings.registryDir;
    config.runtimeFolder = settings.runtimeDir;
    config.ansiCodePage = settings.ansiCodePage;
    config.appFolder = settings.appFolder;
    platform::Configure(config);
    // A program of a shared installation keeps the machine-wide values in the
    // player's own installation; where that lies follows from the folders
    // just configured.
    config.machineRegistryRoot = PlayerMachineRegistryRoot(platform::ProgramFolder());
    if (!config.machineRegistryRoot.empty()) {
        platform::Configure(config);
    }
}

} // namespace sr

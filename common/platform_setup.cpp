#include "common/platform_setup.h"

#include "platform/config.h"

namespace sr {

void ConfigurePlatform(const Settings& settings) {
    platform::Config config;
    config.registryRoot = settings.registryDir;
    config.runtimeFolder = settings.runtimeDir;
    config.ansiCodePage = settings.ansiCodePage;
    config.appFolder = settings.appFolder;
    platform::Configure(config);
}

} // namespace sr

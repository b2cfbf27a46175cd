// What the stand-ins need to know about the program they serve, given once at
// start-up by the program (which builds it from its settings) and afterwards
// read by every stand-in. The stand-ins depend on nothing above them: this is
// their only source of configuration.
#pragma once

#include <string>

namespace platform {

struct Config {
    // Root of the registry stand-in; empty means the per-user default (see registry.h).
    std::string registryRoot;
    // Root of the machine-wide hive when registryRoot is empty; empty means
    // "registry" beside the running program (see registry.h). A player's own
    // copy of a shared installation keeps its machine-wide values there.
    std::string machineRegistryRoot;
    // The runtime folder; empty means the default (see runtime_dir.h).
    std::string runtimeFolder;
    // Name of the "ANSI code page" as the toolkit's converters know it.
    std::string ansiCodePage = "CP932";
    // The vendor and product folder that follows the per-user special folders,
    // '/'-separated.
    std::string appFolder = "Hollowpeak/Stonereach";
};

// Replaces the configuration. Programs call it before any worker starts;
// tests call it again whenever they change a setting the stand-ins read.
void Configure(const Config& config);

// A copy of the configuration in force (the defaults above until Configure).
// Safe on any thread.
Config CurrentConfig();

} // namespace platform

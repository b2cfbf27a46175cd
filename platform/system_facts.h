// What the operating system tells about itself, for support bundles. Nothing
// that names the computer.
#pragma once

#include <string>

namespace platform {

// Lines that name the system, its release and its kernel, each ending in a
// newline: "os-release KEY=value" for the distribution's name, identifier
// and release ("os-release: (none)" when it has no such file), then
// "kernel: <name> <release> <version> <machine>".
std::string DescribeOperatingSystem();

} // namespace platform

/*
 * Builds a plain-text description of the system for reports: the distribution lines from
 * os-release, followed by the kernel's uname fields.
 */
#include "platform/system_facts.h"

#include "platform/atomic_file.h"

#include <sstream>
#include <sys/utsname.h>

namespace platform {

namespace {

// The lines of /etc/os-release that name the distribution and its release.
std::string OsRelease() {
    std::string text;
    // /usr/lib/os-release is read only when /etc/os-release can't be.
    if (!ReadWholeFile("/etc/os-release", text) && !ReadWholeFile("/usr/lib/os-release", text)) {
        return "os-release: (none)\n";
    }
    std::istringstream lines(text);
    std::string out;
    for (std::string line; std::getline(lines, line);) {
        for (const char* key : {"PRETTY_NAME=", "ID=", "VERSION_ID="}) {
            // rfind with position 0 is a prefix test, so "VERSION_ID=1" matches only VERSION_ID=
            // and not ID=.
            if (line.rfind(key, 0) == 0) {
                out += "os-release " + line + "\n";
            }
        }
    }
    return out;
}

} // namespace

std::string DescribeOperatingSystem() {
    std::string out = OsRelease();
    struct utsname names {};
    if (::uname(&names) == 0) {
        out += std::string("kernel: ") + names.sysname + " " + names.release + " " + names.version +
               " " + names.machine + "\n";
    }
    return out;
}

} // namespace platform

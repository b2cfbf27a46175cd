#include "bench/proc_info.h"

#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <sstream>
#include <string>

namespace sr_bench {
namespace {

std::string ProcFile(pid_t pid, const char* name) {
    return "/proc/" + std::to_string(pid) + "/" + name;
}

// The KiB figure of the line `key` ("VmHWM:") of the status file; -1 when unknown.
long StatusKiB(pid_t pid, const std::string& key) {
    std::ifstream in(ProcFile(pid, "status"));
    // The status file is a few dozen short lines; the bound guards a strange one.
    for (std::string line; std::getline(in, line) && line.size() < 4096;) {
        if (line.compare(0, key.size(), key) == 0) {
            std::istringstream value(line.substr(key.size()));
            long kib = -1;
            std::string unit;
            if (value >> kib >> unit && unit == "kB" && kib >= 0) {
                return kib;
            }
            return -1;
        }
    }
    return -1;
}

} // namespace

long PeakResidentKiB(pid_t pid) {
    return StatusKiB(pid, "VmHWM:");
}

long ResidentKiB(pid_t pid) {
    return StatusKiB(pid, "VmRSS:");
}

long DescendantsResidentKiB(pid_t ancestor, const char* prefix) {
    long sum = 0;
    DIR* proc = ::opendir("/proc");
    if (proc == nullptr) {
        return 0;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (end == entry->d_name || *end != '\0' || pid == ancestor) {
            continue;
        }
        std::string name;
        std::getline(std::ifstream(ProcFile(static_cast<pid_t>(pid), "comm")), name);
        if (name.compare(0, std::strlen(prefix), prefix) != 0 ||
            !IsSameOrDescendant(static_cast<pid_t>(pid), ancestor)) {
            continue;
        }
        const long kib = ResidentKiB(static_cast<pid_t>(pid));
        sum += kib > 0 ? kib : 0;
    }
    ::closedir(proc);
    return sum;
}

pid_t ParentOf(pid_t pid) {
    // "PID (COMM) STATE PPID ...": COMM may hold spaces and parentheses, so
    // the fields start after its last ')'.
    std::ifstream in(ProcFile(pid, "stat"));
    std::string line;
    if (!std::getline(in, line)) {
        return -1;
    }
    const size_t close = line.rfind(')');
    if (close == std::string::npos) {
        return -1;
    }
    std::istringstream fields(line.substr(close + 1));
    std::string state;
    long parent = -1;
    if (!(fields >> state >> parent) || parent < 0) {
        return -1;
    }
    return static_cast<pid_t>(parent);
}

bool IsSameOrDescendant(pid_t pid, pid_t ancestor) {
    // Deeper trees than this are not what a program under measurement starts.
    for (int depth = 0; depth < 64 && pid > 1; ++depth) {
        if (pid == ancestor) {
            return true;
        }
        pid = ParentOf(pid);
    }
    return false;
}

} // namespace sr_bench

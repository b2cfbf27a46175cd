// The accessibility bus for the end-to-end tests: a session bus of the
// test's own, on which the programs' toolkit brings the accessibility bus up,
// and the tool (tests/a11y/a11y_tool.py) that reads and drives the programs'
// windows through it, as a screen reader does.
#pragma once

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/wait.h>

namespace sr_e2e {

// A session bus named in DBUS_SESSION_BUS_ADDRESS for the programs the test
// starts; ended, and the address put back, with the object.
class SessionBus {
public:
    SessionBus() {
        std::FILE* out = ::popen("dbus-daemon --session --fork --nopidfile "
                                 "--print-address=1 --print-pid=1",
                                 "r");
        char address[512] = {};
        char pid[32] = {};
        if (out && std::fgets(address, sizeof address, out) && std::fgets(pid, sizeof pid, out)) {
            std::string text(address);
            text.erase(text.find_last_not_of("\n") + 1);
            const char* old = std::getenv("DBUS_SESSION_BUS_ADDRESS");
            m_oldAddress = old ? old : "";
            ::setenv("DBUS_SESSION_BUS_ADDRESS", text.c_str(), 1);
            m_pid = std::atoi(pid);
        }
        if (out) {
            ::pclose(out);
        }
    }
    ~SessionBus() {
        if (m_pid > 0) {
            ::kill(m_pid, SIGTERM);
        }
        if (m_oldAddress.empty()) {
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        } else {
            ::setenv("DBUS_SESSION_BUS_ADDRESS", m_oldAddress.c_str(), 1);
        }
    }
    SessionBus(const SessionBus&) = delete;
    SessionBus& operator=(const SessionBus&) = delete;

    bool Up() const { return m_pid > 0; }

private:
    int m_pid = 0;
    std::string m_oldAddress;
};

// Runs the accessibility tool with `args` (each already quoted for the
// shell); its exit status, and what it printed in `output`.
inline int RunA11yTool(const std::string& args, std::string* output = nullptr) {
    const std::string command =
        std::string(SR_SOURCE_DIR "/tests/a11y/a11y_tool.py ") + args + " 2>&1";
    std::FILE* out = ::popen(command.c_str(), "r");
    if (!out) {
        return -1;
    }
    std::string text;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, out)) {
        text += buffer;
    }
    const int status = ::pclose(out);
    if (output) {
        *output = text;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

} // namespace sr_e2e

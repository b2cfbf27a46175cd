// Real programs started by the end-to-end tests: the launcher, the reference
// service and the command-line tools that drive them. Each long-running child
// gets a process group of its own, so that what it starts in turn (the web
// view's helper processes, the updater stand-in) is ended together with it.
#pragma once

#include <chrono>
#include <string>
#include <sys/types.h>
#include <vector>

namespace sr_e2e {

// A program that runs beside the test. The object owns it: it is ended (with
// its whole process group) by Stop() or, at the latest, by the destructor, so
// a failed assertion never leaves it running.
class ChildProcess {
public:
    struct Options {
        std::string workingDirectory; // empty: the test's own
        std::string stdoutPath;       // empty: /dev/null
        std::string stderrPath;       // empty: /dev/null
    };

    ChildProcess() = default;
    ~ChildProcess();
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    // argv[0] is the program's path. False when it could not be started
    // (also when the program does not exist: the exec failure is seen here).
    bool Start(const std::vector<std::string>& argv, const Options& options);

    bool Started() const { return m_pid > 0; }
    pid_t Pid() const { return m_pid; }

    // True once the program has ended. The ended program is left as a zombie
    // until Stop(), so that its group id can't be handed to another process
    // while the group is still being ended.
    bool HasEnded();
    // Waits up to `limit` for the program to end on its own.
    bool WaitForEnd(std::chrono::milliseconds limit);
    // The exit code once HasEnded() returned true; -1 when a signal ended it.
    int ExitCode() const { return m_exitCode; }

    // Ends the whole group: SIGTERM, up to 3 s, then SIGKILL; then reaps the
    // program. Safe to call more than once and on a program that has ended.
    void Stop();

private:
    pid_t m_pid = -1;
    bool m_ended = false;
    int m_exitCode = -1;
};

struct ProgramResult {
    int exitCode = -1; // -1: not started, killed by a signal or over its limit
    std::string out;
    std::string err;
};

// Runs a short program to its end with `input` on its standard input and
// collects what it writes. A program still running after `limit` is killed.
ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input = "",
                         std::chrono::milliseconds limit = std::chrono::seconds(20));

} // namespace sr_e2e

/*
 * Tests use KillWhileWriting to kill a forked child in the middle of a write, and CountTemporaries
 * to count what was left behind. The child sends one byte through a pipe before each write. The
 * parent waits for `startedWrites` of these bytes, pauses `pauseUs`, kills the child with SIGKILL
 * and reaps it. It reports success only if every byte arrived and the child died of that kill.
 */
#include "tests/support/kill_loop.h"

#include <csignal>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/log.h>

namespace sr_test {

bool KillWhileWriting(const std::function<void(unsigned)>& write, unsigned startedWrites,
                      unsigned pauseUs) {
    int started[2];
    if (::pipe(started) != 0) {
        return false;
    }
    // Flushing before the fork keeps buffered stdio output from being printed twice, once by each
    // process.
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child < 0) {
        ::close(started[0]);
        ::close(started[1]);
        return false;
    }
    if (child == 0) {
        // Logging is silenced in the child.
        wxLogNull quiet;
        ::close(started[0]);
        for (unsigned i = 0;; ++i) {
            // If the byte cannot be sent, the child leaves with _exit, which skips the parent's
            // exit handlers.
            if (::write(started[1], "s", 1) != 1) {
                ::_exit(3);
            }
            write(i);
        }
    }
    ::close(started[1]);
    unsigned seen = 0;
    char signal = 0;
    // If the pipe is closed or a read fails, the loop stops early and `seen` falls short, which
    // makes the result false.
    while (seen < startedWrites && ::read(started[0], &signal, 1) == 1) {
        ++seen;
    }
    ::usleep(pauseUs);
    ::kill(child, SIGKILL);
    int status = 0;
    const bool reaped = ::waitpid(child, &status, 0) == child;
    // Closed only now: a child that starts its next write after the read end
    // is gone would die of SIGPIPE before the kill.
    ::close(started[0]);
    return seen == startedWrites && reaped && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
}

int CountTemporaries(const std::string& folder) {
    int count = 0;
    std::error_code error;
    // With the error_code overload, a missing folder gives an empty walk and a count of 0.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        if (entry.path().filename().string().find(".tmp.") != std::string::npos) {
            ++count;
        }
    }
    return count;
}

} // namespace sr_test

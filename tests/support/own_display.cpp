/*
 * Starts Xvfb as a child process when SR_TEST_OWN_DISPLAY is set, reads the display number it
 * reports over a pipe and exports it as DISPLAY. The child's pid is kept in a file-level variable.
 * StopServer uses it to terminate and reap the child, either right away when no number arrives or
 * from an atexit handler after success.
 */
#include "tests/support/own_display.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <poll.h>
#include <string>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sr_test {
namespace {

pid_t g_server = 0;

// Resets the pid after reaping, so a repeated call does nothing.
void StopServer() {
    if (g_server > 0) {
        ::kill(g_server, SIGTERM);
        int status = 0;
        ::waitpid(g_server, &status, 0);
        g_server = 0;
    }
}

// Reads the display number the server writes once it accepts connections;
// empty when it doesn't within `seconds`.
std::string ReadDisplayNumber(int fd, int seconds) {
    std::string number;
    // The budget counts only 100 ms polls that time out, so 20 seconds allows 200 empty polls.
    // Interrupted polls and polls that deliver data do not use it up.
    for (int waited = 0; waited < seconds * 10;) {
        pollfd ready{fd, POLLIN, 0};
        const int got = ::poll(&ready, 1, 100);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got == 0) {
            ++waited;
            continue;
        }
        char chunk[16];
        const ssize_t read = ::read(fd, chunk, sizeof chunk);
        // End of file or a read error means the server exited or closed its end before finishing a
        // line.
        if (read <= 0) {
            break;
        }
        number.append(chunk, static_cast<std::size_t>(read));
        if (number.find('\n') != std::string::npos) {
            number.erase(number.find('\n'));
            return number;
        }
    }
    return std::string();
}

} // namespace

bool StartOwnDisplayIfAsked() {
    if (std::getenv("SR_TEST_OWN_DISPLAY") == nullptr) {
        return true;
    }
    int pipe[2];
    if (::pipe2(pipe, O_CLOEXEC) != 0) {
        std::perror("own display: pipe");
        return false;
    }
    const pid_t parent = ::getpid();
    const pid_t child = ::fork();
    if (child < 0) {
        std::perror("own display: fork");
        return false;
    }
    if (child == 0) {
        // The server goes with the test process, however that ends.
        ::prctl(PR_SET_PDEATHSIG, SIGTERM);
        // The check comes after the death signal is set, so a parent that died before prctl took
        // effect is still noticed.
        if (::getppid() != parent) {
            ::_exit(1);
        }
        ::dup2(pipe[1], 3); // dup2 clears close-on-exec on the copy
        const int null = ::open("/dev/null", O_WRONLY);
        ::dup2(null, 1);
        ::dup2(null, 2);
        ::execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten",
                 "tcp", "-noreset", static_cast<char*>(nullptr));
        ::_exit(127);
    }
    ::close(pipe[1]);
    g_server = child;
    const std::string number = ReadDisplayNumber(pipe[0], 20);
    ::close(pipe[0]);
    if (number.empty()) {
        std::fprintf(stderr, "own display: Xvfb gave no display within 20 s\n");
        StopServer();
        return false;
    }
    ::setenv("DISPLAY", (":" + number).c_str(), 1);
    std::atexit(StopServer);
    return true;
}

} // namespace sr_test

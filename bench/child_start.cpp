#include "bench/child_start.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace sr_bench {
namespace {

// Reads exactly `size` bytes unless the writer closed first; the count read.
size_t ReadFull(int fd, void* buffer, size_t size) {
    size_t done = 0;
    while (done < size) {
        const ssize_t n = read(fd, static_cast<char*>(buffer) + done, size - done);
        if (n < 0 && errno == EINTR) {
            continue;
        }
        if (n <= 0) {
            break;
        }
        done += static_cast<size_t>(n);
    }
    return done;
}

// Between fork and exec only async-signal-safe calls.
[[noreturn]] void RunChild(char** argv, int reportFd) {
    setpgid(0, 0);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const double execMs = MonotonicMs();
    (void)!write(reportFd, &execMs, sizeof execMs);
    execvp(argv[0], argv);
    const int error = errno;
    (void)!write(reportFd, &error, sizeof error);
    _exit(127);
}

} // namespace

double MonotonicMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

bool StartChild(char** argv, int closeInChild, StartedChild& out) {
    // The report pipe closes by itself at a successful exec; a failed one
    // writes its errno first. Either way the parent's read ends promptly.
    int report[2];
    if (pipe2(report, O_CLOEXEC) != 0) {
        std::perror("wait-for-map: pipe");
        return false;
    }
    fcntl(closeInChild, F_SETFD, fcntl(closeInChild, F_GETFD) | FD_CLOEXEC);
    const pid_t pid = fork();
    if (pid < 0) {
        std::perror("wait-for-map: fork");
        close(report[0]);
        close(report[1]);
        return false;
    }
    if (pid == 0) {
        close(report[0]);
        RunChild(argv, report[1]);
    }
    // Also here, so the group exists whichever side runs first.
    setpgid(pid, pid);
    close(report[1]);
    double execMs = 0;
    int error = 0;
    const bool timed = ReadFull(report[0], &execMs, sizeof execMs) == sizeof execMs;
    const bool failed = ReadFull(report[0], &error, sizeof error) == sizeof error;
    close(report[0]);
    if (!timed || failed) {
        std::fprintf(stderr, "wait-for-map: cannot start %s: %s\n", argv[0],
                     failed ? std::strerror(error) : "the child ended before its exec");
        KillChild(pid);
        return false;
    }
    out.pid = pid;
    out.execMs = execMs;
    out.name = argv[0];
    return true;
}

void KillChild(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL); // in case it never became a group leader
    while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
    }
}

} // namespace sr_bench

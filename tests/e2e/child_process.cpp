/*
 * Starts and stops programs for the end-to-end tests. ChildProcess::Start forks a child that leads
 * its own process group, points its standard streams at files or /dev/null and execs the program;
 * a setup or exec failure comes back to the parent through a close-on-exec pipe. HasEnded and
 * WaitForEnd poll the child without reaping it, and Stop signals the whole group before reaping
 * the leader. RunProgram instead runs a program to its end with piped input and captured output,
 * under one deadline for both reading and waiting.
 */
#include "tests/e2e/child_process.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace sr_e2e {
namespace {

using Clock = std::chrono::steady_clock;

// The pointers borrow argv's strings, so argv must outlive the returned vector; the trailing null
// ends the list for exec.
std::vector<char*> ArgvOf(const std::vector<std::string>& argv) {
    std::vector<char*> pointers;
    for (const std::string& arg : argv) {
        pointers.push_back(const_cast<char*>(arg.c_str()));
    }
    pointers.push_back(nullptr);
    return pointers;
}

// Opens `path` (or /dev/null) onto `fd` in a forked child; only
// async-signal-safe calls from here on.
bool RedirectInChild(int fd, const char* path, int flags) {
    // The 0600 mode applies only when O_CREAT creates the file.
    const int opened = ::open(path, flags, 0600);
    if (opened < 0) {
        return false;
    }
    // If open already returned fd because that descriptor was free, no dup2 is needed, and closing
    // opened would undo the redirect.
    if (opened != fd) {
        if (::dup2(opened, fd) < 0) {
            return false;
        }
        ::close(opened);
    }
    return true;
}

// Tells the parent through the close-on-exec pipe that exec failed.
[[noreturn]] void FailInChild(int reportFd) {
    // errno is saved first, before write can change it.
    const int error = errno;
    // Any bytes written here make the parent's read return more than zero, which it takes as
    // failure.
    ssize_t ignored = ::write(reportFd, &error, sizeof error);
    (void)ignored;
    ::_exit(127);
}

// Polls every 10 ms; past the limit the child is killed and then reaped with a blocking wait, so
// either way no zombie is left.
void ReapWithin(pid_t pid, std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    int status = 0;
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

} // namespace

ChildProcess::~ChildProcess() {
    Stop();
}

bool ChildProcess::Start(const std::vector<std::string>& argv, const Options& options) {
    // One child per object: a second Start while a child is held, or an empty argv, fails.
    if (m_pid > 0 || argv.empty()) {
        return false;
    }
    const std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
    const std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;
    std::vector<char*> args = ArgvOf(argv);
    int report[2];
    // Both ends close on exec, so a successful execv closes the child's write end and the parent's
    // read returns 0.
    if (::pipe2(report, O_CLOEXEC) != 0) {
        return false;
    }
    const pid_t pid = ::fork();
    if (pid < 0) {
        ::close(report[0]);
        ::close(report[1]);
        return false;
    }
    if (pid == 0) {
        ::setpgid(0, 0);
        // dup2 does not carry O_CLOEXEC over to the standard descriptors, so they survive exec
        // while the opened copies do not.
        const int append = O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC;
        if (!RedirectInChild(STDIN_FILENO, "/dev/null", O_RDONLY) ||
            !RedirectInChild(STDOUT_FILENO, out.c_str(), append) ||
            !RedirectInChild(STDERR_FILENO, err.c_str(), append) ||
            (!options.workingDirectory.empty() && ::chdir(options.workingDirectory.c_str()) != 0)) {
            FailInChild(report[1]);
        }
        ::execv(args[0], args.data());
        FailInChild(report[1]);
    }
    // Also here, so that the group exists before anyone signals it.
    ::setpgid(pid, pid);
    ::close(report[1]);
    int childError = 0;
    // Blocks until the child either execs (0 bytes) or writes its errno (more than 0).
    const ssize_t got = ::read(report[0], &childError, sizeof childError);
    ::close(report[0]);
    if (got > 0) {
        // The child that failed exits with 127; it is reaped here so that no zombie remains.
        ReapWithin(pid, std::chrono::seconds(5));
        return false;
    }
    m_pid = pid;
    m_ended = false;
    return true;
}

bool ChildProcess::HasEnded() {
    // No child, or an end already seen, counts as ended.
    if (m_pid <= 0 || m_ended) {
        return true;
    }
    siginfo_t info{};
    // WNOWAIT leaves the exited child unreaped, so its pid, and with it the group id, stays taken
    // until Stop reaps it.
    if (::waitid(P_PID, static_cast<id_t>(m_pid), &info, WEXITED | WNOHANG | WNOWAIT) != 0 ||
        info.si_pid != m_pid) {
        return false;
    }
    m_ended = true;
    // A child that died from a signal is recorded as -1.
    m_exitCode = info.si_code == CLD_EXITED ? info.si_status : -1;
    return true;
}

bool ChildProcess::WaitForEnd(std::chrono::milliseconds limit) {
    const auto deadline = Clock::now() + limit;
    while (!HasEnded()) {
        if (Clock::now() > deadline) {
            return false;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
}

void ChildProcess::Stop() {
    if (m_pid <= 0) {
        return;
    }
    // The leader is not reaped before the end of this function, so the group
    // id stays ours however long its members take.
    ::kill(-m_pid, SIGTERM);
    // Gives the group three seconds after SIGTERM before it sends SIGKILL.
    if (!WaitForEnd(std::chrono::seconds(3))) {
        ::kill(-m_pid, SIGKILL);
    }
    // Helpers of the program that outlived it go as well.
    ::kill(-m_pid, SIGKILL);
    int status = 0;
    ::waitpid(m_pid, &status, 0);
    // An exit code that HasEnded has already seen is kept rather than read again from this status.
    if (!m_ended) {
        m_ended = true;
        m_exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    // Set to -1 so that later Stop calls return at once and a new Start is allowed.
    m_pid = -1;
}

ProgramResult RunProgram(const std::vector<std::string>& argv, const std::string& input,
                         std::chrono::milliseconds limit) {
    // A program that ends before it has read its input must not end the test.
    std::signal(SIGPIPE, SIG_IGN);
    ProgramResult result;
    if (argv.empty()) {
        return result;
    }
    std::vector<char*> args = ArgvOf(argv);
    int in[2], out[2], err[2];
    if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0 ||
        ::pipe2(err, O_CLOEXEC) != 0) {
        return result;
    }
    const pid_t pid = ::fork();
    // Child side: every pipe end is close-on-exec, so after dup2 only the three standard
    // descriptors reach the program.
    if (pid == 0) {
        if (::dup2(in[0], STDIN_FILENO) < 0 || ::dup2(out[1], STDOUT_FILENO) < 0 ||
            ::dup2(err[1], STDERR_FILENO) < 0) {
            ::_exit(127);
        }
        ::execvp(args[0], args.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    ::close(err[1]);
    // A failed fork also gets here, after the child-side ends were closed above, so only the
    // parent's ends remain to close.
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        ::close(err[0]);
        return result;
    }
    // Inputs are a line or two: far below a pipe's buffer.
    if (!input.empty()) {
        ssize_t ignored = ::write(in[1], input.data(), input.size());
        (void)ignored;
    }
    ::close(in[1]);

    const auto deadline = Clock::now() + limit;
    pollfd fds[2] = {{out[0], POLLIN, 0}, {err[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    int open = 2;
    // A single deadline: reading stops once both pipes reach end-of-file or the time runs out.
    while (open > 0 && Clock::now() < deadline) {
        // A 50 ms timeout makes the loop recheck the deadline; EINTR just goes round again.
        if (::poll(fds, 2, 50) < 0 && errno != EINTR) {
            break;
        }
        for (int i = 0; i < 2; ++i) {
            // poll ignores a negative fd, so a pipe closed earlier reports no events.
            if (fds[i].fd < 0 || fds[i].revents == 0) {
                continue;
            }
            char buffer[4096];
            const ssize_t got = ::read(fds[i].fd, buffer, sizeof buffer);
            // End-of-file (0) or a read error closes that pipe.
            if (got > 0) {
                sinks[i]->append(buffer, static_cast<size_t>(got));
            } else {
                ::close(fds[i].fd);
                fds[i].fd = -1;
                --open;
            }
        }
    }
    // Pipes still open after a timeout are closed here.
    for (pollfd& fd : fds) {
        if (fd.fd >= 0) {
            ::close(fd.fd);
        }
    }
    int status = 0;
    // This wait shares the reading deadline; a program still running when it passes is killed, and
    // exitCode keeps ProgramResult's default.
    while (::waitpid(pid, &status, WNOHANG) == 0) {
        if (Clock::now() > deadline) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            return result;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // A program that died from a signal reports -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

} // namespace sr_e2e

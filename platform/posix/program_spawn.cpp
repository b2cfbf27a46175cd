#include "platform/program_spawn.h"

#include "platform/posix/child_descriptor.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace platform {

long SpawnProgram(const Path& program, const std::vector<std::string>& args, int& error,
                  const SpawnOptions& options) {
    const std::string& path = program.native();
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const std::string& arg : args) {
        argv.push_back(const_cast<char*>(arg.c_str()));
    }
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Our sockets, pipes and lock files are none of the child's business, and
    // a descriptor it inherits could keep one of them alive after we end.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // The child starts with the default signal dispositions and no signal
    // blocked, whatever the toolkit did to ours.
    sigset_t none;
    sigemptyset(&none);
    sigset_t all;
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &all);
    short flags = POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF;
    if (options.ownProcessGroup) {
        // A session of its own, which makes it the leader of a new group.
        flags |= POSIX_SPAWN_SETSID;
    }
    posix_spawnattr_setflags(&attributes, flags);

    // posix_spawn (not posix_spawnp): the path is taken as it is, no search,
    // and glibc reports the exec error instead of trying /bin/sh.
    pid_t pid = 0;
    const int result =
        ::posix_spawn(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        error = result;
        return 0;
    }
    error = 0;
    return pid;
}

bool MakeRunnableByOwnerOnly(const Path& file, int& error) {
    if (::chmod(file.c_str(), 0700) != 0) {
        error = errno;
        return false;
    }
    error = 0;
    return true;
}

Path FindProgramOnPath(const std::string& name) {
    const char* path = std::getenv("PATH");
    if (name.empty() || name.find('/') != std::string::npos || path == nullptr) {
        return Path();
    }
    const std::string folders = path;
    std::size_t start = 0;
    while (start <= folders.size()) {
        const std::size_t end = std::min(folders.find(':', start), folders.size());
        const std::string folder = folders.substr(start, end - start);
        // An empty entry (or a relative one) would name the working directory:
        // never a place to take a program from.
        if (!folder.empty() && folder.front() == '/') {
            const std::string candidate = folder + "/" + name;
            if (::access(candidate.c_str(), X_OK) == 0) {
                return candidate;
            }
        }
        start = end + 1;
    }
    return Path();
}

int OpenChildWatch(long pid) {
#ifdef SYS_pidfd_open
    const long fd = ::syscall(SYS_pidfd_open, static_cast<pid_t>(pid), 0);
    return fd < 0 ? -1 : static_cast<int>(fd);
#else
    (void)pid;
    return -1;
#endif
}

namespace {

bool CollectChild(long pid, int options, ChildExit& exit) {
    int status = 0;
    pid_t done = 0;
    do {
        done = ::waitpid(static_cast<pid_t>(pid), &status, options);
    } while (done < 0 && errno == EINTR);
    if (done != static_cast<pid_t>(pid)) {
        return false;
    }
    exit.signalled = WIFSIGNALED(status);
    exit.code = exit.signalled ? WTERMSIG(status) : WEXITSTATUS(status);
    return true;
}

} // namespace

bool ReapChild(long pid, ChildExit& exit) {
    return CollectChild(pid, WNOHANG, exit);
}

bool WaitForChild(long pid, ChildExit& exit) {
    return CollectChild(pid, 0, exit);
}

std::string DescribeChildExit(const ChildExit& exit) {
    if (exit.signalled) {
        const char* name = ::strsignal(exit.code);
        return "signal " + std::to_string(exit.code) + (name ? std::string(" (") + name + ")" : "");
    }
    return "exit status " + std::to_string(exit.code);
}

} // namespace platform

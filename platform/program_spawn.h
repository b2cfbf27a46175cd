// Starting a program as a child process so that the caller learns whether it
// could be executed: the exec error comes back to the caller instead of ending
// a forked child that only the child knows about. The program is run directly
// with an argument vector, never through a shell: a file with the execute bit
// that is not a program (no ELF image, no "#!" line) is refused with ENOEXEC
// rather than handed to /bin/sh. The child inherits the environment and the
// working directory; every descriptor above standard error is closed in it.
//
// The end of a child is reported on the GUI thread by a ChildWatch
// (process_watch.h), waited for by WaitForChild on a thread of its own, or
// looked at by ReapChild.
#pragma once

#include "platform/path.h"

#include <string>
#include <vector>

namespace platform {

// How a child ended.
struct ChildExit {
    bool signalled = false; // ended by a signal (`code` is its number)
    int code = 0;           // exit status, or the signal's number
    // An exit status other than 0, or a signal.
    bool Failed() const { return signalled || code != 0; }
};

struct SpawnOptions {
    // The child leads a session and a process group of its own: what is
    // meant for ours (a terminal's interrupt, a kill of our group) never
    // reaches it.
    bool ownProcessGroup = false;
};

// Starts `program` with `args` (argv[1] onwards). The child's process id, or
// 0 with `error` set to the errno of the failure (ENOENT, EACCES, ENOEXEC, ...).
long SpawnProgram(const Path& program, const std::vector<std::string>& args, int& error,
                  const SpawnOptions& options = {});

// Makes `file` (ours) a program that only its owner may run, read or write
// (mode 0700). False with `error` set to the errno of the failure.
bool MakeRunnableByOwnerOnly(const Path& file, int& error);

// The program that the search path ($PATH) finds under `name` (a name without
// '/'), or empty when none of its folders holds a runnable file of that name.
Path FindProgramOnPath(const std::string& name);

// Collects child `pid` if it has ended, without waiting: true with `exit`
// filled, false while it runs (or when it is not our child).
bool ReapChild(long pid, ChildExit& exit);

// Waits until child `pid` has ended and collects it; false when it is not
// our child. For a thread of its own that has nothing else to do meanwhile.
bool WaitForChild(long pid, ChildExit& exit);

// "exit status 3" / "signal 11 (Segmentation fault)": for log lines.
std::string DescribeChildExit(const ChildExit& exit);

} // namespace platform

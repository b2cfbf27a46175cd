// Starting a program as a child process so that the caller learns whether it
// could be executed: the exec error comes back to the caller instead of ending
// a forked child that only the child knows about. The program is run directly
// with an argument vector, never through a shell: a file with the execute bit
// that is not a program (no ELF image, no "#!" line) is refused with ENOEXEC
// rather than handed to /bin/sh. The child inherits the environment and the
// working directory; every descriptor above standard error is closed in it.
//
// The end of the child is watched through a descriptor that becomes readable
// when the child has ended (a process descriptor), so an event loop can wait
// for it without polling; ReapChild then collects its status.
#pragma once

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

// Starts `path` with `args` (argv[1] onwards). The child's process id, or 0
// with `error` set to the errno of the failure (ENOENT, EACCES, ENOEXEC, ...).
long SpawnProgram(const std::string& path, const std::vector<std::string>& args, int& error);

// The program that the search path ($PATH) finds under `name` (a name without
// '/'), or empty when none of its folders holds a runnable file of that name.
std::string FindProgramOnPath(const std::string& name);

// A descriptor that becomes readable when child `pid` has ended; -1 when the
// system has none (the caller then polls ReapChild). The caller closes it.
int OpenChildWatch(long pid);

// Collects child `pid` if it has ended, without waiting: true with `exit`
// filled, false while it runs (or when it is not our child).
bool ReapChild(long pid, ChildExit& exit);

// Waits until child `pid` has ended and collects it; false when it is not
// our child. For a thread of its own that has nothing else to do meanwhile.
bool WaitForChild(long pid, ChildExit& exit);

// "exit status 3" / "signal 11 (Segmentation fault)": for log lines.
std::string DescribeChildExit(const ChildExit& exit);

} // namespace platform

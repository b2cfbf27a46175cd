// Starting and stopping the program a benchmark measures.
#pragma once

#include <sys/types.h>

namespace sr_bench {

struct StartedChild {
    pid_t pid = -1;
    double execMs = 0; // MonotonicMs() taken by the child just before its exec
    const char* name = "";
};

// Milliseconds of CLOCK_MONOTONIC, the one clock both processes read.
double MonotonicMs();

// Starts argv[0] (searched on PATH) with argv and this process's environment,
// as the leader of a new process group, with its standard output sent to
// standard error. `closeInChild` (a descriptor of ours, such as the X
// connection) is not inherited. False, after a message on standard error,
// when the fork or the exec failed.
bool StartChild(char** argv, int closeInChild, StartedChild& out);

// Kills the child's process group (what it started included) and reaps it.
void KillChild(pid_t pid);

} // namespace sr_bench

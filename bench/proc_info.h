// What /proc tells about another process. Each reader answers "unknown" when
// the process is gone or its file does not read as expected.
#pragma once

#include <sys/types.h>

namespace sr_bench {

// Peak resident set size (VmHWM) in KiB; -1 when unknown.
long PeakResidentKiB(pid_t pid);

// Resident set size now (VmRSS) in KiB; -1 when unknown.
long ResidentKiB(pid_t pid);

// The sum of ResidentKiB of every descendant of `ancestor` whose command
// name (/proc/PID/comm) begins with `prefix`, e.g. a web view's helper
// processes; 0 when there is none.
long DescendantsResidentKiB(pid_t ancestor, const char* prefix);

// The parent's pid; -1 when unknown.
pid_t ParentOf(pid_t pid);

// True when `pid` is `ancestor` or a descendant of it (a bounded walk up).
bool IsSameOrDescendant(pid_t pid, pid_t ancestor);

} // namespace sr_bench

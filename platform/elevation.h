// Running a program with an administrator's rights, as the system's policy
// allows it (here: pkexec, by the program's absolute path, which the polkit
// policy names). The elevating program runs as our child and ends when the
// elevated program does, with its exit status, or with one of its own when it
// could not run it: wait for it as for any child (WaitForChild, ChildWatch).
// It starts the program in the owner's home, with a clean environment.
#pragma once

#include "platform/path.h"

#include <string>
#include <vector>

namespace platform {

// The elevating program's own exit statuses.
inline constexpr long kElevationRefused = 126;     // the prompt dismissed, or refused
inline constexpr long kElevationNoAuthority = 127; // no authentication agent, or it failed

// The name of the elevating program, as messages show it ("pkexec").
std::string ElevatorName();

// Starts `program` (an absolute path) with `args`, elevated. The process id
// of the elevating child, with `elevator` the program that was run; 0 with
// `error` set to the errno of the failure (ENOENT when the system has no
// elevating program).
long StartElevated(const Path& program, const std::vector<std::string>& args, Path& elevator,
                   int& error);

} // namespace platform

/*
 * Starts a program through pkexec found on the search path, with the program's path and its
 * arguments as pkexec's command line.
 */
#include "platform/elevation.h"

#include "platform/program_spawn.h"

#include <cerrno>

namespace platform {

std::string ElevatorName() {
    return "pkexec";
}

long StartElevated(const Path& program, const std::vector<std::string>& args, Path& elevator,
                   int& error) {
    elevator = FindProgramOnPath(ElevatorName());
    // Without an elevator nothing is spawned: error is set to ENOENT and 0 is returned.
    if (elevator.empty()) {
        error = ENOENT;
        return 0;
    }
    std::vector<std::string> command{program.native()};
    command.insert(command.end(), args.begin(), args.end());
    return SpawnProgram(elevator, command, error);
}

} // namespace platform

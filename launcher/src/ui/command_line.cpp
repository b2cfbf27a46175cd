#include "launcher/src/ui/command_line.h"

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

int g_commandExitCode = -1; // none ran

} // namespace

void KeepCommandLine(int argc, char** argv) {
    Arguments().assign(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
}

const std::vector<std::string>& CommandLine() {
    return Arguments();
}

void SetCommandExitCode(int code) {
    g_commandExitCode = code;
}

int CommandExitCode(int toolkitCode) {
    return g_commandExitCode >= 0 ? g_commandExitCode : toolkitCode;
}

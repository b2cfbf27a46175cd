// The arguments the launcher was started with. The toolkit sees none of them
// (main.cpp hands it the program's path alone), so the few commands the
// launcher knows read them here.
#pragma once

#include <string>
#include <vector>

// Keeps argv[1..] for CommandLine(); main() calls it first.
void KeepCommandLine(int argc, char** argv);
const std::vector<std::string>& CommandLine();

// A command that ran instead of the window sets the process's exit code;
// main() returns CommandExitCode(what the toolkit returned).
void SetCommandExitCode(int code);
int CommandExitCode(int toolkitCode);

// Runs a command that needs no window and no display (--support-bundle)
// before the toolkit's GUI starts: only the toolkit's base is initialised.
// True when one ran, with the process's exit code in `exitCode`.
bool RunConsoleCommand(int& exitCode);

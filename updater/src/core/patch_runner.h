// Runs a downloaded patch program and waits for it: no arguments, no shell,
// the updater's working directory (the installation).
#pragma once

#include <string>

// Makes the file executable for its owner only, starts it and waits until it
// ends. False (logged) when it could not be started; how it ended is not
// judged here (the caller compares the game executable before and after).
bool RunPatchProgram(const std::string& path);

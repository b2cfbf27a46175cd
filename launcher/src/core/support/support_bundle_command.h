// The command line's way to a support bundle:
//   launcher --support-bundle FILE
// writes the bundle (support_bundle.h) of this user and this installation to
// FILE and ends without opening a window. It reads the registry store only to
// learn what to mask and the names of its values; it writes nothing but FILE.
#pragma once

#include <ostream>
#include <string>
#include <vector>

// Whether `arguments` (without the program's path) ask for a bundle.
bool AsksForSupportBundle(const std::vector<std::string>& arguments);

// Runs the command that `arguments` hold, writing to `out`; returns the
// process's exit code: 0 written, 1 failed, 2 a usage error.
int RunSupportBundleCommand(const std::vector<std::string>& arguments, std::ostream& out);

// The installation as a support bundle shows it: every file below the folder
// with its size and MD5 digest, one a line, sorted by path, so that a damaged
// or missing file stands out against a good installation.
#pragma once

#include <cstddef>
#include <string>

// "<size> <md5> <path>" lines (paths relative to `folder`, '/'-separated);
// links are named with their target and not followed. Only the first
// `maxFiles` files are digested; a last line says how many more there are.
std::string ListInstallation(const std::string& folder, std::size_t maxFiles = 3000);

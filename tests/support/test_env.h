// Every test runs in a fresh temporary folder that stands in for the user's
// home: HOME, the XDG folders, the registry root and the runtime folder all
// point into it, so nothing of the machine's real user is ever touched.
#pragma once

#include <string>

namespace sr_test {

// The current test's temporary root (valid between the test's start and end).
const std::string& TestDir();

// Creates a file with `contents`, making missing parent folders.
void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Folder of the running test executable (tools and peers are built beside it).
std::string BinaryDir();

// Installs the per-test environment listener; the test mains call it once.
void InstallTestEnvironment();

}  // namespace sr_test

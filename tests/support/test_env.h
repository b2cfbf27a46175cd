// Every test runs in a fresh temporary folder that stands in for the user's
// home: HOME, the XDG folders, the registry root and the runtime folder all
// point into it, so nothing of the machine's real user is ever touched. The
// settings are re-read from that environment and handed to the platform
// stand-ins; a test that changes a platform-relevant setting afterwards calls
// sr::ConfigurePlatform (or, below common, platform::Configure) itself.
#pragma once

#include <functional>
#include <map>
#include <string>

namespace sr_test {

// The current test's temporary root (valid between the test's start and end).
const std::string& TestDir();

// Creates a file with `contents`, making missing parent folders.
void WriteFile(const std::string& path, const std::string& contents);
std::string ReadFile(const std::string& path);
bool FileExists(const std::string& path);

// Every regular file below `folder`: its path relative to `folder` -> its
// contents. For comparing a folder before and after an operation.
std::map<std::string, std::string> FileTree(const std::string& folder);

// Folder of the running test executable (tools and peers are built beside it).
std::string BinaryDir();

// Runs `body` where file permissions bind: when the tests run as root, in a
// child process that has given up root for the "nobody" account (make the
// files it needs reachable for that account first); otherwise directly.
// True when `body` returned true.
bool RunWithoutRoot(const std::function<bool()>& body);

// Hands a file or a whole tree to the account RunWithoutRoot uses (no-op
// when not root) and lets everyone pass through the test folder to reach it.
void GiveToUnprivileged(const std::string& path);

// Installs the per-test environment listener and makes toolkit assertions
// fail the running test; the test mains call it once, after the toolkit starts.
void InstallTestEnvironment();

} // namespace sr_test

// The refservice command line. Each sub-command reads its options, does its
// one job on a data folder and returns the process's exit status:
// 0 done, 1 failed (the reason on `err`), 2 the command line is wrong.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

namespace refservice {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;

// `args` as main receives them, program name first. `in` supplies a password
// for --password-stdin.
int RunCommand(const std::vector<std::string>& args, std::istream& in, std::ostream& out,
               std::ostream& err);

} // namespace refservice

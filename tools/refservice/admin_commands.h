// The sub-commands that fill a data folder's store while the server may be
// running beside them: accounts, save data, patches, executables, notice.
#pragma once

#include "tools/refservice/command_line.h"

#include <iosfwd>

namespace refservice {

// Every sub-command has this form; `in` is read only by --password-stdin.
using CommandFunction = int (*)(const CommandLine& args, std::istream& in, std::ostream& out,
                                std::ostream& err);

int AddAccountCommand(const CommandLine& args, std::istream& in, std::ostream& out,
                      std::ostream& err);
int PutSaveCommand(const CommandLine& args, std::istream& in, std::ostream& out, std::ostream& err);
int AddPatchCommand(const CommandLine& args, std::istream& in, std::ostream& out,
                    std::ostream& err);
int AddExecutableCommand(const CommandLine& args, std::istream& in, std::ostream& out,
                         std::ostream& err);
int SetNoticeCommand(const CommandLine& args, std::istream& in, std::ostream& out,
                     std::ostream& err);

} // namespace refservice

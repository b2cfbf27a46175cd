/*
 * Builds and starts the command that hands the launcher over to the updater. InstallationWritable
 * decides which of the two command shapes UpdaterCommand returns, and StartUpdaterCommand spawns
 * the result without waiting for it.
 */
#include "launcher/src/core/startup/updater_hand_over.h"

#include "platform/path.h"
#include "platform/program_spawn.h"
#include "platform/registry.h"
#include "platform/write_access.h"

#include <string>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

// The machine-wide key under the local-machine hive; an update writes it, so its write access is
// checked too.
const char kInstallKey[] = "SOFTWARE\\Hollowpeak\\Stonereach\\";

} // namespace

std::vector<wxString> UpdaterCommand(const wxString& installFolder, const wxString& updaterPath,
                                     const wxString& ownPath, bool installationWritable) {
    if (installationWritable) {
        // The updater gets the launcher's own path as its only argument.
        return {updaterPath, ownPath};
    }
    // The elevation wants the program's absolute path, the one its policy
    // names.
    wxFileName entry(installFolder, kElevatedUpdaterEntry);
    // A relative installFolder is resolved against the current working directory.
    entry.MakeAbsolute();
    return {entry.GetFullPath()};
}

bool InstallationWritable(const wxString& installFolder) {
    const platform::Path install = platform::PathFromWx(installFolder);
    const platform::RegKey machine(platform::RegHive::kLocalMachine, kInstallKey);
    // All three must hold; because of short-circuiting, the key is checked only after both folders
    // pass.
    return platform::MayWriteIn(install) && platform::MayWriteInOrCreate(install / "game") &&
           machine.MayWrite();
}

long StartUpdaterCommand(const std::vector<wxString>& command) {
    std::vector<std::string> args;
    wxString line;
    for (const wxString& arg : command) {
        // Arguments are joined with single spaces, for the log only: {"/a/updater", "/a/launcher"}
        // logs "/a/updater /a/launcher".
        line += (line.empty() ? "" : " ") + arg;
    }
    // The program goes to SpawnProgram separately, so args hold only the rest. command must not be
    // empty; UpdaterCommand always returns at least one element.
    for (size_t i = 1; i < command.size(); ++i) {
        args.push_back(std::string(command[i].fn_str()));
    }
    int error = 0;
    const long pid = platform::SpawnProgram(platform::PathFromWx(command.front()), args, error);
    wxLogStatus("updater %s: pid %ld", line, pid);
    return pid;
}

#include "launcher/src/core/startup/updater_hand_over.h"

#include "platform/registry.h"

#include <string>
#include <unistd.h>
#include <wx/filename.h>
#include <wx/log.h>
#include <wx/utils.h>

namespace {

const char kInstallKey[] = "SOFTWARE\\Hollowpeak\\Stonereach\\";

// Whether `folder` can be written, or, while it is missing, created: the
// nearest folder above it that exists decides.
bool WritableOrCreatable(std::string folder) {
    while (::access(folder.c_str(), F_OK) != 0) {
        const size_t slash = folder.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return false;
        }
        folder.resize(slash);
    }
    return ::access(folder.c_str(), W_OK) == 0;
}

} // namespace

std::vector<wxString> UpdaterCommand(const wxString& installFolder, const wxString& updaterPath,
                                     const wxString& ownPath, bool installationWritable) {
    if (installationWritable) {
        return {updaterPath, ownPath};
    }
    // pkexec wants the program's absolute path, the one its policy names.
    wxFileName entry(installFolder, kElevatedUpdaterEntry);
    entry.MakeAbsolute();
    return {"pkexec", entry.GetFullPath()};
}

bool InstallationWritable(const wxString& installFolder) {
    const std::string install = installFolder.utf8_string();
    const platform::RegKey machine(platform::RegHive::kLocalMachine, kInstallKey);
    return ::access(install.c_str(), W_OK) == 0 && WritableOrCreatable(install + "/game") &&
           WritableOrCreatable(machine.FolderPath());
}

long StartUpdaterCommand(const std::vector<wxString>& command) {
    std::vector<std::wstring> args;
    wxString line;
    for (const wxString& arg : command) {
        args.push_back(arg.ToStdWstring());
        line += (line.empty() ? "" : " ") + arg;
    }
    std::vector<const wchar_t*> argv;
    for (const std::wstring& arg : args) {
        argv.push_back(arg.c_str());
    }
    argv.push_back(nullptr);
    const long pid = wxExecute(argv.data(), wxEXEC_ASYNC);
    wxLogStatus("updater %s: pid %ld", line, pid);
    return pid;
}

/*
 * Implements "--support-bundle": it builds a LogMask from the login name, the computer name and
 * the registry store's values, then fills SupportBundleSources from the store, the settings, the
 * installation and the user's folders. Both go to GatherSupportBundle and then WriteSupportBundle.
 * ReadStore must run before gathering, so that the mask already knows the secrets when the texts
 * are masked.
 */
#include "launcher/src/core/support/support_bundle_command.h"

#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/status_log.h"
#include "launcher/src/core/support/support_bundle.h"
#include "launcher/src/core/support/system_facts.h"
#include "launcher/src/core/user_folders.h"
#include "platform/machine_identity.h"
#include "platform/own_program.h"

#include <algorithm>
#include <filesystem>

namespace {

constexpr char kSupportBundle[] = "--support-bundle";

// The values whose texts are names (masked "a***"); every other value counts
// as a secret and never appears at all.
bool IsNameValue(const std::string& name) {
    // Only these three values are masked as names; ReadStore treats every other value as a secret.
    return name == "Email" || name == "UserName" || name == "LastSignInUser";
}

// Learns from the store what the bundle must not show, and keeps the names of
// its values.
void ReadStore(sr::LogMask& mask, std::vector<std::string>& names) {
    platform::RegKey key = RegStoreKey();
    std::string stored;
    sr::mp::RawMap map;
    if (!key.QueryBinary(kRegStoreValueName, stored) ||
        !DecodeRegStore(stored, MakeRegPassPhrase(), map)) {
        return;
    }
    for (const auto& [name, ansiValue] : map) {
        // Value names come from the decoded map, while the values themselves are read again
        // through ReadRegValue.
        names.push_back(name);
        wxString value;
        if (!ReadRegValue(name.c_str(), value)) {
            // A value that can't be read keeps its name in the list but adds nothing to the mask.
            continue;
        }
        if (IsNameValue(name)) {
            mask.AddName(value);
            continue;
        }
        mask.AddSecret(value);
        wxString password;
        // For "Password", both the stored encrypted text and the decrypted password are masked.
        if (name == "Password" &&
            DecryptPBKDF1(value, password, sr::Settings::Get().passwordPassPhrase)) {
            mask.AddSecret(password);
        }
    }
}

bool LooksInstalled(const std::filesystem::path& folder) {
    std::error_code ignored;
    // Either marker file is enough for a folder to count as an installation.
    return std::filesystem::exists(folder / "doc" / "cacert.pem", ignored) ||
           std::filesystem::exists(folder / "updater.exe", ignored);
}

// The launcher is started in its installation folder; started elsewhere (from
// a terminal, say), its own folder is tried. Never an arbitrary folder: the
// listing would show the player's own files.
std::string FindInstallation() {
    std::error_code ignored;
    const std::filesystem::path here = std::filesystem::current_path(ignored);
    // The current folder is tried first, the program's own folder second.
    if (!here.empty() && LooksInstalled(here)) {
        return here.string();
    }
    const std::filesystem::path own = platform::OwnProgramPath();
    if (!own.empty() && LooksInstalled(own.parent_path())) {
        return own.parent_path().string();
    }
    return std::string();
}

std::string ProgramSettings() {
    const sr::Settings& s = sr::Settings::Get();
    // Empty folder settings show as "(default)"; an empty log path shows the status-log folder
    // followed by "(default)".
    return "service host: " + s.serviceHost + "\nHTTP port: " + std::to_string(s.httpPort) +
           "\nHTTPS port: " + std::to_string(s.httpsPort) +
           "\nregistry folder: " + (s.registryDir.empty() ? "(default)" : s.registryDir) +
           "\nruntime folder: " + (s.runtimeDir.empty() ? "(default)" : s.runtimeDir) +
           "\nlog file: " + (s.logPath.empty() ? sr::StatusLogFolder() + " (default)" : s.logPath) +
           "\napplication folder: " + s.appFolder + "\nANSI code page: " + s.ansiCodePage + "\n";
}

} // namespace

bool AsksForSupportBundle(const std::vector<std::string>& arguments) {
    return std::find(arguments.begin(), arguments.end(), kSupportBundle) != arguments.end();
}

int RunSupportBundleCommand(const std::vector<std::string>& arguments, std::ostream& out) {
    const auto option = std::find(arguments.begin(), arguments.end(), kSupportBundle);
    // Exit code 2 is returned when the option is missing, is the last argument, or is followed by
    // an empty string; for example, "--support-bundle" alone.
    if (option == arguments.end() || option + 1 == arguments.end() || (option + 1)->empty()) {
        out << "Usage: launcher " << kSupportBundle << " FILE (the ZIP archive to write)\n";
        return 2;
    }
    // Whatever argument follows the option is taken as the file, even one starting with "--".
    const std::string target = *(option + 1);

    sr::LogMask mask;
    // The login and computer names are masked as names before the store adds its values.
    mask.AddName(platform::LoginName());
    mask.AddName(platform::ComputerName());
    SupportBundleSources sources;
    ReadStore(mask, sources.storeValueNames);
    sources.logFolder = sr::StatusLogFolder();
    sources.chosenLog = sr::Settings::Get().logPath;
    sources.installFolder = FindInstallation();
    wxString userFolder;
    // With no current user, gameSettingsFile stays empty and the bundle has no config.ini.
    if (GetLastUserFolder(userFolder)) {
        sources.gameSettingsFile = userFolder.utf8_string() + "/config.ini";
    }
    sources.versions = DescribeVersions();
    sources.system = DescribeSystem();
    sources.programSettings = ProgramSettings();

    const std::vector<BundleEntry> entries = GatherSupportBundle(sources, mask);
    std::string why;
    if (!WriteSupportBundle(entries, target, why)) {
        out << "Support bundle not written to " << target << ": " << why << "\n";
        return 1;
    }
    out << "Support bundle written to " << target << " (" << entries.size() << " files).\n";
    // A missing installation doesn't fail the command: it still exits with 0, adding this hint.
    if (sources.installFolder.empty()) {
        out << "The installation was not found: start the launcher in its folder to list it.\n";
    }
    return 0;
}

// A support bundle: one ZIP archive that a player can send with a problem
// report. It holds what helps to understand the problem and nothing secret:
//   logs/...              the programs' logs (masked once more on the way in)
//   versions.txt          the launcher's build, the toolkit, the game's "Version"
//   system.txt            distribution, kernel, locale
//   settings/config.ini   the current user's game settings (no secret in it)
//   settings/program.txt  the program settings in force (service address, folders)
//   store-value-names.txt the names of the registry store's values, never a value
//   installation.txt      the installation's files with sizes and MD5 digests
// Never in it: the registry store itself (it holds the password and, through
// the computer's name, the key to itself), cookies, save data.
#pragma once

#include "common/log/log_mask.h"

#include <string>
#include <vector>

struct SupportBundleSources {
    std::string logFolder;        // every regular file in it, by name
    std::string chosenLog;        // the STONEREACH_LOG file; empty when none
    std::string installFolder;    // empty when the installation wasn't found
    std::string gameSettingsFile; // empty when there is no current user
    std::vector<std::string> storeValueNames;
    std::string versions;
    std::string system;
    std::string programSettings;
};

struct BundleEntry {
    std::string name; // path inside the archive
    std::string text;
};

// The entries the sources make, every text passed through `mask`. A log
// longer than 1 MiB contributes its last MiB.
std::vector<BundleEntry> GatherSupportBundle(const SupportBundleSources& sources,
                                             const sr::LogMask& mask);

// Writes the entries as a ZIP archive to `path`, replacing it atomically
// (temporary file, rename), readable by the user only. False and why when it
// can't be written.
bool WriteSupportBundle(const std::vector<BundleEntry>& entries, const std::string& path,
                        std::string& why);

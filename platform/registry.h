// Stand-in for the Windows registry: a file tree. A key is a folder, a value a
// file named after it (text values UTF-8, binary values raw bytes). The two
// hives are the folders HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE below a root.
// With a configured root (platform/config.h) both hives lie below it. Without
// one, the user's hive lies below the user's own
// "<configuration folder>/Hollowpeak/Stonereach/registry" (special_folders.h),
// created private to the user, and the machine-wide hive beside the
// installation, in the folder "registry" next to the running program, so that
// every user of an installation sees the version its owner installed; a
// program without that folder beside it (a build tree) keeps its machine-wide
// hive with the user's.
// Writes are crash-safe; the user's hive is private to the user (folders 0700,
// files 0600).
#pragma once

#include <string>

namespace platform {

enum class RegHive { kCurrentUser, kLocalMachine };

class RegKey {
public:
    // `keyPath` as Windows writes it, e.g. "SOFTWARE\\Hollowpeak\\Stonereach\\".
    RegKey(RegHive hive, const std::string& keyPath);

    bool Exists() const;
    // Creates the key and its missing parents; true when it exists afterwards.
    bool Create() const;
    bool HasValue(const std::string& name) const;

    // Both fail when the key or the value is missing or can't be read.
    bool QueryBinary(const std::string& name, std::string& bytes) const;
    bool QueryText(const std::string& name, std::string& utf8) const;

    // Both need the key to exist; they replace the value atomically.
    bool SetBinary(const std::string& name, const std::string& bytes) const;
    bool SetText(const std::string& name, const std::string& utf8) const;
    bool DeleteValue(const std::string& name) const;

    // Whether this process may write the key: set its values, or, while it
    // is missing, create it.
    bool MayWrite() const;

    // The folder that stands for this key (for tests and diagnostics).
    const std::string& FolderPath() const { return m_folder; }
    std::string ValuePath(const std::string& name) const;

private:
    bool ValueNameUsable(const std::string& name) const;

    RegHive m_hive;
    std::string m_folder;
    bool m_pathUsable = true;
};

// The root folder of the user's hive for the current configuration.
std::string RegistryRoot();

// The root folder of the machine-wide hive: the configured root when set, else
// the configured machine-wide root when set, else "<programFolder>/registry"
// when that folder exists, else RegistryRoot().
std::string MachineRegistryRoot(const std::string& programFolder);
// The same for the running program.
std::string MachineRegistryRoot();

// The folder that holds the running program's executable.
std::string ProgramFolder();

} // namespace platform

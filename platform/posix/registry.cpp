#include "platform/registry.h"

#include "platform/atomic_file.h"
#include "platform/config.h"
#include "platform/special_folders.h"
#include "platform/write_access.h"

#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

const char* HiveFolder(RegHive hive) {
    switch (hive) {
    case RegHive::kCurrentUser:
        return "HKEY_CURRENT_USER";
    case RegHive::kLocalMachine:
        return "HKEY_LOCAL_MACHINE";
    }
    return "HKEY_CURRENT_USER";
}

// A key or value name becomes one path component; anything that could climb
// out of the tree or name a second level is refused.
bool ComponentUsable(const std::string& part) {
    return !part.empty() && part != "." && part != ".." && part.find('/') == std::string::npos &&
           part.find('\0') == std::string::npos;
}

std::vector<std::string> SplitKeyPath(const std::string& keyPath) {
    std::vector<std::string> parts;
    std::string current;
    for (const char c : keyPath) {
        if (c == '\\') {
            if (!current.empty()) {
                parts.push_back(current);
            }
            current.clear();
        } else {
            current += c;
        }
    }
    if (!current.empty()) {
        parts.push_back(current);
    }
    return parts;
}

bool IsFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool IsFile(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

std::string RegistryRoot() {
    const std::string configured = CurrentConfig().registryRoot;
    if (!configured.empty()) {
        return configured;
    }
    return (GetAppFolder(SpecialFolder::kConfiguration) / "registry").native();
}

std::string MachineRegistryRoot(const std::string& programFolder) {
    const Config config = CurrentConfig();
    if (!config.registryRoot.empty()) {
        return RegistryRoot();
    }
    if (!config.machineRegistryRoot.empty()) {
        return config.machineRegistryRoot;
    }
    const std::string beside = programFolder + "/registry";
    return !programFolder.empty() && IsFolder(beside) ? beside : RegistryRoot();
}

std::string MachineRegistryRoot() {
    return MachineRegistryRoot(ProgramFolder());
}

std::string ProgramFolder() {
    // The running program doesn't move: read its link once, not for every key.
    static const std::string folder = [] {
        std::string path(4096, '\0');
        const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
        if (length <= 0 || static_cast<size_t>(length) >= path.size()) {
            return std::string();
        }
        path.resize(static_cast<size_t>(length));
        const size_t slash = path.rfind('/');
        return slash == std::string::npos || slash == 0 ? std::string("/") : path.substr(0, slash);
    }();
    return folder;
}

RegKey::RegKey(RegHive hive, const std::string& keyPath)
    : m_hive(hive),
      m_folder((hive == RegHive::kLocalMachine ? MachineRegistryRoot() : RegistryRoot()) + "/" +
               HiveFolder(hive)) {
    for (const std::string& part : SplitKeyPath(keyPath)) {
        if (!ComponentUsable(part)) {
            m_pathUsable = false;
        }
        m_folder += "/" + part;
    }
}

bool RegKey::ValueNameUsable(const std::string& name) const {
    return m_pathUsable && ComponentUsable(name);
}

std::string RegKey::ValuePath(const std::string& name) const {
    return m_folder + "/" + name;
}

bool RegKey::Exists() const {
    return m_pathUsable && IsFolder(m_folder);
}

bool RegKey::Create() const {
    if (!m_pathUsable) {
        return false;
    }
    // The default root lies in the user's own configuration folder, so all of
    // it belongs to the user alone (the machine-wide hive too, when no
    // installation holds it); a configured root may be shared, and only the
    // user's hive is private there. A machine-wide hive beside the
    // installation belongs to the installation's owner.
    const std::string userRoot = RegistryRoot();
    const bool besideInstallation = m_hive == RegHive::kLocalMachine &&
                                    m_folder.compare(0, userRoot.size() + 1, userRoot + "/") != 0;
    if (CurrentConfig().registryRoot.empty() && !besideInstallation &&
        !MakeFolders(userRoot, 0700)) {
        return false;
    }
    const int mode = m_hive == RegHive::kCurrentUser ? 0700 : 0755;
    return MakeFolders(m_folder, mode);
}

bool RegKey::HasValue(const std::string& name) const {
    return ValueNameUsable(name) && IsFile(ValuePath(name));
}

bool RegKey::QueryBinary(const std::string& name, std::string& bytes) const {
    if (!HasValue(name)) {
        return false;
    }
    return ReadWholeFile(ValuePath(name), bytes);
}

bool RegKey::QueryText(const std::string& name, std::string& utf8) const {
    return QueryBinary(name, utf8);
}

bool RegKey::SetBinary(const std::string& name, const std::string& bytes) const {
    if (!ValueNameUsable(name) || !Exists()) {
        return false;
    }
    const int mode = m_hive == RegHive::kCurrentUser ? 0600 : 0644;
    return WriteFileAtomically(ValuePath(name), bytes.data(), bytes.size(), mode);
}

bool RegKey::SetText(const std::string& name, const std::string& utf8) const {
    return SetBinary(name, utf8);
}

bool RegKey::DeleteValue(const std::string& name) const {
    return ValueNameUsable(name) && ::unlink(ValuePath(name).c_str()) == 0;
}

bool RegKey::MayWrite() const {
    // The key is a folder: writable, or, while missing, creatable.
    return MayWriteInOrCreate(m_folder);
}

} // namespace platform

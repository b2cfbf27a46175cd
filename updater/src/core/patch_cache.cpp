#include "updater/src/core/patch_cache.h"

#include "common/settings.h"
#include "updater/src/core/download_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

namespace fs = std::filesystem;

std::string PatchCacheFolder() {
    const char* xdg = std::getenv("XDG_CACHE_HOME");
    std::string base;
    if (xdg != nullptr && xdg[0] == '/') {
        base = xdg;
    } else {
        const char* home = std::getenv("HOME");
        if (home == nullptr || home[0] != '/') {
            return std::string();
        }
        base = std::string(home) + "/.cache";
    }
    return base + "/" + sr::Settings::Get().appFolder + "/patches";
}

bool IsPrivateFolder(const std::string& folder) {
    struct stat info {};
    return !folder.empty() && ::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
           info.st_uid == ::geteuid() && (info.st_mode & 0077) == 0;
}

bool PreparePatchCache(const std::string& folder, std::chrono::seconds maxAge) {
    if (folder.empty()) {
        wxLogStatus("no folder for the patch cache (neither XDG_CACHE_HOME nor HOME)");
        return false;
    }
    // Each missing level is made private; the cache folder itself is made
    // private even when it was there before.
    std::string path;
    std::size_t at = 0;
    while (at != std::string::npos) {
        at = folder.find('/', at + 1);
        path = folder.substr(0, at);
        if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
            wxLogStatus("no patch cache \"%s\": %s", path, std::strerror(errno));
            return false;
        }
    }
    struct stat info {};
    if (::lstat(folder.c_str(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::geteuid()) {
        ::chmod(folder.c_str(), 0700);
    }
    if (!IsPrivateFolder(folder)) {
        wxLogStatus("the patch cache \"%s\" is not a private folder of this user", folder);
        return false;
    }
    const auto oldest = fs::file_time_type::clock::now() - maxAge;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        const auto changed =
            fs::symlink_status(entry.path(), ignored).type() == fs::file_type::symlink
                ? fs::file_time_type::min()
                : entry.last_write_time(ignored);
        if (changed < oldest) {
            wxLogStatus("removing the stale patch cache entry \"%s\"", entry.path().string());
            fs::remove_all(entry.path(), ignored);
        }
    }
    return true;
}

std::string PartialPatchPath(const std::string& folder, const std::string& digest) {
    const bool plain = digest.size() == 32 && std::all_of(digest.begin(), digest.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    return plain && !folder.empty() ? folder + "/" + digest + ".part" : std::string();
}

bool PatchCacheLock::Take(const std::string& folder) {
    platform::ScopedFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    if (!fd.IsOpen() || ::flock(fd.Get(), LOCK_EX | LOCK_NB) != 0) {
        wxLogStatus("the patch cache \"%s\" is not locked: %s", folder, std::strerror(errno));
        return false;
    }
    m_fd = std::move(fd);
    return true;
}

int RemoveEarlierRunFolders(const std::string& folder) {
    int removed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        const std::string name = entry.path().filename().string();
        if (name.rfind(kRunFolderPrefix, 0) != 0 || !entry.is_directory(ignored) ||
            entry.is_symlink(ignored)) {
            continue;
        }
        wxLogStatus("removing the folder of an earlier run \"%s\"", entry.path().string());
        removed += fs::remove_all(entry.path(), ignored) > 0 ? 1 : 0;
    }
    return removed;
}

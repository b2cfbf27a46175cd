/*
 * Keeps the on-disk cache of patch downloads: it finds the folder under the user's cache folder,
 * creates it with owner-only permissions, prunes old entries, names partial patches by their
 * digest, locks the folder and clears folders left by earlier runs. PreparePatchCache creates the
 * folder and tightens its mode, and it only cleans entries after IsPrivateFolder accepts the
 * result. RemoveEarlierRunFolders and the stale-entry pass both skip links, so nothing outside the
 * folder is deleted through them.
 */
#include "updater/src/core/patch_cache.h"

#include "platform/special_folders.h"
#include "updater/src/core/download_folder.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <wx/log.h>

namespace fs = std::filesystem;

platform::Path PatchCacheFolder() {
    return platform::GetAppFolder(platform::SpecialFolder::kCache) / "patches";
}

// All four conditions must hold: a non-empty path, a successful LookAt, a folder owned by this
// user, and no group or other permission bits. For example, mode 0750 fails because 0750 & 0077 is
// 0050.
bool IsPrivateFolder(const std::string& folder) {
    platform::EntryInfo info;
    return !folder.empty() && platform::LookAt(folder, info) &&
           info.kind == platform::EntryKind::kFolder && info.mine && (info.permissions & 0077) == 0;
}

bool PreparePatchCache(const std::string& folder, std::chrono::seconds maxAge) {
    if (folder.empty()) {
        wxLogStatus("no folder for the patch cache (neither XDG_CACHE_HOME nor HOME)");
        return false;
    }
    // Each missing level is made private; the cache folder itself is made
    // private even when it was there before.
    platform::Path path;
    // Iterating a path yields its components, so each prefix is made in turn. For "/a/b" these are
    // "/", "/a" and "/a/b". errno is saved before logging can change it.
    for (const platform::Path& part : platform::Path(folder)) {
        path /= part;
        if (!platform::MakeFolder(path, 0700)) {
            const int error = errno;
            wxLogStatus("no patch cache \"%s\": %s", platform::ToWx(path), std::strerror(error));
            return false;
        }
    }
    platform::EntryInfo info;
    // Only a folder owned by this user has its mode tightened. Anything else is left alone, and
    // the IsPrivateFolder check below rejects it.
    if (platform::LookAt(folder, info) && info.kind == platform::EntryKind::kFolder && info.mine) {
        platform::SetPermissions(folder, 0700);
    }
    if (!IsPrivateFolder(folder)) {
        wxLogStatus("the patch cache \"%s\" is not a private folder of this user", folder);
        return false;
    }
    // With the one-week maximum age, an entry last written more than seven days before now falls
    // below this cutoff.
    const auto oldest = fs::file_time_type::clock::now() - maxAge;
    std::error_code error;
    // If the folder can't be listed, the error only ends the loop, and preparation still succeeds.
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        // A link gets the earliest possible time, so it is always removed. remove_all removes the
        // link itself, not its target. An entry whose time can't be read also yields the earliest
        // time and is removed.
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
    // Exactly 32 lower-case hex digits are accepted, so the file name can't hold a separator or
    // "..". An upper-case digest gives an empty path.
    const bool plain = digest.size() == 32 && std::all_of(digest.begin(), digest.end(), [](char c) {
                           return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
                       });
    return plain && !folder.empty() ? (platform::Path(folder) / (digest + ".part")).string()
                                    : std::string();
}

bool PatchCacheLock::Take(const std::string& folder) {
    // The handle replaces m_folder only after it is open and locked.
    platform::FolderHandle handle = platform::FolderHandle::Open(folder, false);
    if (!handle.IsOpen() || !handle.TryLock()) {
        wxLogStatus("the patch cache \"%s\" is not locked: %s", folder, std::strerror(errno));
        return false;
    }
    m_folder = std::move(handle);
    return true;
}

int RemoveEarlierRunFolders(const std::string& folder) {
    int removed = 0;
    std::error_code error;
    for (const fs::directory_entry& entry : fs::directory_iterator(folder, error)) {
        std::error_code ignored;
        const std::string name = entry.path().filename().string();
        // rfind at position 0 tests for the prefix. Entries that don't start with it, aren't
        // folders, or are links are skipped. remove_all counts removed files, so each folder adds
        // at most one.
        if (name.rfind(kRunFolderPrefix, 0) != 0 || !entry.is_directory(ignored) ||
            entry.is_symlink(ignored)) {
            continue;
        }
        wxLogStatus("removing the folder of an earlier run \"%s\"", entry.path().string());
        removed += fs::remove_all(entry.path(), ignored) > 0 ? 1 : 0;
    }
    return removed;
}

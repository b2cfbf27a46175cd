// The folder where patch downloads are kept between runs, so that a cut
// download goes on where it stopped: "<cache folder>/<app folder>/patches"
// ($XDG_CACHE_HOME, "~/.cache" when the variable is unset), mode 0700. A partial patch there is
// named by the digest it must end with ("<md5>.part"); it leaves the folder
// when it is complete and checked, and entries nobody finished go after a week.
// Each run's own folder is made there too (DownloadFolder); the folders that
// killed runs left go at the next start of an updater that holds the
// folder's lock.
#pragma once

#include "platform/folder_handle.h"
#include "platform/path.h"

#include <chrono>
#include <string>

// How long an unfinished entry is kept.
constexpr std::chrono::hours kPatchCacheMaxAge{24 * 7};

// The folder's path (not made), in the user's cache folder of
// platform/special_folders.h.
platform::Path PatchCacheFolder();

// Makes `folder` (and its missing parents, 0700) and removes its entries last
// changed more than `maxAge` ago. False (logged) when the folder can't be
// made or is not private (see IsPrivateFolder).
bool PreparePatchCache(const std::string& folder, std::chrono::seconds maxAge);

// Whether `folder` is a real folder (not a link) of this user that nobody else
// may enter: the only kind a partial patch is resumed from, since another user
// could otherwise put bytes in front of a patch that is then run.
bool IsPrivateFolder(const std::string& folder);

// The partial patch for `digest` in `folder`; empty when the digest is not 32
// lower-case hexadecimal digits (it becomes a file name).
std::string PartialPatchPath(const std::string& folder, const std::string& digest);

// The patch cache's lock, held for the updater's life by the updater that
// may clean the folder: an flock on the folder itself, so the folder holds
// no file of its own. Never inherited by a program the updater starts (a
// patch, the launcher), and released by the system when the updater ends,
// however it ends.
class PatchCacheLock {
public:
    // Takes the lock of `folder` without waiting: false when another updater
    // holds it or it can't be taken (logged).
    bool Take(const std::string& folder);
    bool Held() const { return m_folder.IsOpen(); }

private:
    platform::FolderHandle m_folder;
};

// Removes the folders of earlier runs (DownloadFolder's "stonereach-update-*")
// in `folder`, which only a run that was killed leaves. Call it only while
// holding the folder's PatchCacheLock, so that no running updater's folder
// goes. The count removed.
int RemoveEarlierRunFolders(const std::string& folder);

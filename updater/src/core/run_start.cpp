/*
 * Sets up the run's working folder and clears left-overs before the updater's window opens.
 */
#include "updater/src/core/run_start.h"

#include "platform/atomic_file.h"
#include "platform/registry.h"

#include <wx/log.h>

bool StartRunFolder(const std::string& cache, const std::string& fallback, PatchCacheLock& lock,
                    DownloadFolder& folder) {
    // When the cache can't be prepared, no lock or clean-up is tried and the folder goes to
    // `fallback`.
    if (!PreparePatchCache(cache, kPatchCacheMaxAge)) {
        return folder.Create(fallback);
    }
    if (lock.Take(cache)) {
        RemoveEarlierRunFolders(cache);
    } else {
        wxLogStatus("another updater uses the patch cache: its run folders stay");
    }
    // Beside the kept partial patches, so that a finished one moves into
    // the run's folder by a rename.
    return folder.Create(cache);
}

int RemoveVersionLeftovers() {
    const platform::RegKey key(platform::RegHive::kLocalMachine,
                               "SOFTWARE\\Hollowpeak\\Stonereach\\");
    // The folder comes from the installation's machine-wide registry key; the count is logged only
    // when something was removed.
    const int removed = platform::RemoveStaleTemporaries(key.FolderPath(), "Version");
    if (removed > 0) {
        wxLogStatus("%d left-over temporary file(s) of the installed version removed", removed);
    }
    return removed;
}

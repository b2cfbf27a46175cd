// What the updater clears and makes at its start, before its window: the
// left-overs of updaters that were killed (their run folders in the patch
// cache, the temporaries of the installed version) and this run's folder.
#pragma once

#include "updater/src/core/download_folder.h"
#include "updater/src/core/patch_cache.h"

#include <string>

// Prepares the patch cache `cache` (PreparePatchCache), takes `lock` and,
// when it got it (no other updater runs), removes the folders earlier runs
// left there; then makes this run's folder in the cache, or in `fallback`
// when the cache can't be had. False when no folder was made.
bool StartRunFolder(const std::string& cache, const std::string& fallback, PatchCacheLock& lock,
                    DownloadFolder& folder);

// Removes what a writer of the installed version killed mid-write left in
// the installation's machine-wide key ("Version.tmp.XXXXXX"). The count
// removed.
int RemoveVersionLeftovers();

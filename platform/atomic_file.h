// Crash-safe replacement of a whole file: the new contents go to a temporary
// file in the same folder, which is flushed to disk and then renamed over the
// target; the folder is flushed after the rename. A reader (or a crash at any
// moment) sees either the old file or the new one, never a mixture. A writer
// killed mid-write leaves its temporary file behind, which
// RemoveStaleTemporaries clears at the next start.
#pragma once

#include "platform/file.h"
#include "platform/path.h"

#include <cstddef>
#include <string>

namespace platform {

// Writes `size` bytes to `path` atomically with permission bits `mode`.
// The folder must exist. Returns false (and leaves the old file in place) on
// any failure; `error`, when given, receives a short reason, and errno holds
// the error of the call that failed (IsDiskFull of platform/file.h tells a full disk).
bool WriteFileAtomically(const Path& path, const void* data, std::size_t size, int mode = 0644,
                         std::string* error = nullptr);

// Reads a whole file; false when it can't be opened or read.
bool ReadWholeFile(const Path& path, std::string& out);

// Creates a folder and its missing parents, each with `mode` (folders that
// exist keep theirs); true when it exists afterwards.
bool MakeFolders(const Path& path, int mode);

// Removes what writers killed mid-write left beside `fileName` in `folder`:
// the regular files of this user named exactly as WriteFileAtomically names its
// temporary files ("<fileName>.tmp.<six letters or digits>") that no running
// writer holds. Links are never followed or removed, nothing else is touched.
// Returns how many were removed; a folder that can't be read counts as none.
int RemoveStaleTemporaries(const Path& folder, const std::string& fileName);

} // namespace platform

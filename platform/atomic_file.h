// Crash-safe replacement of a whole file: the new contents go to a temporary
// file in the same folder, which is flushed to disk and then renamed over the
// target; the folder is flushed after the rename. A reader (or a crash at any
// moment) sees either the old file or the new one, never a mixture. A writer
// killed mid-write leaves its temporary file behind, which
// RemoveStaleTemporaries clears at the next start.
#pragma once

#include <cstddef>
#include <string>

namespace platform {

// Writes `size` bytes to `path` atomically with permission bits `mode`.
// The folder must exist. Returns false (and leaves the old file in place) on
// any failure; `error`, when given, receives a short reason, and errno holds
// the error of the call that failed (IsDiskFull tells a full disk).
bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size,
                         int mode = 0644, std::string* error = nullptr);

// Whether a write's errno means that the disk, or the user's share of it,
// is full (ENOSPC, EDQUOT): the player can do something about that one.
bool IsDiskFull(int error);

// Reads a whole file; false when it can't be opened or read.
bool ReadWholeFile(const std::string& path, std::string& out);

// Creates a folder and its missing parents, each with `mode` (folders that
// exist keep theirs); true when it exists afterwards.
bool MakeFolders(const std::string& path, int mode);

// Removes what writers killed mid-write left beside `fileName` in `folder`:
// the regular files of this user named exactly as WriteFileAtomically names its
// temporary files ("<fileName>.tmp.<six letters or digits>") that no running
// writer holds. Links are never followed or removed, nothing else is touched.
// Returns how many were removed; a folder that can't be read counts as none.
int RemoveStaleTemporaries(const std::string& folder, const std::string& fileName);

} // namespace platform

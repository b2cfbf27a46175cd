// A folder held open, and every step below it that the save
// data archive needs: list it, look at an entry, enter or create a sub-folder,
// open a file for reading, create a new file. None of them follows a symbolic
// link, and each works relative to the open folder, so a link swapped in for a
// name after it was looked at is not followed either. Names are the file
// system's own bytes, never converted to text.
//
// Beside it, the few path steps that go with it: looking at a path, changing
// its permission bits, removing a file or an empty folder, flushing an entry,
// and making a fresh private folder.
#pragma once

#include "platform/file.h"
#include "platform/path.h"

#include <string>
#include <utility>
#include <vector>

namespace platform {

class FolderHandle {
public:
    enum class Enter { kOpened, kNotCreated, kNotAFolder };

    FolderHandle() = default;

    // `path` opened as a folder. A link as its last part is followed only when
    // `followLink` is set. Not open (errno tells why) when it is no folder.
    static FolderHandle Open(const Path& path, bool followLink);

    bool IsOpen() const { return m_folder.IsOpen(); }

    // The entry names in byte order, without "." and "..". False when the
    // folder can't be read to its end (`names` then holds what was read).
    bool List(std::vector<std::string>& names) const;
    // What `name` is; false, with errno, when it can't be looked at.
    bool Look(const std::string& name, EntryInfo& info) const;
    // Opens the sub-folder `name` into `child`; with `create`, a missing one is
    // made private first. kNotCreated (errno) when it can't be made,
    // kNotAFolder when the name is a link, a file or gone.
    Enter EnterFolder(const std::string& name, bool create, FolderHandle& child) const;
    // The plain file `name` opened for reading; not open (errno) for a link,
    // and not for anything else either, even one swapped in after the name was
    // looked at: a FIFO or a device gives EINVAL without the open waiting on it.
    File OpenFile(const std::string& name) const;
    // A new private file (0600) for writing. Never replaces an entry, a link
    // included: not open with errno EEXIST when the name is taken.
    File CreateFile(const std::string& name) const;
    // Flushes the folder's entries to disk.
    bool Sync() const;
    // Takes the folder's advisory lock, held until the handle closes, without
    // waiting: false (errno) when another holder has it.
    bool TryLock() const;

private:
    explicit FolderHandle(File folder) : m_folder(std::move(folder)) {}
    int Handle() const;

    File m_folder;
};

// What `path` is, without following a link as its last part unless
// `followLink` is set; false (errno) when nothing is there.
bool LookAt(const Path& path, EntryInfo& info, bool followLink = false);
// Sets the permission bits of `path` (following a link).
bool SetPermissions(const Path& path, int mode);
// Creates the one folder `path` with `mode`; true when it was made or a
// folder, file or link of that name is there already.
bool MakeFolder(const Path& path, int mode);
// Removes the file or link `path`; false (errno) when it can't be.
bool RemoveFile(const Path& path);
// Removes the empty folder `path`; false (errno) when it can't be.
bool RemoveEmptyFolder(const Path& path);
// Flushes the file or folder `path` (never through a link) to disk, where it
// can be opened.
void SyncPath(const Path& path);
// Creates a new private folder whose name is `pattern` with its last six
// characters "XXXXXX" made unique, and writes the name back into `pattern`.
// False (errno) when none can be made.
bool MakeUniqueFolder(Path& pattern);

} // namespace platform

// A folder held open by its descriptor, and every step below it that the save
// data archive needs: list it, look at an entry, enter or create a sub-folder,
// open a file for reading, create a new file. None of them follows a symbolic
// link, and each works relative to the open folder, so a link swapped in for a
// name after it was looked at is not followed either. Names are the file
// system's own bytes, never converted to text.
//
// Beside it, the few file and path steps that go with it: reading and writing
// a descriptor whole, finishing a written file, looking at a path without
// following a link, flushing an entry, and making a fresh private folder.
#pragma once

#include "platform/posix/scoped_fd.h"

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <string>
#include <vector>

namespace platform {

enum class EntryKind { kFile, kFolder, kLink, kOther };

// What an entry is, the link itself for a link.
struct EntryInfo {
    EntryKind kind = EntryKind::kOther;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    // What the entry is, in words for a log line ("a FIFO", "a symbolic link").
    const char* what = "something else";
};

class FolderHandle {
public:
    enum class Enter { kOpened, kNotCreated, kNotAFolder };

    FolderHandle() = default;

    // `path` opened as a folder. A link as its last part is followed only when
    // `followLink` is set. Not open (errno tells why) when it is no folder.
    static FolderHandle Open(const std::string& path, bool followLink);

    bool IsOpen() const { return m_fd.IsOpen(); }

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
    ScopedFd OpenFile(const std::string& name) const;
    // A new private file (0600) for writing. Never replaces an entry, a link
    // included: not open with errno EEXIST when the name is taken.
    ScopedFd CreateFile(const std::string& name) const;
    // Flushes the folder's entries to disk.
    bool Sync() const;

private:
    explicit FolderHandle(int fd) : m_fd(fd) {}

    ScopedFd m_fd;
};

// Reads up to `size` bytes, retrying an interrupted read: the count read, 0 at
// the end, -1 (errno) on an error.
long ReadSome(int fd, char* buffer, std::size_t size);
// Writes all `size` bytes; false (errno) when that can't be done.
bool WriteAll(int fd, const char* data, std::size_t size);
// Gives a written file `modified` as its access and modification time and
// flushes it to disk; false (errno) on a failure.
bool FinishFile(int fd, std::time_t modified);

// What `path` is, without following a link as its last part; false when
// nothing is there.
bool LookAt(const std::string& path, EntryInfo& info);
// Flushes the file or folder `path` (never through a link) to disk, where it
// can be opened.
void SyncPath(const std::string& path);
// Creates a new private folder whose name is `pattern` with its last six
// characters "XXXXXX" made unique, and writes the name back into `pattern`.
// False (errno) when none can be made.
bool MakeUniqueFolder(std::string& pattern);

} // namespace platform

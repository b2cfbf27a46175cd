// An open file, owned by one object and closed when that object goes: the
// file-level steps the programs take on their own files (logs, downloads,
// keys, unpacked save data) without naming the system's descriptors. Movable,
// never copied. Every failing step leaves the system's reason in errno.
#pragma once

#include "platform/path.h"

#include <cstddef>
#include <cstdint>
#include <ctime>

namespace platform {

enum class EntryKind { kFile, kFolder, kLink, kOther };

// What a file or a folder entry is, the link itself for a link.
struct EntryInfo {
    EntryKind kind = EntryKind::kOther;
    std::uint64_t size = 0;
    std::time_t modified = 0;
    // The permission bits (0777 and the set-id and sticky bits).
    int permissions = 0;
    // Whether it belongs to the user this program runs as.
    bool mine = false;
    // What the entry is, in words for a log line ("a FIFO", "a symbolic link").
    const char* what = "something else";
};

class File {
public:
    File() = default;
    ~File();
    File(File&& other) noexcept;
    File& operator=(File&& other) noexcept;
    File(const File&) = delete;
    File& operator=(const File&) = delete;

    // `path` for reading, following a link. The open never waits on what it
    // finds (a FIFO): look at the file before reading it.
    static File OpenForReading(const Path& path);
    // `path` for appending, created with `mode` when missing; never through a
    // link as its last part (errno ELOOP) and never waiting on a FIFO.
    static File OpenForAppending(const Path& path, int mode);
    // `path` for reading and writing from its start, created with `mode` when
    // missing; never through a link as its last part.
    static File OpenForUpdating(const Path& path, int mode);
    // A new file at `path` for writing, `mode` (less the process's mask) from
    // the start; not open (errno EEXIST) when the name is taken.
    static File CreateNew(const Path& path, int mode);
    // A new private file (0600) for reading and writing whose name is
    // `pattern` with its last six characters "XXXXXX" made unique; the name
    // is written back into `pattern`.
    static File CreateUnique(Path& pattern);

    bool IsOpen() const { return m_handle >= 0; }
    // Closes the file; false (errno) when the close reports an error (data
    // may be lost). Closing a file that isn't open does nothing.
    bool Close();

    // What the open file is.
    bool Look(EntryInfo& info) const;

    // Reads up to `size` bytes at the position, retrying an interrupted read:
    // the count read, 0 at the end, -1 (errno) on an error.
    long ReadSome(char* buffer, std::size_t size) const;
    // Reads up to `size` bytes at `offset` without moving the position,
    // retrying an interrupted read: the count read, 0 at the end, -1 (errno)
    // on an error.
    long ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const;
    // Writes `size` bytes at the position, retrying an interrupted write: the
    // count written (0: no room), -1 (errno) on an error.
    long WriteSome(const char* data, std::size_t size) const;
    // Writes all `size` bytes; false (errno) when that can't be done.
    bool WriteAll(const char* data, std::size_t size) const;
    // Moves the position to `offset`, or to the end.
    bool Seek(std::uint64_t offset) const;
    bool SeekToEnd() const;
    // Cuts the file to `size` bytes.
    bool Truncate(std::uint64_t size) const;
    // Sets the permission bits, whatever the process's mask.
    bool SetPermissions(int mode) const;
    // Gives the file `modified` as its access and modification time.
    bool SetModified(std::time_t modified) const;
    // Starts writing the file's data to disk without waiting for it; a file
    // system that can't is flushed by Sync all the same.
    void StartWriteBack() const;
    // Flushes the file (data and entry) to disk.
    bool Sync() const;
    // Makes this file share `source`'s data (copy-on-write) where the file
    // system can; false when it can't, and the data must be copied.
    bool CloneFrom(const File& source) const;
    // A second, independent handle to the same open file (same position).
    File Duplicate() const;

private:
    // The back end's own door to the handle (platform/<back end>/file_access.h).
    friend class FileAccess;
    explicit File(int handle) : m_handle(handle) {}

    int m_handle = -1;
};

// Whether a write's errno means that the disk, or the user's share of it,
// is full (ENOSPC, EDQUOT): the player can do something about that one.
bool IsDiskFull(int error);

} // namespace platform

/*
 * Wraps a POSIX file descriptor in a move-only File that closes it on destruction, with -1 meaning
 * no file. Every open, create and duplicate asks for close-on-exec, so descriptors do not pass to
 * spawned programs. The read and write calls retry on EINTR and return the byte count, or -1 with
 * errno set.
 */
#include "platform/file.h"

#include "platform/posix/entry_info.h"
#include "platform/posix/file_access.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <utility>

namespace platform {

File::~File() {
    Close();
}

// The moved-from File is left at -1, so its destructor closes nothing.
File::File(File&& other) noexcept : m_handle(std::exchange(other.m_handle, -1)) {}

File& File::operator=(File&& other) noexcept {
    // Self-move is skipped, since Close would otherwise shut the descriptor being kept.
    if (this != &other) {
        Close();
        m_handle = std::exchange(other.m_handle, -1);
    }
    return *this;
}

File File::OpenForReading(const Path& path) {
    // O_NONBLOCK keeps the open of a FIFO from waiting for a writer.
    return FileAccess::Adopt(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
}

File File::OpenForAppending(const Path& path, int mode) {
    // O_NOFOLLOW: a link planted at the path would make us append to a file of
    // someone else's choice. O_NONBLOCK: a planted FIFO must not hold us up.
    return FileAccess::Adopt(
        ::open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC,
               static_cast<mode_t>(mode)));
}

File File::OpenForUpdating(const Path& path, int mode) {
    return FileAccess::Adopt(
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, static_cast<mode_t>(mode)));
}

File File::CreateNew(const Path& path, int mode) {
    return File(
        ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, static_cast<mode_t>(mode)));
}

File File::CreateUnique(Path& pattern) {
    std::string name = pattern.native();
    // mkstemp makes the file 0600 and never reuses an existing name.
    File file = FileAccess::Adopt(::mkostemp(name.data(), O_CLOEXEC));
    if (file.IsOpen()) {
        pattern = name;
    }
    return file;
}

bool File::Close() {
    if (m_handle < 0) {
        return true;
    }
    // The handle becomes -1 before close, so a failed close is never retried on the same number.
    return ::close(std::exchange(m_handle, -1)) == 0;
}

bool File::Look(EntryInfo& info) const {
    struct stat st {};
    if (::fstat(m_handle, &st) != 0) {
        return false;
    }
    info = InfoOf(st);
    return true;
}

long File::ReadSome(char* buffer, std::size_t size) const {
    for (;;) {
        const ssize_t got = ::read(m_handle, buffer, size);
        // A zero from read means end of file and is returned as is.
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

long File::ReadAt(std::uint64_t offset, char* buffer, std::size_t size) const {
    for (;;) {
        const ssize_t got = ::pread(m_handle, buffer, size, static_cast<off_t>(offset));
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

long File::WriteSome(const char* data, std::size_t size) const {
    for (;;) {
        const ssize_t put = ::write(m_handle, data, size);
        if (put >= 0 || errno != EINTR) {
            return static_cast<long>(put);
        }
    }
}

bool File::WriteAll(const char* data, std::size_t size) const {
    while (size > 0) {
        const long put = WriteSome(data, size);
        // Both zero and an error fail, since a write that takes nothing would loop forever.
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool File::Seek(std::uint64_t offset) const {
    // Succeeds only when the resulting offset equals the one asked for.
    return ::lseek(m_handle, static_cast<off_t>(offset), SEEK_SET) == static_cast<off_t>(offset);
}

bool File::SeekToEnd() const {
    return ::lseek(m_handle, 0, SEEK_END) >= 0;
}

bool File::Truncate(std::uint64_t size) const {
    return ::ftruncate(m_handle, static_cast<off_t>(size)) == 0;
}

bool File::SetPermissions(int mode) const {
    return ::fchmod(m_handle, static_cast<mode_t>(mode)) == 0;
}

bool File::SetModified(std::time_t modified) const {
    // Whole seconds only; the access and modification times both get this value.
    const timespec when = {modified, 0};
    const timespec times[2] = {when, when};
    return ::futimens(m_handle, times) == 0;
}

// Starts write-out of the whole file (length 0 means up to its end) without waiting, and ignores
// the result.
void File::StartWriteBack() const {
    ::sync_file_range(m_handle, 0, 0, SYNC_FILE_RANGE_WRITE);
}

bool File::Sync() const {
    return ::fsync(m_handle) == 0;
}

bool File::CloneFrom(const File& source) const {
    // Shares the source's data blocks where the file system supports FICLONE; elsewhere the ioctl
    // fails and false is returned.
    return ::ioctl(m_handle, FICLONE, source.m_handle) == 0;
}

File File::Duplicate() const {
    return FileAccess::Adopt(::fcntl(m_handle, F_DUPFD_CLOEXEC, 0));
}

bool IsDiskFull(int error) {
    // Out of space, or over the user's disk quota.
    return error == ENOSPC || error == EDQUOT;
}

} // namespace platform

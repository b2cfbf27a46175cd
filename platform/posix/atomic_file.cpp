#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// A temporary file is the target's name, this infix and mkstemp's six
// characters from [A-Za-z0-9].
const char kTemporaryInfix[] = ".tmp.";
const std::size_t kTemporarySuffixLength = 6;

bool IsTemporaryOf(const std::string& entry, const std::string& fileName) {
    const std::string prefix = fileName + kTemporaryInfix;
    if (entry.size() != prefix.size() + kTemporarySuffixLength ||
        entry.compare(0, prefix.size(), prefix) != 0) {
        return false;
    }
    for (std::size_t i = prefix.size(); i < entry.size(); ++i) {
        const char c = entry[i];
        if (!((c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

// Removes `name` below `dirFd` when it is a regular file of ours that no live
// writer holds: writers keep their temporary file locked until the rename, and
// the lock dies with a killed writer.
bool RemoveIfStale(int dirFd, const char* name) {
    const int fd = ::openat(dirFd, name, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        return false; // a link (O_NOFOLLOW), gone, or not ours to read
    }
    struct stat st {};
    const bool stale = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                       ::flock(fd, LOCK_EX | LOCK_NB) == 0;
    // The name is removed while the lock is held, so a writer can't take the
    // file over in between; unlinkat never follows a link either way.
    const bool removed = stale && ::unlinkat(dirFd, name, 0) == 0;
    ::close(fd);
    return removed;
}

std::string FolderOf(const std::string& path) {
    const std::string::size_type slash = path.find_last_of('/');
    if (slash == std::string::npos) {
        return ".";
    }
    if (slash == 0) {
        return "/";
    }
    return path.substr(0, slash);
}

// Reports `failedErrno` (the failed call's errno, taken before anything else
// could change it) as the reason and leaves it in errno for the caller.
bool Fail(std::string* error, int failedErrno, const char* what, const std::string& subject) {
    if (error) {
        *error = std::string(what) + " " + subject + ": " + std::strerror(failedErrno);
    }
    errno = failedErrno;
    return false;
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t n = ::write(fd, data, size);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            return false;
        }
        data += n;
        size -= static_cast<std::size_t>(n);
    }
    return true;
}

// Creates and locks a temporary file beside `path`; the lock is held until the
// file is closed, so RemoveStaleTemporaries leaves it alone. A cleaner may
// remove the new file between its creation and the lock: then its name is
// gone (no links left) and another one is made.
int CreateLockedTemporary(const std::string& path, std::string& name) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        name = path + kTemporaryInfix + std::string(kTemporarySuffixLength, 'X');
        const int fd = ::mkostemp(&name[0], O_CLOEXEC);
        if (fd < 0) {
            return -1;
        }
        struct stat st {};
        const bool locked = ::flock(fd, LOCK_EX) == 0 && ::fstat(fd, &st) == 0;
        if (locked && st.st_nlink > 0) {
            return fd;
        }
        const int savedErrno = locked ? ENOENT : errno;
        ::close(fd);
        errno = savedErrno;
    }
    return -1;
}

} // namespace

bool WriteFileAtomically(const Path& file, const void* data, std::size_t size, int mode,
                         std::string* error) {
    const std::string& path = file.native();
    std::string tmpl;
    const int fd = CreateLockedTemporary(path, tmpl);
    if (fd < 0) {
        return Fail(error, errno, "create", tmpl);
    }
    const bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 &&
                         WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    if (!written) {
        const int writeErrno = errno;
        ::unlink(tmpl.c_str());
        ::close(fd);
        return Fail(error, writeErrno, "write", tmpl);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(tmpl.c_str());
        ::close(fd);
        return Fail(error, renameErrno, "rename to", path);
    }
    ::close(fd);
    // The rename itself must reach the disk too, or a power cut could bring
    // back the old directory entry (or none) after the caller was told "done".
    const int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool ReadWholeFile(const Path& path, std::string& out) {
    const int fd = ::open(path.c_str(), O_RDONLY);
    if (fd < 0) {
        return false;
    }
    std::string data;
    char chunk[8192];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            if (errno == EINTR) {
                continue;
            }
            ::close(fd);
            return false;
        }
        if (n == 0) {
            break;
        }
        data.append(chunk, static_cast<std::size_t>(n));
    }
    ::close(fd);
    out.swap(data);
    return true;
}

bool MakeFolders(const Path& folder, int mode) {
    const std::string& path = folder.native();
    if (path.empty()) {
        return false;
    }
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        pos = path.find('/', pos + 1);
        const std::string part = path.substr(0, pos);
        if (!part.empty() && ::mkdir(part.c_str(), static_cast<mode_t>(mode)) != 0 &&
            errno != EEXIST) {
            return false;
        }
    }
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

int RemoveStaleTemporaries(const Path& folder, const std::string& fileName) {
    if (fileName.empty() || fileName.find('/') != std::string::npos) {
        return 0;
    }
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return 0;
    }
    int removed = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (IsTemporaryOf(entry->d_name, fileName) && RemoveIfStale(::dirfd(dir), entry->d_name)) {
            ++removed;
        }
    }
    ::closedir(dir);
    return removed;
}

} // namespace platform

/*
 * Implements the atomic write with POSIX calls. mkstemp makes a uniquely named temporary file,
 * which is chmodded, written in full, fsynced, closed and renamed over the target, and then the
 * folder is fsynced. Reading loops over read() into a local string that is swapped into the output
 * only on success. MakeFolders creates each prefix of the path in turn.
 */
#include "platform/atomic_file.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

// Gives the folder for the directory fsync: "a/b/f" gives "a/b", "/f" gives "/", and a bare "f"
// gives ".".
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

bool Fail(std::string* error, const std::string& what) {
    if (error) {
        *error = what + ": " + std::strerror(errno);
    }
    return false;
}

// write() may store fewer bytes than asked or be interrupted by a signal, so this loops until all
// bytes are written and retries on EINTR.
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

}  // namespace

bool WriteFileAtomically(const std::string& path, const void* data, std::size_t size, int mode,
                         std::string* error) {
    std::string tmpl = path + ".tmp.XXXXXX";
    const int fd = ::mkstemp(tmpl.data());
    if (fd < 0) {
        return Fail(error, "create " + tmpl);
    }
    const bool written = ::fchmod(fd, static_cast<mode_t>(mode)) == 0 &&
                         WriteAll(fd, static_cast<const char*>(data), size) && ::fsync(fd) == 0;
    // close() and unlink() can change errno, so the failing call's error is saved for Fail.
    const int savedErrno = errno;
    ::close(fd);
    if (!written) {
        ::unlink(tmpl.c_str());
        errno = savedErrno;
        return Fail(error, "write " + tmpl);
    }
    if (::rename(tmpl.c_str(), path.c_str()) != 0) {
        const int renameErrno = errno;
        ::unlink(tmpl.c_str());
        errno = renameErrno;
        return Fail(error, "rename to " + path);
    }
    // The rename itself must reach the disk too, or a power cut could bring
    // back the old directory entry (or none) after the caller was told "done".
    const int dirFd = ::open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY);
    // A folder that can't be opened isn't reported, because the file is already in place.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::close(dirFd);
    }
    return true;
}

bool ReadWholeFile(const std::string& path, std::string& out) {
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
    // On failure, out keeps its old contents.
    out.swap(data);
    return true;
}

bool MakeFolders(const std::string& path, int mode) {
    if (path.empty()) {
        return false;
    }
    std::string::size_type pos = 0;
    while (pos != std::string::npos) {
        // Starting at pos+1 skips a leading slash: "/a/b" tries "/a" and then "/a/b", since npos
        // makes substr take the whole path.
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

}  // namespace platform

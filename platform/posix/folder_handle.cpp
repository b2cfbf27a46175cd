#include "platform/folder_handle.h"

#include "platform/folder_tree.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

EntryInfo InfoOf(const struct stat& st) {
    EntryInfo info;
    info.kind = S_ISREG(st.st_mode)   ? EntryKind::kFile
                : S_ISDIR(st.st_mode) ? EntryKind::kFolder
                : S_ISLNK(st.st_mode) ? EntryKind::kLink
                                      : EntryKind::kOther;
    info.what = S_ISREG(st.st_mode)                          ? "a file"
                : S_ISDIR(st.st_mode)                        ? "a folder"
                : S_ISLNK(st.st_mode)                        ? "a symbolic link"
                : S_ISFIFO(st.st_mode)                       ? "a FIFO"
                : S_ISSOCK(st.st_mode)                       ? "a socket"
                : S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode) ? "a device"
                                                             : "something else";
    info.size = static_cast<std::uint64_t>(st.st_size);
    info.modified = st.st_mtime;
    return info;
}

} // namespace

FolderHandle FolderHandle::Open(const std::string& path, bool followLink) {
    return FolderHandle(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW)));
}

bool FolderHandle::List(std::vector<std::string>& names) const {
    // The listing reads through a descriptor of its own, so this one keeps
    // its position and stays open.
    const int listFd = ::dup(m_fd.Get());
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (dir == nullptr) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
            names.emplace_back(entry->d_name);
        }
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    std::sort(names.begin(), names.end()); // the same folder always lists the same way
    return complete;
}

bool FolderHandle::Look(const std::string& name, EntryInfo& info) const {
    struct stat st {};
    if (::fstatat(m_fd.Get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    info = InfoOf(st);
    return true;
}

FolderHandle::Enter FolderHandle::EnterFolder(const std::string& name, bool create,
                                              FolderHandle& child) const {
    if (create && ::mkdirat(m_fd.Get(), name.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        return Enter::kNotCreated;
    }
    child = FolderHandle(
        ::openat(m_fd.Get(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
    return child.IsOpen() ? Enter::kOpened : Enter::kNotAFolder;
}

ScopedFd FolderHandle::OpenFile(const std::string& name) const {
    // Non-blocking, so that a FIFO put in the file's place after it was
    // looked at can't hold the open; blocking again once it is known to be a
    // plain file.
    ScopedFd file(
        ::openat(m_fd.Get(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    if (file.IsOpen() && (::fstat(file.Get(), &st) != 0 || !S_ISREG(st.st_mode))) {
        errno = EINVAL;
        return ScopedFd();
    }
    if (file.IsOpen()) {
        ::fcntl(file.Get(), F_SETFL, ::fcntl(file.Get(), F_GETFL) & ~O_NONBLOCK);
    }
    return file;
}

ScopedFd FolderHandle::CreateFile(const std::string& name) const {
    return ScopedFd(::openat(m_fd.Get(), name.c_str(),
                             O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool FolderHandle::Sync() const {
    return ::fsync(m_fd.Get()) == 0;
}

long ReadSome(int fd, char* buffer, std::size_t size) {
    for (;;) {
        const ssize_t got = ::read(fd, buffer, size);
        if (got >= 0 || errno != EINTR) {
            return static_cast<long>(got);
        }
    }
}

bool WriteAll(int fd, const char* data, std::size_t size) {
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR) {
            continue;
        }
        if (put <= 0) {
            return false;
        }
        data += put;
        size -= static_cast<std::size_t>(put);
    }
    return true;
}

bool FinishFile(int fd, std::time_t modified) {
    const timespec when = {modified, 0};
    const timespec times[2] = {when, when};
    return ::futimens(fd, times) == 0 && ::fsync(fd) == 0;
}

bool LookAt(const std::string& path, EntryInfo& info) {
    struct stat st {};
    if (::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    info = InfoOf(st);
    return true;
}

void SyncPath(const std::string& path) {
    const ScopedFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (fd.IsOpen()) {
        ::fsync(fd.Get());
    }
}

bool MakeUniqueFolder(std::string& pattern) {
    return ::mkdtemp(&pattern[0]) != nullptr; // mode 0700
}

} // namespace platform

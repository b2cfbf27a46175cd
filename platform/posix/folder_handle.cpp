/*
 * Implements folder handles on POSIX descriptors, plus a few helpers that work on whole paths. A
 * FolderHandle keeps a folder's descriptor in a File, and listing, looking, entering, opening and
 * creating all resolve names relative to that descriptor with the *at calls, so a walk stays in
 * the folder it opened even if its path changes. Entering, opening and creating refuse to follow a
 * final link.
 */
#include "platform/folder_handle.h"

#include "platform/folder_tree.h"
#include "platform/posix/entry_info.h"
#include "platform/posix/file_access.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

int FolderHandle::Handle() const {
    return FileAccess::Handle(m_folder);
}

// With followLink false, O_NOFOLLOW makes the open fail when the last part of the path is a link.
FolderHandle FolderHandle::Open(const Path& path, bool followLink) {
    return FolderHandle(FileAccess::Adopt(
        ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | (followLink ? 0 : O_NOFOLLOW))));
}

bool FolderHandle::List(std::vector<std::string>& names) const {
    // The listing reads through a descriptor of its own, so this one keeps
    // its position and stays open.
    const int listFd = ::dup(Handle());
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (dir == nullptr) {
        if (listFd >= 0) {
            ::close(listFd);
        }
        return false;
    }
    // readdir returns null both at the end and on an error; errno, zeroed first, tells the two
    // apart.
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
    // Stats the entry itself (AT_SYMLINK_NOFOLLOW), so a link is described as a link, not as what
    // it points to.
    struct stat st {};
    if (::fstatat(Handle(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        return false;
    }
    info = InfoOf(st);
    return true;
}

FolderHandle::Enter FolderHandle::EnterFolder(const std::string& name, bool create,
                                              FolderHandle& child) const {
    // An existing entry of that name is accepted here; the openat below then gives kOpened for a
    // real folder and kNotAFolder on any failure, a link to a folder included.
    if (create && ::mkdirat(Handle(), name.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        return Enter::kNotCreated;
    }
    child = FolderHandle(FileAccess::Adopt(
        ::openat(Handle(), name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC)));
    return child.IsOpen() ? Enter::kOpened : Enter::kNotAFolder;
}

File FolderHandle::OpenFile(const std::string& name) const {
    // Non-blocking, so that a FIFO put in the file's place after it was
    // looked at can't hold the open; blocking again once it is known to be a
    // plain file.
    File file = FileAccess::Adopt(
        ::openat(Handle(), name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC | O_NONBLOCK));
    struct stat st {};
    // Anything that is not a regular file is refused with errno set to EINVAL, so the caller's
    // message has a reason.
    if (file.IsOpen() && (::fstat(FileAccess::Handle(file), &st) != 0 || !S_ISREG(st.st_mode))) {
        errno = EINVAL;
        return File();
    }
    if (file.IsOpen()) {
        ::fcntl(FileAccess::Handle(file), F_SETFL,
                ::fcntl(FileAccess::Handle(file), F_GETFL) & ~O_NONBLOCK);
    }
    return file;
}

File FolderHandle::CreateFile(const std::string& name) const {
    // O_EXCL makes the call fail when the name already exists, so an existing file or link is
    // never written through; new files get mode 0600 before the umask.
    return FileAccess::Adopt(::openat(Handle(), name.c_str(),
                                      O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
}

bool FolderHandle::Sync() const {
    return ::fsync(Handle()) == 0;
}

// Exclusive and non-blocking: returns false at once instead of waiting when another holder has the
// lock.
bool FolderHandle::TryLock() const {
    return ::flock(Handle(), LOCK_EX | LOCK_NB) == 0;
}

bool LookAt(const Path& path, EntryInfo& info, bool followLink) {
    struct stat st {};
    if ((followLink ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) {
        return false;
    }
    info = InfoOf(st);
    return true;
}

bool SetPermissions(const Path& path, int mode) {
    return ::chmod(path.c_str(), static_cast<mode_t>(mode)) == 0;
}

bool MakeFolder(const Path& path, int mode) {
    // An existing entry counts as success, whatever kind of entry it is.
    return ::mkdir(path.c_str(), static_cast<mode_t>(mode)) == 0 || errno == EEXIST;
}

bool RemoveFile(const Path& path) {
    return ::unlink(path.c_str()) == 0;
}

bool RemoveEmptyFolder(const Path& path) {
    return ::rmdir(path.c_str()) == 0;
}

void SyncPath(const Path& path) {
    // Nothing is reported: a path that can't be opened, a link among them, is simply not synced.
    const File file = FileAccess::Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    if (file.IsOpen()) {
        file.Sync();
    }
}

// `pattern` must end in the six X characters that mkdtemp replaces; on success it is rewritten
// with the name that was made.
bool MakeUniqueFolder(Path& pattern) {
    std::string name = pattern.native();
    if (::mkdtemp(name.data()) == nullptr) { // mode 0700
        return false;
    }
    pattern = name;
    return true;
}

} // namespace platform

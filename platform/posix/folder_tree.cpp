#include "platform/folder_tree.h"

#include "platform/atomic_file.h"

#include <cerrno>
#include <climits>
#include <dirent.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// Below the named folders everything works on the file system's own byte
// strings: entry names are never converted to text, so a name in any encoding
// is copied and deleted like any other.

namespace platform {
namespace {

std::string Join(const std::string& folder, const std::string& name) {
    return folder == "/" ? folder + name : folder + "/" + name;
}

bool IsFolder(const std::string& path) { // follows a link
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) { // a dangling link exists too
    struct stat st {};
    return ::lstat(path.c_str(), &st) == 0;
}

// The entry names of a folder, without "." and "..". False when the folder
// can't be read.
bool ListFolder(const std::string& folder, std::vector<std::string>& names) {
    DIR* dir = ::opendir(folder.c_str());
    if (!dir) {
        return false;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..") {
            names.push_back(name);
        }
        errno = 0;
    }
    const bool complete = errno == 0;
    ::closedir(dir);
    return complete;
}

// A regular file is replaced atomically: a destination that is a link is
// replaced by the file, never written through.
bool CopyFile(const std::string& src, const std::string& dst, mode_t mode, bool overwrite) {
    if (!overwrite && Exists(dst)) {
        return true;
    }
    std::string data;
    return ReadWholeFile(src, data) &&
           WriteFileAtomically(dst, data.data(), data.size(), static_cast<int>(mode & 0777));
}

bool CopyLink(const std::string& src, const std::string& dst, bool overwrite) {
    struct stat st {};
    if (::lstat(dst.c_str(), &st) == 0) {
        if (!overwrite) {
            return true;
        }
        if (S_ISDIR(st.st_mode) || ::unlink(dst.c_str()) != 0) {
            return false;
        }
    }
    std::vector<char> target(PATH_MAX + 1);
    const ssize_t n = ::readlink(src.c_str(), target.data(), target.size());
    if (n < 0 || static_cast<std::size_t>(n) >= target.size()) {
        return false;
    }
    return ::symlink(std::string(target.data(), static_cast<std::size_t>(n)).c_str(),
                     dst.c_str()) == 0;
}

// `src` is a folder (the named source may be a link to one; below it only real
// folders are entered). `dst` is created when missing; below the named
// destination an existing entry must be a real folder, not a link to one.
bool CopyTree(const std::string& src, const std::string& dst, bool overwrite, bool named) {
    struct stat st {};
    if (::lstat(dst.c_str(), &st) != 0) {
        if (!MakeFolders(dst, kPrivateFolderMode)) {
            return false;
        }
    } else if (!(named ? IsFolder(dst) : S_ISDIR(st.st_mode))) {
        return false;
    }

    std::vector<std::string> names;
    if (!ListFolder(src, names)) {
        return false;
    }
    for (const std::string& name : names) {
        const std::string from = Join(src, name);
        const std::string to = Join(dst, name);
        struct stat entry {};
        if (::lstat(from.c_str(), &entry) != 0) {
            continue; // gone since the listing
        }
        bool copied = true;
        if (S_ISDIR(entry.st_mode)) {
            copied = CopyTree(from, to, overwrite, false);
        } else if (S_ISLNK(entry.st_mode)) {
            copied = CopyLink(from, to, overwrite);
        } else if (S_ISREG(entry.st_mode)) {
            copied = CopyFile(from, to, entry.st_mode, overwrite);
        }
        // A sub-folder's failure counts as well: callers delete the source once
        // the copy reports success, so a partial copy must not look complete.
        if (!copied) {
            return false;
        }
    }
    return true;
}

// `folder` is a real folder (not a link).
bool DeleteTree(const std::string& folder) {
    std::vector<std::string> names;
    ListFolder(folder, names); // an unreadable folder fails at rmdir below
    for (const std::string& name : names) {
        const std::string path = Join(folder, name);
        struct stat entry {};
        if (::lstat(path.c_str(), &entry) != 0) {
            continue;
        }
        if (S_ISDIR(entry.st_mode)) {
            DeleteTree(path); // a leftover makes our rmdir fail, which is reported
        } else if (::unlink(path.c_str()) != 0) {
            return false;
        }
    }
    return ::rmdir(folder.c_str()) == 0;
}

} // namespace

void MakeParentFolders(const Path& path) {
    const std::string& bytes = path.native();
    const std::string::size_type slash = bytes.find_last_of('/');
    if (slash == std::string::npos || slash == 0) {
        return; // no folder part, or the root
    }
    const std::string folder = bytes.substr(0, slash);
    if (!IsFolder(folder)) {
        MakeFolders(folder, kPrivateFolderMode);
    }
}

bool CopyFolder(const Path& source, const Path& destination, bool overwrite) {
    const std::string src = WithoutTrailingSeparators(source).native();
    const std::string dst = WithoutTrailingSeparators(destination).native();
    if (src.empty() || dst.empty() || !IsFolder(src)) {
        return false;
    }
    return CopyTree(src, dst, overwrite, true);
}

bool DeleteFolder(const Path& folder) {
    const std::string path = WithoutTrailingSeparators(folder).native();
    struct stat st {};
    if (path.empty() || ::lstat(path.c_str(), &st) != 0) {
        return false;
    }
    if (S_ISLNK(st.st_mode)) {
        // A link to a folder stands for the folder: remove the link, keep what
        // it points to.
        return IsFolder(path) && ::unlink(path.c_str()) == 0;
    }
    return S_ISDIR(st.st_mode) && DeleteTree(path);
}

Path WithoutTrailingSeparators(const Path& path) {
    std::string bytes = path.native();
    while (bytes.size() > 1 && bytes.back() == '/') {
        bytes.pop_back();
    }
    return bytes;
}

} // namespace platform

// What a stat(2) result tells of an entry, in the interfaces' terms.
#pragma once

#include "platform/file.h"

#include <sys/stat.h>
#include <unistd.h>

namespace platform {

// Only regular files, folders and links get their own kind. FIFOs, sockets and devices all share
// kOther and differ only in the `what` text.
inline EntryInfo InfoOf(const struct stat& st) {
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
    // Keeps the permission bits plus setuid, setgid and sticky, and drops the file-type bits.
    info.permissions = static_cast<int>(st.st_mode & 07777);
    // Compared with the effective user id, the one the process acts as.
    info.mine = st.st_uid == ::geteuid();
    return info;
}

} // namespace platform

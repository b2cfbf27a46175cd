/*
 * Reports the bytes an unprivileged caller may still use on the file system holding `folder`, as
 * available blocks times fragment size, or false when statvfs fails.
 */
#include "platform/free_space.h"

#include <sys/statvfs.h>

namespace platform {

bool FreeSpace(const Path& folder, std::uint64_t& bytes) {
    struct statvfs info {};
    if (::statvfs(folder.c_str(), &info) != 0) {
        return false;
    }
    bytes = static_cast<std::uint64_t>(info.f_bavail) * static_cast<std::uint64_t>(info.f_frsize);
    return true;
}

} // namespace platform

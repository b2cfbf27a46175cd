/*
 * Answers write questions with access(2), which checks the real user and groups.
 */
#include "platform/write_access.h"

#include <string>
#include <unistd.h>

namespace platform {

bool MayWriteIn(const Path& folder) {
    return ::access(folder.c_str(), W_OK) == 0;
}

bool MayWriteInOrCreate(const Path& folder) {
    std::string existing = folder.native();
    // Cuts the last part until something exists; for "/a/b/c" with only "/a" present, "/a"
    // decides. A name without a slash, or only "/x" left, gives false.
    while (::access(existing.c_str(), F_OK) != 0) {
        const size_t slash = existing.rfind('/');
        if (slash == std::string::npos || slash == 0) {
            return false;
        }
        existing.resize(slash);
    }
    return ::access(existing.c_str(), W_OK) == 0;
}

} // namespace platform

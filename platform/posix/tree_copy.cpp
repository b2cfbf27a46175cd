/*
 * Copies a folder tree so that it can survive a crash. CopyTreeDurably refuses anything but a real
 * folder, then CopyBelow works down the tree recursively. For each folder it makes a new folder,
 * copies links as links and regular files with their bits, and gives the owner write permission.
 * Each file is flushed as soon as it is copied, and each folder only after all of its entries. The
 * first failure stops the walk and leaves a message in `why`.
 */
#include "platform/tree_copy.h"

#include "platform/posix/file_access.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <system_error>

namespace fs = std::filesystem;

namespace platform {
namespace {

// Always returns false, so a caller can fill `why` and return in one statement, giving a message
// such as "can't copy /a/f: " followed by the system's text.
bool Fail(std::string& why, const std::string& what, const fs::path& path,
          const std::error_code& error) {
    why = what + " " + path.string() + ": " + error.message();
    return false;
}

// The entry's own bits, plus the owner's write bit.
void MakeOwnersToChange(const fs::path& path, std::error_code& error) {
    // symlink_status reads the entry itself and never a link's target; for example, 0555 becomes
    // 0755.
    const fs::perms bits = fs::symlink_status(path, error).permissions();
    if (!error) {
        fs::permissions(path, bits | fs::perms::owner_write, error);
    }
}

bool CopyBelow(const fs::path& source, const fs::path& destination, std::string& why) {
    std::error_code error;
    // This form copies the source folder's attributes, its permission bits among them, onto the
    // new folder.
    fs::create_directory(destination, source, error);
    if (error) {
        return Fail(why, "can't make the folder", destination, error);
    }
    MakeOwnersToChange(destination, error);
    // The loop stops as soon as building or advancing the iterator sets `error`; the check after
    // the loop reports that failure. Entries come in no promised order.
    for (fs::directory_iterator it(source, error), end; !error && it != end; it.increment(error)) {
        const fs::path from = it->path();
        const fs::path to = destination / from.filename();
        // Links are not followed here, so a link to a folder is copied as a link rather than
        // descended into.
        const fs::file_status status = it->symlink_status(error);
        if (error) {
            return Fail(why, "can't read", from, error);
        }
        if (fs::is_symlink(status)) {
            fs::copy_symlink(from, to, error);
            if (error) {
                return Fail(why, "can't copy the link", from, error);
            }
        } else if (fs::is_directory(status)) {
            if (!CopyBelow(from, to, why)) {
                return false;
            }
        } else if (fs::is_regular_file(status)) {
            fs::copy_file(from, to, error);
            if (!error) {
                MakeOwnersToChange(to, error);
            }
            if (error) {
                return Fail(why, "can't copy", from, error);
            }
            if (!FlushToDisk(to)) {
                why = "can't flush " + to.string() + ": " + std::strerror(errno);
                return false;
            }
        }
    }
    if (error) {
        return Fail(why, "can't read the folder", source, error);
    }
    // The folder is flushed after everything in it, so its names reach the disk after the files
    // they name.
    if (!FlushToDisk(destination)) {
        why = "can't flush " + destination.string() + ": " + std::strerror(errno);
        return false;
    }
    return true;
}

} // namespace

bool CopyTreeDurably(const Path& source, const Path& destination, std::string& why) {
    std::error_code error;
    // symlink_status also makes a link to a folder, or a missing source (whose error is set
    // aside), read as "no folder".
    if (!fs::is_directory(fs::symlink_status(source, error))) {
        why = "no folder " + source.string();
        return false;
    }
    return CopyBelow(source, destination, why);
}

bool FlushToDisk(const Path& path) {
    // Read-only is enough to open a folder as well as a file; O_NOFOLLOW makes a link at `path`
    // fail to open instead of flushing its target.
    const File file = FileAccess::Adopt(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW));
    return file.IsOpen() && file.Sync();
}

} // namespace platform

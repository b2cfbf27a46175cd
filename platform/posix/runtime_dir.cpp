/*
 * Picks the per-user runtime folder: the configured one, or one under XDG_RUNTIME_DIR, or one in
 * /tmp named with the user id. It creates the folder and accepts it only if it is a real folder
 * owned by this user, tightening its mode to 0700 when needed.
 */
#include "platform/runtime_dir.h"

#include "platform/config.h"

#include <cerrno>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {
namespace {

std::string DefaultFolder() {
    const char* xdg = std::getenv("XDG_RUNTIME_DIR");
    // A relative or empty XDG_RUNTIME_DIR is ignored.
    if (xdg && *xdg == '/') {
        return std::string(xdg) + "/stonereach";
    }
    return "/tmp/stonereach-" + std::to_string(::getuid());
}

bool Refuse(std::string* error, const std::string& reason) {
    if (error) {
        *error = reason;
    }
    return false;
}

} // namespace

bool GetRuntimeFolder(std::string& folder, std::string* error) {
    const std::string configured = CurrentConfig().runtimeFolder;
    const std::string path = configured.empty() ? DefaultFolder() : configured;
    // EEXIST is accepted because the checks below decide whether an existing path can be used.
    if (::mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
        return Refuse(error, "cannot create the runtime folder " + path);
    }
    struct stat st {};
    // lstat does not follow a symbolic link, so a link put in the folder's place fails the S_ISDIR
    // test.
    if (::lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) {
        return Refuse(error, path + " is not a folder");
    }
    if (st.st_uid != ::getuid()) {
        return Refuse(error, path + " belongs to another user");
    }
    // Our own folder that others may enter: close it rather than refuse it.
    if ((st.st_mode & 077) != 0 && ::chmod(path.c_str(), 0700) != 0) {
        return Refuse(error, path + " is open to other users");
    }
    folder = path;
    return true;
}

} // namespace platform

/*
 * Makes a downloaded patch executable by its owner only, starts it through posix_spawn with its
 * own path as the only argument and the updater's environment, then blocks until it ends. Only a
 * failure to chmod or spawn returns false.
 */
#include "updater/src/core/patch_runner.h"

#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <wx/log.h>

extern char** environ;

bool RunPatchProgram(const std::string& path) {
    // The download left it 0600; the folder is ours alone, so 0700 lets only
    // us run it.
    if (::chmod(path.c_str(), 0700) != 0) {
        wxLogStatus("patch \"%s\" not runnable: %s", path, std::strerror(errno));
        return false;
    }
    pid_t pid = 0;
    char* argv[] = {const_cast<char*>(path.c_str()), nullptr};
    // posix_spawn returns its error number instead of setting errno, so that number goes to
    // strerror.
    const int error = ::posix_spawn(&pid, path.c_str(), nullptr, nullptr, argv, environ);
    if (error != 0) {
        wxLogStatus("patch \"%s\" not started: %s", path, std::strerror(error));
        return false;
    }
    int status = 0;
    // A wait interrupted by a signal is retried. The status is logged as waitpid's raw value, not
    // decoded.
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    wxLogStatus("patch \"%s\" ended: status %d", path, status);
    return true;
}

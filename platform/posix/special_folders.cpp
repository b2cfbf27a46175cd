#include "platform/special_folders.h"

#include "platform/config.h"

#include <cstdlib>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

// A user-dirs.dirs file is a few lines; anything longer is not one we trust.
constexpr std::streamsize kMaxUserDirsBytes = 64 * 1024;

std::string WithoutTrailingSlashes(std::string path) {
    while (path.size() > 1 && path.back() == '/') {
        path.pop_back();
    }
    return path;
}

std::string HomeFolder() {
    const char* home = std::getenv("HOME");
    if (home && home[0] == '/') {
        return WithoutTrailingSlashes(home);
    }
    std::vector<char> buffer(16384);
    passwd entry{};
    passwd* found = nullptr;
    if (::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found &&
        found->pw_dir && found->pw_dir[0] == '/') {
        return WithoutTrailingSlashes(found->pw_dir);
    }
    return "/";
}

// $<variable> when it holds an absolute path, else the home folder followed by
// `fallback`, as the XDG base directory rules say.
std::string XdgFolder(const char* variable, const char* fallback) {
    const char* value = std::getenv(variable);
    if (value && value[0] == '/') {
        return WithoutTrailingSlashes(value);
    }
    const std::string home = HomeFolder();
    return (home == "/" ? std::string() : home) + fallback;
}

std::string ReadUserDirs(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::string();
    }
    std::string text(static_cast<std::size_t>(kMaxUserDirsBytes), '\0');
    in.read(&text[0], kMaxUserDirsBytes);
    text.resize(static_cast<std::size_t>(in.gcount()));
    return text;
}

std::string PicturesFolder() {
    const std::string home = HomeFolder();
    const std::string configured =
        PicturesFolderFromUserDirs(
            ReadUserDirs(GetSpecialFolder(SpecialFolder::kConfiguration).native() +
                         "/user-dirs.dirs"),
            home)
            .native();
    if (!configured.empty()) {
        return configured;
    }
    return (home == "/" ? std::string() : home) + "/Pictures";
}

} // namespace

Path PicturesFolderFromUserDirs(const std::string& userDirsText, const Path& home) {
    // The file is written for a shell to source: NAME="$HOME/path" or
    // NAME="/absolute/path", one per line, '#' starts a comment, a backslash
    // takes the next character literally. Other forms are ignored, as the
    // system's own reader does.
    const std::string name = "XDG_PICTURES_DIR=\"";
    std::istringstream lines(userDirsText);
    std::string line;
    std::string result;
    while (std::getline(lines, line)) {
        const std::string::size_type start = line.find_first_not_of(" \t");
        if (start == std::string::npos || line.compare(start, name.size(), name) != 0) {
            continue;
        }
        std::string value;
        bool closed = false;
        for (std::size_t i = start + name.size(); i < line.size(); ++i) {
            if (line[i] == '\\' && i + 1 < line.size()) {
                value += line[++i];
            } else if (line[i] == '"') {
                closed = true;
                break;
            } else {
                value += line[i];
            }
        }
        if (!closed) {
            continue;
        }
        if (value.compare(0, 5, "$HOME") == 0 && (value.size() == 5 || value[5] == '/')) {
            result = WithoutTrailingSlashes(home.native() + value.substr(5));
        } else if (!value.empty() && value[0] == '/') {
            result = WithoutTrailingSlashes(value);
        }
        // A later line wins, as it would for the shell.
    }
    return result;
}

Path GetSpecialFolder(SpecialFolder which) {
    switch (which) {
    case SpecialFolder::kUserData:
        return XdgFolder("XDG_DATA_HOME", "/.local/share");
    case SpecialFolder::kLocalData:
        return XdgFolder("XDG_STATE_HOME", "/.local/state");
    case SpecialFolder::kConfiguration:
        return XdgFolder("XDG_CONFIG_HOME", "/.config");
    case SpecialFolder::kCache:
        return XdgFolder("XDG_CACHE_HOME", "/.cache");
    case SpecialFolder::kPictures:
        return PicturesFolder();
    }
    return XdgFolder("XDG_DATA_HOME", "/.local/share");
}

Path GetAppFolder(SpecialFolder which) {
    const std::string base = GetSpecialFolder(which).native();
    return (base == "/" ? std::string() : base) + "/" + CurrentConfig().appFolder;
}

} // namespace platform

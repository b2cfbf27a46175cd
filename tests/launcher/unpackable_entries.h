// Entries a save folder may hold that the upload must refuse to pack: a link
// (out of the folder, inside it, dangling), a FIFO and a socket. Shared by the
// archive's and the flow's tests so both look at the same cases.
#pragma once

#include <functional>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace sr_test {

struct UnpackableEntry {
    const char* name;
    const char* file;                            // its name in the save folder
    std::function<int(const std::string&)> make; // makes it at a path; 0 when made
    const char* why;                             // what the pack's reason says of it
};

// `outsideFile` is a file outside the save folder for a link to point to.
inline std::vector<UnpackableEntry> UnpackableEntries(const std::string& outsideFile) {
    return {
        {"link out of the folder", "link",
         [outsideFile](const std::string& path) {
             return ::symlink(outsideFile.c_str(), path.c_str());
         },
         "is a symbolic link"},
        {"link inside the folder", "inner",
         [](const std::string& path) { return ::symlink("../g00.sav", path.c_str()); },
         "is a symbolic link"},
        {"dangling link", "dangling",
         [](const std::string& path) { return ::symlink("nowhere", path.c_str()); },
         "is a symbolic link"},
        {"FIFO", "pipe", [](const std::string& path) { return ::mkfifo(path.c_str(), 0600); },
         "is a FIFO"},
        {"socket", "sock",
         [](const std::string& path) { return ::mknod(path.c_str(), S_IFSOCK | 0600, 0); },
         "is a socket"},
    };
}

} // namespace sr_test

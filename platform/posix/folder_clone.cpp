#include "platform/folder_clone.h"

#include "platform/folder_handle.h"
#include "platform/folder_tree.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform {
namespace {

std::string Error() {
    return std::strerror(errno);
}

bool CopyData(int from, int to, std::uint64_t& copied) {
    std::vector<char> chunk(256 * 1024);
    for (;;) {
        const long got = ReadSome(from, chunk.data(), chunk.size());
        if (got <= 0) {
            return got == 0;
        }
        if (!WriteAll(to, chunk.data(), static_cast<std::size_t>(got))) {
            return false;
        }
        copied += static_cast<std::uint64_t>(got);
    }
}

bool CloneBelow(const FolderHandle& from, const FolderHandle& to, const std::string& shown,
                std::string& why, CloneCounts& counts) {
    std::vector<std::string> names;
    if (!from.List(names)) {
        why = "\"" + shown + "\" can't be listed";
        return false;
    }
    for (const std::string& name : names) {
        const std::string path = shown + "/" + name;
        EntryInfo info;
        if (!from.Look(name, info)) {
            why = "\"" + path + "\": " + Error();
            return false;
        }
        if (info.kind == EntryKind::kFolder) {
            FolderHandle source, target;
            if (from.EnterFolder(name, false, source) != FolderHandle::Enter::kOpened ||
                to.EnterFolder(name, true, target) != FolderHandle::Enter::kOpened ||
                !CloneBelow(source, target, path, why, counts)) {
                if (why.empty()) {
                    why = "\"" + path + "\": " + Error();
                }
                return false;
            }
        } else if (info.kind == EntryKind::kFile) {
            const ScopedFd source = from.OpenFile(name);
            const ScopedFd target = source.IsOpen() ? to.CreateFile(name) : ScopedFd();
            if (!target.IsOpen()) {
                why = "\"" + path + "\": " + Error();
                return false;
            }
            if (::ioctl(target.Get(), FICLONE, source.Get()) == 0) {
                counts.clonedBytes += info.size;
            } else if (!CopyData(source.Get(), target.Get(), counts.copiedBytes)) {
                why = "\"" + path + "\": " + Error();
                return false;
            }
            if (!FinishFile(target.Get(), info.modified)) {
                why = "\"" + path + "\": " + Error();
                return false;
            }
            ++counts.files;
        }
    }
    return true;
}

} // namespace

bool CloneFolderTree(const std::string& source, const std::string& destination, std::string& why,
                     CloneCounts* counts) {
    CloneCounts ignored;
    const FolderHandle from = FolderHandle::Open(source, false);
    if (!from.IsOpen()) {
        why = "\"" + source + "\" can't be opened: " + Error();
        return false;
    }
    if (::mkdir(destination.c_str(), kPrivateFolderMode) != 0 && errno != EEXIST) {
        why = "\"" + destination + "\" can't be made: " + Error();
        return false;
    }
    const FolderHandle to = FolderHandle::Open(destination, false);
    if (!to.IsOpen()) {
        why = "\"" + destination + "\" can't be opened: " + Error();
        return false;
    }
    return CloneBelow(from, to, source, why, counts ? *counts : ignored);
}

} // namespace platform

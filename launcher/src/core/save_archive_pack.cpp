/*
 * Packs a save folder into a zip archive held in memory. PackSaveFolder opens the folder and puts
 * a zip stream with ISO 8859-1 entry names over a memory stream. A Packer then walks the tree
 * depth first, in sorted name order, with `parts` as the stack of path components of the current
 * entry. Only regular files and folders are stored; anything else is logged and skipped. The first
 * failure stops the walk and leaves a reason, and the caller's buffer is filled only when both the
 * walk and the closing of the zip succeed.
 */
#include "launcher/src/core/save_archive.h"

#include "common/settings.h"
#include "launcher/src/core/save_archive_names.h"
#include "platform/scoped_fd.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

// Gives the short text used in log lines; a value outside the enumeration falls through to
// "unknown".
const char* SaveArchiveResultName(SaveArchiveResult result) {
    switch (result) {
    case SaveArchiveResult::kOk:
        return "ok";
    case SaveArchiveResult::kUnreadable:
        return "unreadable";
    case SaveArchiveResult::kNameNotInCodePage:
        return "name not in the code page";
    case SaveArchiveResult::kUnsafeName:
        return "unsafe name";
    case SaveArchiveResult::kTooLarge:
        return "too large";
    case SaveArchiveResult::kTooManyEntries:
        return "too many entries";
    case SaveArchiveResult::kDamaged:
        return "damaged";
    case SaveArchiveResult::kWriteFailed:
        return "write failed";
    case SaveArchiveResult::kSwapFailed:
        return "swap failed";
    }
    return "unknown";
}

// Reads the caps from the shared settings, bytes first and entries second, in the field order of
// SaveArchiveLimits.
SaveArchiveLimits SaveArchiveLimits::FromSettings() {
    const sr::Settings& settings = sr::Settings::Get();
    return {settings.saveArchiveMaxBytes, settings.saveArchiveMaxEntries};
}

namespace {

// Walks one folder of the save folder and writes its entries; `parts` is the
// folder's relative path. Reads everything relative to the open folder
// (openat with O_NOFOLLOW), so a link swapped in during the walk isn't
// followed either.
class Packer {
public:
    // Holds a reference to the zip stream only; the caller keeps the stream alive and closes it.
    explicit Packer(wxZipOutputStream& zip) : zip_(zip) {}

    // Each name is pushed onto `parts`, packed, then popped, so `parts` names the current entry
    // throughout; PackOne recurses back here for subfolders, and the first result other than kOk
    // ends the whole walk.
    SaveArchiveResult PackFolder(int folderFd, std::vector<wxString>& parts) {
        std::vector<std::string> names;
        if (!ListNames(folderFd, names)) {
            return Fail(SaveArchiveResult::kUnreadable, parts, "can't be listed");
        }
        for (const std::string& name : names) {
            parts.push_back(wxString(name.c_str(), *wxConvFileName));
            // A name the file-name converter can't turn into text comes out empty, which is
            // reported as kNameNotInCodePage.
            if (parts.back().empty()) {
                reason_ = "a file name in the save folder can't be read as text";
                return SaveArchiveResult::kNameNotInCodePage;
            }
            const SaveArchiveResult result = PackOne(folderFd, name, parts);
            parts.pop_back();
            if (result != SaveArchiveResult::kOk) {
                return result;
            }
        }
        return SaveArchiveResult::kOk;
    }

    const std::string& Reason() const { return reason_; }

private:
    static bool ListNames(int folderFd, std::vector<std::string>& names) {
        // fdopendir takes over the descriptor it is given and closedir closes it, so it gets a
        // duplicate and `folderFd` stays open for the fstatat and openat calls on the listed
        // names.
        const int listFd = ::dup(folderFd);
        DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
        if (dir == nullptr) {
            if (listFd >= 0) {
                ::close(listFd);
            }
            return false;
        }
        // readdir returns null both at the end and on an error; only a changed errno tells them
        // apart.
        errno = 0;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0) {
                names.emplace_back(entry->d_name);
            }
        }
        const bool ok = errno == 0;
        ::closedir(dir);
        std::sort(names.begin(), names.end()); // the same folder always packs the same way
        return ok;
    }

    // Packs one entry: stats it without following links, skips anything other than a file or
    // folder, builds its archive name, opens it, then either adds a folder entry and recurses or
    // adds a deflated file entry and copies the file in 64 KiB chunks.
    SaveArchiveResult PackOne(int folderFd, const std::string& name, std::vector<wxString>& parts) {
        struct stat st {};
        // AT_SYMLINK_NOFOLLOW stats a link itself, so a symbolic link is seen as a link and
        // skipped below rather than packed as its target.
        if (::fstatat(folderFd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            return Fail(SaveArchiveResult::kUnreadable, parts, std::strerror(errno));
        }
        // Sockets, pipes, devices and links are skipped with a status line and the walk goes on.
        if (!S_ISDIR(st.st_mode) && !S_ISREG(st.st_mode)) {
            wxLogStatus("save archive: skipped \"%s\", not a plain file or folder%s", Shown(parts),
                        S_ISLNK(st.st_mode) ? " (a symbolic link)" : "");
            return SaveArchiveResult::kOk;
        }
        const bool isFolder = S_ISDIR(st.st_mode);
        std::string ansi;
        // The name is built from the whole path; a failure ends the walk with the reason
        // EntryNameFromParts gives.
        const SaveArchiveResult named = EntryNameFromParts(parts, isFolder, ansi, reason_);
        if (named != SaveArchiveResult::kOk) {
            return named;
        }
        // O_NOFOLLOW makes the open fail if the name became a link after the fstatat, and
        // O_DIRECTORY does the same if a folder became something else; ScopedFd closes the
        // descriptor on every return.
        const platform::ScopedFd fd(
            ::openat(folderFd, name.c_str(),
                     O_RDONLY | O_NOFOLLOW | O_CLOEXEC | (isFolder ? O_DIRECTORY : 0)));
        if (!fd.IsOpen()) {
            return Fail(SaveArchiveResult::kUnreadable, parts, std::strerror(errno));
        }
        // ISO 8859-1 carries the code-page bytes through the stream unchanged.
        const wxString entryName(ansi.data(), wxConvISO8859_1, ansi.size());
        const wxDateTime when(static_cast<time_t>(st.st_mtime));
        if (isFolder) {
            zip_.PutNextDirEntry(entryName, when);
            return PackFolder(fd.Get(), parts);
        }
        // The size recorded in the entry is the one from the stat.
        auto* entry = new wxZipEntry(entryName, when, st.st_size);
        entry->SetMethod(wxZIP_METHOD_DEFLATE);
        if (!zip_.PutNextEntry(entry)) {
            return Fail(SaveArchiveResult::kUnreadable, parts, "the archive refused it");
        }
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            const ssize_t got = ::read(fd.Get(), chunk.data(), chunk.size());
            // A read interrupted by a signal is simply retried.
            if (got < 0 && errno == EINTR) {
                continue;
            }
            if (got < 0) {
                return Fail(SaveArchiveResult::kUnreadable, parts, std::strerror(errno));
            }
            if (got == 0) {
                return SaveArchiveResult::kOk;
            }
            zip_.Write(chunk.data(), static_cast<std::size_t>(got));
        }
    }

    // Joins the components with "/", e.g. {"a", "b", "c"} gives "a/b/c"; an empty stack gives an
    // empty string.
    static wxString Shown(const std::vector<wxString>& parts) {
        wxString joined;
        for (const wxString& part : parts) {
            joined += joined.empty() ? part : "/" + part;
        }
        return joined;
    }

    SaveArchiveResult Fail(SaveArchiveResult result, const std::vector<wxString>& parts,
                           const std::string& why) {
        // The reason reads like "\"a/b\": Permission denied", with the path in UTF-8.
        reason_ = "\"" + std::string(Shown(parts).utf8_str()) + "\": " + why;
        return result;
    }

    wxZipOutputStream& zip_;
    std::string reason_;
};

} // namespace

SaveArchiveResult PackSaveFolder(const wxString& saveFolder, wxMemoryBuffer& archive,
                                 std::string& reason) {
    // The root is opened by its path; the O_NOFOLLOW checks apply to the entries below it.
    const platform::ScopedFd root(::open(saveFolder.fn_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (!root.IsOpen()) {
        reason = "the save folder can't be opened: " + std::string(std::strerror(errno));
        return SaveArchiveResult::kUnreadable;
    }
    wxMemoryOutputStream memory;
    SaveArchiveResult result = SaveArchiveResult::kOk;
    {
        // Level -1 asks for the default compression; ISO 8859-1 names let the code-page bytes of
        // each entry name pass through unchanged.
        wxZipOutputStream zip(memory, -1, wxConvISO8859_1);
        Packer packer(zip);
        std::vector<wxString> parts;
        result = packer.PackFolder(root.Get(), parts);
        reason = packer.Reason();
        // Close finishes the archive; its failure counts only when the walk succeeded, so the
        // walk's own reason isn't overwritten.
        if (!zip.Close() && result == SaveArchiveResult::kOk) {
            reason = "the archive couldn't be completed";
            result = SaveArchiveResult::kUnreadable;
        }
    }
    // On failure `archive` is left untouched.
    if (result != SaveArchiveResult::kOk) {
        return result;
    }
    const std::size_t length = memory.GetLength();
    // The buffer is sized to exactly the stream's length before the bytes are copied in.
    archive.SetBufSize(length);
    memory.CopyTo(archive.GetWriteBuf(length), length);
    archive.UngetWriteBuf(length);
    return SaveArchiveResult::kOk;
}

#include "launcher/src/core/savedata/save_archive.h"

#include "common/settings.h"
#include "launcher/src/core/savedata/buffer_output_stream.h"
#include "launcher/src/core/savedata/save_archive_names.h"
#include "platform/folder_walker.h"

#include <cerrno>
#include <cstring>
#include <vector>
#include <wx/log.h>
#include <wx/zipstrm.h>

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
    case SaveArchiveResult::kDiskFull:
        return "disk full";
    case SaveArchiveResult::kSwapFailed:
        return "swap failed";
    case SaveArchiveResult::kCancelled:
        return "cancelled";
    }
    return "unknown";
}

SaveArchiveLimits SaveArchiveLimits::FromSettings() {
    const sr::Settings& settings = sr::Settings::Get();
    return {settings.saveArchiveMaxBytes, settings.saveArchiveMaxEntries};
}

namespace {

// Writes an entry for every plain file that the walk reports (a link or a
// special file ends the pack);
// `parts_` follows the walk as text, one part per level.
class Packer : public platform::FolderVisitor {
public:
    explicit Packer(wxZipOutputStream& zip) : zip_(zip) {}

    SaveArchiveResult Result() const { return result_; }
    const std::string& Reason() const { return reason_; }

    // The archive holds files only: a folder is named by the files below it,
    // and an empty one is not carried.
    bool OnFolder(const std::vector<std::string>& path, const platform::EntryInfo&) override {
        return Follow(path);
    }

    bool OnFile(const std::vector<std::string>& path, const platform::EntryInfo& info,
                const platform::File& file) override {
        std::string ansi;
        if (!Name(path, ansi)) {
            return false;
        }
        auto* entry =
            new wxZipEntry(EntryName(ansi), wxDateTime(static_cast<time_t>(info.modified)),
                           static_cast<wxFileOffset>(info.size));
        entry->SetMethod(wxZIP_METHOD_DEFLATE);
        if (!zip_.PutNextEntry(entry)) {
            return Fail(SaveArchiveResult::kUnreadable, "the archive refused it");
        }
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            const long got = file.ReadSome(chunk.data(), chunk.size());
            if (got < 0) {
                return Fail(SaveArchiveResult::kUnreadable, std::strerror(errno));
            }
            if (got == 0) {
                return true;
            }
            zip_.Write(chunk.data(), static_cast<std::size_t>(got));
        }
    }

    // A save that leaves a file out is not a save: a link or a special file
    // fails the pack, naming the entry, rather than being left out quietly.
    bool OnOther(const std::vector<std::string>& path, const platform::EntryInfo& info) override {
        if (Follow(path)) {
            Fail(SaveArchiveResult::kUnreadable,
                 std::string("is ") + info.what + ", not a plain file or folder");
        }
        return false;
    }

    void OnError(const std::vector<std::string>& path, const std::string& why) override {
        if (Follow(path)) {
            Fail(SaveArchiveResult::kUnreadable, why);
        }
    }

private:
    // Brings `parts_` to the walk's `path`; false (kNameNotInCodePage) when
    // the entry's own name can't be read as text.
    bool Follow(const std::vector<std::string>& path) {
        parts_.resize(path.size() - (path.empty() ? 0 : 1));
        if (path.empty()) {
            return true;
        }
        parts_.push_back(wxString(path.back().c_str(), *wxConvFileName));
        if (parts_.back().empty()) {
            result_ = SaveArchiveResult::kNameNotInCodePage;
            reason_ = "a file name in the save folder can't be read as text";
            return false;
        }
        return true;
    }

    bool Name(const std::vector<std::string>& path, std::string& ansi) {
        if (!Follow(path)) {
            return false;
        }
        result_ = EntryNameFromParts(parts_, ansi, reason_);
        return result_ == SaveArchiveResult::kOk;
    }

    // ISO 8859-1 carries the code-page bytes through the stream unchanged.
    static wxString EntryName(const std::string& ansi) {
        return wxString(ansi.data(), wxConvISO8859_1, ansi.size());
    }

    wxString Shown() const {
        wxString joined;
        for (const wxString& part : parts_) {
            joined += joined.empty() ? part : "/" + part;
        }
        return joined;
    }

    bool Fail(SaveArchiveResult result, const std::string& why) {
        result_ = result;
        reason_ = "\"" + std::string(Shown().utf8_str()) + "\": " + why;
        return false;
    }

    wxZipOutputStream& zip_;
    std::vector<wxString> parts_;
    SaveArchiveResult result_ = SaveArchiveResult::kOk;
    std::string reason_;
};

} // namespace

SaveArchiveResult PackSaveFolder(const wxString& saveFolder, wxMemoryBuffer& archive,
                                 std::string& reason) {
    const platform::FolderHandle root =
        platform::FolderHandle::Open(platform::PathFromWx(saveFolder), true);
    if (!root.IsOpen()) {
        reason = "the save folder can't be opened: " + std::string(std::strerror(errno));
        return SaveArchiveResult::kUnreadable;
    }
    // Written in place; handed over (shared, not copied) only when whole.
    wxMemoryBuffer written;
    BufferOutputStream out(written);
    SaveArchiveResult result = SaveArchiveResult::kOk;
    {
        wxZipOutputStream zip(out, -1, wxConvISO8859_1);
        Packer packer(zip);
        platform::WalkFolder(root, packer);
        result = packer.Result();
        reason = packer.Reason();
        if (!zip.Close() && result == SaveArchiveResult::kOk) {
            reason = "the archive couldn't be completed";
            result = SaveArchiveResult::kUnreadable;
        }
    }
    if (result != SaveArchiveResult::kOk) {
        return result;
    }
    archive = written;
    return SaveArchiveResult::kOk;
}

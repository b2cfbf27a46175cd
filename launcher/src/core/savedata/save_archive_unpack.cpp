#include "launcher/src/core/savedata/save_archive.h"

#include "launcher/src/core/savedata/save_archive_names.h"
#include "launcher/src/core/savedata/save_folder_swap.h"
#include "launcher/src/core/user_folders.h"
#include "platform/atomic_file.h"
#include "platform/folder_handle.h"
#include "platform/folder_tree.h"
#include "platform/folder_walker.h"

#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace {

constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
constexpr std::size_t kEndRecordSize = 22;
constexpr std::size_t kMaxCommentSize = 0xffff;

// A write that failed with `error`: a full disk is told apart, since the
// player can make room, while the archive itself is fine.
SaveArchiveResult WriteFailure(int error) {
    return platform::IsDiskFull(error) ? SaveArchiveResult::kDiskFull
                                       : SaveArchiveResult::kWriteFailed;
}

std::uint32_t Le(const unsigned char* at, int bytes) {
    std::uint32_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = value << 8 | at[i];
    }
    return value;
}

// Gives a written file its modification time and starts writing it back.
// The flush that makes it durable comes later (MakeDurable), once for every
// file: by then most of the data is on its way, and a slow disk's writes
// overlap the inflating of the entries that follow.
bool FinishWrittenFile(const platform::File& file, std::time_t modified) {
    if (!file.SetModified(modified)) {
        return false;
    }
    // A file system that can't start the write-back early has its data
    // flushed by MakeDurable all the same.
    file.StartWriteBack();
    return true;
}

// Flushes every file below a folder, one after the other, stopping at the
// first that fails.
class FileFlusher : public platform::FolderVisitor {
public:
    const std::string& Why() const { return why_; }
    int Error() const { return error_; }

    bool OnFolder(const std::vector<std::string>&, const platform::EntryInfo&) override {
        return true;
    }
    bool OnFile(const std::vector<std::string>& path, const platform::EntryInfo&,
                const platform::File& file) override {
        if (!file.Sync()) {
            error_ = errno;
            OnError(path, std::strerror(error_));
            return false;
        }
        return true;
    }
    bool OnOther(const std::vector<std::string>&, const platform::EntryInfo&) override {
        return true; // never made by the unpack
    }
    void OnError(const std::vector<std::string>& path, const std::string& why) override {
        std::string shown;
        for (const std::string& part : path) {
            shown += (shown.empty() ? "" : "/") + part;
        }
        why_ = "\"" + shown + "\" can't be flushed to disk: " + why;
    }

private:
    std::string why_;
    int error_ = 0;
};

// Makes an unpacked folder durable before it is swapped in: each file, then
// each folder (whose entries would otherwise be published before they are on
// disk). kWriteFailed or kDiskFull, with `why`, when a file can't be flushed.
SaveArchiveResult MakeDurable(const platform::FolderHandle& root, const platform::Path& path,
                              std::string& why) {
    FileFlusher flusher;
    if (!platform::WalkFolder(root, flusher)) {
        why = flusher.Why();
        return WriteFailure(flusher.Error());
    }
    platform::SyncFolderTree(path);
    return SaveArchiveResult::kOk;
}

// Writes the entries of an archive below an open, empty folder, counting
// entries and inflated bytes against the caps as it goes. Every file is
// created anew (O_EXCL) and every folder on the way is opened without
// following links, so no entry writes anywhere but below the folder. Nothing
// but plain files and folders is ever created: an entry stored as a symbolic
// link (which the stream reports as a plain file) becomes a file holding the
// link's text, and an entry below it is refused as going through a file.
class Unpacker {
public:
    Unpacker(const unsigned char* data, std::size_t size, const platform::FolderHandle& root,
             const SaveArchiveLimits& limits, const sr::CancelFlag& cancel)
        : data_(data), size_(size), root_(root), limits_(limits), cancel_(cancel) {}

    SaveArchiveResult Run(std::string& why) {
        std::uint32_t recorded = 0;
        if (!FindEndRecord(recorded)) {
            why = "no central directory: the archive is truncated or not an archive";
            return SaveArchiveResult::kDamaged;
        }
        wxMemoryInputStream memory(data_, size_);
        wxZipInputStream zip(memory, wxConvISO8859_1);
        std::uint32_t entries = 0;
        std::unique_ptr<wxZipEntry> entry;
        while (entry.reset(zip.GetNextEntry()), entry) {
            if (cancel_.IsSet()) {
                why = "the download was given up";
                return SaveArchiveResult::kCancelled;
            }
            if (++entries > limits_.maxEntries) {
                why = "more than " + std::to_string(limits_.maxEntries) + " entries";
                return SaveArchiveResult::kTooManyEntries;
            }
            std::string entryWhy;
            const SaveArchiveResult result = WriteEntry(*entry, zip, entryWhy);
            if (result == SaveArchiveResult::kUnsafeName) {
                // The entry alone is left out: it goes to a fresh folder, so
                // nothing of it can have reached anywhere else.
                skipped_.push_back(entryWhy);
            } else if (result != SaveArchiveResult::kOk) {
                why = entryWhy;
                return result;
            }
        }
        // 0xffff: the count is in the ZIP64 record, which the stream checks.
        if (zip.GetLastError() != wxSTREAM_EOF || (recorded != 0xffff && recorded != entries)) {
            why = "the archive ends early or its directory doesn't match its entries";
            return SaveArchiveResult::kDamaged;
        }
        return SaveArchiveResult::kOk;
    }

    // Why each entry that was left out was unsafe, in archive order.
    const std::vector<std::string>& Skipped() const { return skipped_; }
    // How many files were written (folders not counted).
    std::uint32_t FilesWritten() const { return files_; }

private:
    bool FindEndRecord(std::uint32_t& entries) const {
        if (size_ < kEndRecordSize) {
            return false;
        }
        const std::size_t lowest =
            size_ > kEndRecordSize + kMaxCommentSize ? size_ - kEndRecordSize - kMaxCommentSize : 0;
        for (std::size_t at = size_ - kEndRecordSize + 1; at-- > lowest;) {
            if (Le(data_ + at, 4) == kEndRecordSignature) {
                entries = Le(data_ + at + 10, 2);
                return true;
            }
        }
        return false;
    }

    bool RawName(const wxZipEntry& entry, std::string& name) const {
        return RawEntryName(data_, size_, entry.GetOffset(), name);
    }

    SaveArchiveResult WriteEntry(const wxZipEntry& entry, wxZipInputStream& zip, std::string& why) {
        std::string raw;
        if (!RawName(entry, raw)) {
            why = "an entry's local header is missing";
            return SaveArchiveResult::kDamaged;
        }
        std::vector<wxString> parts;
        bool isFolder = false;
        const SaveArchiveResult named = EntryPartsFromAnsi(raw, parts, isFolder, why);
        if (named != SaveArchiveResult::kOk) {
            return named;
        }
        const std::string shown =
            "entry \"" + std::string(entry.GetInternalName().utf8_str()) + "\"";
        const std::size_t folderParts = isFolder ? parts.size() : parts.size() - 1;
        platform::FolderHandle opened;
        const platform::FolderHandle* folder = &root_;
        if (folderParts > 0) {
            if (!OpenFolder(parts, folderParts, shown, opened, why)) {
                return failure_;
            }
            folder = &opened;
        }
        if (isFolder) {
            return SaveArchiveResult::kOk;
        }
        const platform::File file = folder->CreateFile(std::string(parts.back().fn_str()));
        if (!file.IsOpen()) {
            const int error = errno;
            why = shown + (error == EEXIST ? " comes twice or replaces a link"
                                           : ": " + std::string(std::strerror(error)));
            return error == EEXIST ? SaveArchiveResult::kUnsafeName : WriteFailure(error);
        }
        const SaveArchiveResult copied = CopyData(zip, file, shown, why);
        if (copied != SaveArchiveResult::kOk) {
            return copied;
        }
        if (!FinishWrittenFile(file, static_cast<std::time_t>(entry.GetDateTime().GetTicks()))) {
            why = shown + ": " + std::strerror(errno);
            return SaveArchiveResult::kWriteFailed;
        }
        ++files_;
        return SaveArchiveResult::kOk;
    }

    // Inflates the current entry into `file`. The stream checks the CRC and the
    // size when it reaches the entry's end and reports a mismatch as an error.
    SaveArchiveResult CopyData(wxZipInputStream& zip, const platform::File& file,
                               const std::string& shown, std::string& why) {
        std::vector<char> chunk(64 * 1024);
        for (;;) {
            zip.Read(chunk.data(), chunk.size());
            const std::size_t got = zip.LastRead();
            total_ += got;
            if (total_ > limits_.maxBytes) {
                why = shown + " takes the archive over " + std::to_string(limits_.maxBytes) +
                      " bytes";
                return SaveArchiveResult::kTooLarge;
            }
            if (!file.WriteAll(chunk.data(), got)) {
                const int error = errno;
                why = shown + ": " + std::strerror(error);
                return WriteFailure(error);
            }
            if (zip.GetLastError() == wxSTREAM_EOF) {
                return SaveArchiveResult::kOk;
            }
            if (got == 0 || !zip.IsOk()) {
                why = shown + " is damaged (its data doesn't inflate to what the archive says)";
                return SaveArchiveResult::kDamaged;
            }
        }
    }

    // Opens (creating when missing) the folder made of the first `count`
    // parts into `folder`. False, with `why` and failure_ set, when a part
    // can't be made or is a link or a file.
    bool OpenFolder(const std::vector<wxString>& parts, std::size_t count, const std::string& shown,
                    platform::FolderHandle& folder, std::string& why) {
        const platform::FolderHandle* current = &root_;
        for (std::size_t i = 0; i < count; ++i) {
            platform::FolderHandle next;
            switch (current->EnterFolder(std::string(parts[i].fn_str()), true, next)) {
            case platform::FolderHandle::Enter::kOpened:
                break;
            case platform::FolderHandle::Enter::kNotCreated: {
                const int error = errno;
                why = shown + ": " + std::strerror(error);
                failure_ = WriteFailure(error);
                return false;
            }
            case platform::FolderHandle::Enter::kNotAFolder:
                why = shown + " goes through a symbolic link or a file";
                failure_ = SaveArchiveResult::kUnsafeName;
                return false;
            }
            folder = std::move(next);
            current = &folder;
        }
        return true;
    }

    const unsigned char* data_;
    std::size_t size_;
    const platform::FolderHandle& root_;
    SaveArchiveLimits limits_;
    const sr::CancelFlag& cancel_;
    std::uint64_t total_ = 0;
    std::uint32_t files_ = 0;
    std::vector<std::string> skipped_;
    SaveArchiveResult failure_ = SaveArchiveResult::kWriteFailed;
};

} // namespace

SaveArchiveResult UnpackSaveArchive(const void* data, std::size_t size, const wxString& saveFolder,
                                    const SaveArchiveLimits& limits, std::string& reason,
                                    const sr::CancelFlag& cancel) {
    const std::string save = FolderPath(saveFolder);
    std::string fresh;
    if (save.empty() || save == "/") {
        reason = "no save folder named";
        return SaveArchiveResult::kWriteFailed;
    }
    if (!RecoverSaveSwapStates(save)) {
        reason = "folders an interrupted unpack left beside the save folder need a look first";
        return SaveArchiveResult::kSwapFailed;
    }
    if (!MakeNewSaveSibling(save, fresh, reason)) {
        return WriteFailure(errno);
    }
    SaveArchiveResult result = SaveArchiveResult::kWriteFailed;
    std::vector<std::string> skipped;
    std::uint32_t files = 0;
    {
        const platform::FolderHandle root = platform::FolderHandle::Open(fresh, false);
        const wxLogNull quiet; // the stream's own complaints; ours follow below
        if (root.IsOpen()) {
            Unpacker unpacker(static_cast<const unsigned char*>(data), size, root, limits, cancel);
            result = unpacker.Run(reason);
            skipped = unpacker.Skipped();
            files = unpacker.FilesWritten();
            if (result == SaveArchiveResult::kOk && files > 0) {
                result = MakeDurable(root, fresh, reason);
            }
        } else {
            reason = "the new folder can't be opened: " + std::string(std::strerror(errno));
        }
    }
    for (const std::string& why : skipped) {
        wxLogStatus("save archive: skipped %s", why);
    }
    if (result == SaveArchiveResult::kOk && files == 0) {
        // An archive without a file (none at all, only folders, or only
        // unsafe entries) is what an empty save folder uploads: it must not
        // wipe this one.
        platform::DeleteFolder(fresh);
        if (cancel.IsSet()) {
            reason = "the download was given up before the save folder was replaced";
            return SaveArchiveResult::kCancelled;
        }
        wxLogStatus("save archive: no file in the archive; \"%s\" left as it was", saveFolder);
        return SaveArchiveResult::kOk;
    }
    if (result == SaveArchiveResult::kOk) {
        // Everything is on disk before the swap (MakeDurable), so the swap
        // itself is short: an owner that gives up meanwhile waits for it and
        // then knows that the folder was replaced; one that gave up before it
        // knows that nothing will be.
        switch (cancel.CommitUnlessCancelled(
            [&] { return SwapInNewSaveFolder(save, fresh, "download", reason); })) {
        case sr::CancelFlag::Commit::kCancelledFirst:
            reason = "the download was given up before the save folder was replaced";
            result = SaveArchiveResult::kCancelled;
            break;
        case sr::CancelFlag::Commit::kFailed:
            result = SaveArchiveResult::kSwapFailed;
            break;
        case sr::CancelFlag::Commit::kDone:
            break;
        }
    }
    if (result != SaveArchiveResult::kOk) {
        platform::DeleteFolder(fresh);
        wxLogStatus("save archive: \"%s\" not replaced (%s): %s", saveFolder,
                    SaveArchiveResultName(result), reason);
    }
    return result;
}

bool RecoverSaveFolderSwap(const wxString& saveFolder) {
    const std::string save = FolderPath(saveFolder);
    return save.empty() || save == "/" || RecoverSaveSwapStates(save);
}

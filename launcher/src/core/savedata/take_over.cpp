/*
 * Fetches an earlier title's cloud save in two GETs, first the save data list and then the
 * download, and turns each step's outcome into one TakeOverResult. The list is only checked for a
 * return code and for save data. The download goes through ReadArchive, which reads the reply and
 * then the inner map with the archive, and FindGameSave, which pulls the top-level "g00.sav" out
 * of the zip. That entry is written as "t00.sav" behind a snapshot of the save folder, inside the
 * cancel flag's commit. Progress goes to onState, and TakeOverMessageOf maps the result to what
 * the player sees.
 */
#include "launcher/src/core/savedata/take_over.h"

#include "common/app_error.h"
#include "common/endpoints/reply_map.h"
#include "common/endpoints/save_data_list_message.h"
#include "common/endpoints/save_download_message.h"
#include "common/utf8_text.h"
#include "launcher/src/core/savedata/disk_full_message.h"
#include "launcher/src/core/savedata/save_archive_names.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/user_folders.h"
#include "platform/atomic_file.h"
#include "platform/folder_tree.h"

#include <cstdio>
#include <memory>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace {

using sr::http::PlainOutcome;

using sr::U;

// An outcome outside the three listed cases falls through to kRequestFailed.
TakeOverResult FromOutcome(PlainOutcome outcome) {
    switch (outcome) {
    case PlainOutcome::kBody:
        return TakeOverResult::kDone;
    case PlainOutcome::kHostNotResolved:
        return TakeOverResult::kHostNotResolved;
    case PlainOutcome::kRequestFailed:
        return TakeOverResult::kRequestFailed;
    }
    return TakeOverResult::kRequestFailed;
}

// An unreadable reply and a nonzero return code are both kRefused; a readable, accepted reply is
// kDone only when it names save data, and kNoSaveData otherwise.
TakeOverResult CheckList(const wxMemoryBuffer& body) {
    sr::endpoints::SaveDataListReply reply;
    sr::endpoints::ReadStatus status;
    if (!sr::endpoints::ReadSaveDataListReply(body.GetData(), body.GetDataLen(), reply, status) ||
        reply.returnCode != 0) {
        return TakeOverResult::kRefused;
    }
    return reply.HasSaveData() ? TakeOverResult::kDone : TakeOverResult::kNoSaveData;
}

// The archive of a checked download: the reply's body is itself a map with
// "reg_key" and "data".
TakeOverResult ReadArchive(const wxMemoryBuffer& body, std::string& archive) {
    sr::endpoints::SaveDownloadReply reply;
    sr::endpoints::ReadStatus status;
    if (!sr::endpoints::ReadSaveDownloadReply(body.GetData(), body.GetDataLen(), reply, status)) {
        std::puts("failed unpack msgpack.");
        return TakeOverResult::kBroken;
    }
    // When the first key the reader misses is "return_code", reply.returnCode was never set, so
    // the reply counts as broken instead of refused.
    if (!status.missingKeys.empty() && status.missingKeys.front() == "return_code") {
        return TakeOverResult::kBroken;
    }
    if (reply.returnCode != 0) {
        return TakeOverResult::kRefused;
    }
    // A missing body or md5, or a digest that differs (letter case included),
    // leaves the body empty.
    if (reply.body.GetDataLen() == 0) {
        return TakeOverResult::kBroken;
    }
    // The payload gets its own status, so the outer reply's status is neither reused nor
    // overwritten.
    sr::endpoints::ReadStatus payloadStatus;
    sr::endpoints::ReplyMap payload(payloadStatus);
    if (!payload.Open(reply.body.GetData(), reply.body.GetDataLen())) {
        std::puts("failed unpack msgpack.");
        return TakeOverResult::kBroken;
    }
    // reg_key must be there but is never used: its bytes are not read as
    // text, so neither its length nor its code page can fail the take-over.
    const bool hasRegKey = payload.HasRaw("reg_key");
    // Both conditions are needed, and "data" must read as bytes; either one failing makes the
    // download kBroken.
    if (!payload.Bytes("data", archive) || !hasRegKey) {
        return TakeOverResult::kBroken;
    }
    return TakeOverResult::kDone;
}

// The bytes of the top-level entry named exactly "g00.sav"; `found` is false
// when there is none.
TakeOverResult FindGameSave(const std::string& archive, std::uint64_t maxBytes, bool& found,
                            std::string& bytes) {
    // Reset first, so every return path, the failing ones included, leaves `found` meaningful.
    found = false;
    const wxLogNull quiet; // the stream's own complaints: a damaged archive is code 5
    wxMemoryInputStream memory(archive.data(), archive.size());
    // The decoded names are not compared. RawEntryName reads the name's raw bytes at the entry's
    // offset in `archive`, so the match against "g00.sav" is byte-exact.
    wxZipInputStream zip(memory, wxConvISO8859_1);
    std::unique_ptr<wxZipEntry> entry;
    while (entry.reset(zip.GetNextEntry()), entry) {
        std::string name;
        // Entries whose raw name can't be read, or whose name differs, are skipped; only the first
        // exact match is read.
        if (!RawEntryName(reinterpret_cast<const unsigned char*>(archive.data()), archive.size(),
                          entry->GetOffset(), name) ||
            name != "g00.sav") {
            continue;
        }
        bytes.clear();
        char chunk[65536];
        // Until the stream stops: at the entry's end (EOF), or at a damaged
        // entry (a CRC or inflate error), which is no end of file and reads
        // nothing more, so waiting for Eof() there would never end.
        for (;;) {
            zip.Read(chunk, sizeof chunk);
            bytes.append(chunk, zip.LastRead());
            // The bound is checked after each append, so the buffer can pass maxBytes by up to one
            // chunk before failing. For example, with maxBytes 100000 and a 150000-byte entry, the
            // first chunk gives 65536 and goes on, and the second gives 131072, which is kBroken.
            // A maxBytes of 0 fails any entry that isn't empty.
            if (bytes.size() > maxBytes) {
                return TakeOverResult::kBroken;
            }
            if (zip.LastRead() == 0 || !zip.IsOk()) {
                break;
            }
        }
        // Only a clean end of file counts as a whole entry; a stream that stopped on a CRC or
        // inflate error is kBroken.
        if (zip.GetLastError() != wxSTREAM_EOF) {
            return TakeOverResult::kBroken;
        }
        found = true;
        return TakeOverResult::kDone;
    }
    // No match was found. A scan that ended at EOF is kDone with `found` false, and a scan stopped
    // by an error is a damaged archive.
    return zip.GetLastError() == wxSTREAM_EOF ? TakeOverResult::kDone : TakeOverResult::kBroken;
}

} // namespace

// kRequestFailed, kRefused, kWriteFailed and any value not listed all share the message shown
// after the switch. kDiskFull takes its text from SaveDataNotWrittenText.
TakeOverMessage TakeOverMessageOf(TakeOverResult result) {
    using Icon = SaveDataPrompts::Icon;
    switch (result) {
    case TakeOverResult::kDone:
        return {U("引継ぎが完了ました"),
                U("データの引継ぎが完了しました。\n\nゲームを起動してつづきからを選んでください。"),
                Icon::kInformation};
    case TakeOverResult::kHostNotResolved:
        return {U("サーバーに接続できません"),
                U("サーバーに接続できませんでした。\n\nネットワークの設定などを確認してください。"),
                Icon::kError};
    case TakeOverResult::kNoSaveData:
        return {U("データが見つかりません"),
                U("指定タイトルのクラウドセーブデータが見つかりませんでした。"), Icon::kError};
    case TakeOverResult::kBroken:
        return {U("データが壊れています"),
                U("ダウンロードしたデータが壊れています。\n\nしばらくしてやり直してみてください。"),
                Icon::kError};
    case TakeOverResult::kDiskFull:
        return {U("データの書き込みに失敗しました"), SaveDataNotWrittenText(), Icon::kError};
    case TakeOverResult::kRequestFailed:
    case TakeOverResult::kRefused:
    case TakeOverResult::kWriteFailed:
        break;
    }
    return {U("不明なエラーです"),
            U("不明なエラーが発生しました。\n\nしばらくしてやり直してみてください。"),
            Icon::kError};
}

TakeOverResult TakeOverSaveData(const TakeOverRequest& request, const TakeOverGet& get,
                                const sr::CancelFlag& cancel,
                                const std::function<void(TakeOverState)>& onState, int& appError,
                                sr::http::NetFailure* failure) {
    appError = 0;
    sr::http::NetFailure ignored;
    sr::http::NetFailure& requestFailure = failure != nullptr ? *failure : ignored;
    requestFailure = {};
    onState(TakeOverState::kStarted);
    // Each failing return passes through this lambda so that kFailed is reported. The success
    // paths report nothing after kListReceived.
    const auto failed = [&onState](TakeOverResult result) {
        onState(TakeOverState::kFailed);
        return result;
    };
    std::string path;
    wxMemoryBuffer body;
    if (!sr::endpoints::SaveDataListPath(request.product, request.sessionKey, request.userId,
                                         path)) {
        return failed(TakeOverResult::kRequestFailed);
    }
    // The list's body is checked only when the GET itself produced a body.
    TakeOverResult result = FromOutcome(get(path, body, cancel, requestFailure));
    if (result == TakeOverResult::kDone) {
        result = CheckList(body);
    }
    if (result != TakeOverResult::kDone) {
        return failed(result);
    }
    onState(TakeOverState::kListReceived);

    if (!sr::endpoints::SaveDownloadPath(request.product, request.sessionKey, request.userId,
                                         path)) {
        return failed(TakeOverResult::kRequestFailed);
    }
    // Emptied so that the download's bytes don't follow the list reply's.
    body.SetDataLen(0);
    result = FromOutcome(get(path, body, cancel, requestFailure));
    // Only a failed download request sets the application error; a failed list request leaves it
    // 0.
    if (result == TakeOverResult::kRequestFailed) {
        appError = sr::kErrRequestFailed;
    }
    std::string archive;
    if (result == TakeOverResult::kDone) {
        result = ReadArchive(body, archive);
    }
    bool found = false;
    std::string save;
    if (result == TakeOverResult::kDone) {
        result = FindGameSave(archive, request.maxEntryBytes, found, save);
    }
    if (result != TakeOverResult::kDone) {
        return failed(result);
    }
    // An archive without "g00.sav" returns kDone before any snapshot or write, so the save folder
    // stays exactly as it was.
    if (!found) {
        return TakeOverResult::kDone; // nothing to take over, and nothing lost
    }
    const std::string folder = FolderPath(request.saveFolder);
    std::string why;
    int writeErrno = 0;
    // The lambda runs only if cancel hasn't been set. The snapshot comes first so that the old
    // save folder is kept before "t00.sav" changes it, and its own failure doesn't stop the write.
    // errno is taken right after the failing step.
    const sr::CancelFlag::Commit written = cancel.CommitUnlessCancelled([&] {
        KeepSaveSnapshot(request.saveFolder, "take-over");
        const bool done = !folder.empty() &&
                          platform::MakeFolders(folder, platform::kPrivateFolderMode) &&
                          platform::WriteFileAtomically(platform::Path(folder) / "t00.sav",
                                                        save.data(), save.size(), 0600, &why);
        writeErrno = done ? 0 : errno;
        return done;
    });
    // Cancelled before the commit: nothing was written, and the result is reported as a failed
    // request.
    if (written == sr::CancelFlag::Commit::kCancelledFirst) {
        return failed(TakeOverResult::kRequestFailed); // given up: nobody waits for it
    }
    // The write failed: `why` is logged, and the captured errno decides between kDiskFull and
    // kWriteFailed.
    if (written == sr::CancelFlag::Commit::kFailed) {
        wxLogStatus("TakeOverSaveData: t00.sav not written: %s", why);
        return failed(platform::IsDiskFull(writeErrno) ? TakeOverResult::kDiskFull
                                                       : TakeOverResult::kWriteFailed);
    }
    return TakeOverResult::kDone;
}

/*
 * Drives each local save operation through SaveDataView. Every step asks the player first, and a
 * refusal, or a missing precondition such as no signed-in user, ends the operation with no
 * message. Before a folder is deleted, a snapshot of its save data is kept. In Move and Recover
 * the whole folder is also copied into a backup folder, and only when that succeeds is it deleted
 * and the source moved in with MoveFolderNoReplace. RestoreSnapshot lists what SaveSnapshots holds
 * for the save folder and restores the entry the player chooses.
 */
#include "launcher/src/core/savedata/local_save_moves.h"

#include "common/registry_store.h"
#include "common/utf8_text.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/user_folders.h"
#include "platform/folder_move.h"
#include "platform/folder_tree.h"

#include <string>
#include <utility>
#include <vector>
#include <wx/filename.h>
#include <wx/log.h>

namespace {

using Icon = SaveDataView::Icon;

using sr::U;

// Appended to both confirmations shown by Move.
const char kOverwriteNote[] =
    "※この処理を行った場合現在のユーザーの\n　セーブデータは上書きされてしまいます。";

// A path that names a file rather than a folder counts as missing.
bool Exists(const wxString& folder) {
    return wxFileName::DirExists(folder);
}

// The last component of a folder path without a trailing separator.
wxString LastComponent(const wxString& folder) {
    // AfterLast returns the whole string when there is no '/'. For example, "/data/Users/Alice"
    // gives "Alice", and "Alice" also gives "Alice".
    return folder.AfterLast('/');
}

} // namespace

LocalSaveMoves::LocalSaveMoves(SaveDataView& view, std::function<wxDateTime()> now)
    : m_view(view), m_now(std::move(now)) {}

void LocalSaveMoves::Reset() {
    if (!m_view.AskOkCancel(U("データリセットの確認"),
                            U("今までのゲームデータをリセットします。\n"
                              "一度リセットしたデータは元に戻すことはできません。\n"
                              "それでもよろしいですか？\n"
                              "注意：ネットワーク上のセーブデータは残ります。"))) {
        return;
    }
    // The snapshot is taken before ResetSaveFolder, while the data still exists. When there is no
    // save folder path, no snapshot is taken and the reset still runs.
    wxString saveFolder;
    if (GetSaveFolder(saveFolder)) {
        KeepSaveSnapshot(saveFolder, "reset");
    }
    if (ResetSaveFolder()) {
        m_view.ShowMessage(U("データリセットの完了"),
                           U("セーブデータのリセットが正常に完了しました。"), Icon::kInformation);
    } else {
        m_view.ShowMessage(U("データリセットの失敗"),
                           U("セーブデータの削除に失敗しました。\n"
                             "一部のデータが削除されていない恐れがあります。"),
                           Icon::kError);
    }
}

bool LocalSaveMoves::AskSourceName(const wxString& currentName, wxString& sourceName,
                                   wxString& sourceFolder) {
    // Each warning loops back to the name prompt, so this returns only on cancel or on a name
    // whose folder exists. sourceFolder holds a usable path only when the function returns true.
    for (;;) {
        if (!m_view.AskSourceUserName(sourceName)) {
            return false;
        }
        if (sourceName.empty()) {
            m_view.ShowMessage(U("ユーザー名が入力されていません"),
                               U("対象のユーザー名を入力してください。"), Icon::kWarning);
            continue;
        }
        // The comparison is case-sensitive: "alice" passes this check while the current user is
        // "Alice".
        if (sourceName == currentName) {
            m_view.ShowMessage(U("対象のユーザー名が現在のログインユーザー名と同じです"),
                               U("現在のサインインユーザーと同じ名前を指定することはできません。"),
                               Icon::kWarning);
            continue;
        }
        if (!GetUserFolder(sourceName, sourceFolder) || !Exists(sourceFolder)) {
            m_view.ShowMessage(
                U("対象ユーザーのディレクトリが見つかりませんでした"),
                wxString::Format(U("対象ユーザー(%s)のディレクトリが見つかりませんでした。\n"),
                                 sourceName) +
                    U("ユーザー名は大文字小文字等も区別されます。"),
                Icon::kWarning);
            continue;
        }
        return true;
    }
}

void LocalSaveMoves::Move() {
    wxString currentName;
    // Without a last signed-in user there is no target, so Move ends with no message.
    if (!ReadRegValue("LastSignInUser", currentName) || currentName.empty()) {
        return;
    }
    if (!m_view.AskYesNo(U("ローカルセーブデータの移動"),
                         U("ローカルにある指定ユーザー名のセーブデータを\n") +
                             wxString::Format(U("現在のサインインユーザー(%s)に紐付けますか？\n\n"),
                                              currentName) +
                             U(kOverwriteNote))) {
        return;
    }
    wxString sourceName;
    wxString source;
    if (!AskSourceName(currentName, sourceName, source)) {
        return;
    }
    if (!m_view.AskYesNo(
            U("対象ユーザーのディレクトリが見つかりました"),
            wxString::Format(U("対象ユーザー(%s)のディレクトリが見つかりました。\n"), sourceName) +
                wxString::Format(U("現在のサインインユーザー(%s)に紐付けますか？\n\n"),
                                 currentName) +
                U(kOverwriteNote))) {
        return;
    }
    wxString target;
    if (!GetUserFolder(currentName, target)) {
        return;
    }
    // With no current folder there is nothing to lose, so the source moves in directly, with no
    // backup or snapshot.
    if (!Exists(target)) {
        if (platform::MoveFolderNoReplace(platform::PathFromWx(source),
                                          platform::PathFromWx(target)) ==
            platform::FolderMoveResult::kMoved) {
            m_view.ShowMessage(U("ユーザデータの移動に成功しました"),
                               U("対象ユーザーデータを現在のユーザへの関連付けが完了しました。"),
                               Icon::kInformation);
            m_view.EnableButton(SaveDataView::Button::kRecover, false);
        } else {
            m_view.ShowMessage(U("ユーザデータの移動に失敗しました"),
                               U("何らかの理由でデータの移動に失敗しました。"), Icon::kError);
        }
        return;
    }
    wxString backup;
    // Each step gates the next. The backup folder is named from m_now(), and its parents are made;
    // the comma operator discards that result, so Exists checks the folder instead. Then the
    // target is copied into the backup under its own last component, for example .../Alice into
    // <backup>/Alice.
    const bool backedUp =
        GetUserBackupFolder(currentName, m_now(), backup) &&
        (platform::MakeParentFolders(platform::PathFromWx(backup)), Exists(backup)) &&
        platform::CopyFolder(
            platform::PathFromWx(target),
            platform::PathFromWx(backup) / platform::PathFromWx(LastComponent(target)), false);
    if (!backedUp) {
        m_view.ShowMessage(U("バックアップが作成できませんでした"),
                           U("何らかの理由でバックアップを作ることができませんでした。"),
                           Icon::kError);
        return;
    }
    // The current data is safe in the backup; a target that can't be cleared
    // away is reported rather than merged into.
    KeepSaveSnapshot(target + "/save", "move");
    // DeleteFolder short-circuits the move: if the target can't be removed, the source stays where
    // it was. Either failure logs the backup path.
    const bool moved =
        platform::DeleteFolder(platform::PathFromWx(target)) &&
        platform::MoveFolderNoReplace(platform::PathFromWx(source), platform::PathFromWx(target)) ==
            platform::FolderMoveResult::kMoved;
    if (moved) {
        m_view.ShowMessage(U("ユーザーデータの移動に成功しました"),
                           U("対象ユーザデータの移動に成功しました。"), Icon::kInformation);
    } else {
        wxLogStatus("LocalSaveMoves::Move: the old data is kept in %s", backup);
        m_view.ShowMessage(U("ユーザーデータの移動に失敗しました"),
                           U("何らかの理由でデータの移動ができませんでした。"), Icon::kError);
    }
}

void LocalSaveMoves::Recover() {
    wxString userFolder;
    // If there is no current user folder path or no Anonymous folder, Recover ends with no
    // message.
    if (!GetLastUserFolder(userFolder)) {
        return;
    }
    const wxString source = GetAnonymousFolder();
    if (!Exists(source)) {
        return;
    }
    if (!m_view.AskYesNo(U("不明ユーザーのセーブデータが見つかりました"),
                         U("セーブデータを現在のサインインユーザーに紐付けますか？\n"
                           "不明ユーザーのままではランチャーの各機能が機能しません。"))) {
        return;
    }
    const wxString failedCaption = U("ユーザの関連付けに失敗しました");
    const wxString failedMessage = U("何らかの理由で関連付けに失敗しました。");
    // An existing current folder needs a second confirmation and a backup of both folders. When
    // there is no current folder, the Anonymous folder moves straight in below.
    if (Exists(userFolder)) {
        if (!m_view.AskYesNo(
                U("現在のユーザーディレクトリも存在します"),
                U("このまま実行すると現在のユーザーディレクトリの中身は上書きされます。"
                  "\n本当によろしいですか？"))) {
            return;
        }
        const wxString backup = GetAnonymousBackupFolder();
        platform::MakeParentFolders(platform::PathFromWx(backup));
        // Both copies are attempted, so the backup holds as much as it can.
        const bool anonymousCopied =
            Exists(backup) &&
            platform::CopyFolder(platform::PathFromWx(source),
                                 platform::PathFromWx(backup) / "Anonymous", true);
        const bool userCopied =
            Exists(backup) &&
            platform::CopyFolder(platform::PathFromWx(userFolder),
                                 platform::PathFromWx(backup) /
                                     platform::PathFromWx(LastComponent(userFolder)),
                                 true);
        if (!anonymousCopied || !userCopied) {
            m_view.ShowMessage(U("バックアップが作成できませんでした"),
                               U("何らかの理由でバックアップを作ることができませんでした。"),
                               Icon::kError);
            return;
        }
        KeepSaveSnapshot(userFolder + "/save", "recover");
        // Reached only after both copies succeeded. A failed delete stops here, before the move,
        // so the Anonymous folder stays in place.
        if (!platform::DeleteFolder(platform::PathFromWx(userFolder))) {
            m_view.ShowMessage(failedCaption, failedMessage, Icon::kError);
            return;
        }
    }
    if (platform::MoveFolderNoReplace(platform::PathFromWx(source),
                                      platform::PathFromWx(userFolder)) !=
        platform::FolderMoveResult::kMoved) {
        m_view.ShowMessage(failedCaption, failedMessage, Icon::kError);
        return;
    }
    m_view.ShowMessage(U("ユーザの関連付けに成功しました"),
                       U("不明ユーザデータを現在のユーザへの関連付けを完了しました。"),
                       Icon::kInformation);
    m_view.EnableButton(SaveDataView::Button::kRecover, false);
}

void LocalSaveMoves::RestoreSnapshot() {
    wxString saveFolder;
    // The return value is not checked; an empty path is what ends the restore.
    GetSaveFolder(saveFolder);
    if (saveFolder.empty()) {
        return; // no current user
    }
    SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(saveFolder);
    const std::vector<SaveSnapshotInfo> all = snapshots.List();
    if (all.empty()) {
        m_view.ShowMessage(U("バックアップから復元"), U("復元できるバックアップがありません。"),
                           Icon::kInformation);
        return;
    }
    std::vector<wxString> entries;
    for (const SaveSnapshotInfo& info : all) {
        // Sizes round up to whole KB: 1 byte or 1024 bytes show as 1 KB, 1025 bytes as 2 KB, and
        // an empty snapshot as 0 KB.
        entries.push_back(
            wxString::Format("%s  (%llu KB)", wxString::FromUTF8(info.name),
                             static_cast<unsigned long long>((info.bytes + 1023) / 1024)));
    }
    int chosen = -1;
    // chosen indexes both entries and all, which share the same order, and it is checked against
    // their size before use.
    if (!m_view.ChooseSnapshot(entries, chosen) || chosen < 0 ||
        chosen >= static_cast<int>(all.size())) {
        return;
    }
    if (!m_view.AskYesNo(U("バックアップから復元"),
                         U("選んだバックアップでローカルのセーブデータを置き換えます。\n"
                           "今のセーブデータもバックアップとして残ります。"))) {
        return;
    }
    std::string why;
    // The chosen snapshot is restored by name into the save folder. why goes only to the status
    // log.
    if (snapshots.Restore(all[chosen].name, FolderPath(saveFolder), why)) {
        m_view.ShowMessage(U("バックアップから復元"), U("セーブデータの復元が完了しました。"),
                           Icon::kInformation);
        m_view.EnableButton(SaveDataView::Button::kReset, true);
    } else {
        wxLogStatus("LocalSaveMoves::RestoreSnapshot: %s", why);
        m_view.ShowMessage(U("復元に失敗しました"),
                           U("何らかの理由でセーブデータを復元できませんでした。"), Icon::kError);
    }
}

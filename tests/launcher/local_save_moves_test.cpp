/*
 * Drives LocalSaveMoves through ScriptedSaveView, whose queued answers, typed names and snapshot
 * pick stand in for the dialogs, and which records the prompts, questions, messages and button
 * states. The operations are the move from another user, recovery of anonymous data, reset, and
 * restore from a snapshot. Each test lays out folders under the test home's Stonereach base and
 * runs one operation with a fixed clock, so backup names are predictable. It then compares folder
 * names, file contents and message lists. SetUp signs in as abc in every test, and ABC names a
 * second account with its own key folder.
 */
#include "common/registry_store.h"
#include "launcher/src/core/savedata/local_save_moves.h"
#include "launcher/src/core/savedata/save_snapshots.h"
#include "launcher/src/core/user_folders.h"
#include "tests/launcher/save_data_test_view.h"
#include "tests/support/test_env.h"

#include <deque>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <set>

namespace {

namespace fs = std::filesystem;
using sr_test::ScriptedSaveView;

// kCurrentKey and kOtherKey are the folder names expected for users abc and ABC; the two names
// differ only in case, yet the folders differ.
const char kCurrent[] = "abc";
const char kCurrentKey[] = "900150983cd24fb0d6963f7d28e17f72";
const char kOther[] = "ABC";
const char kOtherKey[] = "902fbdd2b1df0c4f70b4a5d23525e932";

std::string Base() {
    return sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/";
}

// A missing folder yields an empty set instead of throwing, so a folder that was never created
// compares as empty.
std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    if (fs::is_directory(folder)) {
        for (const auto& entry : fs::directory_iterator(folder)) {
            names.insert(entry.path().filename().string());
        }
    }
    return names;
}

class LocalSaveMovesTest : public ::testing::Test {
protected:
    void SetUp() override { WriteRegValue("LastSignInUser", kCurrent); }

    // Each call builds a new LocalSaveMoves on the same view_; the fixed clock makes timestamped
    // backup names exact.
    LocalSaveMoves Moves() {
        return LocalSaveMoves(view_, [] { return wxDateTime(15, wxDateTime::Mar, 2012, 9, 8, 7); });
    }

    ScriptedSaveView view_;
};

TEST_F(LocalSaveMovesTest, TheNamePromptAsksAgainUntilANameWithAFolderOrACancel) {
    sr_test::WriteFile(Base() + kCurrentKey + "/save/g00.sav", "current");
    // One yes starts the move; then the empty name, the signed-in user's own name and a user
    // without a folder are each rejected with a message and prompted for again, and the fourth
    // prompt is cancelled, as the count of four dialogs shows.
    view_.answers = {true};
    view_.typedNames = {"", kCurrent, "nobody"}; // then cancelled
    Moves().Move();
    EXPECT_EQ(view_.moveDialogs, 4);
    EXPECT_EQ(view_.messages,
              (std::vector<std::string>{
                  "ユーザー名が入力されていません|対象のユーザー名を入力してください。",
                  "対象のユーザー名が現在のログインユーザー名と同じです|"
                  "現在のサインインユーザーと同じ名前を指定することはできません。",
                  "対象ユーザーのディレクトリが見つかりませんでした|対象ユーザー(nobody)のディレク"
                  "トリが見つかりませんでした。\nユーザー名は大文字小文字等も区別されます。"}));
    // After the cancel, nothing has been moved or created.
    EXPECT_EQ(Names(Base()), std::set<std::string>{kCurrentKey});
}

TEST_F(LocalSaveMovesTest, MoveBacksUpAnExistingTargetFirst) {
    // Timestamped backup name derived from the fixed clock.
    const std::string backup = Base() + "abc_backup_20120315090807";
    struct Row {
        const char* name;
        bool targetExists;
        std::set<std::string> expectedBase;
        const char* message;
    };
    const Row rows[] = {
        {"no target yet",
         false,
         {kCurrentKey},
         "ユーザデータの移動に成功しました|対象ユーザーデータを現在のユーザへの関連付けが完了しまし"
         "た。"},
        {"existing target",
         true,
         {kCurrentKey, "abc_backup_20120315090807"},
         "ユーザーデータの移動に成功しました|対象ユーザデータの移動に成功しました。"},
    };
    // Each row starts from an empty base and a fresh view, so no row sees folders, answers or
    // messages from the one before.
    for (const Row& row : rows) {
        fs::remove_all(Base());
        view_ = ScriptedSaveView();
        sr_test::WriteFile(Base() + kOtherKey + "/save/g00.sav", "other");
        if (row.targetExists) {
            sr_test::WriteFile(Base() + kCurrentKey + "/save/g00.sav", "current");
            sr_test::WriteFile(Base() + kCurrentKey + "/config.ini", "[x]");
        }
        view_.answers = {true, true};
        view_.typedNames = {kOther};
        Moves().Move();
        // The success message differs depending on whether a target folder already existed.
        EXPECT_EQ(view_.messages, std::vector<std::string>{row.message}) << row.name;
        EXPECT_EQ(Names(Base()), row.expectedBase) << row.name;
        EXPECT_EQ(sr_test::ReadFile(Base() + kCurrentKey + "/save/g00.sav"), "other") << row.name;
        // The backup holds the whole previous target folder, config.ini included, nested under its
        // key name.
        if (row.targetExists) {
            EXPECT_EQ(sr_test::ReadFile(backup + "/" + kCurrentKey + "/save/g00.sav"), "current");
            EXPECT_EQ(sr_test::ReadFile(backup + "/" + kCurrentKey + "/config.ini"), "[x]");
        }
    }
}

TEST_F(LocalSaveMovesTest, AFailedBackupMovesAndDeletesNothing) {
    sr_test::WriteFile(Base() + kOtherKey + "/save/g00.sav", "other");
    sr_test::WriteFile(Base() + kCurrentKey + "/save/g00.sav", "current");
    // A file where the backup folder goes.
    sr_test::WriteFile(Base() + "abc_backup_20120315090807", "in the way");
    view_.answers = {true, true};
    view_.typedNames = {kOther};
    // A file already occupies the backup path, so the backup fails and the move stops before
    // changing either user's folder.
    Moves().Move();
    EXPECT_EQ(view_.messages,
              std::vector<std::string>{"バックアップが作成できませんでした|何らかの理由でバックア"
                                       "ップを作ることができませんでした。"});
    EXPECT_EQ(sr_test::ReadFile(Base() + kCurrentKey + "/save/g00.sav"), "current");
    EXPECT_EQ(sr_test::ReadFile(Base() + kOtherKey + "/save/g00.sav"), "other");
}

TEST_F(LocalSaveMovesTest, RecoverAttachesTheAnonymousDataAndBacksUpBoth) {
    for (const bool userFolder : {false, true}) {
        fs::remove_all(Base());
        view_ = ScriptedSaveView();
        sr_test::WriteFile(Base() + "Anonymous/save/g00.sav", "anonymous");
        if (userFolder) {
            sr_test::WriteFile(Base() + kCurrentKey + "/save/g00.sav", "current");
        }
        view_.answers = {true, true};
        Moves().Recover();
        // A second question is asked only when the current user already has a folder.
        EXPECT_EQ(view_.questions.size(), userFolder ? 2u : 1u);
        EXPECT_EQ(view_.messages,
                  std::vector<std::string>{"ユーザの関連付けに成功しました|不明ユーザデータを現在の"
                                           "ユーザへの関連付けを完了しました。"});
        EXPECT_EQ(sr_test::ReadFile(Base() + kCurrentKey + "/save/g00.sav"), "anonymous");
        // The anonymous folder is gone and the recover button is disabled afterwards.
        EXPECT_FALSE(fs::exists(Base() + "Anonymous"));
        EXPECT_FALSE(view_.enabled[SaveDataView::Button::kRecover]);
        if (userFolder) {
            // The fixed-name backup made when both folders existed holds each of them under its
            // own name.
            const std::string backup = Base() + "anonymous_backup/";
            EXPECT_EQ(sr_test::ReadFile(backup + "Anonymous/save/g00.sav"), "anonymous");
            EXPECT_EQ(sr_test::ReadFile(backup + kCurrentKey + "/save/g00.sav"), "current");
        }
    }
}

TEST_F(LocalSaveMovesTest, ResetDeletesTheSaveFolderOnlyOnOk) {
    sr_test::WriteFile(Base() + kCurrentKey + "/save/g00.sav", "current");
    // Answering No leaves the save in place and shows no message.
    view_.answers = {false};
    Moves().Reset();
    EXPECT_TRUE(fs::exists(Base() + kCurrentKey + "/save/g00.sav"));
    EXPECT_TRUE(view_.messages.empty());

    view_.answers = {true};
    Moves().Reset();
    // Reset removes only the save subfolder; the user's key folder stays.
    EXPECT_FALSE(fs::exists(Base() + kCurrentKey + "/save"));
    EXPECT_TRUE(fs::exists(Base() + kCurrentKey));
    view_.answers = {true};
    // A second reset with no save folder reports failure instead of success.
    Moves().Reset(); // nothing left to delete
    EXPECT_EQ(view_.messages,
              (std::vector<std::string>{
                  "データリセットの完了|セーブデータのリセットが正常に完了しました。",
                  "データリセットの失敗|セーブデータの削除に失敗しました。\n一部のデータが削除され"
                  "ていない恐れがあります。"}));
}

} // namespace

namespace {

// Every local operation that replaces or deletes the current user's save
// folder keeps it first, whole, among that user's snapshots.
TEST_F(LocalSaveMovesTest, EachOperationThatReplacesTheSaveFolderKeepsItFirst) {
    struct Row {
        const char* name;
        std::deque<bool> answers;
        std::function<void(LocalSaveMoves&)> run;
        const char* operation;
    };
    // Each row runs one operation with the current, anonymous and other users' folders all
    // present, and the move is given ABC as the source.
    const Row rows[] = {
        {"reset", {true}, [](LocalSaveMoves& moves) { moves.Reset(); }, "reset"},
        {"recover", {true, true}, [](LocalSaveMoves& moves) { moves.Recover(); }, "recover"},
        {"move", {true, true}, [](LocalSaveMoves& moves) { moves.Move(); }, "move"},
    };
    const std::string save = Base() + kCurrentKey + "/save";
    for (const Row& row : rows) {
        fs::remove_all(Base());
        // The snapshot root is derived from the save path and cleared separately, so snapshots
        // from earlier rows do not count.
        const SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(wxString::FromUTF8(save));
        fs::remove_all(snapshots.Root());
        sr_test::WriteFile(save + "/g00.sav", "current");
        sr_test::WriteFile(save + "/sub/g01.sav", "current too");
        sr_test::WriteFile(Base() + "Anonymous/save/g00.sav", "anonymous");
        sr_test::WriteFile(Base() + kOtherKey + "/save/g00.sav", "other");
        // The tree taken before the operation, including the sub folder, is what the snapshot must
        // equal.
        const auto before = sr_test::FileTree(save);
        view_ = ScriptedSaveView();
        view_.answers = row.answers;
        view_.typedNames = {kOther};
        LocalSaveMoves moves = Moves();
        row.run(moves);
        const std::vector<SaveSnapshotInfo> kept = snapshots.List();
        // Exactly one snapshot is kept, its name carries "-" plus the operation, and its tree
        // equals the save folder as it was before.
        ASSERT_EQ(kept.size(), 1u) << row.name;
        EXPECT_NE(kept[0].name.find(std::string("-") + row.operation), std::string::npos)
            << row.name;
        EXPECT_EQ(sr_test::FileTree(snapshots.Root() + "/" + kept[0].name), before) << row.name;
    }
}

} // namespace

namespace {

// "バックアップから復元": the list, the question, and the save folder put back
// exactly as the snapshot holds it (the replaced one kept in turn).
TEST_F(LocalSaveMovesTest, RestoreSnapshotPutsThePickedOneBackOnlyWhenConfirmed) {
    const std::string save = Base() + kCurrentKey + "/save";
    const SaveSnapshots snapshots = SaveSnapshots::ForSaveFolder(wxString::FromUTF8(save));
    const std::string restore = "バックアップから復元|";
    fs::remove_all(snapshots.Root());
    view_.answers = {};
    // With no snapshots, a message is shown and no list is offered.
    Moves().RestoreSnapshot();
    EXPECT_EQ(view_.messages,
              std::vector<std::string>{restore + "復元できるバックアップがありません。"});

    sr_test::WriteFile(save + "/g00.sav", "kept");
    const auto kept = sr_test::FileTree(save);
    // Keeps the "kept" state as a download snapshot, then overwrites the save so a restore is
    // visible in g00.sav.
    ASSERT_TRUE(KeepSaveSnapshot(wxString::FromUTF8(save), "download"));
    sr_test::WriteFile(save + "/g00.sav", "downloaded");
    struct Row {
        const char* name;
        int pick;
        std::deque<bool> answers;
        const char* g00; // afterwards
        std::vector<std::string> messages;
    };
    const Row rows[] = {
        {"list cancelled", -1, {}, "downloaded", {}},
        {"question answered No", 0, {false}, "downloaded", {}},
        {"restored", 0, {true}, "kept", {restore + "セーブデータの復元が完了しました。"}},
    };
    // Rows run in order on the same folders: the cancel and the No must leave "downloaded" in
    // place, and only the last row restores.
    for (const Row& row : rows) {
        view_ = ScriptedSaveView();
        view_.pickSnapshot = row.pick;
        view_.answers = row.answers;
        Moves().RestoreSnapshot();
        ASSERT_EQ(view_.snapshotLists.size(), 1u) << row.name;
        EXPECT_EQ(view_.messages, row.messages) << row.name;
        EXPECT_EQ(sr_test::ReadFile(save + "/g00.sav"), row.g00) << row.name;
    }
    // After the restore the save tree equals the kept snapshot exactly.
    EXPECT_EQ(sr_test::FileTree(save), kept);
    const std::vector<SaveSnapshotInfo> list = snapshots.List();
    // The restore adds a second snapshot, listed first and named with -restore, that holds the
    // replaced "downloaded" save.
    ASSERT_EQ(list.size(), 2u);
    EXPECT_NE(list[0].name.find("-restore"), std::string::npos);
    EXPECT_EQ(sr_test::ReadFile(snapshots.Root() + "/" + list[0].name + "/g00.sav"), "downloaded");
}

} // namespace

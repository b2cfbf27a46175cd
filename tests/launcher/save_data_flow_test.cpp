/*
 * Drives SaveDataFlow against a scripted view and lambda services, and checks the status line,
 * buttons, messages and save folder for each list, upload and download outcome. SetUp writes a
 * signed-in user "abc" and a save folder holding g00.sav. The service lambdas read fixture fields
 * such as listResult_, callResult_, returnCode_ and package_, so each row sets those fields before
 * calling Open or Push. Open starts a flow and dispatches events until its list call has answered
 * or failed. Push then answers Yes and runs one push. TearDown requires every worker job to have
 * ended by then.
 */
#include "common/app_error.h"
#include "common/endpoints/save_package.h"
#include "common/http/failure_cause.h"
#include "common/registry_store.h"
#include "launcher/src/core/savedata/save_data_flow.h"
#include "launcher/src/core/user_folders.h"
#include "tests/launcher/folder_names.h"
#include "tests/launcher/save_data_test_view.h"
#include "tests/support/small_disk.h"
#include "tests/launcher/unpackable_entries.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_event_recorder.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <set>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>
#include <wx/mstream.h>
#include <wx/zipstrm.h>

namespace {

namespace fs = std::filesystem;
using sr::endpoints::CallResult;
using sr_test::ScriptedSaveView;
using Button = SaveDataView::Button;

// A download reply without return_code.
constexpr std::int32_t kNoReturnCode = INT32_MIN;

// Expected message for a failed request; it ends in "0x", and rows append the hex digits of the
// code the lambda returns: "56" for an upload, "57" for a download.
const char kOffline[] = "マシンがネットワークに接続されていないか\nサーバーがダウンしています。\n"
                        "時間をおいて再度サインインして下さい。\nERROR : 0x";

// A signed-in user "abc" with a save folder, and services whose calls answer
// as each test says.
class SaveDataFlowTest : public ::testing::Test {
protected:
    // The status line shows times formatted from listTime_; fixing TZ to UTC, with tzset applying
    // it, makes the expected strings the same on any machine.
    void SetUp() override {
        setenv("TZ", "UTC", 1);
        tzset();
        // Written before GetSaveFolder so the folder it yields belongs to the same user "abc" that
        // the flows are given and that the download lambda checks.
        WriteRegValue("LastSignInUser", "abc");
        wxString folder;
        GetSaveFolder(folder);
        // The folder string ends in a separator: tests append file names straight to it, and the
        // full-disk test strips the trailing '/'.
        save_ = folder.utf8_string();
        sr_test::WriteFile(save_ + "g00.sav", "local save");
        // Zero minimum time for workers, so the waits in these tests end as soon as the job does.
        services_.timings.workerMinimumMs = 0;
        // The reply gets listCode_ and listTime_ whatever the result. Only a failing result
        // carries 0x57 and listFailure_, which the status cause line is built from.
        services_.list = [this](const wxString&, const wxString&, const wxString&,
                                sr::endpoints::SaveDataListReply& reply, const sr::CancelFlag&) {
            reply.returnCode = listCode_;
            reply.updatedAt = listTime_;
            if (listResult_ == CallResult::kDone) {
                return CallResult(listResult_);
            }
            return CallResult(listResult_, 0x57, listFailure_);
        };
        services_.upload = [this](const wxString& product, const wxString&,
                                  const wxMemoryBuffer& package,
                                  sr::endpoints::SaveUploadReply& reply, const sr::CancelFlag&) {
            // Counts calls and keeps the package, so tests can prove nothing was sent or read back
            // the archive that was.
            ++uploads_;
            uploaded_ = package;
            EXPECT_EQ(product, "27");
            reply.returnCode = returnCode_;
            // A result other than kDone carries 0x56, the code the upload test expects in
            // GetAppErrorCode and at the end of the offline message.
            return CallResult(callResult_, callResult_ == CallResult::kDone ? 0 : 0x56);
        };
        services_.download = [this](const wxString&, const wxString&, const wxString& user,
                                    sr::endpoints::SaveDownloadReply& reply,
                                    const sr::CancelFlag&) {
            EXPECT_EQ(user, "abc");
            // hasReturnCode is false only for the kNoReturnCode sentinel, which lets a row fake a
            // reply that lacks the field.
            reply.hasReturnCode = returnCode_ != kNoReturnCode;
            reply.returnCode = returnCode_;
            // The body is package_, which stays empty unless the test has set it.
            reply.body = package_;
            return CallResult(callResult_, callResult_ == CallResult::kDone ? 0 : 0x57);
        };
    }

    // Every job ends with its flow: none may outlive the test's flows.
    void TearDown() override { EXPECT_TRUE(sr::Worker::WaitForAll(std::chrono::milliseconds(0))); }

    // Opens the flow and waits for the list's answer (when signed in).
    std::unique_ptr<SaveDataFlow> Open(const wxString& sessionKey = "key") {
        // Each flow gets the shared view and services, so a fresh flow still sees whatever the
        // test left in view_ and in the fixture fields.
        auto flow = std::make_unique<SaveDataFlow>(view_, services_, sessionKey, "abc");
        flow->Start();
        // With an empty session key no list call is awaited, so the "offline" row checks whatever
        // Start itself put on the status line.
        if (!sessionKey.empty()) {
            // The list job's answer reaches the flow only through pending events, so events are
            // processed here until the state settles (30 s at most).
            ScriptedSaveView::DispatchUntil([&flow] {
                return flow->ListState() == SaveListState::kFailed ||
                       flow->ListState() == SaveListState::kAnswered;
            });
        }
        return flow;
    }

    // Opens the flow, answers Yes and runs `push` against a call that ends with
    // `result` and `code`; the messages it showed.
    std::vector<std::string> Push(void (SaveDataFlow::*push)(), CallResult::Status result,
                                  std::int32_t code) {
        // Open waits for the list first, so the buttons and state are settled before the push. The
        // messages from opening are then cleared, so only the push's messages are returned.
        auto flow = Open();
        view_.messages.clear();
        // One Yes answers the confirmation; any further question gets No from the scripted view.
        view_.answers = {true};
        // Set after Open so the list call is unaffected; only the upload and download lambdas read
        // these two fields.
        callResult_ = result;
        returnCode_ = code;
        ((*flow).*push)();
        return view_.messages;
    }

    // Maps "" to an empty vector, so a row's empty message means that no message was shown.
    static std::vector<std::string> Only(const std::string& message) {
        return message.empty() ? std::vector<std::string>{} : std::vector{message};
    }

    // Packs a folder and wraps it the way a download reply body is, giving tests a valid package.
    // A pack failure fails the test but still returns a package.
    static wxMemoryBuffer PackageOf(const std::string& folder) {
        wxMemoryBuffer archive;
        std::string why;
        EXPECT_EQ(PackSaveFolder(wxString::FromUTF8(folder), archive, why), SaveArchiveResult::kOk);
        return sr::endpoints::BuildSavePackage(archive);
    }

    ScriptedSaveView view_;
    SaveDataServices services_;
    std::string save_;
    // Read by the list lambda on each call; rows change them before Open.
    CallResult::Status listResult_ = CallResult::kDone;
    std::int32_t listCode_ = 0;
    std::int64_t listTime_ = 1331769600; // 2012-03-15 00:00:00 UTC
    sr::http::NetFailure listFailure_;   // of a list that fails
    // Shared by the upload and download lambdas: one result and one code drive whichever push the
    // test runs.
    CallResult::Status callResult_ = CallResult::kDone;
    std::int32_t returnCode_ = 0;
    wxMemoryBuffer package_;
    int uploads_ = 0;
    wxMemoryBuffer uploaded_; // the package of the last upload
};

TEST_F(SaveDataFlowTest, ListStatesSetTheStatusLineAndButtons) {
    struct Row {
        const char* name;
        const char* sessionKey;
        CallResult::Status result;
        std::int32_t code;
        std::int64_t time;
        bool saveFolder;
        const char* status;
        bool upload, download, close;
        // Left empty, no cause line is expected.
        sr::http::NetFailure failure = {}; // of a failing request
        const char* cause = "";            // the line below the status
    };
    using sr::http::FailureCause;
    // A refused failure names host and port on the cause line, while a cancelled one, like the
    // empty default, shows no cause.
    const sr::http::NetFailure refused{FailureCause::kRefused, 0, "svc.test", 80};
    const sr::http::NetFailure cancelled{FailureCause::kCancelled, 0, "svc.test", 80};
    // Reading the rows: time 0 means nothing stored, so Download is off, and with no save folder
    // Upload is off too. Code 1 fails even with a time. 4102444800 is above INT32_MAX
    // (2147483647), so that row checks formatting past the 32-bit range.
    const Row rows[] = {
        {"stored data", "key", CallResult::kDone, 0, 1331769600, true,
         "最終更新日:2012-03-15 00:00:00", true, true, true},
        {"time past 2038", "key", CallResult::kDone, 0, 4102444800, true,
         "最終更新日:2100-01-01 00:00:00", true, true, true},
        {"nothing stored", "key", CallResult::kDone, 0, 0, true, "*クラウドにデータはありません。*",
         true, false, true},
        {"nothing stored, no save folder", "key", CallResult::kDone, 0, 0, false,
         "*クラウドにデータはありません。*", false, false, true},
        {"session refused", "key", CallResult::kDone, 1, 1331769600, true,
         "*データの取得に失敗しました*", false, false, true},
        {"request failed", "key", CallResult::kRequestFailed, 0, 0, true,
         "*データの取得に失敗しました*", false, false, true},
        {"request refused", "key", CallResult::kRequestFailed, 0, 0, true,
         "*データの取得に失敗しました*", false, false, true, refused,
         "原因: サーバーが接続を拒否しました（svc.test:80）"},
        {"request cancelled", "key", CallResult::kRequestFailed, 0, 0, true,
         "*データの取得に失敗しました*", false, false, true, cancelled},
        {"offline", "", CallResult::kDone, 0, 1331769600, true, "*データの取得に失敗しました*",
         false, false, true},
    };
    // Each row rebuilds the save folder and the view, so folder state and enabled flags from the
    // row before can't leak in.
    for (const Row& row : rows) {
        fs::remove_all(save_);
        if (row.saveFolder) {
            sr_test::WriteFile(save_ + "g00.sav", "local save");
        }
        view_ = ScriptedSaveView();
        listResult_ = row.result;
        listCode_ = row.code;
        listTime_ = row.time;
        listFailure_ = row.failure;
        auto flow = Open(wxString::FromUTF8(row.sessionKey));
        EXPECT_EQ(view_.status, row.status) << row.name;
        EXPECT_EQ(view_.statusCause, row.cause) << row.name;
        EXPECT_EQ(view_.enabled[Button::kUpload], row.upload) << row.name;
        EXPECT_EQ(view_.enabled[Button::kDownload], row.download) << row.name;
        EXPECT_EQ(view_.enabled[Button::kClose], row.close) << row.name;
        // Reset follows whether the save folder exists, whatever the list answered.
        EXPECT_EQ(view_.enabled[Button::kReset], row.saveFolder) << row.name;
        EXPECT_FALSE(view_.enabled[Button::kRecover]) << row.name; // no Anonymous folder
    }
}

// Codes 1 and 3 show the code, 4 and 5 have their own text, and code 7 shows nothing at all.
TEST_F(SaveDataFlowTest, UploadReportsEveryOutcome) {
    struct Row {
        const char* name;
        CallResult::Status result;
        std::int32_t code;
        std::string message; // "" for none
    };
    const std::string failed = "アップロードに失敗しました|";
    const Row rows[] = {
        {"uploaded", CallResult::kDone, 0,
         "アップロードに成功しました|セーブデータのアップロードが正常に完了しました。"},
        {"code 1", CallResult::kDone, 1,
         failed + "セーブデータの転送中にエラーが発生しました。\nERROR:1"},
        {"code 3", CallResult::kDone, 3,
         failed + "セーブデータの転送中にエラーが発生しました。\nERROR:3"},
        {"code 4", CallResult::kDone, 4,
         failed + "サインイン情報が失効しています。\n再度サインインして下さい。"},
        {"code 5", CallResult::kDone, 5, failed + "原因不明のエラーが発生しました。"},
        {"code 7", CallResult::kDone, 7, ""},
        {"host not resolved", CallResult::kHostNotResolved, 0, failed + kOffline + "56"},
    };
    for (const Row& row : rows) {
        // Cleared per row, so the check below sees only the code this push recorded.
        sr::SetAppError(0, wxString());
        EXPECT_EQ(Push(&SaveDataFlow::PushUpload, row.result, row.code), Only(row.message))
            << row.name;
        // The flow records the code that its message shows.
        EXPECT_EQ(sr::GetAppErrorCode(), row.result == CallResult::kDone ? 0 : 0x56) << row.name;
    }

    // No: nothing is sent. No save folder: told at once, nothing sent.
    const int sent = uploads_;
    // Answering No sends and shows nothing. Then, with the folder removed, Yes gives the
    // local-data message without an upload call. The single expected message proves the No showed
    // none.
    auto flow = Open();
    view_.messages.clear();
    view_.answers = {false};
    flow->PushUpload();
    fs::remove_all(save_);
    view_.answers = {true};
    flow->PushUpload();
    EXPECT_EQ(uploads_, sent);
    EXPECT_EQ(view_.messages,
              std::vector<std::string>{failed + "ローカルのセーブデータに問題があります。"});
}

// The archive holds files only: a subfolder is named by its files, and an
// empty folder is not carried.
TEST_F(SaveDataFlowTest, AnUploadCarriesFileEntriesOnly) {
    // One file in a subfolder and one empty folder: the archive must name the first by its path
    // and leave the second out.
    sr_test::WriteFile(save_ + "sub/a.dat", "a");
    fs::create_directories(save_ + "emptydir");
    const std::vector<std::string> messages = Push(&SaveDataFlow::PushUpload, CallResult::kDone, 0);
    // The first message, if any, is printed to explain a missing upload.
    ASSERT_EQ(uploads_, 1) << (messages.empty() ? "" : messages[0]);

    wxMemoryBuffer archive;
    sr::endpoints::ReadStatus status;
    // The upload is the package format, so it is unwrapped first, then its zip entries are read.
    ASSERT_TRUE(sr::endpoints::ReadSavePackage(uploaded_.GetData(), uploaded_.GetDataLen(), archive,
                                               status));
    wxMemoryInputStream memory(archive.GetData(), archive.GetDataLen());
    wxZipInputStream zip(memory);
    std::vector<std::string> entries;
    std::unique_ptr<wxZipEntry> entry;
    // The comma expression replaces entry with the next one and tests it. A null at the end stops
    // the loop, and the last entry is freed.
    while (entry.reset(zip.GetNextEntry()), entry) {
        // Directory entries get a trailing "/", so any stray folder entry would show up and fail
        // the compare.
        entries.push_back(entry->GetInternalName().utf8_string() + (entry->IsDir() ? "/" : ""));
    }
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"g00.sav", "sub/a.dat"}));
}

TEST_F(SaveDataFlowTest, DownloadReportsEveryOutcomeAndReplacesTheFolderOnlyOnSuccess) {
    const std::string remote = sr_test::TestDir() + "/remote";
    sr_test::WriteFile(remote + "/g00.sav", "cloud save");
    // old.sav exists only locally: it must survive every failing row and be gone after the
    // success, which proves the folder is replaced, not merged.
    sr_test::WriteFile(save_ + "old.sav", "only here");
    const std::string failed = "ダウンロードに失敗しました|";
    struct Row {
        const char* name;
        CallResult::Status result;
        std::int32_t code;
        wxMemoryBuffer package;
        std::string message;
    };
    // A valid package with its last 30 bytes cut off, so it cannot be unpacked.
    wxMemoryBuffer damaged = PackageOf(remote);
    damaged.SetDataLen(damaged.GetDataLen() - 30);
    const std::string unpackFailed = "データの展開に失敗しました|セーブデータが正常に展開できません"
                                     "でした。\nダウンロードデータに何らかの問題があります。";
    // Codes 1 and 2 share a message, as do 4 and 5. Codes 9 and -1 are silent. A missing return
    // code, an empty body with code 0, and a damaged archive all give the unpack message.
    const Row rows[] = {
        {"code 1",
         CallResult::kDone,
         1,
         {},
         failed + "サインイン情報が失効しています。\n再度サインインして下さい。"},
        {"code 2",
         CallResult::kDone,
         2,
         {},
         failed + "サインイン情報が失効しています。\n再度サインインして下さい。"},
        {"code 3",
         CallResult::kDone,
         3,
         {},
         failed + "指定されたスロットにセーブデータが存在しません。"},
        {"code 4",
         CallResult::kDone,
         4,
         {},
         failed + "ネットワーク上のセーブデータが壊れています。"},
        {"code 5",
         CallResult::kDone,
         5,
         {},
         failed + "ネットワーク上のセーブデータが壊れています。"},
        {"code 9", CallResult::kDone, 9, {}, ""},
        {"code -1", CallResult::kDone, -1, {}, ""},
        {"no return code", CallResult::kDone, kNoReturnCode, {}, unpackFailed},
        {"request failed", CallResult::kRequestFailed, 0, {}, failed + kOffline + "57"},
        {"no body (digest mismatch)", CallResult::kDone, 0, {}, unpackFailed},
        {"damaged archive", CallResult::kDone, 0, damaged, unpackFailed},
    };
    for (const Row& row : rows) {
        package_ = row.package;
        EXPECT_EQ(Push(&SaveDataFlow::PushDownload, row.result, row.code), Only(row.message))
            << row.name;
        // Checked after every failing row: no failure may touch the save folder.
        EXPECT_EQ(sr_test::ReadFile(save_ + "old.sav"), "only here") << row.name;
    }

    // The success path runs last, on a fresh flow, with the intact package.
    auto flow = Open();
    view_.messages.clear();
    view_.answers = {true};
    returnCode_ = 0;
    package_ = PackageOf(remote);
    flow->PushDownload();
    EXPECT_EQ(view_.messages,
              std::vector<std::string>{"ダウンロードに成功しました|セーブデータのダ"
                                       "ウンロードおよび展開が正常に完了しました。"});
    EXPECT_EQ(sr_test::ReadFile(save_ + "g00.sav"), "cloud save");
    EXPECT_FALSE(fs::exists(save_ + "old.sav"));
}

// The cloud data is fine when the disk is full: the player is told that the
// save data wasn't written, and why, and the save folder stays as it was.
TEST_F(SaveDataFlowTest, ADownloadOntoAFullDiskSaysTheSaveDataWasNotWritten) {
    const std::string remote = sr_test::TestDir() + "/remote";
    // 200000 incompressible bytes can't shrink enough to fit the 64 KiB disk, so the write must
    // run out of space.
    const std::string noise = sr_test::Incompressible(200000);
    sr_test::WriteFile(remote + "/g00.sav", noise);
    // DiskFullCauseLine is built from the folder without its trailing '/', matching the path the
    // flow reports.
    const std::string saveFolder = save_.substr(0, save_.size() - 1); // without the '/'
    const std::string userFolder = fs::path(saveFolder).parent_path().string();
    // The small file system is mounted on the user folder, so the save folder and anything written
    // beside it live on it.
    const sr_test::SmallDisk disk(userFolder, 64 * 1024);
    ASSERT_TRUE(disk.Mounted()) << disk.Why();
    // The local save is written again after the mount so it lives on the small disk.
    sr_test::WriteFile(save_ + "g00.sav", "local save");

    auto flow = Open();
    view_.messages.clear();
    view_.causes.clear();
    view_.answers = {true};
    package_ = PackageOf(remote);
    flow->PushDownload();
    EXPECT_EQ(view_.messages,
              std::vector<std::string>{
                  "データの展開に失敗しました|セーブデータを書き込めませんでした。"});
    EXPECT_EQ(view_.causes,
              std::vector<std::string>{
                  sr::http::DiskFullCauseLine(wxString::FromUTF8(saveFolder)).utf8_string()});
    EXPECT_EQ(sr_test::ReadFile(save_ + "g00.sav"), "local save");
    // Only save/g00.sav remains, and no temporary or aside folder is left beside save.
    EXPECT_EQ(sr_test::FileTree(userFolder),
              (std::map<std::string, std::string>{{"save/g00.sav", "local save"}}));
    EXPECT_EQ(sr_test::Names(userFolder), std::set<std::string>{"save"});
}

TEST_F(SaveDataFlowTest, AnAbortedWaitShowsNothing) {
    auto flow = Open();
    view_.messages.clear();
    // Every wait is aborted at once. returnCode_ 3 would give both pushes a failure message, so
    // the silence comes from the abort.
    view_.stopWaits = true;
    view_.answers = {true, true};
    returnCode_ = 3;
    flow->PushUpload();
    flow->PushDownload();
    // Both waits still opened, in push order.
    EXPECT_EQ(view_.waits, (std::vector<std::string>{"アップロード中です", "ダウンロード中です"}));
    EXPECT_TRUE(view_.messages.empty());
}

// A save folder with anything the upload can't read whole is refused before
// a byte is sent: the player is told, the log names the file and why. (A file
// that can't be opened fails the same pack: save_archive_test.)
TEST_F(SaveDataFlowTest, UploadRefusesAFolderItCantReadWhole) {
    // A file outside the save folder, from which UnpackableEntries builds each row's entry.
    const std::string outside = sr_test::TestDir() + "/outside";
    sr_test::WriteFile(outside + "/secret", "outside");
    const std::string failed = "アップロードに失敗しました|";
    for (const sr_test::UnpackableEntry& row : sr_test::UnpackableEntries(outside + "/secret")) {
        // Each row starts from a folder holding only g00.sav and an empty sub, so the entries from
        // earlier rows are gone.
        fs::remove_all(save_);
        sr_test::WriteFile(save_ + "g00.sav", "local save");
        fs::create_directories(save_ + "sub");
        // make returns 0 once it has created the row's entry under sub.
        ASSERT_EQ(row.make(save_ + "sub/" + row.file), 0) << row.name;
        const int sent = uploads_;
        auto flow = Open();
        view_.messages.clear();
        view_.answers = {true};
        // Captures log lines from the worker; the flush after the push moves buffered lines into
        // it before they are read.
        sr_test::WorkerLogLines log;
        flow->PushUpload();
        wxLog::FlushActive();
        EXPECT_EQ(uploads_, sent) << row.name;
        EXPECT_EQ(view_.messages,
                  std::vector<std::string>{failed + "ローカルのセーブデータに問題があります。"})
            << row.name;
        std::string lines;
        for (const std::string& line : log.Lines()) {
            lines += line + "\n";
        }
        // The log must hold the quoted path relative to the save folder, followed by the row's
        // reason.
        EXPECT_NE(lines.find("\"sub/" + std::string(row.file) + "\": " + row.why),
                  std::string::npos)
            << row.name << ": " << lines;
    }
}

} // namespace

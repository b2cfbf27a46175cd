// The data management dialog against a local service that answers every
// return code: the message box of each, with its caption, text and icon, as
// the player sees it.
#include "common/crypt/crypt.h"
#include "common/endpoints/save_package.h"
#include "common/msgpack/mp_writer.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "launcher/src/core/savedata/save_archive.h"
#include "launcher/src/ui/dialog_save_data_manager_ex.h"
#include "tests/gui/launcher_window_fixture.h"
#include "tests/support/local_server.h"

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <wx/choicdlg.h>
#include <wx/listbox.h>

namespace {

using sr_test::DialogScript;
using sr_test::ExpectMessageBox;

// Opens the buttons' handlers to the test.
class DataDialogProbe : public dialogSaveDataManagerEx {
public:
    using dialogSaveDataManagerEx::dialogSaveDataManagerEx;
    // The handler is called directly with an empty event. The whole flow, message boxes included,
    // runs before this returns, and DialogScript answers those boxes.
    void Upload() {
        wxCommandEvent click;
        OnPushUpload(click);
    }
    void Download() {
        wxCommandEvent click;
        OnPushDownload(click);
    }
    void RestoreSnapshot() {
        wxCommandEvent click;
        OnPushRestoreSnapshot(click);
    }
    std::string Status() const { return m_staticTextUpdated->GetLabel().utf8_string(); }
    // The line below the status; "" while it is hidden.
    std::string Cause() const {
        // Returning "" for a hidden label lets the tests tell "no cause line" apart from a visible
        // one.
        return m_staticTextCause->IsShown() ? m_staticTextCause->GetLabel().utf8_string() : "";
    }
    // Whether the whole cause line fits in the dialog.
    bool CauseFits() const {
        // The line fits only if the label got at least its best width and the dialog's client area
        // is that wide too. For example, a best width of 400 with a label of 380 gives false.
        return m_staticTextCause->GetSize().x >= m_staticTextCause->GetBestSize().x &&
               GetClientSize().x >= m_staticTextCause->GetBestSize().x;
    }
    // The controls of the column, top to bottom.
    std::vector<wxWindow*> Column() const {
        // A spacer or nested sizer item gives a null window here, and that null would make the
        // comparison with Expected fail.
        std::vector<wxWindow*> column;
        for (wxSizerItem* item : GetSizer()->GetChildren()) {
            column.push_back(item->GetWindow());
        }
        return column;
    }
    // The restore-snapshot button comes right after the take-over button and before the last
    // separator line and the close button.
    std::vector<wxWindow*> Expected() const {
        return {m_panelStatus,    m_buttonUpload,          m_buttonDownload, m_staticLine1,
                m_buttonReset,    m_staticLine2,           m_buttonMoveUser, m_buttonRecover,
                m_buttonTakeOver, m_buttonRestoreSnapshot, m_staticLine3,    m_buttonClose};
    }
    wxString RestoreLabel() const { return m_buttonRestoreSnapshot->GetLabel(); }
};

// Picks line `pick` of the snapshot list, after checking what it shows.
class ExpectSnapshotList : public wxExpectModalBase<wxSingleChoiceDialog, ExpectSnapshotList> {
public:
    // m_pick is the zero-based line to select; m_lines is the number of lines the list must show.
    ExpectSnapshotList(int pick, std::size_t lines) : m_pick(pick), m_lines(lines) {}

protected:
    // The checks use EXPECT, not ASSERT, so the selection is still made and OK is returned even
    // when a check fails. The modal loop therefore always ends as if OK had been pressed.
    int OnInvoked(wxSingleChoiceDialog* dialog) const override {
        EXPECT_EQ(dialog->GetTitle(), wxString::FromUTF8("バックアップから復元"));
        const std::vector<wxListBox*> lists = sr_test::ControlsOf<wxListBox>(dialog);
        EXPECT_TRUE(lists.size() == 1 && lists[0]->GetCount() == m_lines);
        dialog->SetSelection(m_pick);
        return wxID_OK;
    }

private:
    int m_pick;
    std::size_t m_lines;
};

// Builds a msgpack map whose only key is return_code. It serves as the reply to every failing
// upload and download.
std::string CodeOnly(int code) {
    sr::mp::Writer w;
    w.MapHeader(1);
    w.Raw("return_code");
    w.Int(code);
    return w.Bytes();
}

class SaveDataDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fixed time zone makes the list's timestamp format the same on every machine as the
        // status text that Open expects.
        setenv("TZ", "UTC", 1);
        tzset();
        // The signed-in user "abc" is also the user passed to every dialog. save_ is the folder
        // where a local g00.sav holding "local" is written, so the download tests can see whether
        // it was replaced.
        WriteRegValue("LastSignInUser", "abc");
        save_ = sr_test::TestDir() +
                "/home/.local/share/Hollowpeak/Stonereach/900150983cd24fb0d6963f7d28e17f72/save";
        sr_test::WriteFile(save_ + "/g00.sav", "local");
        // The list handler runs on the server's thread. It counts each request, then waits while
        // holdList_ is set, so a test can keep the dialog's list job in flight. After that it
        // answers code 0 with one entry.
        server_.Get("/products/27/save_data.mpac",
                    [this](const httplib::Request&, httplib::Response& res) {
                        ++listRequests_;
                        while (holdList_) {
                            std::this_thread::sleep_for(std::chrono::milliseconds(5));
                        }
                        sr::mp::Writer w;
                        w.MapHeader(2);
                        w.Raw("return_code");
                        w.Int(0);
                        w.Raw("save_data");
                        w.ArrayHeader(1);
                        w.MapHeader(1);
                        w.Raw("updated_at");
                        w.Int(1331769600);
                        res.set_content(w.Bytes(), "application/x-msgpack");
                    });
        // code_ is atomic because the server thread reads it on each request while the test thread
        // changes it between rows.
        server_.Post("/products/27/save_data/upload.mpac",
                     [this](const httplib::Request&, httplib::Response& res) {
                         res.set_content(CodeOnly(code_), "application/x-msgpack");
                     });
        // Code 0 returns the reply built by PrepareDownload, so that must run first. Any other
        // code returns only the code.
        server_.Get("/products/27/save_data/1/download.mpac", [this](const httplib::Request&,
                                                                     httplib::Response& res) {
            res.set_content(code_ == 0 ? downloadOk_ : CodeOnly(code_), "application/x-msgpack");
        });
        // The local server's port goes into the settings, so every request from the dialog reaches
        // these handlers.
        running_ = std::make_unique<sr_test::LocalServer>(server_);
        sr::Settings::Mutable().serviceHost = "127.0.0.1";
        sr::Settings::Mutable().httpPort = running_->Port();
        services_.timings.workerMinimumMs = 0;
        services_.timings.pollWaitMs = 10;
    }

    // Packs a folder holding one g00.sav into an archive and wraps it as a save package. It then
    // stores a code-0 download reply made of the package bytes, their MD5 and the return code.
    void PrepareDownload(const std::string& contents) {
        const std::string source = sr_test::TestDir() + "/cloud";
        sr_test::WriteFile(source + "/g00.sav", contents);
        wxMemoryBuffer archive;
        std::string why;
        ASSERT_EQ(PackSaveFolder(wxString::FromUTF8(source), archive, why), SaveArchiveResult::kOk);
        const wxMemoryBuffer package = sr::endpoints::BuildSavePackage(archive);
        const std::string body(static_cast<const char*>(package.GetData()), package.GetDataLen());
        wxString md5;
        // The MD5 is taken over the exact package bytes that are sent as "body".
        CalcMD5(body.data(), body.size(), md5);
        sr::mp::Writer w;
        w.MapHeader(3);
        w.Raw("body");
        w.Raw(body);
        w.Raw("md5");
        w.Raw(md5.utf8_string());
        w.Raw("return_code");
        w.Int(0);
        downloadOk_ = w.Bytes();
    }

    // Opens the dialog signed in and waits until the list has answered.
    std::unique_ptr<DataDialogProbe> Open() {
        // The dialog is not shown. The loop waits until the status leaves its "checking" text; the
        // expected status is the list entry's timestamp formatted in UTC.
        auto dialog =
            std::make_unique<DataDialogProbe>(nullptr, "key", wxString(), "abc", services_);
        EXPECT_TRUE(sr_test::RunEventsUntil(
            [&dialog] { return dialog->Status() != "*クラウドデータの確認中*"; }));
        EXPECT_EQ(dialog->Status(), "最終更新日:2012-03-15 00:00:00");
        return dialog;
    }

    std::string save_;
    httplib::Server server_;
    std::unique_ptr<sr_test::LocalServer> running_;
    SaveDataServices services_;
    std::atomic<int> code_{0};
    std::string downloadOk_;
    std::atomic<int> listRequests_{0};
    std::atomic<bool> holdList_{false}; // the list's reply waits while set
};

// An OK-only box with the given icon, answered with OK.
ExpectMessageBox Box(const char* caption, const std::string& message, long icon) {
    return ExpectMessageBox(wxString::FromUTF8(caption), wxString::FromUTF8(message), wxOK | icon,
                            wxID_OK);
}

// The confirmation that comes before each transfer: Yes/No with No as default, answered with Yes.
ExpectMessageBox Yes(const char* caption, const char* message) {
    return ExpectMessageBox(wxString::FromUTF8(caption), wxString::FromUTF8(message),
                            wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, wxID_YES);
}

// Codes 1 to 3 append the code to the transfer message. Code 4 asks the player to sign in again,
// and code 5 is the unknown error. Code 6 shows nothing after the confirmation.
TEST_F(SaveDataDialogTest, EveryUploadCodeShowsItsMessage) {
    const char failed[] = "アップロードに失敗しました";
    const std::string transfer = "セーブデータの転送中にエラーが発生しました。\nERROR:";
    struct Row {
        int code;
        std::unique_ptr<ExpectMessageBox> box; // none: no message
    };
    const auto warn = [&](const std::string& message) {
        return std::make_unique<ExpectMessageBox>(Box(failed, message, wxICON_EXCLAMATION));
    };
    Row rows[] = {
        {0, std::make_unique<ExpectMessageBox>(
                Box("アップロードに成功しました",
                    "セーブデータのアップロードが正常に完了しました。", wxICON_INFORMATION))},
        {1, warn(transfer + "1")},
        {2, warn(transfer + "2")},
        {3, warn(transfer + "3")},
        {4, warn("サインイン情報が失効しています。\n再度サインインして下さい。")},
        {5, warn("原因不明のエラーが発生しました。")},
        {6, nullptr},
    };
    // One dialog serves every row. Only code_ changes, and the server reads it fresh for each
    // request.
    auto dialog = Open();
    for (Row& row : rows) {
        code_ = row.code;
        DialogScript script;
        script.Then(Yes("アップロードの確認",
                        "ローカルのセーブデータをアップロードします。\n"
                        "注意：ネットワーク上のセーブデータは上書きされます！"));
        if (row.box) {
            script.Then(*row.box);
        }
        script.Run(("upload code " + std::to_string(row.code)).c_str(), [&] { dialog->Upload(); });
    }
}

TEST_F(SaveDataDialogTest, EveryDownloadCodeShowsItsMessage) {
    PrepareDownload("from the cloud");
    const char failed[] = "ダウンロードに失敗しました";
    const std::string expired = "サインイン情報が失効しています。\n再度サインインして下さい。";
    const std::string damaged = "ネットワーク上のセーブデータが壊れています。";
    struct Row {
        int code;
        const char* caption; // null: no message
        std::string message;
        long icon;
    };
    // Code 0 comes last, so every failing row before it can check that the local file still holds
    // "local".
    const Row rows[] = {
        {1, failed, expired, wxICON_EXCLAMATION},
        {2, failed, expired, wxICON_EXCLAMATION},
        {3, failed, "指定されたスロットにセーブデータが存在しません。", wxICON_EXCLAMATION},
        {4, failed, damaged, wxICON_EXCLAMATION},
        {5, failed, damaged, wxICON_EXCLAMATION},
        {6, nullptr, "", 0},
        {0, "ダウンロードに成功しました",
         "セーブデータのダウンロードおよび展開が正常に完了しました。", wxICON_INFORMATION},
    };
    auto dialog = Open();
    for (const Row& row : rows) {
        code_ = row.code;
        DialogScript script;
        script.Then(Yes("ダウンロードの確認", "ネットワークからセーブデータをダウンロードします。\n"
                                              "注意：ローカルのセーブデータは上書きされます！"));
        if (row.caption) {
            script.Then(Box(row.caption, row.message, row.icon));
        }
        script.Run(("download code " + std::to_string(row.code)).c_str(),
                   [&] { dialog->Download(); });
        // The file changes only on a successful download.
        EXPECT_EQ(sr_test::ReadFile(save_ + "/g00.sav"), row.code == 0 ? "from the cloud" : "local")
            << row.code;
    }
}

// The player closes the dialog while the list is still asked for: the dialog
// is gone only once the list job has ended, so none is left running.
TEST_F(SaveDataDialogTest, ADialogClosedDuringTheListLeavesNoJobRunning) {
    // The list reply is held before the dialog exists, and the wait below ensures the request has
    // reached the server. Destroying the dialog at that point must leave no worker: WaitForAll
    // with a zero wait has to report them all finished at once. Clearing holdList_ afterwards lets
    // the server's handler thread return.
    holdList_ = true;
    auto dialog = std::make_unique<DataDialogProbe>(nullptr, "key", wxString(), "abc", services_);
    ASSERT_TRUE(sr_test::RunEventsUntil([this] { return listRequests_ > 0; }));
    dialog.reset();
    EXPECT_TRUE(sr::Worker::WaitForAll(std::chrono::milliseconds(0)));
    holdList_ = false;
}

// A list that fails on the network says why below the status, in full; a
// list that is answered shows no such line.
TEST_F(SaveDataDialogTest, AFailedListShowsItsCauseBelowTheStatus) {
    // The first dialog, answered normally, shows no cause line.
    auto answered = Open();
    EXPECT_EQ(answered->Cause(), "");
    answered.reset();

    // The second dialog is shown so that its sizes are real when CauseFits measures them.
    sr::Settings::Mutable().httpPort = 1; // nothing listens there
    auto dialog = std::make_unique<DataDialogProbe>(nullptr, "key", wxString(), "abc", services_);
    dialog->Show();
    ASSERT_TRUE(sr_test::RunEventsUntil(
        [&dialog] { return dialog->Status() != "*クラウドデータの確認中*"; }));
    EXPECT_EQ(dialog->Status(), "*データの取得に失敗しました*");
    // The cause names the host and port that refused the connection.
    EXPECT_EQ(dialog->Cause(), "原因: サーバーが接続を拒否しました（127.0.0.1:1）");
    EXPECT_TRUE(dialog->CauseFits());
}

// A download over the save folder, then "バックアップから復元": the folder is
// byte for byte what it was before the download. The button sits below the
// take-over, and the rest of the column keeps its order.
TEST_F(SaveDataDialogTest, TheRestoreButtonPutsTheFolderBackAsItWasBeforeADownload) {
    // A file in a subfolder shows that the restore brings back nested files as well. The tree is
    // recorded before the download replaces anything.
    sr_test::WriteFile(save_ + "/sub/g01.sav", "local too");
    const auto before = sr_test::FileTree(save_);
    PrepareDownload("from the cloud");
    auto dialog = Open();
    EXPECT_EQ(dialog->Column(), dialog->Expected());
    EXPECT_EQ(dialog->RestoreLabel(), wxString::FromUTF8("バックアップから復元"));
    code_ = 0;
    DialogScript()
        .Then(Yes("ダウンロードの確認", "ネットワークからセーブデータをダウンロードします。\n"
                                        "注意：ローカルのセーブデータは上書きされます！"))
        .Then(Box("ダウンロードに成功しました",
                  "セーブデータのダウンロードおよび展開が正常に完了しました。", wxICON_INFORMATION))
        .Run("download", [&] { dialog->Download(); });
    // The restore check means something only if the download really replaced the file.
    ASSERT_EQ(sr_test::ReadFile(save_ + "/g00.sav"), "from the cloud");

    DialogScript()
        .Then(ExpectSnapshotList(0, 1))
        .Then(ExpectMessageBox(wxString::FromUTF8("バックアップから復元"),
                               wxString::FromUTF8("選んだバックアップでローカルのセーブデータを置き"
                                                  "換えます。\n今のセーブデータもバックアップとして"
                                                  "残ります。"),
                               wxYES_NO | wxNO_DEFAULT | wxICON_EXCLAMATION, wxID_YES))
        .Then(Box("バックアップから復元", "セーブデータの復元が完了しました。", wxICON_INFORMATION))
        .Run("restore", [&] { dialog->RestoreSnapshot(); });
    // After the restore, the whole tree, names and contents, matches the tree recorded before the
    // download.
    EXPECT_EQ(sr_test::FileTree(save_), before);
}

} // namespace

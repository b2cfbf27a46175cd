// The data management flow when the player aborts a wait or the dialog goes
// while a job runs: nothing is replaced behind the player's back, no job
// outlives the flow, and a swap that had begun is waited for and reported.
#include "common/endpoints/save_package.h"
#include "common/registry_store.h"
#include "launcher/src/core/savedata/save_data_flow.h"
#include "launcher/src/core/user_folders.h"
#include "tests/launcher/save_data_test_view.h"
#include "tests/support/test_env.h"

#include <atomic>
#include <chrono>
#include <filesystem>
#include <gtest/gtest.h>
#include <map>
#include <set>
#include <thread>

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using sr::endpoints::CallResult;
using sr_test::ScriptedSaveView;

const char kDownloaded[] = "ダウンロードに成功しました|セーブデータのダウンロードおよび展開が正常"
                           "に完了しました。";

// Waits until `ready`, at most 10 s (a job that is never cancelled ends then).
void Await(const std::function<bool()>& ready) {
    const auto limit = std::chrono::steady_clock::now() + 10s;
    while (!ready() && std::chrono::steady_clock::now() < limit) {
        std::this_thread::sleep_for(1ms);
    }
}

// A request that is under way when the owner gives up: it takes a moment to
// notice and to end.
void GiveUpSlowly(std::atomic<bool>& asked, std::atomic<bool>& ended,
                  const sr::CancelFlag& cancel) {
    asked = true;
    Await([&cancel] { return cancel.IsSet(); });
    std::this_thread::sleep_for(100ms);
    ended = true;
}

// A signed-in user "abc" with a save folder, a cloud copy that differs from
// it, and services that answer at once unless a test says otherwise.
class SaveDataFlowAbortTest : public ::testing::Test {
protected:
    void SetUp() override {
        WriteRegValue("LastSignInUser", "abc");
        wxString folder;
        GetSaveFolder(folder);
        save_ = fs::path(folder.utf8_string()).parent_path().string();
        sr_test::WriteFile(save_ + "/g00.sav", "local save");
        sr_test::WriteFile(save_ + "/sub/a.dat", "only here");
        const std::string cloud = sr_test::TestDir() + "/cloud";
        sr_test::WriteFile(cloud + "/g00.sav", "cloud save");
        cloudTree_ = sr_test::FileTree(cloud);
        wxMemoryBuffer archive;
        std::string why;
        ASSERT_EQ(PackSaveFolder(wxString::FromUTF8(cloud), archive, why), SaveArchiveResult::kOk);
        package_ = sr::endpoints::BuildSavePackage(archive);

        services_.timings.workerMinimumMs = 0;
        services_.list = [](const wxString&, const wxString&, const wxString&,
                            sr::endpoints::SaveDataListReply& reply, const sr::CancelFlag&) {
            reply.returnCode = 0;
            reply.updatedAt = 1331769600;
            return CallResult(CallResult::kDone);
        };
        services_.download = [this](const wxString&, const wxString&, const wxString&,
                                    sr::endpoints::SaveDownloadReply& reply,
                                    const sr::CancelFlag&) { return Reply(reply); };
        view_.answers = {true};
    }

    void TearDown() override { EXPECT_TRUE(sr::Worker::WaitForAll(0ms)) << "a job outlived us"; }

    CallResult Reply(sr::endpoints::SaveDownloadReply& reply) const {
        reply.hasReturnCode = true;
        reply.returnCode = 0;
        reply.body = package_;
        return CallResult(CallResult::kDone);
    }

    // Opens the flow and waits for the list's answer.
    std::unique_ptr<SaveDataFlow> Open() {
        auto flow = std::make_unique<SaveDataFlow>(view_, services_, "key", "abc");
        flow->Start();
        ScriptedSaveView::DispatchUntil(
            [&flow] { return flow->ListState() == SaveListState::kAnswered; });
        view_.messages.clear();
        view_.enabled.clear();
        return flow;
    }

    // What the user folder holds: the save folder and nothing an unpack left.
    std::set<std::string> UserFolder() const {
        std::set<std::string> names;
        for (const auto& entry : fs::directory_iterator(fs::path(save_).parent_path())) {
            names.insert(entry.path().filename().string());
        }
        return names;
    }

    ScriptedSaveView view_;
    SaveDataServices services_;
    std::string save_;
    std::map<std::string, std::string> cloudTree_;
    wxMemoryBuffer package_;
};

TEST_F(SaveDataFlowAbortTest, AReplyThatArrivesAfterTheAbortReplacesNothing) {
    const auto before = sr_test::FileTree(save_);
    services_.download = [this](const wxString&, const wxString&, const wxString&,
                                sr::endpoints::SaveDownloadReply& reply,
                                const sr::CancelFlag& cancel) {
        Await([&cancel] { return cancel.IsSet(); });
        return Reply(reply); // as if it had been on its way when the player aborted
    };
    auto flow = Open();
    view_.stopWaits = true;
    flow->PushDownload();

    EXPECT_TRUE(sr::Worker::WaitForAll(0ms)) << "the download went on after its wait";
    EXPECT_EQ(sr_test::FileTree(save_), before);
    EXPECT_EQ(UserFolder(), std::set<std::string>{"save"});
    EXPECT_TRUE(view_.messages.empty());
}

TEST_F(SaveDataFlowAbortTest, AnAbortDuringTheSwapWaitsForItAndReportsTheDownload) {
    std::atomic<bool> swapping{false};
    std::atomic<bool> swapped{false};
    // A swap slow enough for the abort to fall into it: the real unpack,
    // slowed down, as the download's commit.
    services_.unpack = [&](const void* data, std::size_t size, const wxString& folder,
                           const SaveArchiveLimits& limits, std::string& why,
                           const sr::CancelFlag& cancel) {
        SaveArchiveResult result = SaveArchiveResult::kCancelled;
        cancel.CommitUnlessCancelled([&] {
            swapping = true;
            std::this_thread::sleep_for(200ms);
            result = UnpackSaveArchive(data, size, folder, limits, why);
            swapped = true;
            return result == SaveArchiveResult::kOk;
        });
        return result;
    };
    auto flow = Open();
    view_.stopWhen = [&swapping] { return swapping.load(); };
    flow->PushDownload();

    EXPECT_TRUE(swapped) << "control came back while the swap still ran";
    EXPECT_EQ(sr_test::FileTree(save_), cloudTree_);
    EXPECT_EQ(view_.messages, std::vector<std::string>{kDownloaded});
    EXPECT_TRUE(view_.enabled[SaveDataView::Button::kReset]);
}

TEST_F(SaveDataFlowAbortTest, AWindowThatGoesDuringAJobIsLeftAloneAndTheJobEndsFirst) {
    // The dialog goes while the download waits: the flow returns only once
    // the download has ended, and calls nothing of the view.
    std::atomic<bool> asked{false};
    std::atomic<bool> ended{false};
    services_.download = [&](const wxString&, const wxString&, const wxString&,
                             sr::endpoints::SaveDownloadReply&, const sr::CancelFlag& cancel) {
        GiveUpSlowly(asked, ended, cancel);
        return CallResult(CallResult::kRequestFailed, 0x57);
    };
    auto flow = Open();
    view_.stopWhen = [&asked] { return asked.load(); };
    view_.stopAs = sr::WaitEnd::kViewGone;
    flow->PushDownload();
    EXPECT_TRUE(ended) << "the flow went on while its download still ran";
    EXPECT_TRUE(view_.messages.empty());
    EXPECT_TRUE(view_.enabled.empty()) << "the flow touched a view that was gone";

    // The flow goes while the list is still asked for: its end waits for the list.
    std::atomic<bool> listAsked{false};
    std::atomic<bool> listEnded{false};
    services_.list = [&](const wxString&, const wxString&, const wxString&,
                         sr::endpoints::SaveDataListReply&, const sr::CancelFlag& cancel) {
        GiveUpSlowly(listAsked, listEnded, cancel);
        return CallResult(CallResult::kRequestFailed, 0x57);
    };
    {
        SaveDataFlow closing(view_, services_, "key", "abc");
        closing.Start();
        Await([&listAsked] { return listAsked.load(); });
    }
    EXPECT_TRUE(listEnded) << "the flow was gone before its list job";
}

} // namespace

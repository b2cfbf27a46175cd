// The start-up sequence without a display: a scripted view in place of the
// window and a fake version check; what each outcome of the check leads to.
#include "common/app_error.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "launcher/src/core/startup/startup_sequence.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/launcher/startup_flow_fixture.h"

#include <atomic>
#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace {

using namespace std::chrono_literals;
using sr::endpoints::CallResult;
using Stage = StartupSequence::Stage;

// Every test here starts from a laid-out installation as working directory, with services that
// wait no minimum time and a sign-in that always fails, so the sign-in never yields a session.
class StartupSequenceTest : public sr_test::StartupFlowFixture<sr_test::ScriptedView> {
protected:
    void SetUp() override {
        StartupFlowFixture::SetUp();
        // Runs after the base set-up, so the failing sign-in replaces the handler that the base
        // left in m_services.
        FailSignIns();
    }

    // The check answers with `returnCode`, or fails with the application
    // error `failure` when it is given.
    void AnswerCheck(long returnCode, std::optional<int> failure = std::nullopt) {
        // The lambda captures both arguments by value, so each row's answer stays fixed in
        // m_services after AnswerCheck returns and until the next call replaces it.
        m_services.checkVersion = [returnCode, failure](const wxString&,
                                                        sr::endpoints::NextPatchReply& reply,
                                                        const sr::CancelFlag&) {
            if (failure) {
                // The failure carries the application error code: in the "no answer" row it is
                // 0x57, which the sequence shows in the message and records as the application
                // error.
                return CallResult(CallResult::kRequestFailed, *failure);
            }
            // Only the return code changes between rows; the other reply fields are the same in
            // every case.
            reply = {static_cast<std::int32_t>(returnCode), "0123", "1.2.4", "http://u"};
            return CallResult(CallResult::kDone);
        };
    }
};

// A format string: the "no answer" row expects it converted from UTF-8 and formatted with the
// failure code in place of %x.
const char kNoAnswer[] = "バージョンの確認に失敗しました|サーバーから応答がありませんでした。\n\n"
                         "マシンがネットワークに接続されていないか\nサーバーがダウンしています。"
                         "\n時間をおいて再び試してください。\nERROR : 0x%x";

TEST_F(StartupSequenceTest, EachOutcomeOfTheCheckLeadsOnAsItShould) {
    struct Row {
        const char* name;
        long returnCode;
        std::optional<int> failure;
        bool goesOn;         // what RunOnce says
        Stage stage;         // where the run stands afterwards
        std::string message; // empty: none
        bool signInDialog;   // the automatic sign-in follows (nothing remembered)
    };
    const Row rows[] = {
        {"current", 0, std::nullopt, true, Stage::kReadyOffline, "", true},
        {"unknown executable", 3, std::nullopt, false, Stage::kClosing,
         "ファイルが壊れています|ファイルが壊れています。\n\n再インストールを行ってください。",
         false},
        {"unexpected return code", 2, std::nullopt, false, Stage::kClosing, "", false},
        {"no answer", 0, 0x57, true, Stage::kReadyOffline,
         wxString::Format(wxString::FromUTF8(kNoAnswer), 0x57).utf8_string(), false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A fresh view per row keeps the counts of waits, messages and dialogs from adding up
        // across rows, which the waits.front() and waits.size() == 1 checks depend on.
        m_view = sr_test::ScriptedView();
        // Clears the previous row's code, so the error check below sees only what this row's run
        // recorded.
        sr::SetAppError(sr::kErrNone, wxString());
        AnswerCheck(row.returnCode, row.failure);
        // Replaces the previous row's sign-in flow and sequence, so each row runs a sequence that
        // has not run yet.
        StartupSequence& sequence = MakeSequence();
        EXPECT_EQ(sequence.RunOnce(), row.goesOn);
        EXPECT_EQ(sequence.CurrentStage(), row.stage);
        EXPECT_EQ(m_view.waits.front(), "最新バージョンの確認");
        EXPECT_EQ(m_view.messages, row.message.empty() ? std::vector<std::string>{}
                                                       : std::vector<std::string>{row.message});
        // Only the "current" row expects the automatic sign-in dialog; the other three rows expect
        // none.
        EXPECT_EQ(m_view.dialogs.size(), row.signInDialog ? 1u : 0u);
        // Rows without a failure expect kErrNone; the "no answer" row expects 0x57.
        EXPECT_EQ(sr::GetAppErrorCode(), row.failure ? *row.failure : sr::kErrNone)
            << "the sequence records the code it shows";
        if (row.stage == Stage::kReadyOffline) {
            EXPECT_EQ(m_view.title, "Base (オフライン)");
        }
        // Only the first call runs the sequence.
        EXPECT_TRUE(sequence.RunOnce());
        EXPECT_EQ(m_view.waits.size(), 1u) << "a second check ran";
    }
}

TEST_F(StartupSequenceTest, AStoppedCheckGoesOfflineAndItsLateAnswerLeadsNowhere) {
    // The check answers only once it is cancelled: a newer version, or a
    // failure with its code. Neither may hand over, show or record anything.
    struct Row {
        const char* name;
        CallResult late;
    };
    const Row rows[] = {
        {"a late newer version", CallResult::kDone},
        {"a late failure", CallResult(CallResult::kRequestFailed, sr::kErrRequestFailed)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Drops the previous row's sequence before the view and check it was built on are
        // replaced.
        m_sequence.reset();
        m_view = sr_test::ScriptedView();
        // Shared between the check, which runs on a worker, and the view's stop callback; the
        // shared pointer keeps the flag alive for both copies.
        auto asked = std::make_shared<std::atomic<bool>>(false);
        const CallResult late = row.late;
        m_services.checkVersion = [asked, late](const wxString&,
                                                sr::endpoints::NextPatchReply& reply,
                                                const sr::CancelFlag& cancel) {
            *asked = true;
            // The 60 s sleep is on the cancel flag, so the check only answers once the stop
            // cancels it.
            cancel.SleepFor(60s);
            reply = {1, "0123", "1.2.4", "http://u"};
            return late;
        };
        // The player confirms the stop while the request is under way.
        m_view.stopWait = [asked](int wait) { return wait == 0 && asked->load(); };
        StartupSequence& sequence = MakeSequence();
        EXPECT_TRUE(sequence.RunOnce());
        EXPECT_EQ(sequence.CheckState(), VersionCheckState::kCancelled);
        EXPECT_EQ(sequence.CurrentStage(), Stage::kReadyOffline);
        EXPECT_TRUE(m_view.messages.empty());
        EXPECT_TRUE(m_view.dialogs.empty()) << "no sign-in after a stopped check";
        EXPECT_EQ(m_view.title, "Base (オフライン)");
        EXPECT_EQ(sr::GetAppErrorCode(), sr::kErrNone) << "the late failure's code was recorded";
        // A zero timeout succeeds only if the cancelled check's worker had already finished when
        // RunOnce returned.
        EXPECT_TRUE(sr::Worker::WaitForAll(0s)) << "the stopped check was not joined";
    }
}

TEST_F(StartupSequenceTest, AWindowGoneDuringTheCheckClosesWithoutShowingAnything) {
    AnswerCheck(1);
    // The view reports itself gone at the first wait, the version check's, so the return code of 1
    // given above is never acted on.
    m_view.goneAtWait = 0;
    StartupSequence& sequence = MakeSequence();
    EXPECT_FALSE(sequence.RunOnce());
    EXPECT_EQ(sequence.CurrentStage(), Stage::kClosing);
    EXPECT_EQ(sequence.CheckState(), VersionCheckState::kCancelled);
    EXPECT_TRUE(m_view.messages.empty());
}

TEST_F(StartupSequenceTest, SkipFlagGoesStraightToTheSignIn) {
    AnswerCheck(0);
    // Replaces the check set just above with one that counts its calls; with the flag set, the
    // count must stay 0.
    int checks = 0;
    m_services.checkVersion = [&checks](const wxString&, sr::endpoints::NextPatchReply&,
                                        const sr::CancelFlag&) {
        ++checks;
        return CallResult::kRequestFailed;
    };
    StartupSequence& sequence = MakeSequence(true);
    EXPECT_TRUE(sequence.RunOnce());
    EXPECT_EQ(checks, 0);
    EXPECT_EQ(m_view.dialogs.size(), 1u);
    EXPECT_EQ(sequence.CurrentStage(), Stage::kReadyOffline);
}

} // namespace

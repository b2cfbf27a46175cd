// A failed request's cause travels from the service call through the job's
// notice to the flow, which shows the message box with the cause as its
// secondary text; the box's own text stays as it is.
#include "common/app_error.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/startup/install_check.h"
#include "launcher/src/core/startup/startup_sequence.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>
#include <wx/log.h>

namespace {

using namespace std::chrono_literals;
using sr::endpoints::CallResult;
using sr::http::FailureCause;
using sr::http::NetFailure;

// Records the secondary text of every box beside its message.
class CauseRecordingView : public sr_test::ScriptedView {
public:
    std::vector<std::string> causes; // one per message; empty without one

    void ShowMessage(const wxString& caption, const wxString& message, Icon icon) override {
        ScriptedView::ShowMessage(caption, message, icon);
        causes.emplace_back();
    }
    void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                              const wxString& cause) override {
        ScriptedView::ShowMessage(caption, message, icon);
        causes.push_back(cause.utf8_string());
    }
};

class NetworkCauseFlow : public testing::Test {
protected:
    void SetUp() override {
        m_services.timings.workerMinimumMs = 0;
        m_services.pool = &m_pool;
        sr::SetAppError(sr::kErrNone, wxString());
        const std::string root = sr_test::TestDir() + "/install";
        sr_test::LayOutInstallation(root);
        m_cwd = std::make_unique<sr_test::ScopedWorkingDirectory>(root);
        ASSERT_EQ(CheckInstallation(m_layout), 0);
    }
    void TearDown() override {
        m_sequence.reset();
        m_signIn.reset();
        EXPECT_TRUE(sr::Worker::WaitForAll(10s));
        // The workers' lines go to this test's log target, not the next test's.
        wxLog::FlushActive();
        m_cwd.reset();
    }

    // Every call of the service fails with `failure`.
    void FailEveryCall(const NetFailure& failure) {
        const int code = failure.cause == FailureCause::kNameNotResolved ? sr::kErrHostNotResolved
                                                                         : sr::kErrRequestFailed;
        const CallResult::Status status = code == sr::kErrHostNotResolved
                                              ? CallResult::kHostNotResolved
                                              : CallResult::kRequestFailed;
        m_services.checkVersion = [=](const wxString&, sr::endpoints::NextPatchReply&,
                                      const sr::CancelFlag&) {
            return CallResult(status, code, failure);
        };
        m_services.signIn = [=](const wxString&, const wxString&, const wxString&, const wxString&,
                                sr::endpoints::SignInReply&, const sr::CancelFlag&) {
            return CallResult(CallResult::kRequestFailed, sr::kErrRequestFailed, failure);
        };
    }

    void MakeFlows() {
        m_signIn = std::make_unique<SignInFlow>(m_view, m_services, m_layout.caBundlePath, "Base");
        m_sequence =
            std::make_unique<StartupSequence>(m_view, m_services, *m_signIn, m_layout,
                                              "/opt/stonereach/launcher", [] { return false; });
    }

    CauseRecordingView m_view;
    LauncherServices m_services;
    GameStatusPool m_pool;
    InstallLayout m_layout;
    std::unique_ptr<sr_test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<SignInFlow> m_signIn;
    std::unique_ptr<StartupSequence> m_sequence;
};

TEST_F(NetworkCauseFlow, FailedCheckAndSignInShowTheirMessageWithTheCause) {
    struct Row {
        const char* name;
        NetFailure failure;
        std::string checkCause;
        std::string signInCause;
    };
    const Row rows[] = {
        {"refused",
         {FailureCause::kRefused, 0, "svc.test", 8080},
         "原因: サーバーが接続を拒否しました（svc.test:8080）",
         "原因: サーバーが接続を拒否しました（svc.test:8080）"},
        {"server error",
         {FailureCause::kHttpStatus, 503, "svc.test", 8443},
         "原因: サーバーがエラー（HTTP 503）を返しました（svc.test:8443）",
         "原因: サーバーがエラー（HTTP 503）を返しました（svc.test:8443）"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_view = CauseRecordingView();
        FailEveryCall(row.failure);
        MakeFlows();

        // The check fails; the sign-in dialog follows (nothing remembered)
        // and the player goes offline.
        EXPECT_TRUE(m_sequence->RunOnce());
        ASSERT_EQ(m_view.messages.size(), 1u);
        EXPECT_EQ(m_view.messages[0].substr(0, m_view.messages[0].find('|')),
                  "バージョンの確認に失敗しました");
        EXPECT_EQ(m_view.causes[0], row.checkCause);

        // A sign-in attempt of the player's fails the same way.
        EXPECT_FALSE(m_signIn->StartAccountCheck("a@example.com", "pw"));
        ASSERT_EQ(m_view.messages.size(), 2u);
        EXPECT_EQ(m_view.messages[1],
                  "サインインに失敗しました|マシンがネットワークに接続されていないか\n"
                  "サーバーがダウンしています。\n時間をおいて再び試してください\nERROR : 0x57");
        EXPECT_EQ(m_view.causes[1], row.signInCause);
        m_sequence.reset();
        m_signIn.reset();
    }
}

} // namespace

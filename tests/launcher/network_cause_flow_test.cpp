// A failed request's cause travels from the service call through the job's
// notice to the flow, which shows the message box with the cause as its
// secondary text; the box's own text stays as it is.
#include "common/app_error.h"
#include "launcher/src/core/startup/startup_sequence.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/launcher/startup_flow_fixture.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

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

class NetworkCauseFlow : public sr_test::StartupFlowFixture<CauseRecordingView> {
protected:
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
        MakeSequence();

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

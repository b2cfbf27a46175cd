// The hand-over to an updater that runs elevated (an installation the player
// can't write): the launcher waits for pkexec, tells the player why the
// update didn't start when pkexec couldn't run it, and otherwise goes on as
// the updater's exit status says. A stand-in pkexec on the search path plays
// each outcome.
#include "common/app_error.h"
#include "launcher/src/core/startup/startup_sequence.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/launcher/startup_flow_fixture.h"
#include "tests/support/thread_event_recorder.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <vector>

namespace {

using sr::endpoints::CallResult;
using Stage = StartupSequence::Stage;

// The scripted view, with the cause line below each message.
class CauseView : public sr_test::ScriptedView {
public:
    std::vector<std::string> causes;
    void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                              const wxString& cause) override {
        causes.push_back(cause.utf8_string());
        ShowMessage(caption, message, icon);
    }
};

const char kNewer[] =
    "新しいバージョンが見つかりました|現在のバージョンより新しいバージョンが見"
    "つかりました。\n現在起動中のクライアントを終了してアップデートを開始します。";
const char kNotStarted[] = "アップデートを開始できませんでした|管理者の権限で更新プログラムを実行"
                           "できませんでした。\n\n今回は更新せずに起動します。";
const char kEndedBadly[] = "アップデートが正常に終了しませんでした|更新プログラムが正常に終了しま"
                           "せんでした。\n\nもう一度ゲームを起動してください。";

class ElevatedHandOverTest : public sr_test::StartupFlowFixture<CauseView> {
protected:
    void SetUp() override {
        StartupFlowFixture::SetUp();
        FailSignIns();
        // The first check finds a newer version, every later one none.
        m_services.checkVersion = [this](const wxString&, sr::endpoints::NextPatchReply& reply,
                                         const sr::CancelFlag&) {
            reply = {m_checks++ == 0 ? 1 : 0, "0123", "1.2.4", "http://u"};
            return CallResult(CallResult::kDone);
        };
        m_services.installationWritable = [](const wxString&) { return false; };
        m_bin = sr_test::TestDir() + "/bin";
        std::filesystem::create_directories(m_bin);
        m_path = std::getenv("PATH") != nullptr ? std::getenv("PATH") : "";
        ::setenv("PATH", (m_bin + ":/usr/bin:/bin").c_str(), 1);
    }
    void TearDown() override {
        ::setenv("PATH", m_path.c_str(), 1);
        StartupFlowFixture::TearDown();
    }

    // A pkexec that notes its arguments and then runs `body`; none for an
    // empty body.
    void StandInPkexec(const std::string& body) {
        const std::string program = m_bin + "/pkexec";
        std::filesystem::remove(program);
        if (body.empty()) {
            return;
        }
        sr_test::WriteFile(program, "#!/bin/sh\necho \"$@\" > " + m_bin + "/args\n" + body + "\n");
        ::chmod(program.c_str(), 0755);
    }

    std::atomic<int> m_checks{0};
    std::string m_bin;
    std::string m_path;
};

TEST_F(ElevatedHandOverTest, TheLauncherWaitsAndGoesOnAsTheElevatedUpdaterEnded) {
    struct Row {
        const char* name;
        std::string pkexec;  // its body; empty: no pkexec on the search path
        bool goesOn;         // what RunOnce says
        Stage stage;         // afterwards
        std::string message; // after kNewer; empty: none
        std::string cause;   // below it
        int checks;          // version checks run
    };
    const Row rows[] = {
        {"prompt dismissed", "exit 126", true, Stage::kReadyOffline, kNotStarted,
         "原因: 管理者の認証が取り消されたか、許可されませんでした", 1},
        {"no authentication agent", "exit 127", true, Stage::kReadyOffline, kNotStarted,
         "原因: 管理者の認証ができませんでした（認証の窓口がないか、認証に失敗しました）", 1},
        {"no pkexec", "", true, Stage::kReadyOffline, kNotStarted,
         "原因: 管理者の権限で起動するためのプログラム（pkexec）がありません", 1},
        {"updated", "exit 0", true, Stage::kReadyOffline, "", "", 2},
        {"update cancelled", "exit 1", true, Stage::kReadyOffline, "", "", 1},
        {"update failed", "exit 2", false, Stage::kHandingOver, "", "", 1},
        {"pkexec killed", "kill -9 $$", false, Stage::kHandingOver, kEndedBadly,
         "原因: 更新プログラムがシグナル 9 で終了しました", 1},
        {"unknown status", "exit 9", false, Stage::kHandingOver, kEndedBadly,
         "原因: 更新プログラムが終了コード 9 で終了しました", 1},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        m_sequence.reset();
        m_view = CauseView();
        m_checks = 0;
        sr::SetAppError(sr::kErrNone, wxString());
        StandInPkexec(row.pkexec);
        sr_test::WorkerLogLines log;
        StartupSequence& sequence = MakeSequence();
        EXPECT_EQ(sequence.RunOnce(), row.goesOn);
        wxLog::FlushActive();
        EXPECT_EQ(sequence.CurrentStage(), row.stage);
        EXPECT_EQ(m_checks, row.checks);
        std::vector<std::string> messages = {kNewer};
        if (!row.message.empty()) {
            messages.push_back(row.message);
        }
        EXPECT_EQ(m_view.messages, messages);
        EXPECT_EQ(m_view.causes, row.cause.empty() ? std::vector<std::string>{}
                                                   : std::vector<std::string>{row.cause});
        EXPECT_EQ(m_view.waits[1], "アップデート") << "the launcher waited for the updater";
        if (!row.pkexec.empty()) {
            EXPECT_EQ(sr_test::ReadFile(m_bin + "/args"),
                      std::filesystem::absolute(m_layout.startFolder.utf8_string())
                              .append("update-installation")
                              .string() +
                          "\n");
        }
        if (!row.cause.empty()) {
            EXPECT_TRUE(std::any_of(log.Lines().begin(), log.Lines().end(),
                                    [&row](const std::string& line) {
                                        return line.find(row.cause) != std::string::npos;
                                    }))
                << "what the player was told is in the log";
        }
        // Whatever followed, "game" means the game's folder again.
        EXPECT_TRUE(std::filesystem::exists("game.exe"));
    }
}

} // namespace

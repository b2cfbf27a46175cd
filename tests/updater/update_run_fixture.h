// The update run's tests without a window: a recording view that stands for
// the updater's window, and a fixture that builds the run around scripted
// jobs and a patch whose end the test decides, in an installation at 1.0.0.
#pragma once

#include "common/app_error.h"
#include "common/installed_version.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"
#include "tests/updater/update_run_fakes.h"
#include "updater/src/core/update_run.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>

namespace sr_test {

using namespace std::chrono_literals;

// What the run showed, in order: the log lines, "<ended>", "<question>" and
// "<close>".
class RecordingView : public UpdaterView {
public:
    void Log(const wxString& text) override { lines.push_back(text.utf8_string()); }
    void SetStatus(const wxString& text) override { statuses.push_back(text.utf8_string()); }
    void PulseGauge() override {}
    void SetGauge(int, int) override {}
    void EnableButton() override { buttonEnabled = true; }
    void DisableButton() override { buttonEnabled = false; }
    void ShowEnded() override { lines.push_back("<ended>"); }
    bool AskCancel(bool patchRunning) override {
        lines.push_back("<question>");
        askedWhilePatchRan.push_back(patchRunning);
        return onQuestion ? onQuestion() : false;
    }
    void CloseWindow() override { lines.push_back("<close>"); }

    bool Logged(const std::string& line) const {
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // What happens while the question is open, and the answer (true: Yes).
    std::function<bool()> onQuestion;
    std::vector<std::string> lines;
    std::vector<std::string> statuses;
    std::vector<bool> askedWhilePatchRan; // per question: a patch ran
    bool buttonEnabled = false;
};

inline constexpr char kStart[] = "ゲームのアップデートを開始します。";
inline constexpr char kCheck[] = "ゲームの更新があるかを確認します。";
inline constexpr char kChecking[] = "現在バージョンを確認中です。\nしばらくお待ちください。";
inline constexpr char kNewer[] = "新しいバージョンが見つかりました。";
inline constexpr char kDownload[] = "更新ファイルのダウンロードを開始します。";
inline constexpr char kApply[] = "更新を開始します。";
inline constexpr char kWaitForPatch[] = "実行中の更新ファイルの終了を待っています。";
inline constexpr char kNewerOffer[] = "0123456789abcdef0123456789abcdef,1.1.0,http://h/p1.exe";

class UpdateRunTest : public testing::Test {
protected:
    void SetUp() override {
        sr::SetAppError(sr::kErrNone, wxString());
        m_install = TestDir() + "/install";
        LayOutInstallation(m_install, {}, "1.0.0");
        m_cwd = std::make_unique<ScopedWorkingDirectory>(m_install);
        m_folder = TestDir() + "/downloads";
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        m_run.reset(); // joins what still runs while the answers stand
    }

    // A run whose version checks take the next of `checks` and whose
    // downloads take the next of `downloads` (a saved file when there are no
    // more).
    void MakeRun(std::vector<CheckAnswer> checks, std::vector<DownloadAnswer> downloads = {}) {
        m_checks = std::move(checks);
        m_downloads = std::move(downloads);
        m_nextCheck = 0;
        m_nextDownload = 0;
        UpdaterServices services;
        services.makeVersionCheck = [this](std::shared_ptr<sr::OwnerLink> link,
                                           const wxString& executable) {
            checkedExecutables.push_back(executable.utf8_string());
            return std::make_unique<ScriptedCheck>(std::move(link), m_checks.at(m_nextCheck++));
        };
        services.makeDownload = [this](std::shared_ptr<sr::OwnerLink> link,
                                       const DownloadRequest& request) {
            fetched.push_back(request.url.utf8_string() + " " +
                              request.expectedDigest.utf8_string());
            statementAsked.push_back(request.withStatement);
            EXPECT_EQ(request.folder.utf8_string(), m_folder);
            const DownloadAnswer answer = m_nextDownload < m_downloads.size()
                                              ? m_downloads[m_nextDownload]
                                              : DownloadAnswer();
            ++m_nextDownload;
            return std::make_unique<ScriptedDownload>(std::move(link), request, answer);
        };
        auto patch = std::make_unique<FakePatch>(m_install + "/game/game.exe");
        m_patch = patch.get();
        services.patch = std::move(patch);
        services.releaseKeyPath = releaseKeyPath;
        services.lacksRoom = lacksRoom;
        m_run = std::make_unique<UpdateRun>(view, std::move(services), "game.exe ",
                                            wxString::FromUTF8(m_folder), sr::Timings());
    }

    // Lets the jobs' notices in (and, with `finishPatches`, ends each patch
    // that runs) until `done` holds; false after `limit`.
    bool PumpUntil(const std::function<bool()>& done, std::chrono::milliseconds limit = 10s) {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        for (;;) {
            wxAppConsole::GetInstance()->ProcessPendingEvents();
            if (finishPatches && m_patch->Running()) {
                m_patch->Finish(patchWrites, patchStatus);
            }
            if (done()) {
                return true;
            }
            if (std::chrono::steady_clock::now() > deadline) {
                return false;
            }
            std::this_thread::sleep_for(1ms);
        }
    }
    void PumpFor(std::chrono::milliseconds time) {
        PumpUntil([] { return false; }, time);
    }
    // Lets in the final notice that a fake is about to send, after `before`
    // had been sent.
    bool PumpUntilFinalNotice(int before) {
        return PumpUntil([before] { return FinalNoticesSent() > before; }) &&
               PumpUntil([] { return true; });
    }
    // The run from its start to its end.
    void RunToEnd(std::vector<CheckAnswer> checks, std::vector<DownloadAnswer> downloads = {}) {
        MakeRun(std::move(checks), std::move(downloads));
        m_run->Start();
        ASSERT_TRUE(PumpUntil([this] { return m_run->Ended(); })) << Lines();
    }

    // Asks the cancel question (view.onQuestion plays the player) and lets
    // the run go on to its end: the lines shown from the question on.
    std::vector<std::string> CancelAndRunToEnd() {
        const std::size_t from = view.lines.size();
        m_run->RequestCancel();
        EXPECT_TRUE(PumpUntil([this] { return m_run->Ended(); })) << Lines();
        PumpFor(50ms); // whatever the stopped jobs might still send
        return std::vector<std::string>(view.lines.begin() + from, view.lines.end());
    }
    static std::vector<std::string> AfterTheQuestion(std::vector<std::string> lines) {
        lines.insert(lines.begin(), "<question>");
        return lines;
    }

    std::string Lines() const {
        std::string all;
        for (const std::string& line : view.lines) {
            all += "[" + line + "] ";
        }
        return all;
    }
    std::vector<std::string> LastLines(std::size_t count) const {
        count = std::min(count, view.lines.size());
        return std::vector<std::string>(view.lines.end() - count, view.lines.end());
    }

    static std::string InstalledVersion() {
        wxString version;
        return ReadInstalledVersion(version) ? version.utf8_string() : "<missing>";
    }

    RecordingView view;
    std::vector<std::string> checkedExecutables;
    std::vector<std::string> fetched;
    std::vector<bool> statementAsked; // per download: whether its statement was asked for
    std::string releaseKeyPath;       // the installation's release key; none when empty
    std::string patchWrites = "#!/bin/sh\n# patched ";
    bool finishPatches = true;
    int patchStatus = 0; // each patch's exit status
    std::function<bool(const std::string& folder, unsigned long long need)> lacksRoom;
    std::string m_install;
    std::string m_folder;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::vector<CheckAnswer> m_checks;
    std::vector<DownloadAnswer> m_downloads;
    std::size_t m_nextCheck = 0;
    std::size_t m_nextDownload = 0;
    FakePatch* m_patch = nullptr; // owned by the run
    std::unique_ptr<UpdateRun> m_run;
};

} // namespace sr_test

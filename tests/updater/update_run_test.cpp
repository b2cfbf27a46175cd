// The update run without a window: a recording view and fake workers that
// answer at once. What the log box shows for each outcome of the version
// check, the rounds of download and apply, the codes each failure ends with,
// and what a cancel leaves alone.
#include "common/app_error.h"
#include "common/installed_version.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"
#include "updater/src/core/update_run.h"

#include <gtest/gtest.h>
#include <set>

namespace {

// What the run showed, in order: "log:<text>" lines and "ended".
class RecordingView : public UpdaterView {
public:
    void Log(const wxString& text) override { lines.push_back(text.utf8_string()); }
    void SetStatus(const wxString& text) override { statuses.push_back(text.utf8_string()); }
    void PulseGauge() override {}
    void SetGauge(int, int) override {}
    void EnableButton() override { buttonEnabled = true; }
    void ShowEnded() override { lines.push_back("<ended>"); }

    std::vector<std::string> lines;
    std::vector<std::string> statuses;
    bool buttonEnabled = false;
};

// One answer of the fake version check: the notices it sends, in order.
struct CheckAnswer {
    VersionCheckState state;
    long returnCode;
    std::string result;
    int appError;
};

class UpdateRunTest : public testing::Test {
protected:
    void SetUp() override {
        sr::SetAppError(sr::kErrNone, wxString());
        m_install = sr_test::TestDir() + "/install";
        sr_test::LayOutInstallation(m_install, {}, "1.0.0");
        m_cwd = std::make_unique<sr_test::ScopedWorkingDirectory>(m_install);
        m_timings.pollWaitMs = 1;
        m_timings.pollDownloadMs = 1;
        m_folder = sr_test::TestDir() + "/downloads";
        std::filesystem::create_directories(m_folder);
    }

    // Runs to the end: each version check takes the next answer; each
    // download "saves" a file (or fails with `downloadError`); each patch run
    // writes `patchWrites` into the game executable (nothing when empty).
    void RunWith(std::vector<CheckAnswer> answers) {
        UpdaterServices services;
        std::size_t next = 0;
        services.startVersionCheck = [&](const wxString& executable) {
            checkedExecutables.push_back(executable.utf8_string());
            m_run->OnVersionNotice({VersionCheckState::kStarted, 0, wxString(), 0});
            const CheckAnswer answer = answers.at(next++);
            sr::SetAppError(answer.appError, wxString());
            m_run->OnVersionNotice({answer.state, answer.returnCode,
                                    wxString::FromUTF8(answer.result), answer.appError});
            return true;
        };
        services.startDownload = [&](const wxString& url, const wxString& folder,
                                     const wxString& digest,
                                     std::shared_ptr<DownloadProgress> progress) {
            downloads.push_back(url.utf8_string() + " " + digest.utf8_string());
            EXPECT_EQ(folder.utf8_string(), m_folder);
            progress->total = 500;
            progress->received = 500;
            const std::string saved = m_folder + "/patch.exe";
            if (downloadError == 0) {
                sr_test::WriteFile(saved, "patch");
                m_run->OnDownloadEnd({FileDownloadState::kSaved, 500, wxString::FromUTF8(saved)});
            } else {
                sr::SetAppError(downloadError, wxString::FromUTF8(downloadErrorText));
                m_run->OnDownloadEnd({FileDownloadState::kFailed, 0, wxString(), downloadError});
            }
            return true;
        };
        services.runPatch = [&](const wxString&) {
            ++patchRuns;
            if (!patchWrites.empty()) {
                sr_test::WriteFile(m_install + "/game/game.exe",
                                   patchWrites + std::to_string(patchRuns));
            }
        };
        m_run = std::make_unique<UpdateRun>(view, std::move(services), "game.exe ",
                                            wxString::FromUTF8(m_folder), m_timings);
        m_run->Run();
        EXPECT_EQ(m_run->State(), RunState::kFinished);
    }

    static std::string InstalledVersion() {
        wxString version;
        return ReadInstalledVersion(version) ? version.utf8_string() : "<missing>";
    }

    RecordingView view;
    std::vector<std::string> checkedExecutables;
    std::vector<std::string> downloads;
    int downloadError = 0;
    std::string downloadErrorText;
    std::string patchWrites = "#!/bin/sh\n# patched ";
    int patchRuns = 0;
    std::string m_install;
    std::string m_folder;
    sr::Timings m_timings;
    std::unique_ptr<sr_test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<UpdateRun> m_run;
};

const char kStart[] = "ゲームのアップデートを開始します。";
const char kCheck[] = "ゲームの更新があるかを確認します。";
const char kChecking[] = "現在バージョンを確認中です。\nしばらくお待ちください。";

} // namespace

TEST_F(UpdateRunTest, CurrentGameEndsDoneWithTheCheckLines) {
    RunWith({{VersionCheckState::kAnswered, 0, "", 0}});
    EXPECT_EQ(view.lines, (std::vector<std::string>{kStart, kCheck, "現在のバージョン : 1.0.0",
                                                    kChecking, "ゲームは最新の状態です。",
                                                    "更新が終了しました。", "<ended>"}));
    EXPECT_EQ(checkedExecutables, std::vector<std::string>{"game/game.exe"});
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
    EXPECT_TRUE(downloads.empty());
}

TEST_F(UpdateRunTest, CheckFailuresEndFailedWithTheirCode) {
    struct Row {
        const char* name;
        CheckAnswer answer;
        std::vector<std::string> tail; // the lines after the "checking" line
    };
    const Row rows[] = {
        {"no executable",
         {VersionCheckState::kNoExecutable, 0, "", 0},
         {"ファイルが見つかりません。\n再インストールを行ってください。",
          "更新に失敗しました。 ERROR : 0x0"}},
        {"request failed",
         {VersionCheckState::kFailed, 0, "", 0x57},
         {"バージョンの確認に失敗しました。\nマシンがネットワークに接続されていないか\n"
          "チェックサーバーがダウンしています。\nしばらく時間をおいて再び試してください。\n"
          "ERROR : 0x57",
          "更新に失敗しました。 ERROR : 0x57"}},
        {"damaged",
         {VersionCheckState::kAnswered, 3, "", 0},
         {"ファイルが壊れています。\n再インストールを行ってください。",
          "更新に失敗しました。 ERROR : 0x54"}},
        {"unknown return code",
         {VersionCheckState::kAnswered, 7, "", 0},
         {"更新に失敗しました。 ERROR : 0x0"}},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        RunWith({row.answer});
        std::vector<std::string> expected = {kStart, kCheck, "現在のバージョン : 1.0.0", kChecking};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        expected.push_back("<ended>");
        EXPECT_EQ(view.lines, expected) << row.name;
    }
}

TEST_F(UpdateRunTest, MissingInstallationFailsWithItsCode) {
    struct Row {
        const char* name;
        sr_test::InstallPieces pieces;
        std::vector<std::string> lines;
    };
    const Row rows[] = {
        {"no Version value",
         {true, true, true, true, false},
         {kStart, kCheck, "ゲームがインストールされていません。",
          "更新に失敗しました。 ERROR : 0x51", "<ended>"}},
        {"no game executable",
         {true, true, false, true, true},
         {kStart, kCheck, "現在のバージョン : 1.0.0", "更新に失敗しました。 ERROR : 0x52",
          "<ended>"}},
    };
    for (const Row& row : rows) {
        std::filesystem::remove_all(m_install);
        sr_test::LayOutInstallation(m_install, row.pieces, "1.0.0");
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        RunWith({});
        EXPECT_EQ(view.lines, row.lines) << row.name;
        EXPECT_TRUE(checkedExecutables.empty()) << row.name;
    }
}

TEST_F(UpdateRunTest, TwoPatchesApplyInTurnAndRecordTheLastVersion) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    RunWith({{VersionCheckState::kAnswered, 1, md5 + ",1.1.0,http://h/p1.exe", 0},
             {VersionCheckState::kAnswered, 1, md5 + ",1.2.0,http://h/p2.exe,", 0},
             {VersionCheckState::kAnswered, 0, "", 0}});
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{
                  kStart, kCheck, "現在のバージョン : 1.0.0", kChecking,
                  "新しいバージョンが見つかりました。", "更新ファイルのダウンロードを開始します。",
                  "更新を開始します。", kCheck, "現在のバージョン : 1.1.0", kChecking,
                  "新しいバージョンが見つかりました。", "更新ファイルのダウンロードを開始します。",
                  "更新を開始します。", kCheck, "現在のバージョン : 1.2.0", kChecking,
                  "ゲームは最新の状態です。", "更新が終了しました。", "<ended>"}));
    EXPECT_EQ(downloads,
              (std::vector<std::string>{"http://h/p1.exe " + md5, "http://h/p2.exe " + md5}));
    EXPECT_EQ(patchRuns, 2);
    EXPECT_EQ(InstalledVersion(), "1.2.0");
    EXPECT_TRUE(view.buttonEnabled);
    EXPECT_EQ(view.statuses.back(), "ダウンロード中 500 of 500 Byte ");
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
}

TEST_F(UpdateRunTest, PatchThatChangesNothingInterruptsWith97) {
    patchWrites.clear();
    RunWith({{VersionCheckState::kAnswered, 1, "d,1.1.0,http://h/p1.exe", 0}});
    ASSERT_GE(view.lines.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(view.lines.end() - 3, view.lines.end()),
              (std::vector<std::string>{"更新を開始します。", "更新を中断しました。", "<ended>"}));
    EXPECT_EQ(sr::GetAppErrorCode(), 0x61);
    EXPECT_EQ(InstalledVersion(), "1.0.0");
}

TEST_F(UpdateRunTest, FailedDownloadsShowTheirLinesAndCode) {
    struct Row {
        const char* name;
        int code;
        const char* text;
        std::vector<std::string> tail;
    };
    const Row rows[] = {
        {"digest mismatch",
         0x66,
         "0123456789abcdef0123456789abcdef != ee514e094baa27fff692b0a3fdc3a6ea",
         {"ダウンロードファイルのMD5が一致しません。",
          "  0123456789abcdef0123456789abcdef != ee514e094baa27fff692b0a3fdc3a6ea",
          "ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x66"}},
        {"short body",
         0x64,
         "",
         {"ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x64"}},
        {"bad url",
         0x62,
         "",
         {"ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x62"}},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        downloadError = row.code;
        downloadErrorText = row.text;
        RunWith({{VersionCheckState::kAnswered, 1, "d,1.1.0,http://h/p1.exe", 0}});
        ASSERT_GE(view.lines.size(), row.tail.size() + 1) << row.name;
        std::vector<std::string> expected = row.tail;
        expected.push_back("<ended>");
        EXPECT_EQ(std::vector<std::string>(view.lines.end() - expected.size(), view.lines.end()),
                  expected)
            << row.name;
        EXPECT_EQ(patchRuns, 0) << row.name;
    }
}

TEST_F(UpdateRunTest, OneOfSeveralUrlsIsFetched) {
    std::set<std::string> fetched;
    for (int round = 0; round < 40; ++round) {
        downloads.clear();
        patchWrites.clear(); // ends the run after one download
        RunWith({{VersionCheckState::kAnswered, 1, "d,1.1.0,http://a/p,http://b/p,http://c/p", 0}});
        ASSERT_EQ(downloads.size(), 1u);
        fetched.insert(downloads[0]);
    }
    EXPECT_EQ(fetched, (std::set<std::string>{"http://a/p d", "http://b/p d", "http://c/p d"}));
}

TEST_F(UpdateRunTest, CancelStopsWithoutTouchingTheViewAgain) {
    // The user closes the window while the check runs, or while the patch
    // downloads (its end never comes).
    for (const bool duringDownload : {false, true}) {
        view = RecordingView();
        UpdaterServices services;
        services.startVersionCheck = [&](const wxString&) {
            if (duringDownload) {
                m_run->OnVersionNotice(
                    {VersionCheckState::kAnswered, 1, "d,1.1.0,http://h/p1.exe", 0});
            } else {
                m_run->Cancel();
            }
            return true;
        };
        services.startDownload = [&](const wxString&, const wxString&, const wxString&,
                                     std::shared_ptr<DownloadProgress>) {
            m_run->Cancel();
            return true;
        };
        services.runPatch = [&](const wxString&) { ++patchRuns; };
        m_run = std::make_unique<UpdateRun>(view, std::move(services), "game.exe",
                                            wxString::FromUTF8(m_folder), m_timings);
        m_run->Run();
        EXPECT_EQ(m_run->State(), RunState::kFinished);
        std::vector<std::string> expected = {kStart, kCheck, "現在のバージョン : 1.0.0"};
        if (duringDownload) {
            expected.insert(expected.end(), {"新しいバージョンが見つかりました。",
                                             "更新ファイルのダウンロードを開始します。"});
        }
        EXPECT_EQ(view.lines, expected) << "during the download: " << duringDownload;
        EXPECT_EQ(patchRuns, 0);
    }
}

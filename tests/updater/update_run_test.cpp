// The update run from its start to its end: what the log box shows for each
// outcome of the version check, the rounds of download and apply, and the
// codes each failure ends with, taken from the jobs' results.
#include "common/http/failure_cause.h"
#include "tests/updater/update_run_fixture.h"

#include <set>

using namespace sr_test;

// One version check answered with return code 0 ends the run with the game found current. Only
// that check runs, no download starts, and the recorded code stays 0.
TEST_F(UpdateRunTest, CurrentGameEndsDoneWithTheCheckLines) {
    RunToEnd({{VersionCheckState::kAnswered, 0, "", 0}});
    EXPECT_EQ(view.lines, (std::vector<std::string>{kStart, kCheck, "現在のバージョン : 1.0.0",
                                                    kChecking, "ゲームは最新の状態です。",
                                                    "更新が終了しました。", "<ended>"}));
    // The executable is checked by its path relative to the working directory.
    EXPECT_EQ(checkedExecutables, std::vector<std::string>{"game/game.exe"});
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
    EXPECT_TRUE(fetched.empty());
}

// A failed check answer carries its own code in the last field (0x57, 0x59), and the run records
// that code. An answered check with return code 3 is given 0x54 by the run itself. A network
// failure attached to the answer adds a cause line that names its host:port.
TEST_F(UpdateRunTest, CheckFailuresEndFailedWithTheCodeOfTheirResult) {
    struct Row {
        const char* name;
        CheckAnswer answer;
        std::vector<std::string> tail; // the lines after the "checking" line
        int code;                      // recorded at the end
    };
    // Two rows end failed yet record 0: the missing executable, and a return code the run does not
    // know (7), whose end line shows only "ERROR : 0x0".
    const Row rows[] = {
        {"no executable",
         {VersionCheckState::kNoExecutable, 0, "", 0},
         {"ファイルが見つかりません。\n再インストールを行ってください。",
          "更新に失敗しました。 ERROR : 0x0"},
         0},
        {"request failed",
         {VersionCheckState::kFailed, 0, "", 0x57},
         {"バージョンの確認に失敗しました。\nマシンがネットワークに接続されていないか\n"
          "チェックサーバーがダウンしています。\nしばらく時間をおいて再び試してください。\n"
          "ERROR : 0x57",
          "更新に失敗しました。 ERROR : 0x57"},
         0x57},
        {"request refused",
         {VersionCheckState::kFailed, 0, "svc.test:80", 0x57, nullptr,
          sr::http::NetFailure{sr::http::FailureCause::kRefused, 0, "svc.test", 80}},
         {"バージョンの確認に失敗しました。\nマシンがネットワークに接続されていないか\n"
          "チェックサーバーがダウンしています。\nしばらく時間をおいて再び試してください。\n"
          "ERROR : 0x57",
          "原因: サーバーが接続を拒否しました（svc.test:80）", "更新に失敗しました。 ERROR : 0x57"},
         0x57},
        {"reply unusable",
         {VersionCheckState::kFailed, 0, "", 0x59},
         {"バージョンの確認に失敗しました。\nマシンがネットワークに接続されていないか\n"
          "チェックサーバーがダウンしています。\nしばらく時間をおいて再び試してください。\n"
          "ERROR : 0x59",
          "更新に失敗しました。 ERROR : 0x59"},
         0x59},
        {"damaged",
         {VersionCheckState::kAnswered, 3, "", 0},
         {"ファイルが壊れています。\n再インストールを行ってください。",
          "更新に失敗しました。 ERROR : 0x54"},
         0x54},
        {"unknown return code",
         {VersionCheckState::kAnswered, 7, "", 0},
         {"更新に失敗しました。 ERROR : 0x0"},
         0},
    };
    for (const Row& row : rows) {
        // Each row starts from a fresh view and a cleared code, so no row's lines or code can
        // reach the next row.
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        RunToEnd({row.answer});
        // Every row shares the same four opening lines, and only the tail differs.
        std::vector<std::string> expected = {kStart, kCheck, "現在のバージョン : 1.0.0", kChecking};
        expected.insert(expected.end(), row.tail.begin(), row.tail.end());
        expected.push_back("<ended>");
        EXPECT_EQ(view.lines, expected) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), row.code) << row.name;
    }
}

// A missing piece of the installation stops the run before any version check. Without a Version
// value the run fails with 0x51 before the current version line. Without the game executable it
// fails with 0x52 just after that line.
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
        // The installation is laid out again from nothing for each row, because each row leaves
        // out a different piece.
        std::filesystem::remove_all(m_install);
        sr_test::LayOutInstallation(m_install, row.pieces, "1.0.0");
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        // The check script is empty, since neither row may reach a check.
        RunToEnd({});
        EXPECT_EQ(view.lines, row.lines) << row.name;
        EXPECT_TRUE(checkedExecutables.empty()) << row.name;
    }
}

// An offer reads "digest,version,url", and the trailing comma of the second offer is accepted.
// Each round checks, downloads, applies, and then checks again from the version the patch left,
// until a return code of 0 ends the run.
TEST_F(UpdateRunTest, TwoPatchesApplyInTurnAndRecordTheLastVersion) {
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    RunToEnd({{VersionCheckState::kAnswered, 1, md5 + ",1.1.0,http://h/p1.exe", 0},
              {VersionCheckState::kAnswered, 1, md5 + ",1.2.0,http://h/p2.exe,", 0},
              {VersionCheckState::kAnswered, 0, "", 0}});
    EXPECT_EQ(view.lines,
              (std::vector<std::string>{
                  kStart, kCheck, "現在のバージョン : 1.0.0", kChecking, kNewer, kDownload, kApply,
                  kCheck, "現在のバージョン : 1.1.0", kChecking, kNewer, kDownload, kApply, kCheck,
                  "現在のバージョン : 1.2.0", kChecking, "ゲームは最新の状態です。",
                  "更新が終了しました。", "<ended>"}));
    // Each fetch is recorded as its URL and the offered digest, joined by a space.
    EXPECT_EQ(fetched,
              (std::vector<std::string>{"http://h/p1.exe " + md5, "http://h/p2.exe " + md5}));
    // Both patches run under the same name in the download folder, so the empty folder afterwards
    // shows that each was removed before the next came.
    EXPECT_EQ(m_patch->programs,
              (std::vector<std::string>{m_folder + "/patch.exe", m_folder + "/patch.exe"}));
    EXPECT_EQ(InstalledVersion(), "1.2.0");
    EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << "each patch went once it had run";
    EXPECT_TRUE(view.buttonEnabled);
    ASSERT_FALSE(view.statuses.empty());
    // The last status line shows the final download at its full size.
    EXPECT_EQ(view.statuses.back(), "ダウンロード中 500 of 500 Byte ");
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
}

// A patch that changed nothing, could not start, or failed with free room interrupts with 0x61.
TEST_F(UpdateRunTest, PatchThatChangesNothingInterruptsWith97) {
    // Only a patch that failed while the game's folder is (nearly) full is
    // told as a failure, with the folder; the code stays 0x61 either way.
    const std::string gameFolder = std::filesystem::current_path().string() + "/game";
    const std::string diskFull = "原因: ディスクの空き容量が不足しています（" + gameFolder + "）";
    struct Row {
        const char* name;
        bool startable;
        int status;
        bool full;
        std::vector<std::string> tail;
    };
    const std::vector<std::string> interrupted = {kApply, "更新を中断しました。", "<ended>"};
    const Row rows[] = {
        {"ran and changed nothing", true, 0, true, interrupted},
        {"could not start", false, 0, true, interrupted},
        {"failed with room to spare", true, 1, false, interrupted},
        {"failed on a full disk",
         true,
         1,
         true,
         {kApply, "更新ファイルの実行に失敗しました。", diskFull,
          "更新に失敗しました。 ERROR : 0x61", "<ended>"}},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        patchWrites.clear();
        patchStatus = row.status;
        std::vector<std::string> asked;
        // The free-space probe records each folder it is asked about and answers with the row's
        // flag.
        lacksRoom = [&](const std::string& folder, unsigned long long) {
            asked.push_back(folder);
            return row.full;
        };
        // The run is built without starting, so that the patch's startable flag can be set first.
        MakeRun({{VersionCheckState::kAnswered, 1, kNewerOffer, 0}});
        m_patch->startable = row.startable;
        m_run->Start();
        ASSERT_TRUE(PumpUntil([this] { return m_run->Ended(); })) << row.name;
        EXPECT_EQ(LastLines(row.tail.size()), row.tail) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0x61) << row.name;
        EXPECT_EQ(InstalledVersion(), "1.0.0") << row.name;
        // The probe is asked only after a nonzero exit status, and only about the game folder.
        EXPECT_EQ(asked, row.status != 0 ? std::vector<std::string>{gameFolder}
                                         : std::vector<std::string>{})
            << row.name;
    }
}

// The result's code and text replace a stale recorded error. The recorded text is the result's
// text for the digest, URL and statement rows, and empty for rows whose fault names a network
// cause or a full disk. A cancelled transfer shows no cause line.
TEST_F(UpdateRunTest, FailedDownloadsShowTheCodeAndTextOfTheirResult) {
    struct Row {
        const char* name;
        int code;
        const char* text;
        DownloadFault fault;
        std::vector<std::string> tail;
        const char* recorded; // the text recorded with the code
    };
    using sr::http::FailureCause;
    // This builds a fault carrying only a network cause at patch.test:80.
    const auto net = [](FailureCause cause) {
        return DownloadFault{sr::http::NetFailure{cause, 0, "patch.test", 80}};
    };
    const Row rows[] = {
        {"digest mismatch",
         0x66,
         "0123456789abcdef0123456789abcdef != ee514e094baa27fff692b0a3fdc3a6ea",
         {{}, false, false, 3145851},
         {"ダウンロードファイルのMD5が一致しません。",
          "  0123456789abcdef0123456789abcdef != ee514e094baa27fff692b0a3fdc3a6ea",
          "ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x66"},
         "0123456789abcdef0123456789abcdef != ee514e094baa27fff692b0a3fdc3a6ea"},
        {"short body",
         0x64,
         "",
         {},
         {"ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x64"},
         ""},
        {"bad url",
         0x62,
         "http//h",
         {},
         {"ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x62"},
         "http//h"},
        {"server refused",
         0x63,
         "patch.test:80",
         net(FailureCause::kRefused),
         {"ファイルのダウンロードに失敗しました。",
          "原因: サーバーが接続を拒否しました（patch.test:80）",
          "更新に失敗しました。 ERROR : 0x63"},
         ""},
        {"transfer cut",
         0x64,
         "patch.test:80",
         net(FailureCause::kReset),
         {"ファイルのダウンロードに失敗しました。",
          "原因: 接続が途中で切断されました（patch.test:80）", "更新に失敗しました。 ERROR : 0x64"},
         ""},
        {"disk full",
         0x65,
         "/home/a/.cache/patches",
         {{}, true},
         {"ファイルのダウンロードに失敗しました。",
          "原因: ディスクの空き容量が不足しています（/home/a/.cache/patches）",
          "更新に失敗しました。 ERROR : 0x65"},
         ""},
        {"statement not had",
         0x66,
         "the patch statement http://h/p1.exe.sig was not served",
         {{}, false, true},
         {"ダウンロードファイルのMD5が一致しません。",
          "  署名が確認できませんでした（署名ファイルを取得できませんでした）",
          "ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x66"},
         "the patch statement http://h/p1.exe.sig was not served"},
        {"cancelled",
         0x64,
         "patch.test:80",
         net(FailureCause::kCancelled),
         {"ファイルのダウンロードに失敗しました。", "更新に失敗しました。 ERROR : 0x64"},
         ""},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        // An earlier failure's code and text, which only the result may
        // replace.
        sr::SetAppError(0x57, wxString("stale text"));
        // The answer has empty content and the row's code and text, and the row's fault is
        // attached to it.
        DownloadAnswer answer{"", row.code, row.text};
        answer.fault = row.fault;
        RunToEnd({{VersionCheckState::kAnswered, 1, kNewerOffer, 0}}, {answer});
        std::vector<std::string> expected = row.tail;
        expected.push_back("<ended>");
        EXPECT_EQ(LastLines(expected.size()), expected) << row.name;
        // No patch program runs after a failed download.
        EXPECT_TRUE(m_patch->programs.empty()) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), row.code) << row.name;
        EXPECT_EQ(sr::GetAppErrorText().utf8_string(), row.recorded) << row.name;
    }
}

// An offer lists three URLs. Across 40 runs each URL must be fetched at least once, so which URL
// is fetched varies between runs.
TEST_F(UpdateRunTest, OneOfSeveralUrlsIsFetched) {
    std::set<std::string> urls;
    patchWrites.clear(); // ends the run after one download
    for (int round = 0; round < 40; ++round) {
        fetched.clear();
        RunToEnd(
            {{VersionCheckState::kAnswered, 1, "d,1.1.0,http://a/p,http://b/p,http://c/p", 0}});
        // Exactly one URL is fetched in each run.
        ASSERT_EQ(fetched.size(), 1u);
        urls.insert(fetched[0]);
    }
    EXPECT_EQ(urls, (std::set<std::string>{"http://a/p d", "http://b/p d", "http://c/p d"}));
}

// The run stops with 0x61 at an offer whose version was installed at the start or was offered
// before. It also stops at an offer made once a patch has left the game file as it was earlier,
// even when that offer's version is new.
TEST_F(UpdateRunTest, LoopingChainStopsAtTheFirstOfferItHasSeen) {
    const std::string game = ReadFile(m_install + "/game/game.exe");
    const std::string md5 = "0123456789abcdef0123456789abcdef";
    const auto offer = [&md5](const char* version) {
        return CheckAnswer{VersionCheckState::kAnswered, 1, md5 + "," + version + ",http://h/p.exe",
                           0};
    };
    struct Row {
        const char* name;
        std::vector<CheckAnswer> checks;
        std::vector<std::string> gameAfter; // the game as each patch leaves it
        std::size_t patches;                // that ran
        const char* version;                // installed at the end
        const char* loopVersion;            // in the line that stops the run
    };
    const Row rows[] = {
        {"back to the version installed at the start",
         {offer("1.1.0"), offer("1.0.0")},
         {},
         1,
         "1.1.0",
         "1.0.0"},
        {"a version offered twice",
         {offer("1.1.0"), offer("1.2.0"), offer("1.1.0")},
         {},
         2,
         "1.2.0",
         "1.1.0"},
        {"back to a game seen before under a new version",
         {offer("1.1.0"), offer("1.2.0"), offer("1.3.0")},
         {"other game", game},
         2,
         "1.2.0",
         "1.3.0"},
    };
    for (const Row& row : rows) {
        // The game file and the installed version are restored for each row, so patches from the
        // previous row don't carry over.
        sr_test::WriteFile(m_install + "/game/game.exe", game);
        ASSERT_TRUE(WriteInstalledVersion("1.0.0"));
        view = RecordingView();
        fetched.clear();
        sr::SetAppError(sr::kErrNone, wxString());
        MakeRun(row.checks);
        // The game contents are set before Start, so that the fake patch leaves these contents in
        // turn.
        m_patch->gameAfter = row.gameAfter;
        m_run->Start();
        ASSERT_TRUE(PumpUntil([this] { return m_run->Ended(); })) << row.name << Lines();
        EXPECT_EQ(m_patch->programs.size(), row.patches) << row.name;
        EXPECT_EQ(fetched.size(), row.patches) << row.name;
        // The run's last lines are the offer, the loop line naming the offered version, and the
        // interruption.
        EXPECT_EQ(LastLines(4),
                  (std::vector<std::string>{kNewer,
                                            std::string("更新が循環しています（バージョン ") +
                                                row.loopVersion + "）。更新を打ち切ります。",
                                            "更新を中断しました。", "<ended>"}))
            << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0x61) << row.name;
        EXPECT_EQ(InstalledVersion(), row.version) << row.name;
        // Each patch is removed even when the run is cut short.
        EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << row.name;
    }
}

// The main window's start-up sequence, run by its first idle event: the
// version check with each of its outcomes, the hand-over to the updater, the
// skip flag, and the game results pool around the run.
#include "launcher/src/core/game/game_status_pool.h"
#include "tests/gui/launcher_window_fixture.h"

#include <filesystem>
#include <sys/stat.h>

namespace {

using sr::endpoints::CallResult;
using sr_test::DialogScript;
using sr_test::ExpectLoginDialog;
using sr_test::ExpectMessageBox;
using sr_test::LauncherWindowTest;
using sr_test::LoginAnswer;

using sr_test::kBaseTitle;
using sr_test::kOfflineTitle;

// Closing the sign-in dialog that opens when nothing is remembered.
ExpectLoginDialog CloseEmptyLoginDialog() {
    // Tests the main window's start-up sequence, which runs on the first idle event. Each test
    // tells m_service how to answer the version check, builds the window (optionally with the skip
    // flag or a given own path), scripts the dialogs that idle event brings, and then checks the
    // version and sign-in request counts, whether the window closed itself, and its title and
    // buttons. The updater test runs a shell script that records its working folder and arguments.
    // The pool test saves results through GameStatusPool before a run and reads them back after
    // the window is destroyed.
    LoginAnswer close;
    close.code = wxID_CANCEL;
    return ExpectLoginDialog({"", "", false}, close);
}

using StartupTest = LauncherWindowTest;

struct OutcomeCase {
    const char* name;
    // Used only when failureCode is zero, because a non-zero failure code makes the call fail
    // instead of answering.
    int returnCode;      // of an answered check
    int failureCode;     // non-zero: the call fails with this application error
    const char* caption; // null: no message
    const char* message;
    bool closes;
    bool opensSignIn; // the automatic sign-in follows (its dialog, here closed)
};

TEST_F(StartupTest, VersionCheckOutcomes) {
    const OutcomeCase cases[] = {
        {"current", 0, 0, nullptr, nullptr, false, true},
        {"unknown executable", 3, 0, "ファイルが壊れています",
         "ファイルが壊れています。\n\n再インストールを行ってください。", true, false},
        {"unexpected return code", 2, 0, nullptr, nullptr, true, false},
        {"reply without a key", 0, 0x59, "バージョンの確認に失敗しました",
         "サーバーから応答がありませんでした。\n\nマシンがネットワークに接続されていないか\n"
         "サーバーがダウンしています。\n時間をおいて再び試してください。\nERROR : 0x59",
         false, false},
    };
    // Each case expects a warning only when caption is set, and a sign-in dialog only when the
    // check passes. "unexpected return code" closes the window without any message.
    for (const OutcomeCase& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.failureCode) {
            m_service.FailVersion(CallResult::kReplyUnusable, c.failureCode);
        } else {
            m_service.AnswerVersion(c.returnCode);
        }
        // m_service counts requests across cases, so each case checks for exactly one more.
        const int requestsBefore = m_service.VersionRequests();
        sr_test::LauncherWindow& frame = Build();

        DialogScript script;
        if (c.caption) {
            script.Then(sr_test::Warning(c.caption, c.message));
        }
        if (c.opensSignIn) {
            script.Then(CloseEmptyLoginDialog());
        }
        script.Run(c.name, [&] { frame.SendIdle(); });

        EXPECT_EQ(m_service.VersionRequests(), requestsBefore + 1);
        // No sign-in request is sent even after a current check, because the empty sign-in dialog
        // is closed.
        EXPECT_TRUE(m_service.SignInRequests().empty());
        EXPECT_EQ(ClosedItself(), c.closes);
        if (!c.closes) {
            EXPECT_EQ(frame.TitleText(), kOfflineTitle);
        }
        Destroy();
    }
}

TEST_F(StartupTest, UnreachableServiceLeavesTheLauncherOfflineWithoutSigningIn) {
    // The real check, against a port where nothing listens.
    m_services.checkVersion = sr::endpoints::CheckNextPatch;
    struct Case {
        const char* name;
        const char* lastUser; // "LastSignInUser"; null: none
        bool userButtons;
    };
    const Case cases[] = {{"a user signed in before", "Aoi", true},
                          {"nobody signed in before", nullptr, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        WriteRegValue("LastSignInUser", c.lastUser ? wxString(c.lastUser) : wxString());
        sr_test::LauncherWindow& frame = Build();
        // The box keeps its text and names the cause below it.
        DialogScript()
            .Then(sr_test::Warning(
                      "バージョンの確認に失敗しました",
                      "サーバーから応答がありませんでした。\n\nマシンがネットワークに接続"
                      "されていないか\nサーバーがダウンしています。\n時間をおいて再び試"
                      "してください。\nERROR : 0x57")
                      .WithExtendedMessage(wxString::Format(
                          wxString::FromUTF8("原因: サーバーが接続を拒否しました（127.0.0.1:%d）"),
                          m_closedPort.Port())))
            .Run(c.name, [&] { frame.SendIdle(); });

        EXPECT_FALSE(ClosedItself());
        EXPECT_EQ(frame.TitleText(), kOfflineTitle);
        EXPECT_EQ(frame.SignInCaption(), "サインイン");
        EXPECT_TRUE(m_service.SignInRequests().empty());
        // The user buttons are enabled only when a last user is stored.
        const std::vector<bool> expected(3, c.userButtons);
        EXPECT_EQ(frame.UserButtonsEnabled(), expected);
        EXPECT_TRUE(frame.ExitAndSignInEnabled());
        Destroy();
    }
}

TEST_F(StartupTest, GameGoneBeforeTheFirstIdleClosesWithoutAMessage) {
    sr_test::LauncherWindow& frame = Build();
    // The game file is removed after Build but before the first idle event. The window closes
    // without asking the service, so the file check runs at idle before the version check.
    std::filesystem::remove(m_root + "/game/game.exe");
    DialogScript().Run("game gone", [&] { frame.SendIdle(); });
    EXPECT_TRUE(ClosedItself());
    EXPECT_EQ(m_service.VersionRequests(), 0);
}

TEST_F(StartupTest, NewerVersionHandsOverToTheUpdaterAndCloses) {
    // The updater stand-in writes where it runs and each argument on a line.
    const std::string updater = m_root + "/updater.exe";
    const std::string report = m_root + "/updater.report";
    // The script writes to a temporary file and renames it, so the report appears only when
    // complete. The first line is pwd -P, then one line per argument.
    sr_test::WriteFile(updater, "#!/bin/sh\n{ pwd -P; for a in \"$@\"; do echo \"arg:$a\"; done; } "
                                "> \"" +
                                    report + ".tmp\" && mv \"" + report + ".tmp\" \"" + report +
                                    "\"\n");
    // 0755 makes the script executable so that the launcher can start it.
    ASSERT_EQ(::chmod(updater.c_str(), 0755), 0);
    // Return code 1 is the answer that makes the launcher hand over to the updater.
    m_service.AnswerVersion(1);

    struct Case {
        const char* name;
        const char* ownPath; // as the command line gave it
        std::string passed;  // what the updater must get
    };
    const std::string root = std::filesystem::canonical(m_root).string();
    const Case cases[] = {
        {"absolute", "/opt/stonereach/launcher", "/opt/stonereach/launcher"},
        {"relative to the start folder", "./bin/launcher", root + "/bin/launcher"},
        {"found on the search path", "launcher", sr_test::BinaryDir() + "/gui_tests"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(report);
        sr_test::LauncherWindow& frame = Build(false, c.ownPath);
        DialogScript()
            .Then(ExpectMessageBox(wxString::FromUTF8("新しいバージョンが見つかりました"),
                                   wxString::FromUTF8("現在のバージョンより新しいバージョンが見つ"
                                                      "かりました。\n現在起動中のクライアントを終"
                                                      "了してアップデートを開始します。"),
                                   wxOK | wxICON_INFORMATION, wxID_OK))
            .Run(c.name, [&] { frame.SendIdle(); });

        EXPECT_TRUE(ClosedItself());
        // The launcher returns to the start folder, which is also where the updater runs, as the
        // report's first line shows.
        EXPECT_EQ(std::filesystem::current_path(), root) << "back in the start folder";
        // The updater runs on its own, so events are pumped until the renamed report appears.
        ASSERT_TRUE(sr_test::RunEventsUntil([&] { return sr_test::FileExists(report); }))
            << "the updater did not run";
        EXPECT_EQ(sr_test::ReadFile(report), root + "\narg:" + c.passed + "\n");
        EXPECT_TRUE(m_service.SignInRequests().empty());
        Destroy();
    }
}

TEST_F(StartupTest, SkipUpdateSignsInAtOnce) {
    m_service.AddAccount("aoi@example.com", {"pw-1", "Aoi", "key-1"});
    Remember("aoi@example.com", "pw-1", "Aoi");
    sr_test::LauncherWindow& frame = Build(true);
    sr_test::WaitDialogWatcher waits;
    DialogScript().Run("skip update", [&] { frame.SendIdle(); });
    // With the skip flag, only the sign-in wait shows and no version request is sent.
    EXPECT_EQ(waits.Seen(), std::vector<std::string>{"サインイン中です|現在サインイン中です。"
                                                     "\n\nしばらくお待ちください。"});

    EXPECT_EQ(m_service.VersionRequests(), 0);
    EXPECT_EQ(m_service.SignInRequests().size(), 1u);
    EXPECT_EQ(frame.TitleText(), kBaseTitle + " (Aoiでサインイン)");
}

TEST_F(StartupTest, LaterIdleEventsStartNothing) {
    sr_test::LauncherWindow& frame = Build();
    DialogScript().Then(CloseEmptyLoginDialog()).Run("first idle", [&] { frame.SendIdle(); });
    DialogScript().Run("later idles", [&] {
        frame.SendIdle();
        frame.SendIdle();
    });
    // Only the first idle event starts the sequence, so the count stays at one.
    EXPECT_EQ(m_service.VersionRequests(), 1);
}

// One packed MessagePack raw of fewer than 32 bytes.
wxMemoryBuffer PackedRaw(const std::string& text) {
    // The first byte is 0xa0 combined with the length. For example, "earlier a" has 9 bytes and
    // gives 0xa9 followed by those bytes. A length of 32 or more would spill past the low five
    // bits, which is why the text must be shorter.
    wxMemoryBuffer buffer;
    buffer.AppendByte(static_cast<char>(0xa0 | text.size()));
    buffer.AppendData(text.data(), text.size());
    return buffer;
}

std::string RawItem(const std::string& text) {
    // Builds the same bytes as PackedRaw, as a string that can be compared with Item::data.
    return std::string(1, static_cast<char>(0xa0 | text.size())) + text;
}

bool PoolFileHolds(const std::string& kind, const std::string& text) {
    // Reads the pool file into a new pool, so only what was saved counts.
    GameStatusPool saved;
    saved.loadPool();
    for (const GameStatusPool::Item& item : saved.items()) {
        if (item.kind == kind && item.data == RawItem(text)) {
            return true;
        }
    }
    return false;
}

TEST_F(StartupTest, ResultsPoolIsSavedWhenTheWindowGoesAndKeepsTheSavedResults) {
    struct Case {
        const char* name;
        bool signsIn; // automatically at start; otherwise the check fails: offline
    };
    const Case cases[] = {{"signed in at start", true}, {"offline start", false}};
    m_service.AddAccount("aoi@example.com", {"pw-1", "Aoi", "key-1"});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Remember runs in each case because the values may be changed by the previous case's run.
        Remember("aoi@example.com", "pw-1", "Aoi");
        // The texts differ per case, so a result left over from the first case cannot satisfy the
        // second.
        const std::string earlier = std::string("earlier ") + (c.signsIn ? "a" : "b");
        const std::string during = std::string("during ") + (c.signsIn ? "a" : "b");
        {
            // The scope ends the previous run's pool before the window builds its own.
            GameStatusPool previousRun;
            previousRun.addItem("Achivement", PackedRaw(earlier));
            previousRun.savePool();
        }
        ASSERT_TRUE(PoolFileHolds("Achivement", earlier));

        if (c.signsIn) {
            m_service.AnswerVersion(0);
        } else {
            m_service.FailVersion(CallResult::kRequestFailed, 0x57);
        }
        sr_test::LauncherWindow& frame = Build();
        DialogScript script;
        if (!c.signsIn) {
            script.Then(
                sr_test::Warning("バージョンの確認に失敗しました",
                                 "サーバーから応答がありませんでした。\n\nマシンがネットワー"
                                 "クに接続されていないか\nサーバーがダウンしています。\n時間"
                                 "をおいて再び試してください。\nERROR : 0x57"));
        }
        script.Run(c.name, [&] { frame.SendIdle(); });
        // A result the game reports while the launcher runs.
        m_pool.addItem("DungeonResult", PackedRaw(during));
        Destroy();

        // The saved file must hold both the earlier result and this run's result.
        EXPECT_TRUE(PoolFileHolds("Achivement", earlier)) << "the earlier results were lost";
        EXPECT_TRUE(PoolFileHolds("DungeonResult", during)) << "this run's result was not saved";
    }
}

} // namespace

// The player's cancel during the update run: the question holds the run
// before its next step, a confirmed cancel records 0x61 whatever the
// cancelled jobs report afterwards, a patch that runs is waited for (never
// stopped), and a patch that has run is judged (its version recorded)
// whatever the answer.
#include "tests/updater/update_run_fixture.h"

using namespace sr_test;

TEST_F(UpdateRunTest, ConfirmedCancelRecords97WhateverTheCancelledJobReports) {
    // The player cancels while a job runs; the job, stopped, reports the
    // failure of a cut request (0x57 for the check, 0x64 for the download)
    // after the cancel was recorded.
    struct Row {
        const char* name;
        int heldCheck;        // the check (0-based) that holds its answer; -1: none
        bool holdDownload;    // the first download holds its answer
        std::string cancelAt; // the line after which the player cancels
        int checkingLines;    // how many times "checking" must show first
        const char* version;  // installed afterwards
        std::size_t patches;
    };
    const Row rows[] = {
        {"first check", 0, false, kChecking, 1, "1.0.0", 0},
        {"download", -1, true, kDownload, 1, "1.0.0", 0},
        {"second round's check", 1, false, kChecking, 2, "1.1.0", 1},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        sr_test::LayOutInstallation(m_install, {}, "1.0.0");
        Gate never;
        std::vector<CheckAnswer> checks = {
            {VersionCheckState::kAnswered, 1, kNewerOffer, 0},
            {VersionCheckState::kAnswered, 1,
             "0123456789abcdef0123456789abcdef,1.2.0,http://h/p2.exe", 0}};
        if (row.heldCheck >= 0) {
            checks[row.heldCheck].holdUntil = &never;
        }
        std::vector<DownloadAnswer> downloads(1);
        if (row.holdDownload) {
            downloads[0].holdUntil = &never;
        }
        MakeRun(checks, downloads);
        m_run->Start();
        ASSERT_TRUE(PumpUntil([&] {
            return std::count(view.lines.begin(), view.lines.end(), row.cancelAt) ==
                   row.checkingLines;
        })) << row.name
            << ": " << Lines();
        const int reportsBefore = sr_test::FinalNoticesSent();
        view.onQuestion = [] { return true; };
        EXPECT_EQ(CancelAndRunToEnd(), AfterTheQuestion({"<close>"})) << row.name;
        EXPECT_EQ(sr_test::FinalNoticesSent(), reportsBefore + 1)
            << row.name << ": the stopped job reported its failure";
        EXPECT_EQ(sr::GetAppErrorCode(), 0x61) << row.name;
        EXPECT_EQ(InstalledVersion(), row.version) << row.name;
        EXPECT_EQ(m_patch->programs.size(), row.patches) << row.name;
    }
}

TEST_F(UpdateRunTest, TheRunHoldsWhileTheQuestionIsOpen) {
    // The job the run waits for ends while the question is open: nothing
    // follows from it until the answer, and then only what the answer says.
    struct Row {
        const char* name;
        bool holdCheck; // else the download holds
        bool yes;
        std::vector<std::string> after; // the lines after the question
        const char* version;
        int code;
    };
    const std::vector<std::string> applyAndCheckAgain = {kApply,
                                                         kCheck,
                                                         "現在のバージョン : 1.1.0",
                                                         kChecking,
                                                         "ゲームは最新の状態です。",
                                                         "更新が終了しました。",
                                                         "<ended>"};
    std::vector<std::string> fromCheck = {kNewer, kDownload};
    fromCheck.insert(fromCheck.end(), applyAndCheckAgain.begin(), applyAndCheckAgain.end());
    const Row rows[] = {
        {"check answers, No", true, false, fromCheck, "1.1.0", 0},
        {"check answers, Yes", true, true, {"<close>"}, "1.0.0", 0x61},
        {"download ends, No", false, false, applyAndCheckAgain, "1.1.0", 0},
        {"download ends, Yes", false, true, {"<close>"}, "1.0.0", 0x61},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        sr_test::LayOutInstallation(m_install, {}, "1.0.0");
        Gate gate;
        std::vector<CheckAnswer> checks = {{VersionCheckState::kAnswered, 1, kNewerOffer, 0},
                                           {VersionCheckState::kAnswered, 0, "", 0}};
        std::vector<DownloadAnswer> downloads(1);
        if (row.holdCheck) {
            checks[0].holdUntil = &gate;
        } else {
            downloads[0].holdUntil = &gate;
        }
        MakeRun(checks, downloads);
        m_run->Start();
        const char* const waitFor = row.holdCheck ? kChecking : kDownload;
        ASSERT_TRUE(PumpUntil([&] { return view.Logged(waitFor); })) << row.name;
        view.onQuestion = [&] {
            const int before = sr_test::FinalNoticesSent();
            gate.Open();
            EXPECT_TRUE(PumpUntilFinalNotice(before)) << row.name;
            EXPECT_TRUE(m_run->Holding()) << row.name;
            EXPECT_EQ(view.lines.back(), "<question>") << row.name << ": " << Lines();
            EXPECT_TRUE(m_patch->programs.empty()) << row.name;
            return row.yes;
        };
        EXPECT_EQ(CancelAndRunToEnd(), AfterTheQuestion(row.after)) << row.name;
        EXPECT_EQ(InstalledVersion(), row.version) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), row.code) << row.name;
    }
}

TEST_F(UpdateRunTest, PatchEndingWhileTheQuestionIsOpenRecordsItsVersion) {
    // The patch has changed the game by the time the player answers: the
    // installed version says so at once, and the answer only decides
    // whether the next round starts.
    struct Row {
        const char* name;
        bool yes;
        std::vector<std::string> after;
        int code;
    };
    const Row rows[] = {
        {"Yes", true, {"<close>"}, 0x61},
        {"No",
         false,
         {kCheck, "現在のバージョン : 1.1.0", kChecking, "ゲームは最新の状態です。",
          "更新が終了しました。", "<ended>"},
         0},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        sr_test::LayOutInstallation(m_install, {}, "1.0.0");
        finishPatches = false;
        MakeRun({{VersionCheckState::kAnswered, 1, kNewerOffer, 0},
                 {VersionCheckState::kAnswered, 0, "", 0}});
        m_run->Start();
        ASSERT_TRUE(PumpUntil([this] { return m_patch->Running(); })) << row.name;
        view.onQuestion = [&] {
            m_patch->Finish(patchWrites);
            EXPECT_EQ(InstalledVersion(), "1.1.0") << row.name << ": recorded at the end";
            PumpFor(50ms);
            EXPECT_EQ(view.lines.back(), "<question>") << row.name << ": no next round yet";
            return row.yes;
        };
        EXPECT_EQ(CancelAndRunToEnd(), AfterTheQuestion(row.after)) << row.name;
        EXPECT_EQ(InstalledVersion(), "1.1.0") << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), row.code) << row.name;
    }
}

TEST_F(UpdateRunTest, CancelWhileThePatchRunsWaitsForItsEndAndRecordsWhatItDid) {
    // The patch is never stopped: whatever it leaves is the game on disk,
    // and the recorded version names it; then the run stops before its next
    // round.
    struct Row {
        const char* name;
        std::string writes; // what the patch has written by its own end
        const char* version;
    };
    const Row rows[] = {
        {"game unchanged", "", "1.0.0"},
        {"game patched", "#!/bin/sh\n# patched whole ", "1.1.0"},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        sr::SetAppError(sr::kErrNone, wxString());
        sr_test::LayOutInstallation(m_install, {}, "1.0.0");
        finishPatches = false;
        MakeRun({{VersionCheckState::kAnswered, 1, kNewerOffer, 0},
                 {VersionCheckState::kAnswered, 0, "", 0}});
        m_run->Start();
        ASSERT_TRUE(PumpUntil([this] { return m_patch->Running(); })) << row.name;
        view.onQuestion = [] { return true; };
        m_run->RequestCancel();
        EXPECT_EQ(view.askedWhilePatchRan, std::vector<bool>{true}) << row.name;
        EXPECT_EQ(LastLines(2), (std::vector<std::string>{"<question>", kWaitForPatch}))
            << row.name;
        EXPECT_FALSE(view.buttonEnabled) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0x61) << row.name;
        // The window stays until the patch has ended; asking again meanwhile
        // asks nothing.
        m_run->RequestCancel();
        PumpFor(50ms);
        EXPECT_EQ(view.lines.back(), kWaitForPatch) << row.name;
        EXPECT_FALSE(m_run->Ended()) << row.name;
        EXPECT_EQ(InstalledVersion(), "1.0.0") << row.name;

        m_patch->Finish(row.writes);
        EXPECT_EQ(view.lines.back(), "<close>") << row.name << ": " << Lines();
        EXPECT_EQ(std::count(view.lines.begin(), view.lines.end(), "<question>"), 1) << row.name;
        EXPECT_TRUE(m_run->Ended()) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0x61) << row.name;
        EXPECT_EQ(InstalledVersion(), row.version) << row.name;
        EXPECT_EQ(m_nextCheck, 1u) << row.name << ": no round after the patch";
    }
}

TEST_F(UpdateRunTest, NoKeepsTheRunGoingAndAQuestionIsNeverAskedTwiceAtOnce) {
    // The window manager's close comes before the window's first idle event.
    MakeRun({{VersionCheckState::kAnswered, 0, "", 0}});
    view.onQuestion = [this] {
        m_run->Start();         // the first idle event, while the question is open
        m_run->RequestCancel(); // another close while it is open
        EXPECT_EQ(view.lines, std::vector<std::string>{"<question>"}) << "nothing starts";
        return false;
    };
    EXPECT_EQ(CancelAndRunToEnd(),
              AfterTheQuestion({kStart, kCheck, "現在のバージョン : 1.0.0", kChecking,
                                "ゲームは最新の状態です。", "更新が終了しました。", "<ended>"}));
    EXPECT_FALSE(m_run->Cancelled());
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
    // After the end there is nothing to cancel.
    m_run->RequestCancel();
    EXPECT_EQ(view.lines.back(), "<ended>");
}

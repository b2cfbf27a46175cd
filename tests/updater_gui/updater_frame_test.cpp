// The updater's window for real: its layout as the player first sees it, the
// cancel question of its button and of the window manager's close, the
// immediate close once the run has ended, and a close while a real patch
// program runs: the patch is left to end its work, and the window goes only
// after that.
#include "common/app_error.h"
#include "common/installed_version.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/install_fixture.h"
#include "tests/updater/update_run_fakes.h"
#include "updater/src/ui/updater_frame.h"

#include <filesystem>
#include <gtest/gtest.h>
#include <wx/button.h>
#include <wx/gauge.h>
#include <wx/stattext.h>
#include <wx/textctrl.h>
#include <wx/weakref.h>

namespace {

using namespace std::chrono_literals;

template <class Control> Control* FindChild(wxWindow* parent) {
    for (wxWindow* child : parent->GetChildren()) {
        if (auto* control = dynamic_cast<Control*>(child)) {
            return control;
        }
    }
    return nullptr;
}

const char kQuestion[] =
    "更新を中断しますか？\n※すべての更新が完了しなければゲームをプレイすることは"
    "できません。";
const char kCaption[] = "更新のキャンセル";

// `patchRunning`: the question adds that a running patch is waited for.
sr_test::ExpectMessageBox CancelQuestion(int answer, bool patchRunning = false) {
    std::string text = kQuestion;
    if (patchRunning) {
        text += "\n※実行中の更新は、その終了を待ってから中断します。";
    }
    return sr_test::ExpectMessageBox(wxString::FromUTF8(kCaption), wxString::FromUTF8(text),
                                     wxYES_NO | wxICON_WARNING, answer);
}

// An installation at 1.0.0 in the working directory; the frame's run uses
// scripted jobs (`checks`, each download saving `patch` as its program) and
// either the test's patch process or the real one.
class UpdaterFrameTest : public testing::Test {
protected:
    void SetUp() override {
        sr::SetAppError(sr::kErrNone, wxString());
        m_install = sr_test::TestDir() + "/install";
        sr_test::LayOutInstallation(m_install, {}, "1.0.0");
        m_cwd = std::make_unique<sr_test::ScopedWorkingDirectory>(m_install);
        m_folder = sr_test::TestDir() + "/downloads";
        std::filesystem::create_directories(m_folder);
    }
    void TearDown() override {
        if (m_frame && !wxTheApp->IsScheduledForDestruction(m_frame.get())) {
            m_frame->Destroy();
        }
        wxTheApp->ProcessIdle();
    }

    // Builds the frame; it never idles unless the test runs events, so the
    // run starts only then (by default, to find the game current).
    void
    MakeFrame(std::vector<sr_test::CheckAnswer> checks = {{VersionCheckState::kAnswered, 0, "", 0}},
              std::string patch = "patch", std::unique_ptr<PatchProcess> process = nullptr) {
        m_checks = std::move(checks);
        UpdaterServices services;
        services.makeVersionCheck = [this](std::shared_ptr<sr::OwnerLink> link, const wxString&) {
            return std::make_unique<sr_test::ScriptedCheck>(std::move(link),
                                                            m_checks.at(m_nextCheck++));
        };
        services.makeDownload = [patch](std::shared_ptr<sr::OwnerLink> link,
                                        const DownloadRequest& request) {
            sr_test::DownloadAnswer answer;
            answer.content = patch;
            return std::make_unique<sr_test::ScriptedDownload>(std::move(link), request, answer);
        };
        services.patch = process
                             ? std::move(process)
                             : std::make_unique<sr_test::FakePatch>(m_install + "/game/game.exe");
        m_frame = new UpdaterFrame(nullptr, "game.exe ", wxString::FromUTF8(m_folder),
                                   std::move(services));
        m_frame->Show();
        m_button = FindChild<wxButton>(m_frame);
        ASSERT_NE(m_button, nullptr);
    }

    void Click() {
        wxCommandEvent click(wxEVT_BUTTON, m_button->GetId());
        click.SetEventObject(m_button);
        m_button->GetEventHandler()->ProcessEvent(click);
    }

    // The window is going or gone (events that run delete it).
    bool Closing() const { return !m_frame || wxTheApp->IsScheduledForDestruction(m_frame.get()); }

    // The log box's text.
    std::string LogBox() const { return FindChild<wxTextCtrl>(m_frame)->GetValue().utf8_string(); }
    bool LogBoxHas(const std::string& line) const {
        return LogBox().find(line) != std::string::npos;
    }

    std::string m_install;
    std::string m_folder;
    std::unique_ptr<sr_test::ScopedWorkingDirectory> m_cwd;
    std::vector<sr_test::CheckAnswer> m_checks;
    std::size_t m_nextCheck = 0;
    wxWeakRef<UpdaterFrame> m_frame;
    wxButton* m_button = nullptr;
};

} // namespace

TEST_F(UpdaterFrameTest, FirstLookOfTheWindow) {
    MakeFrame();
    EXPECT_EQ(m_frame->GetTitle().utf8_string(), "Kestrelmark -Umbravale-のアップデート");
    EXPECT_EQ(m_frame->GetSize(), wxSize(500, 300));
    EXPECT_FALSE(m_frame->HasFlag(wxCLOSE_BOX));
    EXPECT_FALSE(m_frame->HasFlag(wxSYSTEM_MENU));
    auto* log = FindChild<wxTextCtrl>(m_frame);
    ASSERT_NE(log, nullptr);
    EXPECT_TRUE(log->IsMultiLine());
    EXPECT_FALSE(log->IsEditable());
    EXPECT_EQ(log->GetValue(), "");
    auto* status = FindChild<wxStaticText>(m_frame);
    ASSERT_NE(status, nullptr);
    EXPECT_EQ(status->GetLabel().utf8_string(), "０００００００００００００００００００００００００"
                                                "００００００００００００００００００００");
    auto* gauge = FindChild<wxGauge>(m_frame);
    ASSERT_NE(gauge, nullptr);
    EXPECT_EQ(gauge->GetRange(), 1000);
    EXPECT_EQ(gauge->GetValue(), 0);
    EXPECT_EQ(m_button->GetLabel().utf8_string(), "キャンセル");
}

TEST_F(UpdaterFrameTest, ButtonAndWindowManagerCloseBothAskAndOnlyYesInterrupts) {
    struct Row {
        const char* name;
        bool byWindowManager;
    };
    for (const Row& row : {Row{"button", false}, Row{"window manager", true}}) {
        sr::SetAppError(sr::kErrNone, wxString());
        MakeFrame();
        const auto ask = [&] {
            if (row.byWindowManager) {
                m_frame->Close(); // may be vetoed, as the window manager's is
            } else {
                Click();
            }
        };
        wxTEST_DIALOG(ask(), CancelQuestion(wxID_NO));
        EXPECT_EQ(sr::GetAppErrorCode(), 0) << row.name;
        EXPECT_FALSE(Closing()) << row.name;

        wxTEST_DIALOG(ask(), CancelQuestion(wxID_YES));
        EXPECT_EQ(sr::GetAppErrorCode(), 0x61) << row.name;
        EXPECT_TRUE(Closing()) << row.name << ": the window closes";
        wxTheApp->ProcessIdle();
    }
}

TEST_F(UpdaterFrameTest, AfterTheRunHasEndedTheWindowClosesAtOnce) {
    MakeFrame({{VersionCheckState::kAnswered, 0, "", 0}});
    ASSERT_TRUE(sr_test::RunEventsUntil([this] { return m_frame->Run().Ended(); }, 10));
    EXPECT_EQ(m_button->GetLabel().utf8_string(), "閉じる");
    {
        // Any dialog now would be a failure.
        sr_test::DismissingModalHook noDialog(__FILE__, __LINE__, "no question");
        m_frame->Close();
    }
    EXPECT_TRUE(Closing());
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
}

TEST_F(UpdaterFrameTest, CloseWhileARealPatchRunsWaitsForItsEndAndRecordsIt) {
    // A patch that writes the game only once the test lets it: a patch that
    // were stopped would never write it.
    const std::string dir = sr_test::TestDir();
    const std::string patch = "#!/bin/sh\n"
                              "touch '" +
                              dir +
                              "/waiting'\n"
                              "while [ ! -f '" +
                              dir +
                              "/go' ]; do sleep 0.05; done\n"
                              "printf '#!/bin/sh\\n# 1.1.0\\n' > game/game.exe\n";
    MakeFrame({{VersionCheckState::kAnswered, 1, "0123,1.1.0,http://h/p1.exe", 0}}, patch,
              std::make_unique<ToolkitPatchProcess>());
    ASSERT_TRUE(sr_test::RunEventsUntil([&] { return sr_test::FileExists(dir + "/waiting"); }, 10))
        << LogBox();

    wxTEST_DIALOG(m_frame->Close(), CancelQuestion(wxID_YES, true));
    EXPECT_EQ(sr::GetAppErrorCode(), 0x61);
    sr_test::RunEventsUntil([] { return false; }, 1);
    EXPECT_FALSE(Closing()) << "the window waits for the patch";
    EXPECT_FALSE(m_button->IsEnabled());
    EXPECT_TRUE(LogBoxHas("実行中の更新ファイルの終了を待っています。")) << LogBox();

    sr_test::WriteFile(dir + "/go", "");
    ASSERT_TRUE(sr_test::RunEventsUntil([this] { return Closing(); }, 10));
    EXPECT_EQ(sr::GetAppErrorCode(), 0x61);
    EXPECT_EQ(sr_test::ReadFile(m_install + "/game/game.exe"), "#!/bin/sh\n# 1.1.0\n");
    wxString version;
    ASSERT_TRUE(ReadInstalledVersion(version));
    EXPECT_EQ(version.utf8_string(), "1.1.0") << "the version names the game the patch left";
}

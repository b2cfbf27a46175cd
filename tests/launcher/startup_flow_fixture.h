// The start-up sequence and its sign-in flow without a display: a laid-out
// installation as the working directory, services that wait for no minimum
// time, and a scripted view of the test's own kind in place of the window.
#pragma once

#include "common/app_error.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/startup/install_check.h"
#include "launcher/src/core/startup/startup_sequence.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"

#include <chrono>
#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <wx/log.h>

namespace sr_test {

template <class View> class StartupFlowFixture : public testing::Test {
protected:
    void SetUp() override {
        m_services.timings.workerMinimumMs = 0;
        m_services.pool = &m_pool;
        sr::SetAppError(sr::kErrNone, wxString());
        const std::string root = TestDir() + "/install";
        LayOutInstallation(root);
        m_cwd = std::make_unique<ScopedWorkingDirectory>(root);
        ASSERT_EQ(CheckInstallation(m_layout), 0);
    }
    void TearDown() override {
        m_sequence.reset();
        m_signIn.reset();
        EXPECT_TRUE(sr::Worker::WaitForAll(std::chrono::seconds(10)));
        // The workers' lines go to this test's log target, not the next test's.
        wxLog::FlushActive();
        m_cwd.reset();
    }

    // No sign-in reaches a service: each request fails.
    void FailSignIns() {
        m_services.signIn = [](const wxString&, const wxString&, const wxString&, const wxString&,
                               sr::endpoints::SignInReply&, const sr::CancelFlag&) {
            return sr::endpoints::CallResult::kRequestFailed;
        };
    }

    // A new sign-in flow and a sequence on it that finds the one-shot
    // "SkipUpdate" flag as `skipUpdate` says.
    StartupSequence& MakeSequence(bool skipUpdate = false) {
        m_signIn = std::make_unique<SignInFlow>(m_view, m_services, m_layout.caBundlePath, "Base");
        m_services.takeSkipUpdate = [skipUpdate] { return skipUpdate; };
        m_sequence = std::make_unique<StartupSequence>(m_view, m_services, *m_signIn, m_layout,
                                                       "/opt/stonereach/launcher");
        return *m_sequence;
    }

    View m_view;
    LauncherServices m_services;
    GameStatusPool m_pool;
    InstallLayout m_layout;
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<SignInFlow> m_signIn;
    std::unique_ptr<StartupSequence> m_sequence;
};

} // namespace sr_test

// The sign-in dialog of the real launcher, typed into as a player would: a
// wrong password brings the failure message and then the dialog again, still
// holding the e-mail address that was typed.
#include "tests/e2e/launcher_fixture.h"
#include "tests/e2e/x_windows.h"

#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {
namespace {

const char kSignInDialog[] = "^サインイン$";
const char kSignInRequest[] = "POST /products/27/sign_in.mpac";

using LauncherSignInTest = LauncherE2eTest;

TEST_F(LauncherSignInTest, WrongPasswordShowsTheFailureAndReopensTheDialogWithTheAddress) {
    ASSERT_TRUE(PrepareServiceAndInstallation());
    ASSERT_TRUE(StartService());
    // Nothing remembered: after the version check the dialog opens, with the
    // e-mail address field focused.
    ASSERT_TRUE(StartLauncher().Started());

    std::string dialog;
    ASSERT_TRUE(WaitForWindow(kSignInDialog, &dialog));
    ASSERT_TRUE(TypeText(dialog, kPlayerEmail));
    ASSERT_TRUE(PressKeys(dialog, {"Tab"}));
    ASSERT_TRUE(TypeText(dialog, "not-the-password"));
    ASSERT_TRUE(PressKeys(dialog, {"Return"}));

    ASSERT_TRUE(AnswerMessageBox("^サインインに失敗しました$"));
    std::string again;
    ASSERT_TRUE(WaitForWindow(kSignInDialog, &again));
    EXPECT_EQ(m_service->RequestCount(kSignInRequest), 1) << m_service->RequestLog();

    // Only the password is typed anew: the sign-in that follows can only
    // succeed, and store this address, if the dialog kept it.
    ASSERT_TRUE(PressKeys(again, {"Tab", "ctrl+a", "BackSpace"}));
    ASSERT_TRUE(TypeText(again, kPlayerPassword));
    ASSERT_TRUE(PressKeys(again, {"Return"}));
    const std::string signedIn = "Kestrelmark -Umbravale- Ver.1.2.3 (プレイヤーでサインイン)";
    ASSERT_TRUE(WaitForMainWindowTitle(signedIn));
    EXPECT_EQ(m_service->RequestCount(kSignInRequest), 2) << m_service->RequestLog();
    EXPECT_EQ(StoredValue("Email"), kPlayerEmail);
    EXPECT_EQ(StoredValue("LastSignInUser"), kPlayerName);
}

} // namespace
} // namespace sr_e2e

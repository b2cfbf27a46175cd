// The sign-in flow of the main window: the automatic sign-in with remembered
// credentials, the dialog rounds after a failure, what is stored or removed
// afterwards, the signed-in and offline presentation, the letter-case
// warnings and the offer to attach the save data of no user.
#include "launcher/src/core/user_folders.h"
#include "platform/machine_identity.h"
#include "tests/gui/launcher_window_fixture.h"

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <wx/progdlg.h>

namespace {

using sr_test::DialogScript;
using sr_test::ExpectLoginDialog;
using sr_test::ExpectMessageBox;
using sr_test::LoginAnswer;
using sr_test::ReadValue;
using sr_test::Warning;

using sr_test::kBaseTitle;
using sr_test::kOfflineTitle;

// Tests the main window's sign-in flow by scripting the dialogs it opens. Each DialogScript lists
// the expected modal dialogs in order, with their answers, and then runs an action such as an idle
// event or a sign-in click. The test then checks the window's title, captions and buttons, the
// requests m_service recorded, the registry values read through ReadValue, and the worker log.
// Registry values, folders and m_service accounts persist across the cases of a loop, so each case
// writes what it needs and ends with Destroy before the next Build. ComputerNamed, AbortFirstWait
// and AnswerAnonymousQuestion act during a script: they fix the machine name, abort a wait, or
// answer a question while it is open.
std::string SignedInTitle(const std::string& user) {
    return kBaseTitle + " (" + user + "でサインイン)";
}

// Only the address and password are set, so code, remember and offline keep LoginAnswer's
// defaults.
LoginAnswer Type(const std::string& email, const std::string& password) {
    LoginAnswer answer;
    answer.email = email;
    answer.password = password;
    return answer;
}

// A default answer accepts what the dialog already shows, which is why it suits the rounds where
// the dialog opens prefilled with remembered values.
LoginAnswer Proceed() {
    return LoginAnswer();
}

// wxID_CANCEL as the dialog's result is what the window treats as closing the dialog without
// signing in.
LoginAnswer Close() {
    LoginAnswer answer;
    answer.code = wxID_CANCEL;
    return answer;
}

const char kSignInFailed[] = "サインインに失敗しました";
// The trailing newline is part of the shown message, and the comparison is exact.
const char kRefused[] = "存在しないユーザー名か、パスワードが間違っています。\n";

// A failed lookup is recorded against the user's name, and the test still goes on with whatever
// folder string came back.
std::string UserFolder(const std::string& user) {
    wxString folder;
    EXPECT_TRUE(GetUserFolder(wxString::FromUTF8(user), folder)) << user;
    return folder.utf8_string();
}

// Overrides the machine name for as long as it lives and passes an empty wxString back when it
// goes. Copying is deleted so that the reset runs exactly once.
class ComputerNamed {
public:
    explicit ComputerNamed(const char* name) { platform::OverrideComputerNameForTesting(name); }
    ~ComputerNamed() { platform::OverrideComputerNameForTesting(wxString()); }
    ComputerNamed(const ComputerNamed&) = delete;
    ComputerNamed& operator=(const ComputerNamed&) = delete;
};

// The sign-in runs from the start-up with the skip flag set, so that no
// version check comes first.
class SignInTest : public sr_test::LauncherWindowTest {
protected:
    sr_test::LauncherWindow& BuildSkippingUpdate() { return Build(true); }
};

TEST_F(SignInTest, RememberedCredentialsSignInWithOnlyTheWaitDialog) {
    // The computer's name is also part of the registry's pass phrase, so it
    // holds for the whole test.
    const ComputerNamed computer("PC-01");
    m_service.AddAccount("aoi@example.com", {"secret-pw", "Aoi", "session-1"});
    Remember("aoi@example.com", "secret-pw", "Aoi");
    sr_test::WorkerLogLines log;
    // Taken before Build, so the stored LastSignIn must fall between this value and the time read
    // after the sign-in.
    const long long before = std::time(nullptr);

    // From the version check, which answers "current".
    sr_test::LauncherWindow& frame = Build();
    // Created after Build but before the idle event, so it sees both waits in order: the version
    // check first, then the sign-in.
    sr_test::WaitDialogWatcher waits;
    DialogScript().Run("automatic sign-in", [&] { frame.SendIdle(); });
    EXPECT_EQ(waits.Seen(),
              (std::vector<std::string>{
                  "最新バージョンの確認|現在バージョンを確認中です。\n\nしばらくお待ち"
                  "ください。",
                  "サインイン中です|現在サインイン中です。\n\nしばらくお待ちください。"}));
    EXPECT_TRUE(waits.OthersDisabled());

    // Exactly one request shows that no dialog round or retry took place. Its machine name comes
    // from the ComputerNamed override.
    const auto requests = m_service.SignInRequests();
    ASSERT_EQ(requests.size(), 1u);
    EXPECT_EQ(requests[0].email, "aoi@example.com");
    EXPECT_EQ(requests[0].password, "secret-pw");
    EXPECT_EQ(requests[0].machineName, "PC-01");

    EXPECT_EQ(frame.TitleText(), SignedInTitle("Aoi"));
    EXPECT_EQ(frame.SignInCaption(), "サインアウト");
    EXPECT_EQ(frame.UserButtonsEnabled(), std::vector<bool>(3, true));
    EXPECT_TRUE(frame.ExitAndSignInEnabled());
    EXPECT_EQ(frame.SessionKey(), "session-1");

    EXPECT_EQ(ReadValue("LastSignInUser"), "Aoi");
    // LastSignIn is stored as seconds in decimal text, hence atoll and the bounds taken around the
    // run.
    const long long lastSignIn = std::atoll(ReadValue("LastSignIn").c_str());
    EXPECT_GE(lastSignIn, before);
    EXPECT_LE(lastSignIn, static_cast<long long>(std::time(nullptr)));
    EXPECT_EQ(ReadValue("Email"), "aoi@example.com");
    EXPECT_EQ(ReadValue("UserName"), "Aoi");
    // The password is stored encrypted. Decrypting it with the test pass phrase must give back the
    // plain text.
    wxString password;
    EXPECT_TRUE(DecryptPBKDF1(wxString::FromUTF8(ReadValue("Password")), password,
                              sr_test::PasswordPassPhrase()));
    EXPECT_EQ(password, "secret-pw");

    // The log masks the user name and the address, keeping only their first letters.
    EXPECT_NE(sr_test::AllLines(log).find("最終サインイン日(A***:a***@example.com):"),
              std::string::npos)
        << sr_test::AllLines(log);
    EXPECT_EQ(sr_test::AllLines(log).find("secret-pw"), std::string::npos) << "password logged";

    // Signing out: the dialog opens with what is remembered; closing it leaves
    // the window offline, with the last user's data still at hand.
    DialogScript()
        .Then(ExpectLoginDialog({"aoi@example.com", "secret-pw", true}, Close()))
        .Run("sign out", [&] { frame.ClickSignIn(); });
    // After closing the dialog the window is offline, but the user buttons stay enabled and no
    // second request was sent.
    EXPECT_EQ(frame.TitleText(), kOfflineTitle);
    EXPECT_EQ(frame.SignInCaption(), "サインイン");
    EXPECT_EQ(frame.UserButtonsEnabled(), std::vector<bool>(3, true));
    EXPECT_EQ(m_service.SignInRequests().size(), 1u);
}

// Presses the wait dialog's abort button (through its close, which the dialog
// takes the same way) the first time one shows.
class AbortFirstWait {
public:
    // m_done is declared before m_poll, so it is initialised before the poll can first call Look.
    AbortFirstWait() : m_poll([this] { Look(); }) {}

private:
    void Look() {
        // Every shown wait dialog is visited, but only one is closed, and only once. After that
        // m_done stays true and later polls do nothing.
        for (wxGenericProgressDialog* wait : sr_test::ShownWaitDialogs()) {
            if (!m_done) {
                m_done = true;
                wait->Close();
            }
        }
    }
    bool m_done = false;
    sr_test::PollWhileWaiting m_poll; // last: stops before the rest goes
};

TEST_F(SignInTest, AbortedWaitReopensTheDialogAndItsLateAnswerIsDropped) {
    Remember("aoi@example.com", "pw", "Aoi");
    WriteRegValue("LastSignIn", "1700000000");
    // A request that answers "signed in" only once it has been cancelled: the
    // late answer that the abort must drop.
    m_services.signIn = [](const wxString&, const wxString&, const wxString&, const wxString&,
                           sr::endpoints::SignInReply& reply, const sr::CancelFlag& cancel) {
        // SleepFor returns once the cancel flag is raised, so the successful reply below is
        // produced only after the abort.
        cancel.SleepFor(std::chrono::seconds(60));
        reply.returnCode = 0;
        reply.userName = "Aoi";
        reply.sessionKey = "late-key";
        return sr::endpoints::CallResult(sr::endpoints::CallResult::kDone);
    };

    sr_test::LauncherWindow& frame = BuildSkippingUpdate();
    {
        // The block ends the poll before the checks, so no later wait dialog can be closed by it.
        AbortFirstWait abort;
        DialogScript()
            .Then(ExpectLoginDialog({"aoi@example.com", "pw", true}, Close()))
            .Run("abort", [&] { frame.SendIdle(); });
    }
    EXPECT_EQ(frame.TitleText(), kOfflineTitle);
    // The abort removes LastSignIn, as a refusal does.
    EXPECT_EQ(ReadValue("LastSignIn"), "<absent>") << "an aborted attempt still ends it";

    // The abandoned job was joined when its wait ended; whatever it queued is
    // gone, also for the application's own dispatch.
    EXPECT_TRUE(sr::Worker::WaitForAll(std::chrono::seconds(0)));
    // Anything the abandoned job queued would be delivered here. The session key must stay empty
    // and the title offline.
    wxTheApp->ProcessPendingEvents();
    EXPECT_EQ(frame.SessionKey(), "") << "an abandoned sign-in gave the offline window a session";
    EXPECT_EQ(frame.TitleText(), kOfflineTitle);
    // LastSignInUser still holds the value Remember wrote, because the abort leaves it alone.
    EXPECT_EQ(ReadValue("LastSignInUser"), "Aoi");
}

TEST_F(SignInTest, DialogOpensWithWhatIsRemembered) {
    struct Case {
        const char* name;
        const char* email;    // "Email"; null: none
        const char* password; // "Password" as stored; null: none
        sr_test::LoginView shown;
    };
    const Case cases[] = {
        {"nothing remembered", nullptr, nullptr, {"", "", false}},
        {"only the e-mail address", "aoi@example.com", nullptr, {"aoi@example.com", "", true}},
        {"a password that no longer decrypts",
         "aoi@example.com",
         "00112233445566778899AABBCCDDEEFF",
         {"aoi@example.com", "", true}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each null case writes an empty wxString to the same value.
        WriteRegValue("Email", c.email ? wxString(c.email) : wxString());
        WriteRegValue("Password", c.password ? wxString(c.password) : wxString());
        sr_test::LauncherWindow& frame = BuildSkippingUpdate();
        // In each case the dialog opens because nothing signs in automatically. The remember box
        // shows ticked exactly when an address is stored, and a stored password that does not
        // decrypt shows as an empty field.
        DialogScript().Then(ExpectLoginDialog(c.shown, Close())).Run(c.name, [&] {
            frame.SendIdle();
        });
        EXPECT_EQ(frame.TitleText(), kOfflineTitle);
        EXPECT_TRUE(m_service.SignInRequests().empty());
        // Destroy is called before the next case, because each case builds its own window.
        Destroy();
    }
}

TEST_F(SignInTest, ServiceDownShowsTheCodeKeepsLastSignInAndStaysOffline) {
    // The real sign-in, against a port where nothing listens.
    m_services.signIn = sr::endpoints::SignIn;
    WriteRegValue("LastSignIn", "1700000000");
    sr_test::WorkerLogLines log;
    sr_test::LauncherWindow& frame = BuildSkippingUpdate();
    DialogScript()
        .Then(ExpectLoginDialog({"", "", false}, Type("aoi@example.com", "pw")))
        .Then(Warning(kSignInFailed,
                      "マシンがネットワークに接続されていないか\nサーバーがダウンして"
                      "います。\n時間をおいて再び試してください\nERROR : 0x57"))
        .Then(ExpectLoginDialog({"aoi@example.com", "pw", true}, Close()))
        .Run("service down", [&] { frame.SendIdle(); });

    EXPECT_EQ(frame.TitleText(), kOfflineTitle);
    // A connection failure leaves LastSignIn untouched, unlike a refusal, and never writes
    // LastSignInUser.
    EXPECT_EQ(ReadValue("LastSignIn"), "1700000000");
    EXPECT_EQ(ReadValue("LastSignInUser"), "<absent>");
    // The name part before the colon is empty, because no user name is known yet.
    EXPECT_NE(sr_test::AllLines(log).find("最終サインイン日(:a***@example.com):"), std::string::npos)
        << sr_test::AllLines(log);
}

TEST_F(SignInTest, RefusedSignInReopensTheDialogWithWhatWasTyped) {
    m_service.AddAccount("aoi@example.com", {"right", "Aoi", "session-1"});
    struct Case {
        const char* name;
        const char* email;
        const char* password;
    };
    const Case cases[] = {{"unknown user", "ren@example.com", "right"},
                          {"wrong password", "aoi@example.com", "wrong"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rewritten in each case, so that the removal checked below is caused by that case's
        // refusal.
        WriteRegValue("LastSignIn", "1700000000");
        sr_test::WorkerLogLines log;
        sr_test::LauncherWindow& frame = BuildSkippingUpdate();
        DialogScript()
            .Then(ExpectLoginDialog({"", "", false}, Type(c.email, c.password)))
            .Then(Warning(kSignInFailed, kRefused))
            .Then(ExpectLoginDialog({c.email, c.password, true}, Close()))
            .Run(c.name, [&] { frame.SendIdle(); });

        EXPECT_EQ(frame.TitleText(), kOfflineTitle);
        EXPECT_EQ(ReadValue("LastSignIn"), "<absent>") << "removed after a refusal";
        // This log line records that no stored last sign-in was found.
        EXPECT_NE(sr_test::AllLines(log).find("認証済みアカウントによる最終サインイン情報なし"),
                  std::string::npos)
            << sr_test::AllLines(log);
        Destroy();
    }

    // A second round with the right password signs in.
    sr_test::LauncherWindow& frame = BuildSkippingUpdate();
    // Only the password is set; the address the dialog already shows is kept, as the successful
    // sign-in for Aoi requires.
    LoginAnswer right;
    right.password = "right";
    DialogScript()
        .Then(ExpectLoginDialog({"", "", false}, Type("aoi@example.com", "wrong")))
        .Then(Warning(kSignInFailed, kRefused))
        .Then(ExpectLoginDialog({"aoi@example.com", "wrong", true}, right))
        .Run("then right", [&] { frame.SendIdle(); });
    EXPECT_EQ(frame.TitleText(), SignedInTitle("Aoi"));
    EXPECT_NE(ReadValue("LastSignIn"), "<absent>");
}

TEST_F(SignInTest, OfflineChoiceInTheDialogSendsNothing) {
    sr_test::LauncherWindow& frame = BuildSkippingUpdate();
    LoginAnswer offline = Type("aoi@example.com", "pw");
    offline.offline = true;
    DialogScript().Then(ExpectLoginDialog({"", "", false}, offline)).Run("offline", [&] {
        frame.SendIdle();
    });
    EXPECT_EQ(frame.TitleText(), kOfflineTitle);
    // Choosing offline sends nothing even though an address and password were typed.
    EXPECT_TRUE(m_service.SignInRequests().empty());
    // With nothing remembered, the user buttons stay disabled offline.
    EXPECT_EQ(frame.UserButtonsEnabled(), std::vector<bool>(3, false));
}

TEST_F(SignInTest, UntickedRememberBoxRemovesTheStoredCredentials) {
    m_service.AddAccount("aoi@example.com", {"pw", "Aoi", "session-1"});
    Remember("aoi@example.com", "pw", "Aoi");
    sr_test::LauncherWindow& frame = BuildSkippingUpdate();
    // The automatic sign-in with remembered credentials needs no dialog answers.
    DialogScript().Run("automatic", [&] { frame.SendIdle(); });

    LoginAnswer forget;
    // Unticking remember still signs in, but it removes the address, the name and the password.
    // LastSignInUser survives.
    forget.remember = false;
    DialogScript()
        .Then(ExpectLoginDialog({"aoi@example.com", "pw", true}, forget))
        .Run("sign in again", [&] { frame.ClickSignIn(); });

    EXPECT_EQ(frame.TitleText(), SignedInTitle("Aoi"));
    EXPECT_EQ(ReadValue("Email"), "<absent>");
    EXPECT_EQ(ReadValue("UserName"), "<absent>");
    EXPECT_EQ(ReadValue("Password"), "<absent>");
    EXPECT_EQ(ReadValue("LastSignInUser"), "Aoi");
}

std::string LetterCaseMessage(const std::string& current, const std::string& previous) {
    return "現在のサインインユーザー名(" + current + ") 前回のサインインユーザー名(" + previous +
           ")\n\n現在サインインでは大文字小文字を区別しませんがユーザーディレクトリは区別されます。"
           "\nこのままゲームを実行してしまうと一見セーブデータ消失のような現象の原因になります。\n"
           "\n"
           "※セーブデータ自体は消えていませんので、データ管理の\n\u3000\"別ユーザーデータの移動\""
           "によるセーブデータ移動が可能です。";
}

std::string NoDataMessage(const std::string& current) {
    return "現在のユーザー名(" + current +
           ")のセーブデータが見つかりませんでした。\n\nもし以前サイン"
           "インしたユーザーデータで継続してプレイを行いたいのであれば\nデータ管理から\"別ユーザー"
           "データの移動\"を**必ず**行ってください。";
}

TEST_F(SignInTest, LetterCaseWarnings) {
    struct Case {
        const char* name;
        const char* previous; // "LastSignInUser" before
        const char* current;  // the name the service replies
        std::vector<const char*> folders;
        bool letterCase;
        bool noData;
    };
    const Case cases[] = {
        {"same name", "Aoi", "Aoi", {}, false, false},
        {"another name", "Aoi", "Ren", {"Aoi"}, false, false},
        {"longer name", "Sora", "soras", {"Sora"}, false, false},
        {"letter case, both have folders", "kai", "Kai", {"kai", "Kai"}, true, false},
        {"letter case, no folders", "mio", "MIO", {}, true, false},
        {"letter case, only the previous folder", "yuki", "Yuki", {"yuki"}, true, true},
        {"letter case, only the current folder", "haru", "HARU", {"HARU"}, true, false},
    };
    // Each row gets its own address because the accounts added to m_service persist across
    // iterations.
    int row = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string email = "row" + std::to_string(row++) + "@example.com";
        // The service replies with the current name, while Remember stores the previous one as the
        // last user.
        m_service.AddAccount(email, {"pw", c.current, "key"});
        Remember(email, "pw", c.previous);
        // Folders are created before Build, so the check after sign-in finds them.
        for (const char* user : c.folders) {
            std::filesystem::create_directories(UserFolder(user));
        }
        sr_test::LauncherWindow& frame = BuildSkippingUpdate();
        DialogScript script;
        // The letter-case warning comes only when the names match apart from letter case: Sora and
        // soras differ in length and get none. The no-data warning follows it only when the
        // previous folder exists and the current one does not.
        if (c.letterCase) {
            script.Then(Warning("前回とは大文字小文字が一致しないユーザ名でのサインインです",
                                LetterCaseMessage(c.current, c.previous)));
        }
        if (c.noData) {
            script.Then(Warning("現在のユーザに割り当てられたセーブデータがありません",
                                NoDataMessage(c.current)));
        }
        script.Run(c.name, [&] { frame.SendIdle(); });
        EXPECT_EQ(frame.TitleText(), SignedInTitle(c.current));
        // Whatever was warned about, the current name replaces the stored last user.
        EXPECT_EQ(ReadValue("LastSignInUser"), c.current);
        Destroy();
    }
}

// Answers the question about the save data of no user; runs `before` first,
// as something else might act while the question is open.
class AnswerAnonymousQuestion : public wxExpectModalBase<wxMessageDialog, AnswerAnonymousQuestion> {
public:
    explicit AnswerAnonymousQuestion(int answer, std::function<void()> before = {})
        : m_answer(answer), m_before(std::move(before)) {}

protected:
    // Checks the question's caption, message and style, then runs m_before while the question is
    // still open. The returned value becomes the dialog's result.
    int OnInvoked(wxMessageDialog* dialog) const override {
        EXPECT_EQ(dialog->GetCaption().utf8_string(), "不明ユーザーのセーブデータが見つかりました");
        EXPECT_EQ(dialog->GetMessage().utf8_string(),
                  "セーブデータを現在のサインインユーザーに紐付けますか？\n不明ユーザーのままでは"
                  "ランチャーの各機能が機能しません。");
        EXPECT_EQ(dialog->GetMessageDialogStyle(), wxYES_NO | wxICON_EXCLAMATION);
        if (m_before) {
            m_before();
        }
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "the Anonymous question"; }

private:
    int m_answer;
    std::function<void()> m_before;
};

TEST_F(SignInTest, AnonymousSaveDataIsOfferedAfterEachSignInUntilTaken) {
    m_service.AddAccount("aoi@example.com", {"pw", "Aoi", "key"});
    Remember("aoi@example.com", "pw", "Aoi");
    const std::string anonymous = GetAnonymousFolder().utf8_string();
    // A file in the anonymous folder is what makes the question appear after a sign-in.
    sr_test::WriteFile(anonymous + "/save/t00.sav", "anonymous data");
    const std::string userFolder = UserFolder("Aoi");

    sr_test::LauncherWindow& frame = BuildSkippingUpdate();
    // Answering no leaves the data where it was and creates no user folder.
    DialogScript().Then(AnswerAnonymousQuestion(wxID_NO)).Run("no", [&] { frame.SendIdle(); });
    EXPECT_TRUE(sr_test::FileExists(anonymous + "/save/t00.sav"));
    EXPECT_FALSE(sr_test::FileExists(userFolder));

    const sr_test::LoginView remembered{"aoi@example.com", "pw", true};
    // Clicking while signed in opens the prefilled dialog. Proceeding signs in again, so the
    // question is asked again.
    DialogScript()
        .Then(ExpectLoginDialog(remembered, Proceed()))
        .Then(AnswerAnonymousQuestion(wxID_YES))
        .Run("yes", [&] { frame.ClickSignIn(); });
    // Answering yes moves the data: the whole anonymous folder disappears and its file is now in
    // the user's folder.
    EXPECT_FALSE(sr_test::FileExists(anonymous));
    EXPECT_EQ(sr_test::ReadFile(userFolder + "/save/t00.sav"), "anonymous data");

    // With the anonymous folder gone, only the sign-in dialog appears, and no question follows.
    DialogScript().Then(ExpectLoginDialog(remembered, Proceed())).Run("taken", [&] {
        frame.ClickSignIn();
    });
}

TEST_F(SignInTest, TakingAnonymousDataNeverReplacesAUserFolder) {
    m_service.AddAccount("aoi@example.com", {"pw", "Aoi", "key"});
    Remember("aoi@example.com", "pw", "Aoi");
    const std::string anonymous = GetAnonymousFolder().utf8_string();
    sr_test::WriteFile(anonymous + "/save/t00.sav", "anonymous data");
    const std::string userFolder = UserFolder("Aoi");

    struct Case {
        const char* name;
        std::function<void()> appears; // what shows up while the question is open
    };
    const Case cases[] = {
        {"empty folder", [&] { std::filesystem::create_directories(userFolder); }},
        {"folder with data",
         [&] { sr_test::WriteFile(userFolder + "/save/t00.sav", "the user's own data"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts without a user folder, so the folder appears only while the question is
        // open.
        std::filesystem::remove_all(userFolder);
        sr_test::LauncherWindow& frame = BuildSkippingUpdate();
        // Yes is answered only after appears has created the user folder, so the move meets an
        // existing folder.
        DialogScript().Then(AnswerAnonymousQuestion(wxID_YES, c.appears)).Run(c.name, [&] {
            frame.SendIdle();
        });
        // In both cases the anonymous file stays in place and the user folder is kept.
        EXPECT_EQ(sr_test::ReadFile(anonymous + "/save/t00.sav"), "anonymous data");
        EXPECT_TRUE(std::filesystem::is_directory(userFolder));
        Destroy();
    }
    // The second case's own file is not overwritten by the anonymous data.
    EXPECT_EQ(sr_test::ReadFile(userFolder + "/save/t00.sav"), "the user's own data");
}

} // namespace

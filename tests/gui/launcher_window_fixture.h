// Shared pieces of the suites that run the launcher's main window through its
// start-up sequence and its sign-in flow: a probe of the window, fake service
// calls for the two workers, an expectation for the sign-in dialog that reads
// what it shows and types the user's answer, and the fixture that lays out an
// installation and builds the window in it.
#pragma once

#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/endpoints/service_calls.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/launcher_services.h"
#include "launcher/src/ui/dialog_login_ex.h"
#include "launcher/src/ui/main_frame.h"
#include "tests/support/closed_port.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"
#include "tests/support/thread_event_recorder.h"

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>
#include <wx/checkbox.h>
#include <wx/eventfilter.h>
#include <wx/log.h>
#include <wx/progdlg.h>
#include <wx/textctrl.h>
#include <wx/timer.h>
#include <wx/weakref.h>

namespace sr_test {

// The main window with the controls and members that the tests look at.
class LauncherWindow : public MainFrame {
public:
    using MainFrame::MainFrame;

    // Sends an idle event as the toolkit does when its queue runs empty; the
    // first one runs the start-up sequence.
    void SendIdle() {
        wxIdleEvent idle;
        ProcessWindowEvent(idle);
    }
    void ClickSignIn() {
        wxCommandEvent click(wxEVT_BUTTON, m_buttonSignIn->GetId());
        click.SetEventObject(m_buttonSignIn);
        m_buttonSignIn->ProcessWindowEvent(click);
    }
    std::string TitleText() const { return GetTitle().utf8_string(); }
    std::string SignInCaption() const { return m_buttonSignIn->GetLabel().utf8_string(); }
    // Enabled state of game start, game settings and data management.
    std::vector<bool> UserButtonsEnabled() const {
        return {m_buttonGameStart->IsEnabled(), m_buttonConfig->IsEnabled(),
                m_buttonDataManage->IsEnabled()};
    }
    bool ExitAndSignInEnabled() const {
        return m_buttonExit->IsEnabled() && m_buttonSignIn->IsEnabled();
    }
    std::string SessionKey() const { return m_controller->SignIn().SessionKey().utf8_string(); }
};

// What the fake service knows and what it was asked. The calls run on the
// workers' threads, so everything goes through the lock.
class FakeService {
public:
    struct Account {
        std::string password;
        std::string userName;
        std::string sessionKey;
    };
    struct SignInRequest {
        std::string email;
        std::string password;
        std::string machineName;
    };

    FakeService() : m_state(std::make_shared<State>()) {}

    void AddAccount(const std::string& email, const Account& account) {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->accounts[email] = account;
    }
    // The version check's answer: a read reply with `returnCode`, or a failed
    // call whose result carries `errorCode`.
    void AnswerVersion(int returnCode) {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->versionFailure.reset();
        m_state->versionCode = returnCode;
    }
    void FailVersion(sr::endpoints::CallResult result, int errorCode) {
        std::lock_guard<std::mutex> guard(m_state->lock);
        m_state->versionFailure = std::make_pair(result, errorCode);
    }

    int VersionRequests() const { return m_state->versionRequests; }
    std::vector<SignInRequest> SignInRequests() const {
        std::lock_guard<std::mutex> guard(m_state->lock);
        return m_state->signIns;
    }

    // Puts the fakes in place of the service calls of `services`.
    void InstallInto(LauncherServices& services) const {
        const std::shared_ptr<State> state = m_state;
        services.signIn = [state](const wxString&, const wxString& name, const wxString& password,
                                  const wxString& machine, sr::endpoints::SignInReply& reply,
                                  const sr::CancelFlag&) {
            std::lock_guard<std::mutex> guard(state->lock);
            state->signIns.push_back(
                {name.utf8_string(), password.utf8_string(), machine.utf8_string()});
            const auto found = state->accounts.find(name.utf8_string());
            if (found == state->accounts.end()) {
                reply.returnCode = 3;
                reply.userName.clear();
                reply.sessionKey.clear();
            } else if (found->second.password != password.utf8_string()) {
                reply.returnCode = 4;
                reply.userName.clear();
                reply.sessionKey.clear();
            } else {
                reply.returnCode = 0;
                reply.userName = wxString::FromUTF8(found->second.userName);
                reply.sessionKey = wxString::FromUTF8(found->second.sessionKey);
            }
            return sr::endpoints::CallResult::kDone;
        };
        services.checkVersion = [state](const wxString&, sr::endpoints::NextPatchReply& reply,
                                        const sr::CancelFlag&) {
            std::lock_guard<std::mutex> guard(state->lock);
            ++state->versionRequests;
            if (state->versionFailure) {
                return sr::endpoints::CallResult(state->versionFailure->first,
                                                 state->versionFailure->second);
            }
            reply.returnCode = state->versionCode;
            reply.md5 = "0123456789abcdef0123456789abcdef";
            reply.version = "1.2.4";
            reply.url = "http://127.0.0.1/patches/p.exe";
            return sr::endpoints::CallResult(sr::endpoints::CallResult::kDone);
        };
    }

private:
    struct State {
        mutable std::mutex lock;
        std::map<std::string, Account> accounts;
        std::vector<SignInRequest> signIns;
        int versionCode = 0;
        std::optional<std::pair<sr::endpoints::CallResult, int>> versionFailure;
        std::atomic<int> versionRequests{0};
    };
    std::shared_ptr<State> m_state;
};

// The controls of a window and its children, depth first.
template <class T> std::vector<T*> ControlsOf(wxWindow* root) {
    std::vector<T*> found;
    for (wxWindow* child : root->GetChildren()) {
        if (T* control = dynamic_cast<T*>(child)) {
            found.push_back(control);
        }
        for (T* inner : ControlsOf<T>(child)) {
            found.push_back(inner);
        }
    }
    return found;
}

// The sign-in dialog's fields, found the way a user sees them.
struct LoginControls {
    explicit LoginControls(wxWindow* dialog) {
        for (wxTextCtrl* text : ControlsOf<wxTextCtrl>(dialog)) {
            (text->HasFlag(wxTE_PASSWORD) ? password : email) = text;
        }
        for (wxCheckBox* box : ControlsOf<wxCheckBox>(dialog)) {
            (box->GetLabel() == wxString::FromUTF8("オフラインモードで起動する") ? offline
                                                                                 : remember) = box;
        }
    }
    wxTextCtrl* email = nullptr;
    wxTextCtrl* password = nullptr;
    wxCheckBox* remember = nullptr;
    wxCheckBox* offline = nullptr;
};

// What the sign-in dialog shows when it opens.
struct LoginView {
    std::string email;
    std::string password;
    bool remember;
};

// What the user does in it: type into the fields that are given, set the
// boxes that are given, and end it with `code` (kSignInProceed, or wxID_CANCEL
// for closing it).
struct LoginAnswer {
    std::optional<std::string> email;
    std::optional<std::string> password;
    std::optional<bool> remember;
    bool offline = false;
    int code = dialogLoginEx::kSignInProceed;
};

class ExpectLoginDialog : public wxExpectModalBase<dialogLoginEx, ExpectLoginDialog> {
public:
    ExpectLoginDialog(const LoginView& view, const LoginAnswer& answer)
        : m_view(view), m_answer(answer) {}

protected:
    int OnInvoked(dialogLoginEx* dialog) const override {
        LoginControls controls(dialog);
        EXPECT_EQ(controls.email->GetValue().utf8_string(), m_view.email) << "e-mail shown";
        EXPECT_EQ(controls.password->GetValue().utf8_string(), m_view.password) << "password shown";
        EXPECT_EQ(controls.remember->GetValue(), m_view.remember) << "remember box at opening";
        if (m_answer.email) {
            controls.email->ChangeValue(wxString::FromUTF8(*m_answer.email));
        }
        if (m_answer.password) {
            controls.password->ChangeValue(wxString::FromUTF8(*m_answer.password));
        }
        if (m_answer.remember) {
            controls.remember->SetValue(*m_answer.remember);
        }
        controls.offline->SetValue(m_answer.offline);
        return m_answer.code;
    }
    wxString GetDefaultDescription() const override { return "the sign-in dialog"; }

private:
    LoginView m_view;
    LoginAnswer m_answer;
};

// Dialogs expected in this order while an action runs; any other dialog, or
// one of these that doesn't come, fails the test.
class DialogScript {
public:
    template <class Expectation> DialogScript& Then(const Expectation& expectation) {
        m_expected.push_back(std::make_unique<Expectation>(expectation));
        return *this;
    }
    void Run(const char* what, const std::function<void()>& action) const {
        DismissingModalHook hook(__FILE__, __LINE__, what);
        for (const auto& expectation : m_expected) {
            hook.AddExpectation(*expectation);
        }
        action();
        hook.CheckUnmetExpectations();
    }

private:
    std::vector<std::unique_ptr<wxModalExpectation>> m_expected;
};

inline ExpectMessageBox Warning(const char* caption, const std::string& message) {
    return ExpectMessageBox(wxString::FromUTF8(caption), wxString::FromUTF8(message),
                            wxOK | wxICON_EXCLAMATION, wxID_OK);
}

// The pass phrase of the remembered password: 雪月花鳥 in CP932.
inline const std::string& PasswordPassPhrase() {
    static const std::string phrase = "\x90\xe1\x8c\x8e\x89\xd4\x92\xb9";
    return phrase;
}

// The status-level lines logged while `lines` lived, each followed by a line
// break.
inline std::string AllLines(const WorkerLogLines& lines) {
    std::string all;
    for (const std::string& line : lines.Lines()) {
        all += line + "\n";
    }
    return all;
}

// The window's title with the installed version of the test installation.
inline const std::string kBaseTitle = "Kestrelmark -Umbravale- Ver.1.2.3";
inline const std::string kOfflineTitle = kBaseTitle + " (オフライン)";

// Runs `poll` every few milliseconds while it lives, also while a wait dialog
// runs: the wait's pauses let the toolkit's timers fire, but they send no
// idle events and dispatch no queued ones.
class PollWhileWaiting {
public:
    explicit PollWhileWaiting(std::function<void()> poll) : m_poll(std::move(poll)) {
        m_timer.Bind(wxEVT_TIMER, [this](wxTimerEvent&) { m_poll(); });
        m_timer.Start(5);
    }
    PollWhileWaiting(const PollWhileWaiting&) = delete;
    PollWhileWaiting& operator=(const PollWhileWaiting&) = delete;

private:
    std::function<void()> m_poll;
    wxTimer m_timer;
};

// The wait dialogs (progress dialogs) that are up now.
inline std::vector<wxGenericProgressDialog*> ShownWaitDialogs() {
    std::vector<wxGenericProgressDialog*> shown;
    for (wxWindow* window : wxTopLevelWindows) {
        auto* wait = dynamic_cast<wxGenericProgressDialog*>(window);
        if (wait && wait->IsShown()) {
            shown.push_back(wait);
        }
    }
    return shown;
}

// Notes the wait dialogs that show while it lives, as "title|message", each
// once in the order they first showed, and whether every other window was
// disabled meanwhile (the wait is application-modal). A wait can be up for a
// few milliseconds only, shorter than a busy machine takes to fire a timer, so
// besides polling it looks whenever a wait dialog handles an event of its own
// (its showing, sizing, painting), which every wait does.
class WaitDialogWatcher {
public:
    WaitDialogWatcher() : m_filter(*this), m_poll([this] { Look(); }) {}

    const std::vector<std::string>& Seen() const { return m_seen; }
    bool OthersDisabled() const { return m_othersDisabled; }

private:
    void Look() {
        for (wxGenericProgressDialog* wait : ShownWaitDialogs()) {
            const std::string seen =
                wait->GetTitle().utf8_string() + "|" + wait->GetMessage().utf8_string();
            if (std::find(m_seen.begin(), m_seen.end(), seen) == m_seen.end()) {
                m_seen.push_back(seen);
            }
            for (wxWindow* other : wxTopLevelWindows) {
                if (other != wait && other->IsShown() && other->IsEnabled()) {
                    m_othersDisabled = false;
                }
            }
        }
    }

    class OnWaitEvents : public wxEventFilter {
    public:
        explicit OnWaitEvents(WaitDialogWatcher& watcher) : m_watcher(watcher) {
            wxEvtHandler::AddFilter(this);
        }
        ~OnWaitEvents() override { wxEvtHandler::RemoveFilter(this); }
        OnWaitEvents(const OnWaitEvents&) = delete;
        OnWaitEvents& operator=(const OnWaitEvents&) = delete;

        int FilterEvent(wxEvent& event) override {
            if (dynamic_cast<wxGenericProgressDialog*>(event.GetEventObject()) != nullptr) {
                m_watcher.Look();
            }
            return Event_Skip;
        }

    private:
        WaitDialogWatcher& m_watcher;
    };

    std::vector<std::string> m_seen;
    bool m_othersDisabled = true;
    OnWaitEvents m_filter;
    PollWhileWaiting m_poll; // last: stops before the rest goes
};

// A registry value as UTF-8, or "<absent>".
inline std::string ReadValue(const char* name) {
    wxString value;
    return ReadRegValue(name, value) ? value.utf8_string() : "<absent>";
}

class LauncherWindowTest : public testing::Test {
protected:
    void SetUp() override {
        sr::Settings& settings = sr::Settings::Mutable();
        // Nothing listens there, so the notice page and any real request fail
        // at once.
        settings.serviceHost = "127.0.0.1";
        settings.httpPort = m_closedPort.Port();
        settings.httpsPort = m_closedPort.Port();
        settings.timings.workerMinimumMs = 20;
        settings.timings.pollWaitMs = 5;
        sr::SetAppError(0, wxString());
        m_services.timings = settings.timings;
        m_services.openBrowser = [this](const wxString& address) {
            m_browser.push_back(address.utf8_string());
            return true;
        };
        m_services.pool = &m_pool;
        m_service.InstallInto(m_services);
        m_root = TestDir() + "/install";
        LayOutInstallation(m_root);
        // Back to where the test started at its end, whatever the windows did.
        m_cwd = std::make_unique<ScopedWorkingDirectory>(m_root);
    }
    void TearDown() override {
        if (m_frame) {
            Destroy();
        }
        m_cwd.reset();
    }

    // Builds the window in the installation (which it makes its game folder
    // the working directory of the process, as the launcher's does).
    LauncherWindow& Build(bool skipUpdate = false,
                          const wxString& ownPath = "/opt/stonereach/launcher") {
        std::filesystem::current_path(m_root);
        {
            DismissingModalHook hook(__FILE__, __LINE__, "Build");
            m_services.takeSkipUpdate = [skipUpdate] { return skipUpdate; };
            m_frame = new LauncherWindow(nullptr, ownPath, m_services);
            hook.CheckUnmetExpectations();
        }
        EXPECT_TRUE(m_frame->InstallationOk());
        m_frame->Show();
        return *m_frame;
    }

    bool ClosedItself() const {
        return !m_frame || wxTheApp->IsScheduledForDestruction(m_frame.get());
    }

    // Destroys the window as the toolkit does after a close (unless events
    // that ran meanwhile have done so already).
    void Destroy() {
        if (m_frame && !ClosedItself()) {
            m_frame->Destroy();
        }
        wxTheApp->ProcessIdle();
        EXPECT_FALSE(m_frame) << "the window is still there";
    }

    // Stores credentials as a sign-in with the remember box ticked leaves them.
    static void Remember(const std::string& email, const std::string& password,
                         const std::string& userName) {
        wxString encrypted;
        ASSERT_TRUE(CryptPBKDF1(wxString::FromUTF8(password), encrypted, PasswordPassPhrase()));
        WriteRegValue("Email", wxString::FromUTF8(email));
        WriteRegValue("Password", encrypted);
        WriteRegValue("UserName", wxString::FromUTF8(userName));
        WriteRegValue("LastSignInUser", wxString::FromUTF8(userName));
    }

    ClosedPort m_closedPort;
    FakeService m_service;
    // What the windows get; a test changes it before Build().
    LauncherServices m_services;
    GameStatusPool m_pool;
    std::vector<std::string> m_browser; // addresses handed to the browser
    std::string m_root;
    wxWeakRef<LauncherWindow> m_frame; // null once the toolkit destroyed it
    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
};

} // namespace sr_test

// The sign-in dialog on its own: its layout, what it shows when it opens, the
// offline box, and when its sign-in button (or Enter) ends it.
#include "launcher/src/ui/dialog_login_ex.h"
#include "tests/gui/launcher_window_fixture.h"

#include <dlfcn.h>
#include <wx/timer.h>
#include <wx/uiaction.h>

namespace {

using sr_test::DialogScript;

// Subclass of the dialog that gives the tests the dialog's own controls and inherits its
// constructors. Its two Click methods raise the same events a real click would, without a mouse or
// a visible window.
class LoginProbe : public dialogLoginEx {
public:
    using dialogLoginEx::dialogLoginEx;
    wxTextCtrl* Email() const { return m_textEmail; }
    wxTextCtrl* Password() const { return m_textPassword; }
    wxCheckBox* Remember() const { return m_checkRemember; }
    wxCheckBox* Offline() const { return m_checkOffline; }
    wxButton* SignIn() const { return m_buttonSignIn; }
    wxButton* SignUp() const { return m_buttonSignUp; }
    wxPanel* Panel() const { return m_panel; }
    wxStaticText* EmailLabel() const { return m_staticTextEmail; }
    wxStaticText* PasswordLabel() const { return m_staticTextPassword; }

    // The button event carries the button's id and is handed to the button itself, so it travels
    // up to the dialog's handler as a real click would. It runs synchronously, and the handler's
    // work is done when this returns.
    void ClickSignIn() {
        wxCommandEvent click(wxEVT_BUTTON, m_buttonSignIn->GetId());
        click.SetEventObject(m_buttonSignIn);
        m_buttonSignIn->ProcessWindowEvent(click);
    }
    // The box is ticked before the event is sent, because setting the value alone raises no event.
    // The ticked state is carried both by the control and by the event's int, so the handler sees
    // the same value whichever one it reads.
    void ClickOffline(bool ticked) {
        m_checkOffline->SetValue(ticked);
        wxCommandEvent click(wxEVT_CHECKBOX, m_checkOffline->GetId());
        click.SetInt(ticked);
        click.SetEventObject(m_checkOffline);
        m_checkOffline->ProcessWindowEvent(click);
    }
};

// What GTK itself is told about the password field.
bool GtkShowsText(wxTextCtrl* text) {
    using GetVisibility = int (*)(void*);
    // RTLD_DEFAULT finds the GTK function that wxGTK has already loaded, so the test needs no GTK
    // headers. If the lookup fails, the expectation fails and the helper reports false.
    auto get = reinterpret_cast<GetVisibility>(dlsym(RTLD_DEFAULT, "gtk_entry_get_visibility"));
    EXPECT_NE(get, nullptr);
    return get && get(text->GetHandle()) != 0;
}

// In the table, remember is expected to be ticked as soon as either text is non-empty: only the
// "nothing" row expects it off.
TEST(LoginDialogTest, OpensWithTheGivenTextsAndTicksRememberWhenAnyWasGiven) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        bool remember;
    };
    const Case cases[] = {
        {"nothing", "", "", false},
        {"e-mail address only", "aoi@example.com", "", true},
        {"password only", "", "pw", true},
        {"both", "aoi@example.com", "pw", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog has no parent and is never shown; the getters read back what the constructor
        // stored.
        LoginProbe dialog(nullptr, wxString::FromUTF8(c.email), wxString::FromUTF8(c.password));
        EXPECT_EQ(dialog.GetEmail().utf8_string(), c.email);
        EXPECT_EQ(dialog.GetPassword().utf8_string(), c.password);
        EXPECT_EQ(dialog.GetRemember(), c.remember);
        // Offline mode is off at opening in every row, whatever texts were given.
        EXPECT_FALSE(dialog.GetOffline());
    }
}

TEST(LoginDialogTest, ShowsItsControlsAsTheFormSays) {
    LoginProbe dialog(nullptr, "aoi@example.com", "secret");
    dialog.Show();
    EXPECT_EQ(dialog.GetTitle().utf8_string(), "サインイン");
    EXPECT_EQ(dialog.GetName(), "dialog");
    EXPECT_EQ(dialog.GetWindowStyleFlag() & wxDEFAULT_DIALOG_STYLE, wxDEFAULT_DIALOG_STYLE);
    EXPECT_EQ(dialog.EmailLabel()->GetLabel().utf8_string(), "メールアドレス");
    EXPECT_EQ(dialog.PasswordLabel()->GetLabel().utf8_string(), "パスワード");
    EXPECT_EQ(dialog.Remember()->GetLabel().utf8_string(), "メールアドレスとパスワードを保存する");
    EXPECT_EQ(dialog.Offline()->GetLabel().utf8_string(), "オフラインモードで起動する");
    EXPECT_EQ(dialog.SignIn()->GetLabel().utf8_string(), "サインイン");
    EXPECT_EQ(dialog.SignUp()->GetLabel().utf8_string(), "ユーザー登録");
    EXPECT_TRUE(dialog.SignIn()->IsEnabled());
    EXPECT_FALSE(dialog.SignUp()->IsEnabled()) << "registration is not offered";
    // Sign-in is the default item, which is what lets Enter end the dialog in the last test.
    EXPECT_EQ(dialog.GetDefaultItem(), dialog.SignIn());

    // The password never shows in clear.
    EXPECT_TRUE(dialog.Password()->HasFlag(wxTE_PASSWORD));
    // Both fields are checked so that a probe that always answered "hidden" would fail on the
    // e-mail field.
    EXPECT_FALSE(GtkShowsText(dialog.Password()));
    EXPECT_TRUE(GtkShowsText(dialog.Email()));

    // The panel fills the dialog; its column holds the grid, then the button row.
    wxSizerItem* panelItem = dialog.GetSizer()->GetItem(dialog.Panel());
    ASSERT_NE(panelItem, nullptr);
    // Proportion 1 together with wxEXPAND is what makes the panel take the whole dialog.
    EXPECT_EQ(panelItem->GetProportion(), 1);
    EXPECT_TRUE(panelItem->GetFlag() & wxEXPAND);
    wxSizer* column = dialog.Panel()->GetSizer();
    // Item 0 is the grid of labels, fields and boxes; item 1 is the button row.
    ASSERT_EQ(column->GetItemCount(), 2u);
    // dynamic_cast yields null if item 0 is some other kind of sizer, and the assertion stops the
    // test before it is used.
    auto* grid = dynamic_cast<wxGridBagSizer*>(column->GetItem(size_t{0})->GetSizer());
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->GetHGap(), 0);
    EXPECT_EQ(grid->GetVGap(), 0);
    struct Cell {
        const char* name;
        wxWindow* control;
        wxGBPosition position;
        wxGBSpan span;
    };
    // Labels sit in column 0 and fields in column 1. The two boxes take rows 2 and 3 and span both
    // columns.
    const Cell cells[] = {
        {"e-mail label", dialog.EmailLabel(), {0, 0}, {1, 1}},
        {"e-mail field", dialog.Email(), {0, 1}, {1, 1}},
        {"password label", dialog.PasswordLabel(), {1, 0}, {1, 1}},
        {"password field", dialog.Password(), {1, 1}, {1, 1}},
        {"remember box", dialog.Remember(), {2, 0}, {1, 2}},
        {"offline box", dialog.Offline(), {3, 0}, {1, 2}},
    };
    for (const Cell& cell : cells) {
        SCOPED_TRACE(cell.name);
        EXPECT_EQ(grid->GetItemPosition(cell.control), cell.position);
        EXPECT_EQ(grid->GetItemSpan(cell.control), cell.span);
    }
    wxSizer* buttons = column->GetItem(size_t{1})->GetSizer();
    ASSERT_NE(buttons, nullptr);
    // The row is a 25-pixel spacer, sign-in, a spacer, sign-up, then a closing spacer.
    ASSERT_EQ(buttons->GetItemCount(), 5u);
    EXPECT_TRUE(buttons->GetItem(size_t{0})->IsSpacer());
    EXPECT_EQ(buttons->GetItem(size_t{0})->GetSize().x, 25);
    EXPECT_EQ(buttons->GetItem(size_t{1})->GetWindow(), dialog.SignIn());
    EXPECT_TRUE(buttons->GetItem(size_t{2})->IsSpacer());
    EXPECT_EQ(buttons->GetItem(size_t{3})->GetWindow(), dialog.SignUp());
    EXPECT_TRUE(buttons->GetItem(size_t{4})->IsSpacer());
}

TEST(LoginDialogTest, OfflineBoxSwitchesTheButtonCaption) {
    LoginProbe dialog(nullptr, "", "");
    dialog.ClickOffline(true);
    EXPECT_EQ(dialog.SignIn()->GetLabel().utf8_string(), "オフライン");
    dialog.ClickOffline(false);
    EXPECT_EQ(dialog.SignIn()->GetLabel().utf8_string(), "サインイン");
}

// Each row leaves out at least one field. The last row shows that ticking offline does not lift
// the password rule.
TEST(LoginDialogTest, SignInButtonNeedsBothFields) {
    struct Case {
        const char* name;
        const char* email;
        const char* password;
        bool offline;
    };
    const Case cases[] = {
        {"both empty", "", "", false},
        {"no password", "aoi@example.com", "", false},
        {"no e-mail address", "", "pw", false},
        {"offline without a password", "aoi@example.com", "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LoginProbe dialog(nullptr, wxString::FromUTF8(c.email), wxString::FromUTF8(c.password));
        // ClickOffline(false) still sends a checkbox event, so every row runs the same handler
        // path before the click.
        dialog.ClickOffline(c.offline);
        // Not modal here: ending the dialog would be a toolkit assertion.
        DialogScript()
            .Then(sr_test::Warning("サインインできません",
                                   "パスワードまたはユーザーIDの入力が行われていません。"))
            .Run(c.name, [&] { dialog.ClickSignIn(); });
        // The refused click must leave the e-mail text untouched.
        EXPECT_EQ(dialog.GetEmail().utf8_string(), c.email) << "the fields stay as typed";
    }
}

// ShowModal returns the code given to EndModal. All three ways of confirming, offline included,
// must end with 5100.
TEST(LoginDialogTest, ButtonOrEnterWithBothFieldsEndsTheDialogWith5100) {
    struct Case {
        const char* name;
        bool offline;
        bool pressEnter; // in the password field; otherwise a click on the button
    };
    const Case cases[] = {
        {"sign-in button", false, false},
        {"offline button", true, false},
        {"Enter in the password field", false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The dialog opens empty. The fields are filled later, inside the modal loop, because
        // ShowModal blocks until the dialog ends.
        LoginProbe dialog(nullptr, "", "");
        // A dialog that never ends would hang the run: close it after a while.
        wxTimer giveUp;
        // The give-up ends the dialog with wxID_CANCEL after 20000 ms. The test then fails on the
        // return code instead of hanging.
        giveUp.Bind(wxEVT_TIMER, [&](wxTimerEvent&) { dialog.EndModal(wxID_CANCEL); });
        giveUp.StartOnce(20000);
        // CallAfter queues the work, and ShowModal's own event loop runs it.
        dialog.CallAfter([&] {
            // ChangeValue sets the text without raising text events, so only the values change.
            dialog.Email()->ChangeValue("aoi@example.com");
            dialog.Password()->ChangeValue("pw");
            dialog.ClickOffline(c.offline);
            if (!c.pressEnter) {
                dialog.ClickSignIn();
                return;
            }
            // The simulated key goes to whichever window has focus. The loop therefore waits until
            // focus has reached the password field, using a limit of 5.
            dialog.Password()->SetFocus();
            sr_test::RunEventsUntil([&] { return dialog.Password()->HasFocus(); }, 5);
            wxUIActionSimulator keyboard;
            // Enter is sent through the real input path, not as a made-up event.
            keyboard.Char(WXK_RETURN);
        });
        EXPECT_EQ(dialog.ShowModal(), 5100);
        // The offline choice can still be read after the modal loop has ended.
        EXPECT_EQ(dialog.GetOffline(), c.offline);
        // The timer is stopped once the dialog has ended, so a passing case never reaches the
        // give-up.
        giveUp.Stop();
    }
}

} // namespace

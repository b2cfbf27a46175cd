// A stand-in for the main window in the flow tests, which run without a
// display: it records what the flows show and answers what they ask from a
// script, and runs their waits as the window's wait dialog does: it polls the
// flow's `done` (which dispatches the notices of the job waited for) and
// dispatches nothing else.
#pragma once

#include "launcher/src/core/launcher_view.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace sr_test {

class ScriptedView : public LauncherView {
public:
    // What the player does in the sign-in dialog, in order; a dialog beyond
    // the script is closed.
    std::deque<SignInAnswer> dialogAnswers;
    // Answers to the Yes/No questions, in order; beyond them: No.
    std::deque<bool> yesNoAnswers;
    // Called at every poll of a wait with the wait's number (0 for the first
    // of the test); true stops that wait as the player would.
    std::function<bool(int wait)> stopWait = [](int) { return false; };
    // Called once a wait has ended, before the flow goes on.
    std::function<void()> afterWait;
    // The wait with this number ends as if the window had been destroyed
    // meanwhile (-1: none); any call to the view after it fails the test.
    int goneAtWait = -1;

    // What the flows did, for the expectations.
    std::vector<std::string> messages;  // "caption|message"
    std::vector<std::string> questions; // "caption|message"
    std::vector<std::string> dialogs;   // "email|password" each dialog opened with
    std::vector<std::string> waits;     // titles
    std::string title;
    std::string signInCaption;
    std::string notice;   // "online" or "local"
    int userButtons = -1; // -1 never set, else 0 or 1

    void ShowMessage(const wxString& caption, const wxString& message, Icon) override {
        Touch();
        messages.push_back(caption.utf8_string() + "|" + message.utf8_string());
    }
    bool AskYesNo(const wxString& caption, const wxString& message, Icon, bool) override {
        Touch();
        questions.push_back(caption.utf8_string() + "|" + message.utf8_string());
        if (yesNoAnswers.empty()) {
            return false;
        }
        const bool yes = yesNoAnswers.front();
        yesNoAnswers.pop_front();
        return yes;
    }
    SignInAnswer RunSignInDialog(const wxString& email, const wxString& password) override {
        Touch();
        dialogs.push_back(email.utf8_string() + "|" + password.utf8_string());
        if (dialogAnswers.empty()) {
            return SignInAnswer();
        }
        const SignInAnswer answer = dialogAnswers.front();
        dialogAnswers.pop_front();
        return answer;
    }
    sr::WaitEnd RunWait(const sr::WaitOptions& wait, const std::function<bool()>& done) override {
        Touch();
        const int number = static_cast<int>(waits.size());
        waits.push_back(wait.title.utf8_string());
        if (number == goneAtWait) {
            m_gone = true;
            return sr::WaitEnd::kViewGone;
        }
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        sr::WaitEnd end = sr::WaitEnd::kDone;
        while (!done()) {
            if (stopWait(number)) {
                end = sr::WaitEnd::kStopped;
                break;
            }
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the wait \"" << wait.title.utf8_string() << "\" never ended";
                end = sr::WaitEnd::kStopped;
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        if (afterWait) {
            afterWait();
        }
        return end;
    }
    void SetTitle(const wxString& text) override {
        Touch();
        title = text.utf8_string();
    }
    void SetSignInCaption(const wxString& caption) override {
        Touch();
        signInCaption = caption.utf8_string();
    }
    void ShowOnlineNotice() override {
        Touch();
        notice = "online";
    }
    void ShowLocalNotice() override {
        Touch();
        notice = "local";
    }
    void EnableUserButtons(bool enable) override {
        Touch();
        userButtons = enable ? 1 : 0;
    }

private:
    void Touch() const {
        if (m_gone) {
            ADD_FAILURE() << "the view was used after its wait said it had gone";
        }
    }

    bool m_gone = false;
};

inline LauncherView::SignInAnswer Typed(const std::string& email, const std::string& password,
                                        bool remember = true) {
    LauncherView::SignInAnswer answer;
    answer.proceed = true;
    answer.remember = remember;
    answer.email = wxString::FromUTF8(email);
    answer.password = wxString::FromUTF8(password);
    return answer;
}

} // namespace sr_test

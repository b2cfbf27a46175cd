// A stand-in for the data management dialog in the save data flow tests: it
// records what the flows show and answers what they ask from a script, and
// runs their waits as the dialog's wait does: it polls `done` (which
// dispatches the waited-for job's notices, and nothing else) until it is true
// or the script aborts the wait.
#pragma once

#include "launcher/src/core/savedata/save_data_view.h"

#include <chrono>
#include <deque>
#include <functional>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <thread>
#include <vector>
#include <wx/app.h>

namespace sr_test {

class ScriptedSaveView : public SaveDataView {
public:
    std::deque<bool> answers;           // Yes/No and OK/Cancel, in order; beyond them: No
    std::deque<std::string> typedNames; // the move dialog; beyond them: cancelled
    int pickSnapshot = -1;              // the snapshot list's pick; -1: cancelled
    std::vector<std::vector<wxString>> snapshotLists; // what each snapshot list showed
    bool stopWaits = false;                           // the player aborts every wait at once
    std::function<bool()> stopWhen;                   // ... or each as soon as this is true
    sr::WaitEnd stopAs = sr::WaitEnd::kStopped;       // kViewGone: the window went away instead

    std::vector<std::string> messages;  // "caption|message"
    std::vector<std::string> causes;    // each message's secondary text; empty without one
    std::vector<std::string> questions; // "caption|message"
    std::vector<std::string> waits;     // titles
    int moveDialogs = 0;
    std::string status;
    std::string statusCause; // the line below the status; "" while hidden
    std::map<Button, bool> enabled;

    void ShowMessage(const wxString& caption, const wxString& message, Icon) override {
        messages.push_back(caption.utf8_string() + "|" + message.utf8_string());
        causes.emplace_back();
    }
    void ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                              const wxString& cause) override {
        ShowMessage(caption, message, icon);
        causes.back() = cause.utf8_string();
    }
    bool AskYesNo(const wxString& caption, const wxString& message) override {
        return Answer(caption, message);
    }
    bool AskOkCancel(const wxString& caption, const wxString& message) override {
        return Answer(caption, message);
    }
    bool ChooseSnapshot(const std::vector<wxString>& entries, int& chosen) override {
        snapshotLists.push_back(entries);
        chosen = pickSnapshot;
        return pickSnapshot >= 0;
    }
    bool AskSourceUserName(wxString& name) override {
        ++moveDialogs;
        if (typedNames.empty()) {
            return false;
        }
        name = wxString::FromUTF8(typedNames.front());
        typedNames.pop_front();
        return true;
    }
    sr::WaitEnd RunWait(const sr::WaitOptions& wait, const std::function<bool()>& done) override {
        waits.push_back(wait.title.utf8_string());
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        for (;;) {
            if (stopWaits || (stopWhen && stopWhen())) {
                return stopAs;
            }
            if (done()) {
                return sr::WaitEnd::kDone;
            }
            if (std::chrono::steady_clock::now() > limit) {
                ADD_FAILURE() << "the wait \"" << wait.title.utf8_string() << "\" never ended";
                return sr::WaitEnd::kStopped;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
    void SetStatusText(const wxString& text) override { status = text.utf8_string(); }
    void SetStatusCause(const wxString& cause) override { statusCause = cause.utf8_string(); }
    void EnableButton(Button button, bool enable) override { enabled[button] = enable; }

    // Dispatches queued events until `done` or 30 s, as the dialog's event
    // loop does between waits.
    static void DispatchUntil(const std::function<bool()>& done) {
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!done() && std::chrono::steady_clock::now() < limit) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
            wxAppConsole::GetInstance()->ProcessPendingEvents();
        }
    }

private:
    bool Answer(const wxString& caption, const wxString& message) {
        questions.push_back(caption.utf8_string() + "|" + message.utf8_string());
        if (answers.empty()) {
            return false;
        }
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
};

} // namespace sr_test

// Helpers of the suites that build real windows: expecting message boxes
// through the toolkit's modal dialog hook, and waiting for asynchronous window
// work (the web view loads pages in another process) while events run.
#pragma once

#include <chrono>
#include <functional>
#include <gtest/gtest.h>
#include <thread>
#include <wx/app.h>
#include <wx/modalhook.h>
#include <wx/msgdlg.h>

namespace sr_test {
class DismissingModalHook;
} // namespace sr_test

// wxTEST_DIALOG below uses this hook.
#define wxTEST_DIALOG_HOOK_CLASS sr_test::DismissingModalHook
#include <wx/testing.h>

namespace sr_test {

// Reports an unexpected dialog as a test failure and dismisses it with
// wxID_CANCEL, so a wrong dialog never blocks the run in a modal loop.
class DismissingModalHook : public wxTestingModalHook {
public:
    DismissingModalHook(const char* file, int line, const char* func)
        : wxTestingModalHook(file, line, func) {}

protected:
    int Enter(wxDialog* dlg) override {
        const int result = wxTestingModalHook::Enter(dlg);
        return result == wxID_NONE ? wxID_CANCEL : result;
    }
    void ReportFailure(const wxString& msg) override { ADD_FAILURE() << msg.utf8_string(); }
};

// Expects one message box with exactly this caption, message and style, and
// answers it with `answer`.
class ExpectMessageBox : public wxExpectModalBase<wxMessageDialog, ExpectMessageBox> {
public:
    ExpectMessageBox(const wxString& caption, const wxString& message, long style, int answer)
        : m_caption(caption), m_message(message), m_style(style), m_answer(answer) {}

    // Expects this secondary text below the message as well (otherwise it
    // isn't looked at).
    ExpectMessageBox& WithExtendedMessage(const wxString& text) {
        m_extended = text;
        m_checkExtended = true;
        return *this;
    }

protected:
    int OnInvoked(wxMessageDialog* dlg) const override {
        EXPECT_EQ(dlg->GetCaption().utf8_string(), m_caption.utf8_string());
        EXPECT_EQ(dlg->GetMessage().utf8_string(), m_message.utf8_string());
        EXPECT_EQ(dlg->GetMessageDialogStyle(), m_style)
            << "style of \"" << dlg->GetCaption().utf8_string() << "\"";
        if (m_checkExtended) {
            EXPECT_EQ(dlg->GetExtendedMessage().utf8_string(), m_extended.utf8_string());
        }
        return m_answer;
    }
    wxString GetDefaultDescription() const override { return "message box \"" + m_caption + "\""; }

private:
    wxString m_caption;
    wxString m_message;
    long m_style;
    int m_answer;
    wxString m_extended;
    bool m_checkExtended = false;
};

// Lets the toolkit run its events until `done` holds or `seconds` have passed;
// returns whether it holds. For waits on outside work, never to measure speed.
inline bool RunEventsUntil(const std::function<bool()>& done, int seconds = 30) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > deadline) {
            return false;
        }
        wxTheApp->Yield(true);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

} // namespace sr_test

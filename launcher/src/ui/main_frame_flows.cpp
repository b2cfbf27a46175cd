// The main window's handlers and methods that belong to its flows: each one
// hands over to the flow that holds the rules.
#include "launcher/src/ui/main_frame.h"

#include <wx/app.h>

void MainFrame::OnIdle(wxIdleEvent& event) {
    if (!m_failedNoticeAddress.empty()) {
        ShowNoticeFallback();
    }
    // The reinstall message runs a modal loop that sends idle events too; a
    // window that is closing starts nothing.
    if (m_installationOk && m_startupPending) {
        m_startupPending = false;
        if (!m_controller->Startup().RunOnce()) {
            Close(true);
            return;
        }
    }

    // Only on a change: setting the cursor walks every window.
    const bool busy = m_webView && m_webView->IsBusy();
    if (busy != m_busyCursorShown) {
        m_busyCursorShown = busy;
        wxSetCursor(busy ? wxCursor(wxCURSOR_ARROWWAIT) : wxNullCursor);
    }
    event.Skip();
}

bool MainFrame::StartCheckVersion() {
    return m_controller->Startup().StartCheckVersion();
}

void MainFrame::StartUpdater() {
    m_controller->Startup().StartUpdater();
}

void MainFrame::LoadResultsPool() {
    m_controller->Startup().LoadResultsPool();
}

void MainFrame::SaveResultsPool() {
    m_controller->Startup().SaveResultsPool();
}

bool MainFrame::SignIn(bool automatic) {
    return m_controller->SignIn().SignIn(automatic);
}

bool MainFrame::StartAccountCheck(const wxString& email, const wxString& password) {
    return m_controller->SignIn().StartAccountCheck(email, password);
}

void MainFrame::StoreSignInInfo(bool remember, const wxString& email, const wxString& password,
                                const wxString& userName) {
    m_controller->SignIn().StoreSignInInfo(remember, email, password, userName);
}

void MainFrame::UpdateSignInState(bool signedIn, const wxString& userName) {
    m_controller->SignIn().UpdateSignInState(signedIn, userName);
}

void MainFrame::CheckAnonymousSaveData() {
    m_controller->SignIn().CheckAnonymousSaveData();
}

void MainFrame::OnSignInButton(wxCommandEvent& event) {
    SignIn(false);
    event.Skip();
}

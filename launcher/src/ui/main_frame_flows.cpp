// The main window's idle handler and sign-in button: each hands over to the
// flow that holds the rules.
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

void MainFrame::OnSignInButton(wxCommandEvent& event) {
    m_controller->SignIn().SignIn(false);
    event.Skip();
}

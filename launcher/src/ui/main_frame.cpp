#include "launcher/src/ui/main_frame.h"

#include "common/app_error.h"
#include "common/app_start.h"
#include "common/screen_reader.h"
#include "common/settings.h"
#include "common/worker/wait_behind_progress.h"
#include "launcher/src/ui/dialog_login_ex.h"
#include "launcher/src/ui/embedded_images.h"
#include "launcher/src/ui/message_boxes.h"
#include "launcher/src/ui/start_focus.h"

#include <wx/app.h>
#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

#include <chrono>

namespace {

const char kTitle[] = "Kestrelmark -Umbravale-";

// Shown when neither the notice URL nor the local notice page can be shown.
const char kOfflinePage[] = "<html><head><title>Welcome! - my site</title></head><body>"
                            "<h1>オフラインモード</h1><div class=\"header\">"
                            "<p>現在サイトが見れない状態です。</p></div></body></html>";

// The view's own empty page: it loads it while it is created, under its error
// page and under the offline page, which have no address of their own. It is
// never the player's navigation, so it neither goes to the browser nor is
// refused, and its failures are not the notice page's.
bool IsViewInternalAddress(const wxString& address) {
    return address == "about:blank";
}

} // namespace

MainFrame::MainFrame(wxWindow* parent, const wxString& ownPath, const LauncherServices& services)
    : frameLauncherH(parent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize,
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL),
      m_services(services), m_ownPath(ownPath) {
    m_noticeAddress = wxString::FromUTF8(sr::Settings::Get().NoticeUrl());
    SetIcon(ConfigIcon());
    m_bitmapLogo->SetCursor(wxCursor(wxCURSOR_HAND));
    if (m_webView) {
        m_webView->LoadURL(m_noticeAddress);
        m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &MainFrame::OnWebViewNavigating, this);
        m_webView->Bind(wxEVT_WEBVIEW_ERROR, &MainFrame::OnWebViewError, this);
        m_clicks = std::make_unique<WebViewClickWatch>(m_webView);
    }

    const int code = CheckInstallation(m_layout);
    if (code != 0) {
        sr::SetAppError(code, wxString());
        wxMessageDialog message(
            this,
            wxString::Format(wxString::FromUTF8("申し訳ありませんが再インストールしてください。\n"
                                                "ERROR : 0x%x"),
                             code),
            wxString::FromUTF8("正常にゲームがインストールされていません"),
            wxOK | wxICON_ERROR | wxCENTRE);
        sr::LabelButtonsInJapanese(message);
        message.ShowModal();
        Close(true);
        return;
    }
    m_baseTitle = GetTitle() + " Ver." + m_layout.version;
    wxFrame::SetTitle(m_baseTitle);
    m_controller = std::make_unique<LauncherController>(*this, *this, m_services, m_layout,
                                                        m_baseTitle, m_ownPath);
    SetUpGameStart();
    SetUpKeyboardAndNames();
    m_installationOk = true;
}

void MainFrame::SetUpKeyboardAndNames() {
    if (m_webView) {
        sr::SetAccessibleName(m_webView, wxString::FromUTF8("お知らせ"));
        // The notice page shows no focus, and Tab inside it moves through
        // the page: as a Tab stop it swallowed every other round of Tab
        // unseen. The pointer still reaches its links.
        m_webView->DisableFocusFromKeyboard();
    }
    sr::SetAccessibleName(m_bitmapLogo, wxString::FromUTF8("メーカーのウェブサイト"));
    // The default button is where the keyboard starts.
    FocusWhenShown(*this, [this] { FocusStartControl(true); });
}

void MainFrame::FocusStartControl(bool always) {
    wxWindow* focus = FindFocus();
    const bool playersChoice =
        focus != nullptr && wxGetTopLevelParent(focus) == this && focus->IsEnabled();
    if (playersChoice && !always) {
        return;
    }
    // Without a user "ゲーム開始" is disabled; the sign-in is what is left.
    (m_buttonGameStart->IsEnabled() ? m_buttonGameStart : m_buttonSignIn)->SetFocus();
}

MainFrame::~MainFrame() {
    if (m_controller) {
        TearDownGameStart();
    }
    // The flows go with the controller, which saves the results pool; each
    // cancels and joins the job it still runs.
}

void MainFrame::OnClose(wxCloseEvent& event) {
    // A running game is never ended here: its watcher is let go, and no news
    // of its end reaches the launcher after this. Skipping lets the toolkit
    // destroy the window, whose flows then cancel and join their jobs (which
    // stops their requests).
    DetachGameWatcher();
    event.Skip();
    // The toolkit destroys the window in idle time. A close that came from
    // something other than input (the accessibility action, a signal) is
    // followed by no event that would bring idle time: ask for it.
    wxWakeUpIdle();
}

void MainFrame::OnExitButton(wxCommandEvent&) {
    Close(true);
}

void MainFrame::OnLogoClick(wxMouseEvent& event) {
    m_services.openBrowser(wxString::FromUTF8(sr::Settings::Get().makerSiteUrl));
    event.Skip();
}

void MainFrame::OnWebViewNavigating(wxWebViewEvent& event) {
    const wxString address = event.GetURL();
    if (address == m_noticeAddress || IsViewInternalAddress(address)) {
        return;
    }
    // The view keeps showing the notice. A link the player clicked opens in
    // the player's browser; what the page's scripts do on their own (the page
    // is untrusted) opens nothing.
    event.Veto();
    const bool clicked = m_clicks && m_clicks->TakeClick(address);
    if (m_linkPolicy.ShouldOpenInBrowser(address, clicked, std::chrono::steady_clock::now())) {
        m_services.openBrowser(address);
    } else {
        wxLogStatus("notice page navigation not opened: %s (clicked %d)", address.Left(200),
                    clicked ? 1 : 0);
    }
}

void MainFrame::OnWebViewError(wxWebViewEvent& event) {
    const wxString failed = event.GetURL();
    // Replacing the view's error page with ours cancels that page's load, which
    // reports an error of its own; only failures of real addresses count.
    if (IsViewInternalAddress(failed)) {
        return;
    }
    // The view puts its own error page up once this handler has returned, so
    // the replacement is loaded afterwards: in the next idle time, which the
    // toolkit is asked for (a web view's signals don't ask for it by
    // themselves). Whatever went wrong, the player gets a page, never an
    // error.
    m_failedNoticeAddress = failed;
    wxWakeUpIdle();
}

void MainFrame::ShowNoticeFallback() {
    const wxString failed = m_failedNoticeAddress;
    m_failedNoticeAddress.clear();
    // The choice rests on the failed address, not on the notice address,
    // which an earlier fall-back may have changed: a local page that failed
    // itself ends in the offline page instead of being loaded again and again.
    if (failed != LocalNoticeAddress() && ShowLocalNoticePage()) {
        return;
    }
    ShowOfflinePage();
}

void MainFrame::ShowNoticeUrl() {
    m_noticeAddress = wxString::FromUTF8(sr::Settings::Get().NoticeUrl());
    if (m_webView) {
        m_webView->LoadURL(m_noticeAddress);
    }
}

bool MainFrame::ShowLocalNoticePage() {
    wxString page;
    if (!FindLocalNoticePage(m_layout, page)) {
        return false;
    }
    m_noticeAddress = LocalNoticeAddress();
    if (m_webView) {
        m_webView->LoadURL(m_noticeAddress);
    }
    return true;
}

void MainFrame::ShowOfflinePage() {
    if (m_webView) {
        m_webView->SetPage(wxString::FromUTF8(kOfflinePage), wxString());
    }
}

wxString MainFrame::LocalNoticeAddress() const {
    // The view reports a local page by its file: URL, so that is the form the
    // navigation check compares with.
    wxString page;
    FindLocalNoticePage(m_layout, page);
    return wxFileSystem::FileNameToURL(wxFileName(page));
}

// --- LauncherView ---

void MainFrame::ShowMessage(const wxString& caption, const wxString& message, Icon icon) {
    ShowMessageBox(this, caption, message, icon);
}

void MainFrame::ShowMessageWithCause(const wxString& caption, const wxString& message, Icon icon,
                                     const wxString& cause) {
    ShowMessageBox(this, caption, message, icon, cause);
}

bool MainFrame::AskYesNo(const wxString& caption, const wxString& message, Icon icon,
                         bool parented) {
    wxMessageDialog question(parented ? this : nullptr, message, caption,
                             wxYES_NO | MessageIconStyle(icon));
    sr::LabelButtonsInJapanese(question);
    return question.ShowModal() == wxID_YES;
}

LauncherView::SignInAnswer MainFrame::RunSignInDialog(const wxString& email,
                                                      const wxString& password) {
    dialogLoginEx dialog(this, email, password);
    SignInAnswer answer;
    answer.proceed = dialog.ShowModal() == dialogLoginEx::kSignInProceed && !dialog.GetOffline();
    if (answer.proceed) {
        answer.remember = dialog.GetRemember();
        answer.email = dialog.GetEmail();
        answer.password = dialog.GetPassword();
    }
    return answer;
}

sr::WaitEnd MainFrame::RunWait(const sr::WaitOptions& wait, const std::function<bool()>& done) {
    return sr::WaitBehindProgress(this, wait, done, m_services.timings.pollWaitMs);
}

void MainFrame::SetTitle(const wxString& title) {
    wxFrame::SetTitle(title);
}

void MainFrame::SetSignInCaption(const wxString& caption) {
    m_buttonSignIn->SetLabel(caption);
    // The caption's width changes with its text.
    Layout();
}

void MainFrame::ShowOnlineNotice() {
    ShowNoticeUrl();
}

void MainFrame::ShowLocalNotice() {
    ShowLocalNoticePage(); // keeps what the view shows when there is none
}

void MainFrame::EnableUserButtons(bool enable) {
    m_buttonGameStart->Enable(enable);
    m_buttonConfig->Enable(enable);
    m_buttonDataManage->Enable(enable);
    m_buttonExit->Enable();
    m_buttonSignIn->Enable();
    FocusStartControl(false);
}

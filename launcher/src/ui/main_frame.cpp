#include "launcher/src/ui/main_frame.h"

#include "common/app_error.h"
#include "common/settings.h"
#include "common/versioncheck/version_check_thread.h"
#include "launcher/src/core/account_check_thread.h"
#include "launcher/src/core/install_check.h"
#include "launcher/src/ui/browser_launch.h"
#include "launcher/src/ui/embedded_images.h"

#include <wx/filename.h>
#include <wx/filesys.h>
#include <wx/msgdlg.h>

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

MainFrame::MainFrame(wxWindow* parent, const wxString& ownPath, bool skipUpdate)
    : frameLauncherH(parent, wxID_ANY, kTitle, wxDefaultPosition, wxDefaultSize,
                     wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX | wxTAB_TRAVERSAL),
      m_ownPath(ownPath), m_skipUpdate(skipUpdate) {
    m_noticeAddress = wxString::FromUTF8(sr::Settings::Get().NoticeUrl());
    SetIcon(ConfigIcon());
    m_bitmapLogo->SetCursor(wxCursor(wxCURSOR_HAND));
    if (m_webView) {
        m_webView->LoadURL(m_noticeAddress);
        m_webView->Bind(wxEVT_WEBVIEW_NAVIGATING, &MainFrame::OnWebViewNavigating, this);
        m_webView->Bind(wxEVT_WEBVIEW_ERROR, &MainFrame::OnWebViewError, this);
    }
    Bind(wxEVT_THREAD, &MainFrame::OnVersionCheckEvent, this, kVersionCheckEventId);
    Bind(wxEVT_THREAD, &MainFrame::OnAccountCheckEvent, this, kAccountCheckEventId);

    const int code = CheckInstallationAndTitle();
    if (code != 0) {
        sr::SetAppError(code, wxString());
        wxMessageDialog message(
            this,
            wxString::Format(wxString::FromUTF8("申し訳ありませんが再インストールしてください。\n"
                                                "ERROR : 0x%x"),
                             code),
            wxString::FromUTF8("正常にゲームがインストールされていません"),
            wxOK | wxICON_ERROR | wxCENTRE);
        message.ShowModal();
        Close(true);
        return;
    }
    m_installationOk = true;
}

MainFrame::~MainFrame() {
    SaveResultsPool();
}

int MainFrame::CheckInstallationAndTitle() {
    InstallLayout layout;
    const int code = CheckInstallation(layout);
    m_startFolder = layout.startFolder;
    m_docFolder = layout.docFolder;
    m_caBundlePath = layout.caBundlePath;
    m_updaterPath = layout.updaterPath;
    m_gamePath = layout.gamePath;
    if (code != 0) {
        return code;
    }
    SetTitle(GetTitle() + " Ver." + layout.version);
    m_baseTitle = GetTitle();
    return 0;
}

void MainFrame::OnClose(wxCloseEvent& event) {
    // Nothing of this window outlives it yet; a running game is never ended
    // here. Skipping lets the toolkit destroy the window.
    event.Skip();
}

void MainFrame::OnExitButton(wxCommandEvent&) {
    Close(true);
}

void MainFrame::OnLogoClick(wxMouseEvent& event) {
    OpenInDefaultBrowser(wxString::FromUTF8(sr::Settings::Get().makerSiteUrl));
    event.Skip();
}

void MainFrame::OnWebViewNavigating(wxWebViewEvent& event) {
    const wxString address = event.GetURL();
    if (address == m_noticeAddress || IsViewInternalAddress(address)) {
        return;
    }
    // Links of the notice page open in the player's browser; the view keeps
    // showing the notice.
    event.Veto();
    OpenInDefaultBrowser(address);
}

void MainFrame::OnWebViewError(wxWebViewEvent& event) {
    const wxString failed = event.GetURL();
    // Replacing the view's error page with ours cancels that page's load, which
    // reports an error of its own; only failures of real addresses count.
    if (IsViewInternalAddress(failed)) {
        return;
    }
    // The view puts its own error page up once this handler has returned, so
    // the replacement is loaded afterwards. Whatever went wrong, the player
    // gets a page, never an error. The choice rests on the failed address, not
    // on the notice address, which an earlier fall-back may have changed: a
    // local page that failed itself ends in the offline page instead of being
    // loaded again and again.
    CallAfter([this, failed] {
        if (failed != LocalNoticeAddress() && ShowLocalNoticePage()) {
            return;
        }
        ShowOfflinePage();
    });
}

void MainFrame::ShowNoticeUrl() {
    m_noticeAddress = wxString::FromUTF8(sr::Settings::Get().NoticeUrl());
    if (m_webView) {
        m_webView->LoadURL(m_noticeAddress);
    }
}

bool MainFrame::ShowLocalNoticePage() {
    if (!wxFileName::FileExists(wxFileName(m_docFolder, "notice.html").GetFullPath())) {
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
    return wxFileSystem::FileNameToURL(wxFileName(m_docFolder, "notice.html"));
}

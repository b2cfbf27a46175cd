// The launcher's main window, built for real: the installation check with its
// message, the window's shape, and the notice page with its fall-backs and its
// links that open in the browser.
//
// The web view is WebKitGTK on the virtual display; the test main sets its
// environment (tests/support/webview_env.sh says what and why).
#include "common/app_error.h"
#include "common/settings.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/ui/main_frame.h"
#include "tests/support/closed_port.h"
#include "tests/support/gui_helpers.h"
#include "tests/support/install_fixture.h"
#include "tests/support/test_env.h"

#include <arpa/inet.h>
#include <chrono>
#include <dlfcn.h>
#include <filesystem>
#include <gtest/gtest.h>
#include <httplib.h>
#include <mutex>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <vector>
#include <wx/uiaction.h>
#include <wx/weakref.h>

namespace {

// Exposes the controls that the tests drive. These tests look at the window
// as its construction leaves it, so the start-up sequence of the first idle
// event (startup_sequence_test.cpp) counts as done.
class MainFrameProbe : public MainFrame {
public:
    MainFrameProbe(wxWindow* parent, const wxString& ownPath, const LauncherServices& services)
        : MainFrame(parent, ownPath, services) {
        m_startupPending = false;
    }
    wxWebView* WebView() const { return m_webView; }
    wxButton* ExitButton() const { return m_buttonExit; }
    wxStaticBitmap* Logo() const { return m_bitmapLogo; }
    wxStaticBitmap* SideImage() const { return m_bitmapSide; }
};

// Destroys a window the way the toolkit does after a close, and reports
// whether it is gone.
bool DestroyNow(wxWindow* frame) {
    wxWeakRef<wxWindow> ref(frame);
    if (ref && !wxTheApp->IsScheduledForDestruction(frame)) {
        frame->Destroy();
    }
    wxTheApp->ProcessIdle();
    return !ref;
}

std::string Title(const wxWebView* view) {
    return view->GetCurrentTitle().utf8_string();
}

// Waits until the view shows a page with this title.
testing::AssertionResult ShowsPage(const wxWebView* view, const std::string& title) {
    if (sr_test::RunEventsUntil([&] { return Title(view) == title; })) {
        return testing::AssertionSuccess();
    }
    return testing::AssertionFailure()
           << "expected page \"" << title << "\", shown \"" << Title(view) << "\"";
}

class MainFrameTest : public testing::Test {
protected:
    void SetUp() override {
        sr::Settings::Mutable().serviceHost = "127.0.0.1";
        sr::Settings::Mutable().httpPort = m_closedPort.Port();
        m_services.openBrowser = [this](const wxString& address) {
            m_browser.push_back(address.utf8_string());
            return true;
        };
        m_services.pool = &m_pool;
        m_services.takeSkipUpdate = [] { return false; };
        sr::SetAppError(0, wxString());
    }

    // Lays out a complete installation in `root` and builds the window there,
    // expecting no message box.
    MainFrameProbe* BuildWindow(const std::string& root) {
        sr_test::LayOutInstallation(root);
        sr_test::ScopedWorkingDirectory cwd(root);
        sr_test::DismissingModalHook hook(__FILE__, __LINE__, "BuildWindow");
        auto* frame = new MainFrameProbe(nullptr, "/opt/stonereach/launcher", m_services);
        hook.CheckUnmetExpectations();
        frame->Show();
        return frame;
    }

    sr_test::ClosedPort m_closedPort;
    LauncherServices m_services;
    GameStatusPool m_pool;
    std::vector<std::string> m_browser;
};

struct InstallCase {
    const char* name;
    sr_test::InstallPieces pieces;
    bool gameBesideLauncher; // "game.exe" in the installation folder itself
    const char* errorLine;   // last line of the message; null: no message
    int code;
};

TEST_F(MainFrameTest, InstallationCheckShowsTheReinstallMessageAndCloses) {
    const InstallCase cases[] = {
        {"complete", {}, false, nullptr, 0},
        {"game.exe beside the launcher", {true, true, false, true, true}, true, nullptr, 0},
        {"no doc/cacert.pem", {false, true, true, true, true}, false, "ERROR : 0x52", 0x52},
        {"no updater.exe", {true, false, true, true, true}, false, "ERROR : 0x52", 0x52},
        {"no game/game.exe", {true, true, false, true, true}, false, "ERROR : 0x52", 0x52},
        {"no version key", {true, true, true, false, false}, false, "ERROR : 0x51", 0x51},
        {"key without Version", {true, true, true, true, false}, false, "ERROR : 0x51", 0x51},
    };
    int index = 0;
    for (const InstallCase& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string root = sr_test::TestDir() + "/install" + std::to_string(index++);
        sr_test::LayOutInstallation(root, c.pieces);
        if (c.gameBesideLauncher) {
            sr_test::WriteFile(root + "/game.exe", "#!/bin/sh\n");
        }
        sr::SetAppError(0, wxString());
        sr_test::ScopedWorkingDirectory cwd(root);

        MainFrameProbe* frame = nullptr;
        if (c.errorLine) {
            wxTEST_DIALOG(
                frame = new MainFrameProbe(nullptr, "/opt/stonereach/launcher", m_services),
                sr_test::ExpectMessageBox(
                    wxString::FromUTF8("正常にゲームがインストールされていません"),
                    wxString::FromUTF8("申し訳ありませんが再インストールしてください。\n") +
                        c.errorLine,
                    wxOK | wxICON_ERROR | wxCENTRE, wxID_OK));
            EXPECT_FALSE(frame->InstallationOk());
            EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame)) << "the window must close";
            EXPECT_EQ(sr::GetAppErrorCode(), c.code);
            EXPECT_TRUE(DestroyNow(frame));
            continue;
        }
        {
            sr_test::DismissingModalHook hook(__FILE__, __LINE__, c.name);
            frame = new MainFrameProbe(nullptr, "/opt/stonereach/launcher", m_services);
            hook.CheckUnmetExpectations();
        }
        EXPECT_TRUE(frame->InstallationOk());
        EXPECT_FALSE(wxTheApp->IsScheduledForDestruction(frame));
        EXPECT_EQ(frame->GetTitle().utf8_string(), "Kestrelmark -Umbravale- Ver.1.2.3");
        EXPECT_EQ(sr::GetAppErrorCode(), 0);
        // The game's folder is the working directory from now on.
        const std::string gameFolder = c.gameBesideLauncher ? root : root + "/game";
        EXPECT_EQ(std::filesystem::current_path(), std::filesystem::canonical(gameFolder));
        EXPECT_TRUE(DestroyNow(frame));
    }
}

TEST_F(MainFrameTest, WindowHasTheSizeItsLayoutNeedsAndCannotBeResized) {
    const std::string root = sr_test::TestDir() + "/install";
    MainFrameProbe* frame = BuildWindow(root);

    const long style = frame->GetWindowStyleFlag();
    EXPECT_EQ(style & (wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX), 0);
    EXPECT_EQ(style & (wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX),
              wxCAPTION | wxSYSTEM_MENU | wxCLOSE_BOX);
    // What the window manager is told: GTK's own flag on the native window.
    using GetResizable = int (*)(void*);
    auto getResizable =
        reinterpret_cast<GetResizable>(dlsym(RTLD_DEFAULT, "gtk_window_get_resizable"));
    ASSERT_NE(getResizable, nullptr);
    EXPECT_EQ(getResizable(frame->GetHandle()), 0) << "GTK window is resizable";

    EXPECT_EQ(frame->GetClientSize(), frame->GetSizer()->GetMinSize());
    EXPECT_EQ(frame->SideImage()->GetSize(), wxSize(300, 425));
    EXPECT_EQ(frame->Logo()->GetBitmap().GetSize(), wxSize(140, 32));
    ASSERT_NE(frame->WebView(), nullptr);
    EXPECT_GE(frame->WebView()->GetSize().x, 500);
    EXPECT_GE(frame->WebView()->GetSize().y, 300);
    ASSERT_EQ(frame->GetIcons().GetIconCount(), 1u);
    EXPECT_TRUE(frame->GetIcons().GetIconByIndex(0).IsOk());
    EXPECT_TRUE(DestroyNow(frame));
}

TEST_F(MainFrameTest, UnreachableNoticeFallsBackToTheOfflinePage) {
    const std::string root = sr_test::TestDir() + "/install";
    MainFrameProbe* frame = BuildWindow(root);
    wxWebView* view = frame->WebView();
    ASSERT_NE(view, nullptr);

    EXPECT_TRUE(ShowsPage(view, "Welcome! - my site"));
    const std::string source = view->GetPageSource().utf8_string();
    EXPECT_NE(source.find("<h1>オフラインモード</h1>"), std::string::npos) << source;
    EXPECT_NE(source.find("<p>現在サイトが見れない状態です。</p>"), std::string::npos) << source;
    EXPECT_TRUE(m_browser.empty()) << "sent to the browser: " << m_browser.front();
    EXPECT_TRUE(DestroyNow(frame));
}

TEST_F(MainFrameTest, UnreachableNoticeFallsBackToTheLocalPage) {
    // A folder name that a file: URL must escape: the view reports the page
    // under that form, and the window must still recognise it as its notice.
    const std::string root = sr_test::TestDir() + "/インストール 先";
    sr_test::WriteFile(root + "/doc/notice.html",
                       "<html><head><title>Local notice</title></head><body></body></html>");
    MainFrameProbe* frame = BuildWindow(root);
    wxWebView* view = frame->WebView();
    ASSERT_NE(view, nullptr);

    ASSERT_TRUE(ShowsPage(view, "Local notice"));
    EXPECT_TRUE(m_browser.empty()) << "sent to the browser: " << m_browser.front();

    // A local page that fails itself ends in the offline page, not in a loop.
    wxWebViewEvent failed(wxEVT_WEBVIEW_ERROR, view->GetId(), view->GetCurrentURL(), "");
    failed.SetEventObject(view);
    view->ProcessWindowEvent(failed);
    EXPECT_TRUE(ShowsPage(view, "Welcome! - my site"));
    EXPECT_TRUE(DestroyNow(frame));
}

// The notice page is untrusted: a script that moves the page to other
// addresses every 20 ms (smb:, ssh:, apt:, mailto: and a web address) opens
// nothing by itself; the player's click on a link opens it, once.
TEST_F(MainFrameTest, OnlyAClickedWebLinkOfTheNoticeOpensInTheBrowser) {
    httplib::Server service;
    std::vector<std::string> requested; // written on the server's thread
    std::mutex lock;
    service.set_keep_alive_max_count(1); // no idle connection holds up the stop
    const int port = service.bind_to_any_port("127.0.0.1");
    ASSERT_GT(port, 0);
    const std::string news = "https://www.hollowpeak.example/news";
    const std::string page =
        "<html><head><title>Notice</title><script>"
        "var away = ['smb://10.0.0.1/share', 'ssh://10.0.0.1', 'apt:sl', 'mailto:a@b.example',"
        " 'http://127.0.0.1:" +
        std::to_string(port) +
        "/elsewhere'];"
        "var i = 0;"
        "setInterval(function () { location.href = away[i++ % away.length]; }, 20);"
        "</script></head><body style=\"margin:0\"><a href=\"" +
        news + "\" style=\"display:block;width:100%;height:100vh\">news</a></body></html>";
    service.Get(".*", [&](const httplib::Request& request, httplib::Response& response) {
        {
            std::lock_guard<std::mutex> guard(lock);
            requested.push_back(request.path);
        }
        response.set_content(page, "text/html");
    });
    std::thread serving([&] { service.listen_after_bind(); });
    sr::Settings::Mutable().httpPort = port;

    const std::string root = sr_test::TestDir() + "/install";
    MainFrameProbe* frame = BuildWindow(root);
    wxWebView* view = frame->WebView();
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(ShowsPage(view, "Notice"));
    // A second of the script's work: about fifty attempts to leave.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(1);
    sr_test::RunEventsUntil([&] { return std::chrono::steady_clock::now() > until; });
    EXPECT_TRUE(m_browser.empty()) << "sent to the browser: " << m_browser.front();

    // The link fills the view: a click in its middle is a click on the link.
    wxUIActionSimulator mouse;
    mouse.MouseMove(view->GetScreenRect().GetPosition() + view->GetSize() / 2);
    // WebKit finds the link under the pointer in its own process.
    const auto hovered = std::chrono::steady_clock::now() + std::chrono::milliseconds(500);
    sr_test::RunEventsUntil([&] { return std::chrono::steady_clock::now() > hovered; });
    mouse.MouseClick();
    EXPECT_TRUE(sr_test::RunEventsUntil([&] { return !m_browser.empty(); }));
    EXPECT_EQ(m_browser, std::vector<std::string>{news});
    EXPECT_EQ(Title(view), "Notice");
    EXPECT_TRUE(DestroyNow(frame));

    service.stop();
    serving.join();
    std::lock_guard<std::mutex> guard(lock);
    EXPECT_EQ(requested, std::vector<std::string>{"/products/27/notice"});
}

TEST_F(MainFrameTest, ExitButtonClosesAndLogoOpensTheMakersSite) {
    const std::string root = sr_test::TestDir() + "/install";
    MainFrameProbe* frame = BuildWindow(root);

    wxMouseEvent press(wxEVT_LEFT_DOWN);
    press.SetEventObject(frame->Logo());
    frame->Logo()->ProcessWindowEvent(press);
    EXPECT_EQ(m_browser, std::vector<std::string>{"https://www.hollowpeak.example/"});

    wxCommandEvent click(wxEVT_BUTTON, frame->ExitButton()->GetId());
    click.SetEventObject(frame->ExitButton());
    frame->ExitButton()->ProcessWindowEvent(click);
    EXPECT_TRUE(wxTheApp->IsScheduledForDestruction(frame));
    EXPECT_TRUE(DestroyNow(frame));
}

} // namespace

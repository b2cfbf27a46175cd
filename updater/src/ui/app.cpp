#include "updater/src/ui/app.h"

#include "common/app_error.h"
#include "common/app_start.h"
#include "common/platform_setup.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/status_log.h"
#include "platform/machine_identity.h"
#include "updater/src/core/restart_decision.h"
#include "updater/src/ui/updater_frame.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>
#include <wx/utils.h>

MyApp::MyApp() {
    sr::UseReleaseBehaviour(m_locale);
}

bool MyApp::OnInit() {
    SetAppName("Hollowpeak\\Stonereach");
    sr::InstallStatusLogFile();
    sr::ConfigurePlatform(sr::Settings::Get());
    m_restartPath = argc > 1 ? argv[1] : wxString();

    // One updater per user, whatever launcher started it.
    m_checker = sr::ClaimSingleInstance("updater-" + platform::LoginName());
    if (!m_checker) {
        return false;
    }

    m_network = std::make_unique<sr::NetworkScope>();
    wxImage::AddHandler(new wxPNGHandler);
    // A folder that fails leaves the path empty: the download then fails
    // with its code instead of writing anywhere else.
    m_downloadFolder.Create(std::string(wxFileName::GetTempDir().fn_str()));

    m_mainFrame =
        new UpdaterFrame(nullptr, "game.exe ", wxString::FromUTF8(m_downloadFolder.Path()));
    m_mainFrame->Show();
    SetTopWindow(m_mainFrame);
    wxLogStatus("====START UPDATER====");
    return true;
}

int MyApp::OnExit() {
    m_network.reset();
    m_checker.reset();
    const RestartDecision decision = DecideRestart(
        sr::GetAppErrorCode(), !m_restartPath.empty() && wxFileName::FileExists(m_restartPath));
    wxLogStatus("====EXIT UPDATER==== code 0x%x, restart %d", sr::GetAppErrorCode(),
                decision.start ? 1 : 0);
    if (decision.start) {
        WriteRegValue("SkipUpdate", decision.skipUpdateValue);
        // An argument vector: no shell sees the path.
        const std::wstring path = m_restartPath.ToStdWstring();
        const wchar_t* command[] = {path.c_str(), nullptr};
        wxExecute(command, wxEXEC_ASYNC);
    }
    wxApp::OnExit();
    return 0;
}

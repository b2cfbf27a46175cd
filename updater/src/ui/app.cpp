#include "updater/src/ui/app.h"

#include "common/app_start.h"
#include "common/platform_setup.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/skip_update_flag.h"
#include "common/status_log.h"
#include "platform/machine_identity.h"
#include "platform/path.h"
#include "platform/program_spawn.h"
#include "updater/src/core/patch_cache.h"
#include "updater/src/core/restart_decision.h"
#include "updater/src/core/run_start.h"
#include "updater/src/ui/updater_frame.h"

#include <wx/filename.h>
#include <wx/image.h>
#include <wx/log.h>

int MyApp::s_exitStatus = -1;

MyApp::MyApp() {
    sr::UseReleaseBehaviour(m_locale);
}

bool MyApp::OnInit() {
    SetAppName("Hollowpeak\\Stonereach");
    sr::PrepareWindows(*this, "stonereach-updater");
    sr::InstallStatusLogFile("updater");
    sr::ConfigurePlatform(sr::Settings::Get());
    m_restartPath = argc > 1 ? argv[1] : wxString();

    // One updater per user, whatever launcher started it.
    m_checker = sr::ClaimSingleInstance("updater-" + platform::LoginName());
    if (!m_checker) {
        return false;
    }

    m_network = std::make_unique<sr::NetworkScope>();
    wxImage::AddHandler(new wxPNGHandler);
    RemoveVersionLeftovers();
    // A folder that fails leaves the path empty: the download then fails
    // with its code instead of writing anywhere else.
    StartRunFolder(PatchCacheFolder().string(), std::string(wxFileName::GetTempDir().fn_str()),
                   m_cacheLock, m_downloadFolder);

    auto* frame =
        new UpdaterFrame(nullptr, "game.exe ", wxString::FromUTF8(m_downloadFolder.Path()));
    frame->OnGone([this](int resultCode) { m_runResult = resultCode; });
    m_mainFrame = frame;
    frame->Show();
    SetTopWindow(frame);
    wxLogStatus("====START UPDATER====");
    return true;
}

namespace {

// From here on no window is left to show a log record, and the toolkit's own
// target would reach for one (at its clean-up, for an application object
// that is already gone). Status lines still go to the status log file when
// there is one; without it nobody reads them, and warnings and errors go to
// standard error.
void KeepLogRecordsOffWindows() {
    wxLog* const active = wxLog::SetActiveTarget(nullptr);
    if (auto* chain = dynamic_cast<wxLogChain*>(active)) {
        chain->PassMessages(false);
        wxLog::SetActiveTarget(chain);
        return;
    }
    delete active;
    wxLog::SetLogLevel(wxLOG_Warning);
    wxLog::SetActiveTarget(new wxLogStderr);
}

} // namespace

int MyApp::OnExit() {
    // The window goes before the toolkit's loop ends, taking the run and its
    // jobs with it. Should the loop have ended with it still there, it goes
    // now: no job may outlive the libraries that the network scope releases.
    if (UpdaterFrame* frame = m_mainFrame.get()) {
        delete frame;
    }
    m_network.reset();
    // What the joined workers logged on their threads is written out while
    // the application still stands.
    wxLog::FlushActive();
    KeepLogRecordsOffWindows();
    m_checker.reset();
    const RestartDecision decision =
        DecideRestart(m_runResult, !m_restartPath.empty() && wxFileName::FileExists(m_restartPath));
    // See UpdaterExitStatus: 0 with a restart path; without one (run
    // elevated and waited for) 0, 1 or 2 for a complete, an interrupted and
    // a failed update.
    const int status = UpdaterExitStatus(m_runResult, !m_restartPath.empty());
    wxLogStatus("====EXIT UPDATER==== code 0x%x, restart %d, status %d", m_runResult,
                decision.start ? 1 : 0, status);
    if (decision.start) {
        WriteRegValue(kSkipUpdateFlag, decision.skipUpdateValue);
        // An argument vector: no shell sees the path.
        int error = 0;
        platform::SpawnProgram(platform::PathFromWx(m_restartPath), {}, error);
    }
    wxApp::OnExit();
    s_exitStatus = status;
    return status;
}

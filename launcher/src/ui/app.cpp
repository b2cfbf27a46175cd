#include "launcher/src/ui/app.h"

#include "common/platform_setup.h"
#include "common/settings.h"
#include "common/status_log.h"
#include "launcher/src/core/skip_update.h"
#include "launcher/src/core/stale_temporaries.h"
#include "launcher/src/ui/main_frame.h"
#include "launcher/src/ui/production_services.h"
#include "platform/machine_identity.h"
#include "platform/runtime_dir.h"

#include <wx/image.h>
#include <wx/log.h>
#include <wx/msgdlg.h>

MyApp::MyApp() {
    // Release-build behaviour whatever the toolkit was built as: no assertion
    // dialogs for the player, and status records pass while debug and trace
    // records don't.
    wxSetAssertHandler(nullptr);
    wxLog::SetLogLevel(wxLOG_Info);
    // A language the system can't provide is no reason to bother the player.
    wxLogNull quiet;
    m_locale.Init(wxLANGUAGE_DEFAULT, wxLOCALE_LOAD_DEFAULT);
}

bool MyApp::OnInit() {
    SetAppName("Hollowpeak\\Stonereach");
    sr::InstallStatusLogFile();
    // The stand-ins' folders and code page, from the settings, before any of
    // them is used.
    sr::ConfigurePlatform(sr::Settings::Get());
    // Our own path, for the updater to start us again. There are no options:
    // every further argument is ignored (main() hands the toolkit none).
    const wxString ownPath = argc > 0 ? argv[0] : wxString();

    // One launcher per user. The lock lives in the user's private runtime
    // folder; without one the toolkit's default (the home folder) is used.
    std::string lockFolder;
    if (!platform::GetRuntimeFolder(lockFolder)) {
        lockFolder.clear();
    }
    m_checker = std::make_unique<wxSingleInstanceChecker>();
    m_checker->Create(platform::LoginName(), wxString::FromUTF8(lockFolder));
    if (m_checker->IsAnotherRunning()) {
        m_checker.reset();
        wxMessageDialog message(nullptr, wxString::FromUTF8("多重起動は出来ません"),
                                wxString::FromUTF8("すでにクライアントは起動しています"),
                                wxOK | wxICON_ERROR | wxCENTRE);
        message.ShowModal();
        return false;
    }

    m_network = std::make_unique<sr::NetworkScope>();
    wxInitAllImageHandlers();
    // What writers killed in an earlier run left beside the store and the
    // pool; only now, since no other launcher of this user runs.
    RemoveStaleTemporaryFiles();

    const bool skipUpdate = TakeSkipUpdateFlag();

    m_mainFrame = new MainFrame(nullptr, ownPath, skipUpdate, ProductionServices());
    // A window that failed its installation check has closed itself already;
    // the application ends once it is gone.
    if (m_mainFrame->InstallationOk()) {
        m_mainFrame->Show();
        SetTopWindow(m_mainFrame);
    }
    wxLogStatus("====START APPLICATION====");
    return true;
}

int MyApp::OnExit() {
    // Every window is gone by now; their workers were told to stop when
    // their links were cut. Waits for them, then cleans the libraries up.
    m_network.reset();
    // Frees the instance lock for the next start.
    m_checker.reset();
    wxLogStatus("====EXIT APPLICATION====");
    wxApp::OnExit();
    return 0;
}

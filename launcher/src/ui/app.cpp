#include "launcher/src/ui/app.h"

#include "common/app_start.h"
#include "common/platform_setup.h"
#include "common/settings.h"
#include "common/status_log.h"
#include "launcher/src/core/savedata/save_snapshot_command.h"
#include "launcher/src/core/stale_temporaries.h"
#include "launcher/src/core/startup/player_installation_entry.h"
#include "launcher/src/ui/command_line.h"
#include "launcher/src/ui/main_frame.h"
#include "launcher/src/ui/message_boxes.h"
#include "launcher/src/ui/production_services.h"
#include "platform/machine_identity.h"
#include "platform/registry.h"

#include <iostream>
#include <wx/image.h>
#include <wx/log.h>

MyApp::MyApp() {
    sr::UseReleaseBehaviour(m_locale);
}

bool MyApp::OnInit() {
    SetAppName("Hollowpeak\\Stonereach");
    sr::PrepareWindows(*this, "stonereach-launcher");
    sr::InstallStatusLogFile("launcher");
    // The stand-ins' folders and code page, from the settings, before any of
    // them is used.
    sr::ConfigurePlatform(sr::Settings::Get());
    // Our own path, for the updater to start us again. The only arguments
    // read are the snapshot commands (CommandLine(); the toolkit gets none).
    const wxString ownPath = argc > 0 ? argv[0] : wxString();

    // One launcher per user.
    m_checker = sr::ClaimSingleInstance(platform::LoginName());
    if (!m_checker) {
        return false;
    }
    // A snapshot command runs instead of the window, while no other launcher
    // of this user can touch the save folder.
    int commandExit = 0;
    if (RunSaveSnapshotCommand(CommandLine(), std::cout, commandExit)) {
        std::cout.flush();
        SetCommandExitCode(commandExit);
        return false;
    }

    // A launcher of a shared installation plays from the player's own, which
    // it makes at the first start; only now, while no other launcher of this
    // user can be making it too.
    wxString why;
    if (EnterPlayerInstallation(platform::ProgramFolder(), true, why) ==
        InstallationEntry::kFailed) {
        ShowMessageBox(
            nullptr, wxString::FromUTF8("インストールの準備に失敗しました"),
            wxString::FromUTF8("ゲームのファイルをホームフォルダーに用意できませんでした。"
                               "\n\nディスクの空き容量と、ホームフォルダーに書き込めるか"
                               "を確認してください。"),
            LauncherView::Icon::kError, wxString::FromUTF8("原因: ") + why);
        return false;
    }

    m_network = std::make_unique<sr::NetworkScope>();
    wxInitAllImageHandlers();
    // What writers killed in an earlier run left beside the store and the
    // pool; only now, since no other launcher of this user runs.
    RemoveStaleTemporaryFiles();

    // The "SkipUpdate" flag is taken when the start-up sequence runs, once the
    // window is up: reading the enciphered store before it would only delay it.
    const LauncherServices services = ProductionServices();
    m_mainFrame = new MainFrame(nullptr, ownPath, services);
    // A window that failed its installation check has closed itself already;
    // the application ends once it is gone.
    if (m_mainFrame->InstallationOk()) {
        m_mainFrame->Show();
        SetTopWindow(m_mainFrame);
    } else {
        // No start-up sequence runs; the flag still serves this start only.
        services.takeSkipUpdate();
    }
    wxLogStatus("====START APPLICATION====");
    return true;
}

int MyApp::OnExit() {
    // Every window is gone by now, and with them the flows, which cancelled
    // and joined their jobs. The network scope's end still asks any worker
    // left to stop and waits for it before it cleans the libraries up.
    m_network.reset();
    // Frees the instance lock for the next start.
    m_checker.reset();
    wxLogStatus("====EXIT APPLICATION====");
    wxApp::OnExit();
    return 0;
}

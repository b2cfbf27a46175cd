#include "launcher/src/ui/command_line.h"

#include "common/platform_setup.h"
#include "common/settings.h"
#include "launcher/src/core/startup/player_installation_entry.h"
#include "launcher/src/core/support/support_bundle_command.h"
#include "platform/registry.h"

#include <iostream>
#include <wx/app.h>
#include <wx/init.h>

namespace {

std::vector<std::string>& Arguments() {
    static std::vector<std::string> arguments;
    return arguments;
}

int g_commandExitCode = -1; // none ran

} // namespace

void KeepCommandLine(int argc, char** argv) {
    Arguments().assign(argc > 1 ? argv + 1 : argv, argc > 1 ? argv + argc : argv);
}

const std::vector<std::string>& CommandLine() {
    return Arguments();
}

void SetCommandExitCode(int code) {
    g_commandExitCode = code;
}

int CommandExitCode(int toolkitCode) {
    return g_commandExitCode >= 0 ? g_commandExitCode : toolkitCode;
}

bool RunConsoleCommand(int& exitCode) {
    if (!AsksForSupportBundle(CommandLine())) {
        return false;
    }
    // A console application object of our own, so that initialising the
    // toolkit doesn't create MyApp and with it a connection to the display.
    wxApp::SetInstance(new wxAppConsole);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::cout << "The toolkit could not be initialised.\n";
        exitCode = 1;
        return true;
    }
    sr::ConfigurePlatform(sr::Settings::Get());
    // The bundle describes the installation the player plays from; the
    // command doesn't make one.
    wxString why;
    EnterPlayerInstallation(platform::ProgramFolder(), false, why);
    exitCode = RunSupportBundleCommand(CommandLine(), std::cout);
    std::cout.flush();
    return true;
}

// The launcher program: the toolkit's GUI entry point around MyApp.
#include "launcher/src/ui/app.h"
#include "launcher/src/ui/command_line.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // The toolkit sees our path alone, never an argument (a "--display" would
    // otherwise stop it before it shows anything); the launcher's own few
    // commands read them from CommandLine() and ignore everything else.
    KeepCommandLine(argc, argv);
    int consoleExit = 0;
    if (RunConsoleCommand(consoleExit)) {
        return consoleExit;
    }
    char* own[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    int count = argc > 0 ? 1 : 0;
    return CommandExitCode(wxEntry(count, own));
}

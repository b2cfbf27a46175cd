// The updater program: the toolkit's GUI entry point around MyApp.
#include "common/updater_exit.h"
#include "updater/src/ui/app.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // One optional argument, the program to start at the end; the toolkit sees
    // nothing else (its own options would otherwise be taken from it).
    char* own[] = {argc > 0 ? argv[0] : nullptr, argc > 1 ? argv[1] : nullptr, nullptr};
    int count = argc > 1 ? 2 : (argc > 0 ? 1 : 0);
    const int loop = wxEntry(count, own);
    // The status MyApp::OnExit decided (see UpdaterExitStatus). When the
    // updater never got going, a launcher that waits for it (no restart
    // path) learns of a failure; otherwise the toolkit's status stands.
    const int decided = MyApp::DecidedExitStatus();
    if (decided >= 0) {
        return decided;
    }
    return argc > 1 ? loop : static_cast<int>(kUpdaterExitFailed);
}

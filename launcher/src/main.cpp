// The launcher program: the toolkit's GUI entry point around MyApp.
#include "launcher/src/ui/app.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // The launcher has no options and ignores every argument, the toolkit's
    // own among them (a "--display" would otherwise stop it before it shows
    // anything): the toolkit sees our path alone.
    char* own[] = {argc > 0 ? argv[0] : nullptr, nullptr};
    int count = argc > 0 ? 1 : 0;
    return wxEntry(count, own);
}

// The updater program: the toolkit's GUI entry point around MyApp.
#include "updater/src/ui/app.h"

wxIMPLEMENT_APP_NO_MAIN(MyApp);

int main(int argc, char** argv) {
    // One optional argument, the program to start at the end; the toolkit sees
    // nothing else (its own options would otherwise be taken from it).
    char* own[] = {argc > 0 ? argv[0] : nullptr, argc > 1 ? argv[1] : nullptr, nullptr};
    int count = argc > 1 ? 2 : (argc > 0 ? 1 : 0);
    return wxEntry(count, own);
}

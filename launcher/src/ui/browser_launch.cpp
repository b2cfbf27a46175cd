#include "launcher/src/ui/browser_launch.h"

#include <utility>
#include <wx/utils.h>

namespace {

// Touched on the GUI thread only, like every caller.
BrowserLauncher& Replacement() {
    static BrowserLauncher launcher;
    return launcher;
}

} // namespace

bool OpenInDefaultBrowser(const wxString& address) {
    if (Replacement()) {
        return Replacement()(address);
    }
    return wxLaunchDefaultBrowser(address);
}

void SetBrowserLauncherForTesting(BrowserLauncher launcher) {
    Replacement() = std::move(launcher);
}

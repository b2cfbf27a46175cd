// Opening an address in the user's default browser. The windows call
// OpenInDefaultBrowser instead of the toolkit directly, so that tests can
// record the addresses instead of starting a real browser.
#pragma once

#include <functional>
#include <wx/string.h>

// Opens `address` in the default browser; true when the browser was started.
// GUI thread only.
bool OpenInDefaultBrowser(const wxString& address);

// Replaces the browser for tests; an empty function restores the real one.
using BrowserLauncher = std::function<bool(const wxString& address)>;
void SetBrowserLauncherForTesting(BrowserLauncher launcher);

/*
 * Creates the notice page's web view with the process's program name briefly set to the vendor
 * folder path, so the engine files the view's data there.
 */
#include "launcher/src/ui/notice_web_view.h"

#include "platform/toolkit_port.h"

#include <string>

namespace {

// Below the XDG cache and data folders.
const char kWebViewFolder[] = "Hollowpeak/Stonereach/webview";

} // namespace

wxWebView* NewNoticeWebView(wxWindow* parent, const wxString& url, const wxString& name) {
    const std::string programName = platform::ProgramName();
    platform::SetProgramName(kWebViewFolder);
    wxWebView* view = wxWebView::New(parent, wxID_ANY, url, wxDefaultPosition, wxDefaultSize,
                                     wxWebViewBackendDefault, 0, name);
    // Restored right away, so other windows keep the launcher's name.
    platform::SetProgramName(programName);
    return view;
}

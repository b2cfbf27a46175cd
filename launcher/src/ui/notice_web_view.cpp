#include "launcher/src/ui/notice_web_view.h"

#include <glib.h>
#include <string>

namespace {

// Below the XDG cache and data folders.
const char kWebViewFolder[] = "Hollowpeak/Stonereach/webview";

} // namespace

wxWebView* NewNoticeWebView(wxWindow* parent, const wxString& url, const wxString& name) {
    const char* current = g_get_prgname();
    const std::string programName = current != nullptr ? current : "";
    g_set_prgname(kWebViewFolder);
    wxWebView* view = wxWebView::New(parent, wxID_ANY, url, wxDefaultPosition, wxDefaultSize,
                                     wxWebViewBackendDefault, 0, name);
    g_set_prgname(programName.c_str());
    return view;
}

// bench-bare-webview: the floor the launcher's start-up is compared with. A
// frame holding a web view on "about:blank" and nothing else, through the
// same toolkit libraries as the launcher, so the difference between the two
// is what the launcher itself does before its window shows.
#include <wx/app.h>
#include <wx/frame.h>
#include <wx/sizer.h>
#include <wx/webview.h>

namespace {

class BareWebViewApp : public wxApp {
public:
    bool OnInit() override {
        auto* frame = new wxFrame(nullptr, wxID_ANY, "bare web view");
        auto* sizer = new wxBoxSizer(wxVERTICAL);
        sizer->Add(wxWebView::New(frame, wxID_ANY, "about:blank"), 1, wxEXPAND);
        frame->SetSizer(sizer);
        frame->Show();
        return true;
    }
};

} // namespace

wxIMPLEMENT_APP(BareWebViewApp);

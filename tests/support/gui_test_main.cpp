// Test main of the suites that build real windows (run under Xvfb): a toolkit
// application is started once for the whole process, the tests run inside it,
// and every toolkit assertion fails the running test.
#include "tests/support/own_display.h"
#include "tests/support/test_env.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <wx/app.h>
#include <wx/image.h>
#include <wx/log.h>

namespace {

class TestApp : public wxApp {
public:
    bool OnInit() override {
        wxInitAllImageHandlers();
        return true;
    }
};

} // namespace

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (GTEST_FLAG_GET(list_tests)) {
        return RUN_ALL_TESTS(); // listing needs no toolkit and no display
    }
    if (!sr_test::StartOwnDisplayIfAsked()) {
        return 1;
    }
    // The web view's renderer without GL (see tests/support/webview_env.sh);
    // it must be set before the first web view starts WebKit's processes.
    ::setenv("WEBKIT_DISABLE_COMPOSITING_MODE", "1", 0);
    wxApp::SetInstance(new TestApp);
    if (!wxEntryStart(argc, argv) || !wxTheApp->CallOnInit()) {
        std::fprintf(stderr, "the toolkit did not start (is there a display?)\n");
        return 1;
    }
    // Error records would open a message box that no test expects.
    wxLog::SetActiveTarget(new wxLogStderr);
    sr_test::InstallTestEnvironment();
    const int result = RUN_ALL_TESTS();
    wxTheApp->OnExit();
    wxEntryCleanup();
    return result;
}

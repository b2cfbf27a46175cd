// Test main of the suites that need no display: the toolkit's base library only.
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "the toolkit's base library did not initialise\n");
        return 1;
    }
    // A toolkit assertion is a fault of the code under test: fail the test.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(file.utf8_str().data(), line)
            << "toolkit assertion in " << func.utf8_str().data() << ": "
            << cond.utf8_str().data() << " " << msg.utf8_str().data();
    });
    sr_test::InstallTestEnvironment();
    return RUN_ALL_TESTS();
}

// Test main of the suites that need no display: the toolkit's base library only.
#include "tests/support/own_display.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <wx/init.h>
#include <wx/log.h>

int main(int argc, char** argv) {
    testing::InitGoogleTest(&argc, argv);
    if (!sr_test::StartOwnDisplayIfAsked()) {
        return 1;
    }
    wxInitializer toolkit;
    if (!toolkit.IsOk()) {
        std::fprintf(stderr, "the toolkit's base library did not initialise\n");
        return 1;
    }
    sr_test::InstallTestEnvironment();
    return RUN_ALL_TESTS();
}

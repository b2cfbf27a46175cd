/*
 * Checks ReadInstalledVersion against a registry laid out as files under the test directory: it
 * fails and leaves the output untouched with no key, with a key but no Version value, and with a
 * value that isn't UTF-8.
 */
#include "common/installed_version.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>

TEST(InstalledVersion, ReadsTheMachineWideTextValue) {
    wxString version = "untouched";
    EXPECT_FALSE(ReadInstalledVersion(version));
    EXPECT_EQ(version, "untouched");

    const std::string key =
        sr_test::TestDir() + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach";
    sr_test::WriteFile(key + "/Other", "1.00");
    EXPECT_FALSE(ReadInstalledVersion(version)) << "key without the value";

    sr_test::WriteFile(key + "/Version", "1.02a");
    ASSERT_TRUE(ReadInstalledVersion(version));
    EXPECT_EQ(version, "1.02a");

    sr_test::WriteFile(key + "/Version", "\xff\xfe");
    version = "untouched";
    EXPECT_FALSE(ReadInstalledVersion(version)) << "not UTF-8";
    EXPECT_EQ(version, "untouched");
}

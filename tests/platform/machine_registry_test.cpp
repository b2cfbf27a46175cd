// Where the machine-wide hive lies: beside the installation that holds the
// running program, unless a configured root takes both hives.
#include "platform/config.h"
#include "platform/registry.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>

namespace {

void UseDefaultRoot() {
    platform::Config config = platform::CurrentConfig();
    config.registryRoot.clear();
    platform::Configure(config);
}

} // namespace

TEST(MachineRegistryRoot, FollowsTheInstallationUnlessARootIsConfigured) {
    const std::string installation = sr_test::TestDir() + "/opt/stonereach";
    const std::string bare = sr_test::TestDir() + "/build/launcher";
    sr_test::WriteFile(installation + "/registry/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/"
                                      "Stonereach/Version",
                       "1.0.0");
    sr_test::WriteFile(bare + "/launcher", "");
    const std::string configured = sr_test::TestDir() + "/registry";
    const std::string perUser = sr_test::TestDir() + "/home/.config/Hollowpeak/Stonereach/registry";

    // The test environment configures a root: it holds both hives.
    EXPECT_EQ(platform::MachineRegistryRoot(installation), configured);
    EXPECT_EQ(platform::MachineRegistryRoot(bare), configured);

    UseDefaultRoot();
    EXPECT_EQ(platform::MachineRegistryRoot(installation), installation + "/registry");
    EXPECT_EQ(platform::MachineRegistryRoot(bare), perUser) << "no installation beside it";
    EXPECT_EQ(platform::MachineRegistryRoot(""), perUser);
    EXPECT_EQ(platform::RegistryRoot(), perUser) << "the user's hive stays the user's";
}

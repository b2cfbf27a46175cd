#include "platform/registry.h"

#include "platform/config.h"

#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// The backslashes split into nested folders, and the trailing one adds none, as the file path
// checked below shows.
const char kKey[] = "SOFTWARE\\Hollowpeak\\Stonereach\\";

} // namespace

TEST(RegistryStandIn, KeysAreFoldersAndValuesFilesBelowTheConfiguredRoot) {
    const platform::RegKey user(platform::RegHive::kCurrentUser, kKey);
    EXPECT_FALSE(user.Exists());
    EXPECT_FALSE(user.SetBinary("value", "x")) << "a value needs its key";
    ASSERT_TRUE(user.Create());
    // A zero byte and a 0xff byte show that values are stored byte for byte.
    ASSERT_TRUE(user.SetBinary("value", std::string("\x00\xff", 2)));
    const std::string file =
        sr_test::TestDir() + "/registry/HKEY_CURRENT_USER/SOFTWARE/Hollowpeak/Stonereach/value";
    EXPECT_EQ(sr_test::ReadFile(file), std::string("\x00\xff", 2));
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u) << "the user's values are private";

    const platform::RegKey machine(platform::RegHive::kLocalMachine, kKey);
    ASSERT_TRUE(machine.Create());
    ASSERT_TRUE(machine.SetText("Version", "1.2.3"));
    std::string version;
    ASSERT_TRUE(machine.QueryText("Version", version));
    EXPECT_EQ(version, "1.2.3");
    EXPECT_TRUE(machine.DeleteValue("Version"));
    // After DeleteValue, a query fails rather than returning stale text.
    EXPECT_FALSE(machine.QueryText("Version", version));
}

TEST(RegistryStandIn, NamesCannotLeaveTheTree) {
    // A `..` component anywhere in the key makes Create fail.
    const platform::RegKey climbing(platform::RegHive::kCurrentUser, "SOFTWARE\\..\\..\\x\\");
    EXPECT_FALSE(climbing.Create());
    const platform::RegKey key(platform::RegHive::kCurrentUser, kKey);
    ASSERT_TRUE(key.Create());
    // The empty name is refused like the path-like ones, for writing and for reading.
    for (const char* name : {"..", ".", "a/b", ""}) {
        EXPECT_FALSE(key.SetText(name, "x")) << name;
        std::string out;
        EXPECT_FALSE(key.QueryText(name, out)) << name;
    }
}

// Without a configured root the tree lies in the user's own configuration
// folder, so all of it is the user's alone, the machine hive too.
TEST(RegistryStandIn, DefaultRootIsPrivateToTheUser) {
    platform::Config config = platform::CurrentConfig();
    config.registryRoot.clear();
    platform::Configure(config);
    const std::string root = sr_test::TestDir() + "/home/.config/Hollowpeak/Stonereach/registry";
    EXPECT_EQ(platform::RegistryRoot(), root);

    const platform::RegKey machine(platform::RegHive::kLocalMachine, kKey);
    ASSERT_TRUE(machine.Create());
    EXPECT_EQ(machine.FolderPath(), root + "/HKEY_LOCAL_MACHINE/SOFTWARE/Hollowpeak/Stonereach");
    // root/../.. is the Hollowpeak folder and root/.. the Stonereach one; all three levels made
    // for the default root must be 0700, and the 07777 mask also rules out setuid, setgid and
    // sticky bits.
    for (const std::string& made : {root + "/../..", root + "/..", root}) {
        struct stat st {};
        ASSERT_EQ(::stat(made.c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
}

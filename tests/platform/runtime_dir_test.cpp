/*
 * Checks how GetRuntimeFolder treats the configured runtime folder: it creates a missing one as
 * 0700, narrows an existing one of ours to 0700, and refuses a plain file or a folder owned by
 * another account, reporting why.
 */
#include "platform/runtime_dir.h"

#include "platform/config.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Configure takes a whole Config, so the current one is copied and only its folder changed.
void ConfigureRuntimeFolder(const std::string& path) {
    platform::Config config = platform::CurrentConfig();
    config.runtimeFolder = path;
    platform::Configure(config);
}

std::string UseRuntimeFolder(const std::string& leaf) {
    const std::string path = sr_test::TestDir() + "/" + leaf;
    ConfigureRuntimeFolder(path);
    return path;
}

// When stat fails, the zeroed struct makes a missing path read as mode 0.
mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

} // namespace

TEST(RuntimeFolder, IsCreatedPrivateAndAnOpenOneOfOursIsClosed) {
    const std::string fresh = UseRuntimeFolder("fresh");
    std::string folder;
    ASSERT_TRUE(platform::GetRuntimeFolder(folder));
    EXPECT_EQ(folder, fresh);
    EXPECT_EQ(ModeOf(fresh), 0700u);

    const std::string open = UseRuntimeFolder("open");
    // mkdir's mode is cut by the umask, so the chmod after it makes the folder really open to
    // everyone.
    ASSERT_EQ(::mkdir(open.c_str(), 0777), 0);
    ::chmod(open.c_str(), 0777);
    ASSERT_TRUE(platform::GetRuntimeFolder(folder));
    EXPECT_EQ(ModeOf(open), 0700u) << "others must not reach the launcher's sockets";
}

TEST(RuntimeFolder, RefusesAFolderOfAnotherUserOrAFile) {
    const std::string file = UseRuntimeFolder("file");
    sr_test::WriteFile(file, "x");
    std::string folder = "untouched", error;
    EXPECT_FALSE(platform::GetRuntimeFolder(folder, &error));
    // On failure the output argument is left exactly as it was.
    EXPECT_EQ(folder, "untouched");
    EXPECT_NE(error.find("not a folder"), std::string::npos) << error;

    // A folder that another account owns: as root, hand it to "nobody"; as
    // anyone else, a folder of root's such as /tmp itself.
    const std::string foreign = ::geteuid() == 0 ? UseRuntimeFolder("foreign") : "/tmp";
    // Only root can chown to another account; anyone else uses /tmp, which root owns.
    if (::geteuid() == 0) {
        ASSERT_EQ(::mkdir(foreign.c_str(), 0700), 0);
        sr_test::GiveToUnprivileged(foreign);
    } else {
        ConfigureRuntimeFolder(foreign);
    }
    EXPECT_FALSE(platform::GetRuntimeFolder(folder, &error));
    EXPECT_NE(error.find("another user"), std::string::npos) << error;
}

/*
 * Checks how the platform layer finds the user's standard folders. Data, state, configuration and
 * cache follow their XDG variables when these hold absolute paths and otherwise fall back below
 * the test's home folder. Pictures comes from user-dirs.dirs in the configuration folder, read by
 * PicturesFolderFromUserDirs. GetAppFolder appends the configured application folder to any of
 * these.
 */
#include "platform/special_folders.h"

#include "platform/config.h"
#include "tests/support/test_env.h"

#include <cstdlib>
#include <gtest/gtest.h>

using platform::GetAppFolder;
using platform::GetSpecialFolder;
using platform::SpecialFolder;

namespace {

std::string Home() {
    return sr_test::TestDir() + "/home";
}

} // namespace

TEST(SpecialFolders, FollowTheXdgVariablesAndFallBackToTheHomeFolder) {
    // With no XDG variables set, each folder comes from the home folder.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kUserData), Home() + "/.local/share");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kLocalData), Home() + "/.local/state");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kConfiguration), Home() + "/.config");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kCache), Home() + "/.cache");
    EXPECT_EQ(GetAppFolder(SpecialFolder::kLocalData),
              Home() + "/.local/state/Hollowpeak/Stonereach");

    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    ::setenv("XDG_CONFIG_HOME", "/elsewhere/config/", 1);
    ::unsetenv("XDG_CACHE_HOME");
    // An unset variable and a relative one both fall back to the default.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kUserData), Home() + "/.local/share");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kLocalData), Home() + "/.local/state")
        << "a relative path is ignored";
    // An absolute value is used as given, with its trailing slash dropped.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kConfiguration), "/elsewhere/config");
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kCache), Home() + "/.cache");

    platform::Config config = platform::CurrentConfig();
    config.appFolder = "Maker/Product";
    platform::Configure(config);
    // The configured appFolder takes the place of the default suffix that GetAppFolder appends.
    EXPECT_EQ(GetAppFolder(SpecialFolder::kUserData), Home() + "/.local/share/Maker/Product");
}

TEST(SpecialFolders, PicturesComeFromUserDirsOrDefaultToHomePictures) {
    // With no user-dirs.dirs file, pictures default to Pictures below the home folder.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kPictures), Home() + "/Pictures") << "no file";
    sr_test::WriteFile(Home() + "/.config/user-dirs.dirs", "# written by xdg-user-dirs-update\n"
                                                           "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
                                                           "XDG_PICTURES_DIR=\"$HOME/Bilder\"\n");
    // Only the pictures entry is used; the desktop line and the comment before it are skipped.
    EXPECT_EQ(GetSpecialFolder(SpecialFolder::kPictures), Home() + "/Bilder");
    EXPECT_EQ(GetAppFolder(SpecialFolder::kPictures), Home() + "/Bilder/Hollowpeak/Stonereach");
}

TEST(SpecialFolders, UserDirsTextIsReadAsTheShellWould) {
    struct Row {
        const char* name;
        const char* text;
        const char* expected; // "" when the text names no usable folder
    };
    // `$HOME` is replaced by the home passed in, here "/h", and a trailing slash is dropped, so
    // "$HOME/" gives "/h" itself. A backslash keeps the next character, and the last matching line
    // wins. A value that is unquoted, unterminated, relative, or starts with a longer name such as
    // `$HOMEX` gives "", as does a text with no pictures line.
    const Row rows[] = {
        {"below home", "XDG_PICTURES_DIR=\"$HOME/Pictures\"\n", "/h/Pictures"},
        {"absolute", "XDG_PICTURES_DIR=\"/srv/pics/\"\n", "/srv/pics"},
        {"home itself", "XDG_PICTURES_DIR=\"$HOME/\"\n", "/h"},
        {"escaped quote and space", "XDG_PICTURES_DIR=\"$HOME/My\\\" Pics\"\n", "/h/My\" Pics"},
        {"indented, no final newline", "  XDG_PICTURES_DIR=\"$HOME/P\"", "/h/P"},
        {"later line wins", "XDG_PICTURES_DIR=\"$HOME/A\"\nXDG_PICTURES_DIR=\"$HOME/B\"\n", "/h/B"},
        {"commented out", "# XDG_PICTURES_DIR=\"$HOME/P\"\n", ""},
        {"relative", "XDG_PICTURES_DIR=\"Pictures\"\n", ""},
        {"other variable of home", "XDG_PICTURES_DIR=\"$HOMEX/P\"\n", ""},
        {"unquoted", "XDG_PICTURES_DIR=$HOME/P\n", ""},
        {"unterminated", "XDG_PICTURES_DIR=\"$HOME/P\n", ""},
        {"another entry", "XDG_MUSIC_DIR=\"$HOME/Music\"\n", ""},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(platform::PicturesFolderFromUserDirs(row.text, "/h"), row.expected) << row.name;
    }
}

/*
 * Tests the launcher's per-user folder rules against a home folder under the test directory. A
 * user's folder name is an MD5 key of the name's CP932 bytes. User folders sit below a data base
 * and a state base taken from absolute XDG variables or else from the home folder. The signed-in
 * user is read from the LastSignInUser registry value on every call. Backup folders keep the raw
 * name only when it is a single path component.
 */
#include "common/registry_store.h"
#include "launcher/src/core/user_folders.h"
#include "tests/support/test_env.h"

#include "platform/folder_tree.h"

#include <cstdlib>
#include <gtest/gtest.h>
#include <sys/stat.h>

namespace {

// Converts to std::string so path comparisons print as text when they fail.
std::string Utf8(const wxString& text) {
    return std::string(text.utf8_str());
}

std::string DataBase() {
    return sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach";
}

std::string StateBase() {
    return sr_test::TestDir() + "/home/.local/state/Hollowpeak/Stonereach";
}

} // namespace

// The key is shared with the game: MD5 over the CP932 bytes, but only as many
// bytes as the name has characters. Digests computed with Python's hashlib.
TEST(UserKey, FollowsTheGamesRuleAndRefusesNamesWithoutAForm) {
    struct Row {
        const char* name;
        wxString userName;
        const char* expectedKey; // empty: the name has no folder
    };
    const Row rows[] = {
        {"ascii", "abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"upper case", "ABC", "902fbdd2b1df0c4f70b4a5d23525e932"},
        {"mixed case", "Abc", "35593b7ce5020eae3ca68fd5b6f3e031"},
        // 4 characters, 8 bytes 8e52936391be9859: md5 of 8e529363
        {"kanji", wxString::FromUTF8("山田太郎"), "b1fa7ebfbf50f433b8d52e7fed52a1e3"},
        // 4 characters, 5 bytes 6162638e52: md5 of 6162638e, half a character
        {"mixed", wxString::FromUTF8("abc山"), "2611ae7b7e7a4bd0039bba2a78cbdb3b"},
        {"half-width kana", wxString::FromUTF8("ｱｲｳ"), "f7c3575df71f1170b7a4fb683782ec8b"},
        {"empty", "", ""},
        {"hangul (not in CP932)", wxString::FromUTF8("한"), ""},
        {"e acute (not in CP932)", wxString::FromUTF8("é"), ""},
    };
    for (const Row& row : rows) {
        wxString key = "untouched";
        wxString folder = "untouched";
        // An empty expectedKey marks a name with no key. Both calls must then return false, and
        // GetUserFolder must leave its output as "untouched"; the key's output is not checked in
        // that case.
        const bool expected = *row.expectedKey != '\0';
        EXPECT_EQ(GetUserKey(row.userName, key), expected) << row.name;
        EXPECT_EQ(GetUserFolder(row.userName, folder), expected) << row.name;
        if (expected) {
            EXPECT_EQ(Utf8(key), row.expectedKey) << row.name;
            // The user folder is the data base joined with the key, e.g. "abc" gives DataBase() +
            // "/900150983cd24fb0d6963f7d28e17f72".
            EXPECT_EQ(Utf8(folder), DataBase() + "/" + row.expectedKey) << row.name;
        } else {
            EXPECT_EQ(Utf8(folder), "untouched") << row.name;
        }
    }
}

// LastSignInUser is rewritten between steps and each getter must follow it at once, so none of
// them may cache the user or its key.
TEST(UserFolders, FollowTheSignedInUserAtEveryCall) {
    wxString path = "untouched";
    // With no signed-in user every getter fails, and GetSaveFolder also empties its output instead
    // of leaving it untouched.
    EXPECT_FALSE(GetLastUserFolder(path));
    EXPECT_FALSE(GetLastUserLocalFolder(path));
    EXPECT_FALSE(GetSaveFolder(path));
    EXPECT_EQ(Utf8(path), "") << "no current user: the save folder path is emptied";
    EXPECT_FALSE(ResetSaveFolder());

    WriteRegValue("LastSignInUser", "abc");
    const std::string user = DataBase() + "/900150983cd24fb0d6963f7d28e17f72";
    ASSERT_TRUE(GetLastUserFolder(path));
    EXPECT_EQ(Utf8(path), user);
    ASSERT_TRUE(GetLastUserLocalFolder(path));
    EXPECT_EQ(Utf8(path), StateBase() + "/900150983cd24fb0d6963f7d28e17f72");
    // GetSaveFolder fills in the path ending in "/save/" even when the folder is absent; only its
    // return value says the folder is missing. With nothing there to remove, ResetSaveFolder
    // returns false.
    EXPECT_FALSE(GetSaveFolder(path)) << "the save folder doesn't exist yet";
    EXPECT_EQ(Utf8(path), user + "/save/");
    EXPECT_FALSE(ResetSaveFolder());

    // A file beside the save folder and a hidden file nested inside it check that the whole save
    // tree is removed while the rest of the user folder stays.
    sr_test::WriteFile(user + "/config.ini", "[x]\n");
    sr_test::WriteFile(user + "/save/s01.sav", "one");
    sr_test::WriteFile(user + "/save/sub/.hidden", "two");
    EXPECT_TRUE(GetSaveFolder(path));
    EXPECT_TRUE(ResetSaveFolder());
    EXPECT_FALSE(sr_test::FileExists(user + "/save"));
    EXPECT_TRUE(sr_test::FileExists(user + "/config.ini")) << "only the save folder goes";

    WriteRegValue("LastSignInUser", "ABC");
    ASSERT_TRUE(GetLastUserFolder(path));
    EXPECT_EQ(Utf8(path), DataBase() + "/902fbdd2b1df0c4f70b4a5d23525e932") << "nothing cached";

    // An empty name has no key, so it counts the same as no signed-in user.
    WriteRegValue("LastSignInUser", "");
    EXPECT_FALSE(GetLastUserFolder(path));
    EXPECT_FALSE(GetLastUserLocalFolder(path));
}

// Making the save folder through MakeParentFolders must give every level it creates below share,
// down to save, the mode 0700; share itself is not checked.
TEST(UserFolders, ThoseMadeForAUserArePrivate) {
    WriteRegValue("LastSignInUser", "abc");
    wxString save;
    EXPECT_FALSE(GetSaveFolder(save));
    platform::MakeParentFolders(platform::PathFromWx(save));
    EXPECT_TRUE(GetSaveFolder(save));
    const std::string data = sr_test::TestDir() + "/home/.local/share";
    for (const char* made : {"/Hollowpeak", "/Hollowpeak/Stonereach",
                             "/Hollowpeak/Stonereach/900150983cd24fb0d6963f7d28e17f72",
                             "/Hollowpeak/Stonereach/900150983cd24fb0d6963f7d28e17f72/save"}) {
        struct stat st {};
        ASSERT_EQ(::stat((data + made).c_str(), &st), 0) << made;
        // Masking with 07777 drops the file-type bits but keeps the setuid, setgid and sticky
        // bits, so an extra special bit would also fail the check.
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
}

// An unset XDG variable and a relative one both fall back to .local/share and .local/state below
// the home folder; only absolute values replace the base.
TEST(UserFolders, BaseFoldersFallBackToTheHomeFolderWithoutAbsoluteXdgPaths) {
    ::unsetenv("XDG_DATA_HOME");
    ::setenv("XDG_STATE_HOME", "relative/state", 1);
    EXPECT_EQ(Utf8(GetUserDataBaseFolder()), DataBase());
    EXPECT_EQ(Utf8(GetLocalDataBaseFolder()), StateBase());

    ::setenv("XDG_DATA_HOME", (sr_test::TestDir() + "/data").c_str(), 1);
    ::setenv("XDG_STATE_HOME", (sr_test::TestDir() + "/state").c_str(), 1);
    EXPECT_EQ(Utf8(GetUserDataBaseFolder()), sr_test::TestDir() + "/data/Hollowpeak/Stonereach");
    EXPECT_EQ(Utf8(GetLocalDataBaseFolder()), sr_test::TestDir() + "/state/Hollowpeak/Stonereach");
}

TEST(BackupFolders, UseTheNameOnlyWhenItIsOneFolderNameComponent) {
    // The leaf's digits are these fields in year, month, day, hour, minute, second order, each
    // zero-padded to two digits except the four-digit year.
    const wxDateTime when(2, wxDateTime::Jan, 2024, 3, 4, 5); // local time
    struct Row {
        const char* name;
        wxString userName;
        const char* expectedLeaf; // below the user data base; empty: no folder
    };
    // Names that are empty, hold a slash, backslash, colon or NUL, or are exactly "." or ".." get
    // no folder. Other names with dots, such as "..." or "a.b", are accepted.
    const Row rows[] = {
        {"plain", "abc", "abc_backup_20240102030405/"},
        {"japanese", wxString::FromUTF8("山田"), "山田_backup_20240102030405/"},
        {"three dots", "...", "..._backup_20240102030405/"},
        {"dot inside", "a.b", "a.b_backup_20240102030405/"},
        {"empty", "", ""},
        {"slash", "a/b", ""},
        {"backslash", "a\\b", ""},
        {"colon", "c:", ""},
        {"one dot", ".", ""},
        {"two dots", "..", ""},
        {"parent path", "../x", ""},
        {"NUL", wxString("a\0b", 3), ""},
    };
    for (const Row& row : rows) {
        wxString path = "untouched";
        const bool expected = *row.expectedLeaf != '\0';
        EXPECT_EQ(GetUserBackupFolder(row.userName, when, path), expected) << row.name;
        EXPECT_EQ(Utf8(path), expected ? DataBase() + "/" + row.expectedLeaf : "untouched")
            << row.name;
    }
    // The anonymous folders have fixed names below the data base, and only the backup one ends in
    // a slash.
    EXPECT_EQ(Utf8(GetAnonymousFolder()), DataBase() + "/Anonymous");
    EXPECT_EQ(Utf8(GetAnonymousBackupFolder()), DataBase() + "/anonymous_backup/");
}

// The support bundle, made after a sign-in that the log saw: it holds the
// logs, the settings, the installation's listing and the store's value names,
// and nowhere the password, the session key or a value of the store. The
// archive is unpacked by Info-ZIP's unzip, not by the code under test.
#include "common/crypt/crypt.h"
#include "common/log/log_mask.h"
#include "common/registry_store.h"
#include "common/settings.h"
#include "common/status_log.h"
#include "common/worker/network_scope.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/signin/sign_in_flow.h"
#include "launcher/src/core/support/install_listing.h"
#include "launcher/src/core/support/support_bundle_command.h"
#include "launcher/src/core/user_folders.h"
#include "tests/launcher/flow_test_view.h"
#include "tests/support/test_env.h"

#include <cstdlib>
#include <filesystem>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

namespace {

namespace fs = std::filesystem;
using sr::endpoints::CallResult;

// Fixed sign-in values: none of them may turn up in any file of the unpacked bundle, and the user
// name only in masked form.
const char kEmail[] = "aoi.sora@example.com";
const char kUser[] = "Aoi";
const char kPassword[] = "secret-pw-4711";
const char kSessionKey[] = "9f86d081884c7d659a2feaa0c55ad015";
// 雪月花鳥 in CP932: the pass phrase of the remembered password.
const std::string kPasswordPassPhrase = "\x90\xe1\x8c\x8e\x89\xd4\x92\xb9";

// Returns the "<absent>" marker when the value is missing, so the ASSERT_NE below catches a
// sign-in that stored no LastSignIn.
std::string Stored(const char* name) {
    wxString value;
    return ReadRegValue(name, value) ? value.utf8_string() : "<absent>";
}

// Every file below `folder`, by path relative to it.
std::map<std::string, std::string> Unpacked(const std::string& folder) {
    // Maps each regular file's path, relative to the folder, to its content; directories are
    // skipped, so only files are compared.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files[entry.path().lexically_relative(folder).string()] =
                sr_test::ReadFile(entry.path().string());
        }
    }
    return files;
}

// Runs the command with its output captured; `said` is overwritten by every call.
int RunBundle(const std::vector<std::string>& arguments, std::string& said) {
    std::ostringstream out;
    const int code = RunSupportBundleCommand(arguments, out);
    said = out.str();
    return code;
}

class SupportBundleTest : public testing::Test {
protected:
    // Builds a minimal installation and switches into it; TearDown puts the working directory
    // back.
    void SetUp() override {
        m_cwd = fs::current_path();
        m_install = sr_test::TestDir() + "/install";
        sr_test::WriteFile(m_install + "/doc/cacert.pem", "ca");
        sr_test::WriteFile(m_install + "/updater.exe", "updater");
        // Three bytes, so the listing must show this file with size 3.
        sr_test::WriteFile(m_install + "/game/game.exe", "abc");
        fs::current_path(m_install);
    }
    void TearDown() override {
        fs::current_path(m_cwd);
        if (m_logChain) {
            delete m_logChain; // puts the previous target back
        }
    }
    // The launcher's default log, as the program installs it at start.
    void InstallLog() {
        // InstallStatusLogFile makes a new log target active; comparing the targets before and
        // after tells whether it did, and the assertion fails the test if it did not.
        wxLog* const before = wxLog::GetActiveTarget();
        sr::InstallStatusLogFile("launcher");
        m_logChain = wxLog::GetActiveTarget() != before ? wxLog::GetActiveTarget() : nullptr;
        ASSERT_NE(m_logChain, nullptr);
    }

    fs::path m_cwd;
    std::string m_install;
    wxLog* m_logChain = nullptr;
};

TEST_F(SupportBundleTest, HoldsLogsSettingsAndListingButNoSecret) {
    InstallLog();
    wxString encrypted;
    // The store holds only the encrypted text; `stored` below reads it back and adds it to the
    // values checked against the bundle.
    ASSERT_TRUE(CryptPBKDF1(kPassword, encrypted, kPasswordPassPhrase));
    WriteRegValue("Email", kEmail);
    WriteRegValue("Password", encrypted);
    WriteRegValue("UserName", kUser);
    WriteRegValue("LastSignInUser", kUser);
    {
        // A block of its own, so the network scope, view, pool and sign-in flow all end before the
        // bundle is made.
        sr::NetworkScope network;
        sr_test::ScriptedView view;
        GameStatusPool pool;
        LauncherServices services;
        services.timings.workerMinimumMs = 0;
        services.pool = &pool;
        services.signIn = [](const wxString&, const wxString&, const wxString&, const wxString&,
                             sr::endpoints::SignInReply& reply, const sr::CancelFlag&) {
            reply = {0, kSessionKey, kUser};
            return CallResult::kDone;
        };
        SignInFlow flow(view, services, "/inst/doc/cacert.pem", "Base");
        ASSERT_TRUE(flow.SignIn(true));
        ASSERT_EQ(flow.SessionKey(), kSessionKey);
        // A careless line, as a later change might write one: the mask is the
        // last line of defence.
        wxLogStatus("request of %s (%s): password=%s session_key=%s store key=%s", kEmail, kUser,
                    kPassword, kSessionKey, wxString::FromUTF8(MakeRegPassPhrase()));
        // Flushes the status line into the log file before the bundle copies that log.
        wxLog::FlushActive();
    }
    const std::string stored = Stored("Password");
    const std::string lastSignIn = Stored("LastSignIn");
    ASSERT_NE(lastSignIn, "<absent>");
    wxString userFolder;
    // The config.ini written into the signed-in user's folder must come out as settings/config.ini
    // with its SnapshotPath line.
    ASSERT_TRUE(GetLastUserFolder(userFolder));
    sr_test::WriteFile(userFolder.utf8_string() + "/config.ini",
                       "[GameConfig]\nSnapshotPath=" + sr_test::TestDir() + "/pictures\n");

    const std::string bundle = sr_test::TestDir() + "/out/bundle.zip";
    fs::create_directories(sr_test::TestDir() + "/out");
    std::string said;
    ASSERT_EQ(RunBundle({"--support-bundle", bundle}, said), 0) << said;
    // The count of 7 matches the seven names checked after unpacking.
    EXPECT_EQ(said, "Support bundle written to " + bundle + " (7 files).\n");
    struct stat st {};
    ASSERT_EQ(::stat(bundle.c_str(), &st), 0);
    // Owner read and write only: the archive holds the logs and settings.
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    const std::string unpacked = sr_test::TestDir() + "/unpacked";
    // The paths are wrapped in single quotes for the shell, so the test folder's path must hold no
    // single quote.
    ASSERT_EQ(std::system(("unzip -q '" + bundle + "' -d '" + unpacked + "'").c_str()), 0);
    const auto files = Unpacked(unpacked);
    for (const char* name :
         {"logs/launcher.log", "versions.txt", "system.txt", "settings/config.ini",
          "settings/program.txt", "store-value-names.txt", "installation.txt"}) {
        EXPECT_EQ(files.count(name), 1u) << name;
    }
    const std::string log = files.at("logs/launcher.log");
    // The sign-in line names the user and the email only masked: first letter and "***", with the
    // email's domain kept.
    EXPECT_NE(log.find("最終サインイン日(A***:a***@example.com):"), std::string::npos) << log;
    // The careless line keeps its masked user and email, while the password, the session key and
    // the store's pass phrase each become "[hidden]".
    EXPECT_NE(log.find("request of a***@example.com (A***): password=[hidden] "
                       "session_key=[hidden] store key=[hidden]\n"),
              std::string::npos)
        << log;
    // Only the value names, sorted and one per line; no value follows them.
    EXPECT_EQ(files.at("store-value-names.txt"),
              "Email\nLastSignIn\nLastSignInUser\nPassword\nUserName\n");
    EXPECT_NE(files.at("installation.txt").find("3 900150983cd24fb0d6963f7d28e17f72 game/game.exe"),
              std::string::npos)
        << files.at("installation.txt");
    EXPECT_NE(files.at("settings/config.ini").find("SnapshotPath="), std::string::npos);
    EXPECT_NE(files.at("versions.txt").find("installed game Version: "), std::string::npos);

    // Besides the fixed values, the encrypted password, the LastSignIn value and the store's pass
    // phrase, as read above, must appear in no file.
    const std::string secrets[] = {kPassword,  kSessionKey,        kEmail, "aoi.sora", stored,
                                   lastSignIn, MakeRegPassPhrase()};
    for (const auto& [name, text] : files) {
        for (const std::string& secret : secrets) {
            EXPECT_EQ(text.find(secret), std::string::npos) << secret << " in " << name;
        }
        // Checked on its own: the user name may appear only in its masked form.
        EXPECT_EQ(text.find(kUser), std::string::npos) << name;
    }
}

TEST_F(SupportBundleTest, RefusesAMissingFileNameAndReportsAFailedWrite) {
    std::string said;
    // A missing file name gives exit code 2 and the usage line.
    EXPECT_EQ(RunBundle({"--support-bundle"}, said), 2);
    EXPECT_EQ(said, "Usage: launcher --support-bundle FILE (the ZIP archive to write)\n");
    const std::string nowhere = sr_test::TestDir() + "/no/such/folder/bundle.zip";
    EXPECT_EQ(RunBundle({"--support-bundle", nowhere}, said), 1);
    // rfind at position 0 checks that the message starts with this prefix; the write fails with
    // exit code 1 and leaves no file.
    EXPECT_EQ(said.rfind("Support bundle not written to " + nowhere + ": ", 0), 0u) << said;
    EXPECT_FALSE(sr_test::FileExists(nowhere));
}

TEST(InstallListing, ListsSizesAndDigestsWithinItsBoundAndNeverFollowsALink) {
    const std::string folder = sr_test::TestDir() + "/inst";
    sr_test::WriteFile(folder + "/a.txt", "abc");
    sr_test::WriteFile(folder + "/b/c.bin", "");
    sr_test::WriteFile(folder + "/d.txt", "x");
    sr_test::WriteFile(sr_test::TestDir() + "/outside/secret.txt", "s");
    // A folder link inside the installation points outside it; the listing shows it as a link with
    // its target and never reads secret.txt.
    fs::create_directory_symlink(sr_test::TestDir() + "/outside", folder + "/b/link");

    // Entries are sorted by relative path, and each line gives the size, the digest and the path;
    // the empty file is listed with size 0.
    EXPECT_EQ(ListInstallation(folder), "3 900150983cd24fb0d6963f7d28e17f72 a.txt\n"
                                        "0 d41d8cd98f00b204e9800998ecf8427e b/c.bin\n"
                                        "link - b/link -> " +
                                            sr_test::TestDir() +
                                            "/outside\n"
                                            "1 9dd4e461268c8034f5c8564e155c67a6 d.txt\n");
    // With a bound of 2, the four entries (three files and the link) leave 4 - 2 = 2 counted as
    // not listed.
    EXPECT_EQ(ListInstallation(folder, 2), "3 900150983cd24fb0d6963f7d28e17f72 a.txt\n"
                                           "0 d41d8cd98f00b204e9800998ecf8427e b/c.bin\n"
                                           "(2 more files not listed)\n");
}

} // namespace

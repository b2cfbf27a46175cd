// Where STONEREACH_LOG points may be a place that others can write to: the
// log file is taken only when it is safely the user's own.
#include "common/log/log_mask.h"
#include "common/settings.h"
#include "common/status_log.h"
#include "platform/machine_identity.h"
#include "tests/support/test_env.h"

#include <functional>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>
#include <wx/log.h>

namespace {

// Fixture whose Install drives sr::InstallStatusLogFile through the process-wide Settings and the
// wxWidgets active log target, and records in m_installed whether a file log was put in place.
class StatusLogFile : public ::testing::Test {
protected:
    // Installs the file log for `path` and gives back what went to standard
    // error; then logs `record` and takes the chain down again.
    std::string Install(const std::string& path, const wxString& record = "probe") {
        // The path goes through the shared mutable Settings, so each call overwrites whatever
        // logPath an earlier call left there.
        sr::Settings::Mutable().logPath = path;
        // Whether a file was taken is read from the active log target, by comparing it before and
        // after the install.
        wxLog* const before = wxLog::GetActiveTarget();
        ::testing::internal::CaptureStderr();
        sr::InstallStatusLogFile("test");
        // Any refusal message must already be on standard error when the capture is read back.
        const std::string err = ::testing::internal::GetCapturedStderr();
        wxLog* const after = wxLog::GetActiveTarget();
        m_installed = after != before;
        // Allows levels up to Info, which takes in Status, so the record below is not filtered out
        // before it reaches the new target.
        wxLog::SetLogLevel(wxLOG_Info);
        // Passing the record as an argument to "%s" keeps any percent sign in it as plain text.
        wxLogStatus("%s", record);
        if (m_installed) {
            delete after; // the chain puts the previous target back
        }
        return err;
    }

    std::string Dir() const { return sr_test::TestDir(); }

    // True when the last Install left a different active target, meaning the file log was taken.
    bool m_installed = false;
};

// Permission bits of the path itself: lstat does not follow a symbolic link, and the mask keeps
// the setuid, setgid, sticky and rwx bits.
mode_t Mode(const std::string& path) {
    struct stat st {};
    EXPECT_EQ(::lstat(path.c_str(), &st), 0) << path;
    return st.st_mode & 07777;
}

TEST_F(StatusLogFile, RefusesAPathThatIsNotSafelyTheUsersOwn) {
    // Root can open any file, so the other-user row has to give a file away instead of counting on
    // /etc/passwd being closed to writing.
    const bool root = ::geteuid() == 0;
    struct Row {
        const char* name;
        std::function<std::string()> plant; // returns the path to use
        std::string reason;
    };
    const Row rows[] = {
        {"symbolic link",
         [&] {
             sr_test::WriteFile(Dir() + "/target", "mine\n");
             ::chmod((Dir() + "/target").c_str(), 0600);
             // The link points at a 0600 file of the user's, so the refusal is for the link
             // itself; the target's content is checked after the loop.
             EXPECT_EQ(::symlink((Dir() + "/target").c_str(), (Dir() + "/link").c_str()), 0);
             return Dir() + "/link";
         },
         "is a symbolic link"},
        {"pre-created 0666",
         [&] {
             sr_test::WriteFile(Dir() + "/open.log", "planted\n");
             ::chmod((Dir() + "/open.log").c_str(), 0666);
             return Dir() + "/open.log";
         },
         "is writable by group or others"},
        // As root, a file handed to another account; otherwise one of root's,
        // which can't even be opened for writing.
        {"another user's",
         [&] {
             if (!root) {
                 return std::string("/etc/passwd");
             }
             sr_test::WriteFile(Dir() + "/theirs.log", "theirs\n");
             ::chmod((Dir() + "/theirs.log").c_str(), 0600);
             sr_test::GiveToUnprivileged(Dir() + "/theirs.log");
             return Dir() + "/theirs.log";
         },
         root ? "belongs to another user" : "Permission denied"},
        {"a folder", [&] { return Dir(); }, "Is a directory"},
        {"missing folder", [&] { return Dir() + "/no/such.log"; }, "No such file or directory"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string path = row.plant();
        // Only an existing regular file has content to compare; Dir() is left out because it is a
        // folder.
        const bool file = path != Dir() && sr_test::FileExists(path);
        const std::string before = file ? sr_test::ReadFile(path) : std::string();
        // Each refusal is one stderr line naming the variable, the path and the reason, e.g. for
        // the missing folder: "STONEREACH_LOG <dir>/no/such.log: No such file or directory; no log
        // file".
        EXPECT_EQ(Install(path), "STONEREACH_LOG " + path + ": " + row.reason + "; no log file\n");
        EXPECT_FALSE(m_installed) << "the program runs on without the file";
        if (file) {
            EXPECT_EQ(sr_test::ReadFile(path), before) << "nothing was appended";
        }
    }
    EXPECT_EQ(sr_test::ReadFile(Dir() + "/target"), "mine\n") << "nothing through the link";
    // Refusing the planted 0666 file does not tighten its permissions.
    EXPECT_EQ(Mode(Dir() + "/open.log"), 0666u) << "a refused file is left as it was";
}

TEST_F(StatusLogFile, CreatesTheFileForItsOwnerAndWritesOneLinePerRecord) {
    const std::string path = Dir() + "/status.log";
    // The record embeds CR LF and ends in a newline; the file must get the inner ones escaped so
    // the record stays a single line.
    EXPECT_EQ(Install(path, "user eve\r\nforged line\n"), "");
    ASSERT_TRUE(m_installed);
    // A newly created log file is readable and writable by its owner only.
    EXPECT_EQ(Mode(path), 0600u);
    const std::string text = sr_test::ReadFile(path);
    // The only newline is the last character, so exactly one line was written.
    EXPECT_EQ(text.find('\n'), text.size() - 1) << text;
    EXPECT_EQ(text.find('\r'), std::string::npos) << text;
    EXPECT_NE(text.find(": user eve\\r\\nforged line\n"), std::string::npos) << text;

    // An existing file of the user's, not writable by others, is appended to.
    ::chmod(path.c_str(), 0644);
    // Mode 0644 is accepted, because only group or other write bits lead to a refusal, as the 0666
    // row shows.
    EXPECT_EQ(Install(path, "second"), "");
    EXPECT_TRUE(m_installed);
    const std::string both = sr_test::ReadFile(path);
    // The first line is still in front, so the file was appended to rather than truncated.
    EXPECT_EQ(both.substr(0, text.size()), text);
    EXPECT_NE(both.find(": second\n", text.size()), std::string::npos) << both;
}

TEST_F(StatusLogFile, ByDefaultLogsPrivatelyUnderTheStateFolderWithNamesMasked) {
    const std::string folder = sr_test::TestDir() + "/home/.local/state/Hollowpeak/Stonereach/logs";
    ASSERT_EQ(sr::StatusLogFolder(), folder) << "the test environment's XDG_STATE_HOME";
    // Registers a secret with the process-wide mask; it is expected to come out of the record as
    // [hidden].
    sr::ProcessLogMask().AddSecret("session-key-of-the-test");
    const std::string login = platform::LoginName().utf8_string();
    // An empty path selects the default file, named after the "test" argument of
    // InstallStatusLogFile: test.log in the state folder.
    EXPECT_EQ(Install("", "user " + login + " <eve@example.com> key session-key-of-the-test"), "");
    ASSERT_TRUE(m_installed);
    // The folder it creates is private as well, not only the file.
    EXPECT_EQ(Mode(folder), 0700u);
    EXPECT_EQ(Mode(folder + "/test.log"), 0600u);
    EXPECT_EQ(sr::StatusLogPath(), folder + "/test.log");
    const std::string text = sr_test::ReadFile(folder + "/test.log");
    // The login name is masked by sr::MaskedName, and the mail address keeps only the first
    // character of its local part.
    EXPECT_NE(text.find(": user " + sr::MaskedName(login) + " <e***@example.com> key [hidden]\n"),
              std::string::npos)
        << text;
}

} // namespace

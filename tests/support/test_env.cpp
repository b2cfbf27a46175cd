/*
 * Gives every test its own temporary root under /tmp, with HOME, the XDG folders and the service
 * folders pointing into it. A gtest listener creates the root when a test starts and deletes it
 * when the test ends. File helpers work on paths inside it, and RunWithoutRoot with
 * GiveToUnprivileged let a root-run test see permission checks by dropping to a fixed unprivileged
 * account in a forked child.
 */
#include "tests/support/test_env.h"

#include "common/platform_setup.h"
#include "common/settings.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <grp.h>
#include <gtest/gtest.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>
#include <wx/debug.h>
#include <wx/string.h>

namespace sr_test {
namespace {

// Set by OnTestStart and read by TestDir and GiveToUnprivileged; after a test ends it still names
// that test's removed folder.
std::string g_testDir;

class PerTestEnvironment : public testing::EmptyTestEventListener {
    void OnTestStart(const testing::TestInfo&) override {
        // mkdtemp replaces the trailing XXXXXX in place, so the template must be a writable array,
        // not a literal.
        char tmpl[] = "/tmp/srtest-XXXXXX";
        const char* dir = ::mkdtemp(tmpl);
        ASSERT_NE(dir, nullptr);
        g_testDir = dir;
        const std::string home = g_testDir + "/home";
        const std::string runtime = g_testDir + "/run";
        std::filesystem::create_directories(home + "/.config");
        std::filesystem::create_directories(home + "/.local/share");
        std::filesystem::create_directories(home + "/.local/state");
        std::filesystem::create_directories(runtime);
        // The runtime folder is limited to its owner, as an XDG runtime directory is expected to
        // be.
        std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
        ::setenv("HOME", home.c_str(), 1);
        ::setenv("XDG_CONFIG_HOME", (home + "/.config").c_str(), 1);
        ::setenv("XDG_DATA_HOME", (home + "/.local/share").c_str(), 1);
        ::setenv("XDG_STATE_HOME", (home + "/.local/state").c_str(), 1);
        ::setenv("XDG_CACHE_HOME", (home + "/.cache").c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        ::setenv("STONEREACH_REGISTRY_DIR", (g_testDir + "/registry").c_str(), 1);
        ::setenv("STONEREACH_RUNTIME_DIR", (runtime + "/stonereach").c_str(), 1);
        ::unsetenv("STONEREACH_SERVICE_HOST");
        ::unsetenv("STONEREACH_HTTP_PORT");
        ::unsetenv("STONEREACH_HTTPS_PORT");
        ::unsetenv("STONEREACH_LOG");
        // Reloading comes only after every variable is set, so the settings are read from this
        // test's folders.
        sr::Settings::Reload();
        sr::ConfigurePlatform(sr::Settings::Get());
    }

    void OnTestEnd(const testing::TestInfo& info) override {
        const char* keep = std::getenv("SR_KEEP_TEST_DIRS");
        if (keep && *keep) {
            std::printf("test folder of %s: %s\n", info.name(), g_testDir.c_str());
            return;
        }
        // Removal errors are ignored, so a failed cleanup neither fails nor aborts the run.
        std::error_code ignored;
        std::filesystem::remove_all(g_testDir, ignored);
    }
};

} // namespace

const std::string& TestDir() {
    return g_testDir;
}

void WriteFile(const std::string& path, const std::string& contents) {
    const std::filesystem::path p(path);
    if (p.has_parent_path()) {
        std::filesystem::create_directories(p.parent_path());
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(contents.data(), static_cast<std::streamsize>(contents.size()));
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream data;
    data << in.rdbuf();
    return data.str();
}

std::map<std::string, std::string> FileTree(const std::string& folder) {
    namespace fs = std::filesystem;
    std::map<std::string, std::string> tree;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            // Keys are relative paths, so trees rooted in different places compare equal when
            // their contents match.
            tree[fs::relative(entry.path(), folder).string()] = ReadFile(entry.path().string());
        }
    }
    return tree;
}

bool FileExists(const std::string& path) {
    return std::filesystem::exists(path);
}

std::string BinaryDir() {
    return std::filesystem::canonical("/proc/self/exe").parent_path().string();
}

namespace {
constexpr uid_t kNobody = 65534;
} // namespace

bool RunWithoutRoot(const std::function<bool()>& body) {
    if (::geteuid() != 0) {
        return body();
    }
    // Empties every stdio buffer before forking, so the child starts with nothing pending.
    std::fflush(nullptr);
    const pid_t pid = ::fork();
    if (pid == 0) {
        // Groups are dropped first and the uid last, because once setuid succeeds the process may
        // no longer change its groups or gid. Exit code 2 marks a failed drop, which the parent
        // counts as failure just like a false body.
        if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) {
            ::_exit(2);
        }
        ::_exit(body() ? 0 : 1);
    }
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid) {
        return false;
    }
    // Only a normal exit with status 0, meaning body returned true, counts as success; death by a
    // signal gives false.
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void GiveToUnprivileged(const std::string& path) {
    if (::geteuid() != 0) {
        return;
    }
    // The test folder is private (0700); let the account pass through it.
    ::chmod(g_testDir.c_str(), 0711);
    ::chown(path.c_str(), kNobody, kNobody);
    // lchown changes symbolic links themselves, not what they point to.
    if (std::filesystem::is_directory(path)) {
        for (const auto& entry : std::filesystem::recursive_directory_iterator(path)) {
            ::lchown(entry.path().c_str(), kNobody, kNobody);
        }
    }
}

void InstallTestEnvironment() {
    // A toolkit assertion is a fault of the code under test: fail the test.
    wxSetAssertHandler([](const wxString& file, int line, const wxString& func,
                          const wxString& cond, const wxString& msg) {
        ADD_FAILURE_AT(file.utf8_str().data(), line)
            << "toolkit assertion in " << func.utf8_str().data() << ": " << cond.utf8_str().data()
            << " " << msg.utf8_str().data();
    });
    // gtest takes ownership of the appended listener.
    testing::UnitTest::GetInstance()->listeners().Append(new PerTestEnvironment);
}

} // namespace sr_test

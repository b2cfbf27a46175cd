/*
 * Runs the reference service binary for the end-to-end tests. Admin subcommands run to completion
 * against one data folder, and then "serve" runs as a child process on ports the system picks. The
 * served process writes its listening line to a ready file and its stderr to a request log, which
 * RequestLog and RequestCount read back. Accounts, executables and patches are added through Admin
 * before Serve starts the service.
 */
#include "tests/e2e/ref_service_process.h"

#include "tests/e2e/deadline.h"
#include "tests/support/test_env.h"

#include <regex>
#include <sstream>

namespace sr_e2e {
namespace {

const char kRefService[] = SR_BINARY_DIR "/tools/refservice/refservice";

} // namespace

// The request log and ready file are named from the data folder's path and sit beside it, not
// inside it.
RefServiceProcess::RefServiceProcess(std::string dataDir)
    : m_dataDir(std::move(dataDir)), m_logPath(m_dataDir + ".requests.log"),
      m_readyPath(m_dataDir + ".ready") {}

testing::AssertionResult RefServiceProcess::Admin(const std::string& what,
                                                  std::vector<std::string> args,
                                                  const std::string& input) {
    // Arguments become binary, subcommand, "--data <dir>", then the subcommand's options; {"init"}
    // turns into {refservice, "init", "--data", dir}. Inserting at begin()+2 needs at least the
    // subcommand in args.
    args.insert(args.begin(), kRefService);
    args.insert(args.begin() + 2, {"--data", m_dataDir});
    const ProgramResult result = RunProgram(args, input);
    if (result.exitCode != 0) {
        return testing::AssertionFailure() << "refservice " << what << " failed (exit "
                                           << result.exitCode << "): " << result.err;
    }
    return testing::AssertionSuccess();
}

testing::AssertionResult RefServiceProcess::Init() {
    return Admin("init", {"init"});
}

testing::AssertionResult RefServiceProcess::AddAccount(const std::string& email,
                                                       const std::string& user,
                                                       const std::string& password) {
    // The password goes in on stdin, ended by a newline, not on the command line.
    return Admin("add-account",
                 {"add-account", "--email", email, "--user", user, "--password-stdin"},
                 password + "\n");
}

testing::AssertionResult RefServiceProcess::AddExecutable(const std::string& file,
                                                          const std::string& version) {
    return Admin("add-executable", {"add-executable", "--file", file, "--version", version});
}

testing::AssertionResult RefServiceProcess::AddPatch(const std::string& fromMd5,
                                                     const std::string& file,
                                                     const std::string& version) {
    return Admin("add-patch",
                 {"add-patch", "--from-md5", fromMd5, "--file", file, "--version", version});
}

testing::AssertionResult RefServiceProcess::Serve() {
    ChildProcess::Options options;
    options.stdoutPath = m_readyPath;
    options.stderrPath = m_logPath;
    // Port 0 for both lets the system choose free ports; the ones chosen are learned from the
    // ready line.
    if (!m_process.Start(
            {kRefService, "serve", "--data", m_dataDir, "--http-port", "0", "--https-port", "0"},
            options)) {
        return testing::AssertionFailure() << "refservice serve could not be started";
    }
    // "listening: http://127.0.0.1:P https://127.0.0.1:Q"
    const std::regex listening(R"(listening: http://\S+:(\d+) https://\S+:(\d+))");
    std::smatch ports;
    std::string ready;
    // The wait also ends early if the process exits; ports then stays empty and the failure
    // reports whatever was written.
    const bool up = WaitUntil(std::chrono::seconds(10), [&] {
        ready = sr_test::ReadFile(m_readyPath);
        return std::regex_search(ready, ports, listening) || m_process.HasEnded();
    });
    if (!up || ports.empty()) {
        return testing::AssertionFailure()
               << "refservice serve did not report its ports within 10 s; it wrote: " << ready
               << "\nand on stderr: " << RequestLog();
    }
    // Capture 1 is the http port, capture 2 the https port.
    m_httpPort = std::stoi(ports[1]);
    m_httpsPort = std::stoi(ports[2]);
    return testing::AssertionSuccess();
}

std::string RefServiceProcess::RequestLog() const {
    return sr_test::ReadFile(m_logPath);
}

int RefServiceProcess::RequestCount(const std::string& methodAndPath) const {
    // Lines are "<scheme> <method> <path> <status>".
    std::istringstream lines(RequestLog());
    int count = 0;
    for (std::string line; std::getline(lines, line);) {
        // Skipping the first field ignores the scheme. The trailing space makes the path match
        // whole: "GET /a" counts "https GET /a 200" but not "https GET /ab 200".
        const size_t space = line.find(' ');
        if (space != std::string::npos &&
            line.compare(space + 1, methodAndPath.size() + 1, methodAndPath + " ") == 0) {
            ++count;
        }
    }
    return count;
}

std::string Md5OfFile(const std::string& path) {
    const ProgramResult result = RunProgram({"md5sum", "--", path});
    // md5sum prints the 32 hex digits of the digest before the file name; an empty result means it
    // failed.
    if (result.exitCode != 0 || result.out.size() < 32) {
        return std::string();
    }
    return result.out.substr(0, 32);
}

} // namespace sr_e2e

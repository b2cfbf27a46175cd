// The reference web service as a real process for the end-to-end tests: its
// own data folder (store and throw-away CA) below the test's folder, accounts
// and executables registered through its command line, and both servers on
// ephemeral ports of 127.0.0.1. What it logs on stderr (one line per request:
// scheme, method, path, status) is kept in a file that the tests read.
#pragma once

#include "tests/e2e/child_process.h"

#include <gtest/gtest.h>
#include <string>

namespace sr_e2e {

class RefServiceProcess {
public:
    // Nothing happens before Init(); the folder must not exist yet.
    explicit RefServiceProcess(std::string dataDir);

    // The administration commands; a failure carries the command's own words.
    testing::AssertionResult Init();
    testing::AssertionResult AddAccount(const std::string& email, const std::string& user,
                                        const std::string& password);
    // Registers the executable at `file` as known and current.
    testing::AssertionResult AddExecutable(const std::string& file, const std::string& version);
    // Answers the version check of `fromMd5` with the patch at `file`.
    testing::AssertionResult AddPatch(const std::string& fromMd5, const std::string& file,
                                      const std::string& version);

    // Starts the servers and waits (up to 10 s) until they listen.
    testing::AssertionResult Serve();
    void Stop() { m_process.Stop(); }

    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }
    // The CA that signed the server's certificate: the clients' CA bundle.
    std::string CaPath() const { return m_dataDir + "/certs/ca.pem"; }

    // Everything the servers logged so far.
    std::string RequestLog() const;
    // How many logged requests had this method and path, e.g.
    // "GET /products/27/patches/next.mpac" (the query is never logged).
    int RequestCount(const std::string& methodAndPath) const;

private:
    testing::AssertionResult Admin(const std::string& what, std::vector<std::string> args,
                                   const std::string& input = "");

    std::string m_dataDir;
    std::string m_logPath;
    std::string m_readyPath;
    ChildProcess m_process;
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

// The MD5 of a file as 32 lower-case hex digits, computed by coreutils'
// md5sum (not by the code under test); empty on failure.
std::string Md5OfFile(const std::string& path);

} // namespace sr_e2e

// A reference service per test: a fresh data folder (its own CA), the store,
// and both servers on ephemeral ports of 127.0.0.1, with a clock the test
// moves by hand. Clients are cpp-httplib's and, where the wire form matters,
// a raw socket.
#pragma once

#include "common/msgpack/mp_reader.h"
#include "tools/refservice/endpoints.h"
#include "tools/refservice/ref_server.h"
#include "tools/refservice/service_store.h"

#include <atomic>
#include <cstdint>
#include <gtest/gtest.h>
#include <httplib.h>
#include <memory>
#include <string>
#include <vector>

namespace refservice_test {

// デモユーザー in CP932, as the clients read it.
extern const char kDemoUserCp932[];
// The same, percent-encoded as the clients put it in a query.
extern const char kDemoUserQuery[];

// One reply body, read as a MessagePack map.
class ReplyMap {
public:
    explicit ReplyMap(const std::string& body);
    bool IsMap() const { return m_isMap; }
    bool Has(const std::string& key) const;
    // INT64_MIN when absent or not an integer.
    std::int64_t Int(const std::string& key) const;
    // "<absent>" when absent or not a raw.
    std::string Raw(const std::string& key) const;
    sr::mp::Value Find(const std::string& key) const;

private:
    sr::mp::Document m_doc;
    bool m_isMap = false;
};

struct SignInReply {
    int status = 0;
    std::int64_t returnCode = -99;
    std::string sessionKey;
    std::string userName;
    std::string setCookie;
};

class ServiceFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Stops the servers and closes the store, then opens and starts again,
    // as a restart of the process would.
    void Restart();

    // Runs a refservice command line with `stdinText` as standard input;
    // the data folder option is added. Returns the exit status.
    int Run(const std::string& command, std::vector<std::string> options,
            const std::string& stdinText = "", std::string* errText = nullptr);
    void AddAccount(const std::string& email, const std::string& user, const std::string& password);

    SignInReply SignIn(const std::string& email, const std::string& password);
    httplib::Client Plain() const;
    std::string ListPath(const std::string& product, const std::string& key,
                         const std::string& user) const;
    std::string DownloadPath(const std::string& product, const std::string& key,
                             const std::string& user) const;

    std::string m_dir;
    std::string m_caPath;
    std::shared_ptr<std::atomic<std::int64_t>> m_now =
        std::make_shared<std::atomic<std::int64_t>>(1700000000);
    refservice::ServiceStore m_store;
    std::unique_ptr<refservice::Endpoints> m_endpoints;
    std::unique_ptr<refservice::RefServer> m_server;

private:
    void Start();
};

// Packs a map of raws the way the clients build their requests.
std::string PackRequest(const std::vector<std::pair<std::string, std::string>>& entries);

// Sends `request` as it is over a fresh connection to 127.0.0.1:`port` and
// returns everything the server wrote until it closed the connection.
std::string RawHttp(int port, const std::string& request);
// The body of a raw HTTP reply (after the blank line).
std::string BodyOf(const std::string& reply);

} // namespace refservice_test

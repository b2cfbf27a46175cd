/*
 * Builds a reference service per test. SetUp initialises a data folder under the test root, then
 * Start opens the store and starts the servers from that folder's paths, with an endpoint clock
 * that reads the shared m_now counter. TearDown releases the server, then the endpoints, then
 * closes the store, and Restart goes through TearDown and Start again. Helpers sign in over
 * verified TLS, build request paths, run command lines in-process and send raw HTTP where the
 * exact wire form matters.
 */
#include "tests/tools/refservice_fixture.h"

#include "common/msgpack/mp_writer.h"
#include "tests/support/test_env.h"
#include "tools/refservice/commands.h"
#include "tools/refservice/data_folder.h"

#include <arpa/inet.h>
#include <climits>
#include <netinet/in.h>
#include <sstream>
#include <sys/socket.h>
#include <unistd.h>

namespace refservice_test {

const char kDemoUserCp932[] = "\x83\x66\x83\x82\x83\x86\x81\x5b\x83\x55\x81\x5b";
const char kDemoUserQuery[] = "%83%66%83%82%83%86%81%5B%83%55%81%5B";

ReplyMap::ReplyMap(const std::string& body) {
    // A body that fails to parse, or whose root is not a map, leaves IsMap false.
    m_isMap = m_doc.Parse(body) && m_doc.Root().IsMap();
}

sr::mp::Value ReplyMap::Find(const std::string& key) const {
    return m_doc.Root().Find(key);
}

bool ReplyMap::Has(const std::string& key) const {
    return static_cast<bool>(Find(key));
}

std::int64_t ReplyMap::Int(const std::string& key) const {
    // An absent key and a value that is not an integer both give INT64_MIN, so this call alone
    // cannot tell them apart.
    return Find(key).Int64().value_or(INT64_MIN);
}

std::string ReplyMap::Raw(const std::string& key) const {
    return Find(key).Raw().value_or("<absent>");
}

void ServiceFixture::SetUp() {
    m_dir = sr_test::TestDir() + "/service";
    std::string error;
    const refservice::DataFolder folder(m_dir);
    // A fatal failure here returns from SetUp; gtest then skips the test body but still calls
    // TearDown.
    ASSERT_TRUE(folder.Init({}, error)) << error;
    m_caPath = folder.CaPath();
    Start();
}

void ServiceFixture::TearDown() {
    // The server is built on the endpoints and the endpoints on the store, so each goes before
    // what it was built on.
    m_server.reset();
    m_endpoints.reset();
    m_store.Close();
}

void ServiceFixture::Start() {
    const refservice::DataFolder folder(m_dir);
    std::string error;
    ASSERT_TRUE(m_store.Open(folder.StorePath(), &error)) << error;
    refservice::EndpointOptions options;
    options.sessionSeconds = 3600;
    options.patchFolder = folder.PatchFolder();
    // The shared pointer is captured by value, so the clock keeps the counter alive and sees every
    // change the test makes through m_now, also after Restart.
    options.clock = [now = m_now] { return now->load(); };
    m_endpoints = std::make_unique<refservice::Endpoints>(m_store, options);
    m_server = std::make_unique<refservice::RefServer>(*m_endpoints);
    refservice::ServerOptions serverOptions;
    serverOptions.certPath = folder.ServerCertPath();
    serverOptions.keyPath = folder.ServerKeyPath();
    ASSERT_TRUE(m_server->Start(serverOptions, &error)) << error;
}

void ServiceFixture::Restart() {
    TearDown();
    Start();
}

int ServiceFixture::Run(const std::string& command, std::vector<std::string> options,
                        const std::string& stdinText, std::string* errText) {
    // The data folder comes before the caller's options: "add-account" with {"--email", e} becomes
    // refservice add-account --data <dir> --email e.
    std::vector<std::string> args = {"refservice", command, "--data", m_dir};
    args.insert(args.end(), options.begin(), options.end());
    std::istringstream in(stdinText);
    std::ostringstream out;
    std::ostringstream err;
    const int status = refservice::RunCommand(args, in, out, err);
    if (errText) {
        *errText = err.str();
    }
    return status;
}

void ServiceFixture::AddAccount(const std::string& email, const std::string& user,
                                const std::string& password) {
    std::string err;
    // The password travels on standard input with a trailing newline, as --password-stdin reads
    // it.
    ASSERT_EQ(0, Run("add-account", {"--email", email, "--user", user, "--password-stdin"},
                     password + "\n", &err))
        << err;
}

SignInReply ServiceFixture::SignIn(const std::string& email, const std::string& password) {
    // Certificate verification against the data folder's CA is switched on, so a certificate that
    // fails that check makes the request fail.
    httplib::SSLClient client("localhost", m_server->HttpsPort());
    client.set_ca_cert_path(m_caPath.c_str());
    client.enable_server_certificate_verification(true);
    const std::string form =
        PackRequest({{"machine_name", "PC-01"}, {"name", email}, {"password", password}});
    const auto res = client.Post("/products/27/sign_in.mpac",
                                 httplib::MultipartFormDataItems{{"data", form, "", ""}});
    SignInReply reply;
    // Without any response, status stays 0 and returnCode -99, which sets a transport failure
    // apart from any HTTP reply.
    if (!res) {
        return reply;
    }
    reply.status = res->status;
    reply.setCookie = res->get_header_value("Set-Cookie");
    const ReplyMap map(res->body);
    reply.returnCode = map.Int("return_code");
    reply.sessionKey = map.Raw("session_key");
    reply.userName = map.Raw("user_name");
    return reply;
}

httplib::Client ServiceFixture::Plain() const {
    return httplib::Client("127.0.0.1", m_server->HttpPort());
}

std::string ServiceFixture::ListPath(const std::string& product, const std::string& key,
                                     const std::string& user) const {
    return "/products/" + product + "/save_data.mpac?session_key=" + key + "&user_id=" + user;
}

std::string ServiceFixture::DownloadPath(const std::string& product, const std::string& key,
                                         const std::string& user) const {
    return "/products/" + product + "/save_data/1/download.mpac?session_key=" + key +
           "&user_id=" + user;
}

std::string PackRequest(const std::vector<std::pair<std::string, std::string>>& entries) {
    sr::mp::RawMap map(entries.begin(), entries.end());
    return sr::mp::PackRawMap(map);
}

std::string RawHttp(int port, const std::string& request) {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0) {
        return std::string();
    }
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_port = htons(static_cast<std::uint16_t>(port));
    // htons and htonl put the port and the loopback address in network byte order.
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string reply;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0) {
        std::size_t sent = 0;
        while (sent < request.size()) {
            const ssize_t n = send(fd, request.data() + sent, request.size() - sent, MSG_NOSIGNAL);
            if (n <= 0) {
                break; // the server may refuse before reading everything
            }
            sent += static_cast<std::size_t>(n);
        }
        char buffer[4096];
        ssize_t n = 0;
        // Reads until the server closes the connection or recv fails, so this blocks for as long
        // as the server keeps the connection open.
        while ((n = recv(fd, buffer, sizeof buffer, 0)) > 0) {
            reply.append(buffer, static_cast<std::size_t>(n));
        }
    }
    close(fd);
    return reply;
}

std::string BodyOf(const std::string& reply) {
    const std::size_t end = reply.find("\r\n\r\n");
    // Example: "HTTP/1.1 200 OK\r\n\r\nabc" gives "abc"; a reply without a blank line gives an
    // empty string.
    return end == std::string::npos ? std::string() : reply.substr(end + 4);
}

} // namespace refservice_test

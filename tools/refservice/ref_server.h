// The running service: one plain HTTP server (version check, save data, notice
// page, patch files) and one HTTPS server (sign-in only), each listening on a
// thread of its own, both answering through the same Endpoints.
#pragma once

#include "tools/refservice/endpoints.h"

#include <atomic>
#include <memory>
#include <string>
#include <thread>

namespace httplib {
struct Request;
class Server;
class SSLServer;
} // namespace httplib

namespace refservice {

// Requests as a whole may be a little larger than the largest save package
// (the upload map wraps it); anything bigger is refused with 413 unread.
constexpr std::size_t kMaxRequestBytes = kMaxSavePackageBytes + (1u << 20);

struct ServerOptions {
    std::string host = "127.0.0.1";
    int httpPort = 0; // 0: any free port (see HttpPort())
    int httpsPort = 0;
    std::string certPath; // PEM server certificate and key for HTTPS
    std::string keyPath;
    bool logRequests = false; // one line per request on stderr, never the query
    // Paces every patch file to this many bytes per second (0: as fast as the
    // connection takes them), so that a test can act while a download runs.
    long long patchBytesPerSecond = 0;
    // Holds every version check's answer back this long, so that a test can
    // act while the request is under way.
    long long versionDelayMs = 0;
    // Above 0: the first transfer of a patch file that starts at its first
    // byte ends the connection once this share of the file has gone out, so
    // that a test sees a download cut and resumed. Once per service run.
    int cutPatchAtPercent = 0;
};

class RefServer {
public:
    explicit RefServer(Endpoints& endpoints);
    ~RefServer();
    RefServer(const RefServer&) = delete;
    RefServer& operator=(const RefServer&) = delete;

    // Binds both ports and starts serving. Once it returns true, connections
    // are accepted. False and a reason when a port is taken or the
    // certificate can't be loaded; nothing is left running then.
    bool Start(const ServerOptions& options, std::string* error);
    // Stops both servers and waits for their threads. Safe to call twice.
    void Stop();

    int HttpPort() const { return m_httpPort; }
    int HttpsPort() const { return m_httpsPort; }

private:
    void RoutePlain(httplib::Server& server);
    void RouteSecure(httplib::Server& server);
    void Common(httplib::Server& server, bool secure);
    // Binds `port` (0: any free one), starts the server's loop on `thread` and
    // returns the bound port, or -1.
    int Listen(httplib::Server& server, int port, std::thread& thread);
    std::string FileBaseUrl(const std::string& hostHeader) const;
    // Where the transfer of the patch file at `path` is cut (0: not at all).
    std::size_t CutAt(const httplib::Request& req, const std::string& path);

    Endpoints& m_endpoints;
    ServerOptions m_options;
    std::unique_ptr<httplib::Server> m_http;
    std::unique_ptr<httplib::SSLServer> m_https;
    std::thread m_httpThread;
    std::thread m_httpsThread;
    std::shared_ptr<std::atomic<bool>> m_patchCut; // the one cut has happened
    int m_httpPort = 0;
    int m_httpsPort = 0;
};

} // namespace refservice

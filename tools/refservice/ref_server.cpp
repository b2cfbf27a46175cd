#include "tools/refservice/ref_server.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <httplib.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>

namespace refservice {
namespace {

void Send(httplib::Response& res, const Reply& reply) {
    res.status = reply.status;
    if (!reply.setCookie.empty()) {
        res.set_header("Set-Cookie", reply.setCookie);
    }
    res.set_content(reply.body, reply.contentType.c_str());
}

// The query text exactly as the client wrote it; httplib's own parse turns
// "+" into a space, which a user name may hold.
std::string RawQuery(const httplib::Request& req) {
    const std::size_t mark = req.target.find('?');
    return mark == std::string::npos ? std::string() : req.target.substr(mark + 1);
}

// A Host header goes into the patch address that the updater splits at
// commas, so only the characters of a host name, an address and a port pass.
bool IsPlainHost(const std::string& host) {
    if (host.empty() || host.size() > 255) {
        return false;
    }
    for (char c : host) {
        const bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                        (c >= '0' && c <= '9') || c == '.' || c == '-' || c == ':' || c == '[' ||
                        c == ']';
        if (!ok) {
            return false;
        }
    }
    return true;
}

// Streams a stored patch file with its length announced, so that the updater
// can tell a complete download from a cut one. With `bytesPerSecond` above 0
// the body trickles: a tenth of a second's worth at a time, each part no
// earlier than the rate allows since the first byte. A "Range" from a byte
// on is answered by httplib (206 with "Content-Range"): the provider is then
// asked from the range's first byte on, and the pace counts from there. With
// `cutAt` above 0 the connection ends at that byte of the file. A range that
// starts at or beyond the file's end is refused with 416 and the file's size,
// as nginx refuses it.
bool SendFile(const httplib::Request& req, httplib::Response& res, const std::string& path,
              long long bytesPerSecond, std::size_t cutAt) {
    struct stat info {};
    if (stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return false;
    }
    if (!req.ranges.empty() && req.ranges[0].first >= info.st_size) {
        const_cast<httplib::Request&>(req).ranges.clear(); // nothing of the file goes
        res.status = 416;
        res.set_header("Content-Range", "bytes */" + std::to_string(info.st_size));
        return true;
    }
    auto file = std::make_shared<std::ifstream>(path, std::ios::binary);
    if (!*file) {
        return false;
    }
    const auto start = std::chrono::steady_clock::now();
    auto first = std::make_shared<long long>(-1); // the first offset asked for
    res.set_content_provider(
        static_cast<std::size_t>(info.st_size), "application/octet-stream",
        [file, bytesPerSecond, start, cutAt, first](std::size_t offset, std::size_t length,
                                                    httplib::DataSink& sink) {
            if (*first < 0) {
                *first = static_cast<long long>(offset);
            }
            char buffer[16384];
            std::size_t want = length < sizeof buffer ? length : sizeof buffer;
            if (cutAt > 0) {
                if (offset >= cutAt) {
                    return false; // the connection drops here
                }
                want = std::min(want, cutAt - offset);
            }
            if (bytesPerSecond > 0) {
                const auto tenth = static_cast<std::size_t>(bytesPerSecond / 10);
                want = std::min(want, std::max<std::size_t>(tenth, 1));
                std::this_thread::sleep_until(
                    start + std::chrono::microseconds((static_cast<long long>(offset) - *first) *
                                                      1000000 / bytesPerSecond));
                if (!sink.is_writable()) {
                    return false; // the client has gone meanwhile
                }
            }
            file->clear();
            file->seekg(static_cast<std::streamoff>(offset));
            file->read(buffer, static_cast<std::streamsize>(want));
            const std::streamsize got = file->gcount();
            if (got <= 0) {
                return false; // the file shrank under us: end the connection
            }
            return sink.write(buffer, static_cast<std::size_t>(got));
        });
    return true;
}

} // namespace

RefServer::RefServer(Endpoints& endpoints)
    : m_endpoints(endpoints), m_patchCut(std::make_shared<std::atomic<bool>>(false)) {}

RefServer::~RefServer() {
    Stop();
}

std::string RefServer::FileBaseUrl(const std::string& hostHeader) const {
    if (IsPlainHost(hostHeader)) {
        return "http://" + hostHeader;
    }
    return "http://" + m_options.host + ":" + std::to_string(m_httpPort);
}

void RefServer::Common(httplib::Server& server, bool secure) {
    server.set_payload_max_length(kMaxRequestBytes);
    // httplib's default sets SO_REUSEPORT, which would let a second service
    // bind the same port and share its requests. Reusing an address left in
    // TIME_WAIT is all a restart needs.
    server.set_socket_options([](int sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    // Every refusal carries a readable reason, including httplib's own
    // (404 for an unknown path, 413 for an oversized body, 400 for bad framing).
    server.set_error_handler(
        httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
            if (!res.body.empty()) {
                return httplib::Server::HandlerResponse::Unhandled;
            }
            const std::string why = res.status == 404   ? "no such endpoint"
                                    : res.status == 413 ? "the request body is too large"
                                                        : "the request can't be read";
            Send(res, BadRequest(res.status, why));
            return httplib::Server::HandlerResponse::Handled;
        }));
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
            Send(res, BadRequest(500, "internal error"));
        });
    if (m_options.logRequests) {
        server.set_logger([secure](const httplib::Request& req, const httplib::Response& res) {
            // The path only: queries carry session keys.
            // A resumed download shows the range it asked for.
            const std::string range = req.get_header_value("Range");
            std::fprintf(stderr, "%s %s %s %d%s%s\n", secure ? "https" : "http", req.method.c_str(),
                         req.path.c_str(), res.status, range.empty() ? "" : " range ",
                         range.substr(0, 60).c_str());
        });
    }
}

std::size_t RefServer::CutAt(const httplib::Request& req, const std::string& path) {
    struct stat info {};
    if (m_options.cutPatchAtPercent <= 0 || !req.ranges.empty() || stat(path.c_str(), &info) != 0 ||
        m_patchCut->exchange(true)) {
        return 0;
    }
    return std::max<std::size_t>(1, static_cast<std::size_t>(info.st_size) *
                                        static_cast<std::size_t>(m_options.cutPatchAtPercent) /
                                        100);
}

void RefServer::RoutePlain(httplib::Server& server) {
    Common(server, false);
    server.Get(R"(/products/27/patches/next\.mpac)", [this](const httplib::Request& req,
                                                            httplib::Response& res) {
        if (m_options.versionDelayMs > 0) {
            std::this_thread::sleep_for(std::chrono::milliseconds(m_options.versionDelayMs));
        }
        Send(res, m_endpoints.NextPatch(RawQuery(req), FileBaseUrl(req.get_header_value("Host"))));
    });
    server.Get(R"(/products/(\d{1,9})/save_data\.mpac)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   Send(res, m_endpoints.ListSaves(req.matches[1], RawQuery(req)));
               });
    server.Get(R"(/products/(\d{1,9})/save_data/(\d{1,9})/download\.mpac)",
               [this](const httplib::Request& req, httplib::Response& res) {
                   const std::int64_t slot = std::stoll(req.matches[2]); // at most 9 digits
                   Send(res, m_endpoints.Download(req.matches[1], slot, RawQuery(req)));
               });
    server.Post(R"(/products/(\d{1,9})/save_data/upload\.mpac)",
                [this](const httplib::Request& req, httplib::Response& res) {
                    Send(res, m_endpoints.Upload(req.matches[1], req.body));
                });
    server.Get("/products/27/notice", [this](const httplib::Request&, httplib::Response& res) {
        Send(res, m_endpoints.Notice());
    });
    server.Get(R"(/patches/([0-9a-f]{32})/([A-Za-z0-9_][A-Za-z0-9._-]{0,127}))",
               [this](const httplib::Request& req, httplib::Response& res) {
                   std::string path;
                   if (!m_endpoints.PatchFile(req.matches[1], req.matches[2], path) ||
                       !SendFile(req, res, path, m_options.patchBytesPerSecond, CutAt(req, path))) {
                       Send(res, BadRequest(404, "no such patch file"));
                   }
               });
    // A password must never travel in the clear, so the sign-in has no
    // plain-text twin.
    server.Post("/products/27/sign_in.mpac", [](const httplib::Request&, httplib::Response& res) {
        Send(res, BadRequest(403, "sign in over HTTPS"));
    });
}

void RefServer::RouteSecure(httplib::Server& server) {
    Common(server, true);
    server.Post("/products/27/sign_in.mpac",
                [this](const httplib::Request& req, httplib::Response& res) {
                    if (!req.is_multipart_form_data() || !req.has_file("data")) {
                        Send(res, BadRequest(400, "the sign-in expects a multipart form with the "
                                                  "field \"data\""));
                        return;
                    }
                    Send(res, m_endpoints.SignIn(req.get_file_value("data").content));
                });
}

bool RefServer::Start(const ServerOptions& options, std::string* error) {
    Stop();
    m_options = options;
    auto fail = [&](const std::string& why) {
        Stop();
        if (error) {
            *error = why;
        }
        return false;
    };
    m_http = std::make_unique<httplib::Server>();
    m_https =
        std::make_unique<httplib::SSLServer>(options.certPath.c_str(), options.keyPath.c_str());
    if (!m_https->is_valid()) {
        return fail("cannot load the server certificate " + options.certPath + " and key " +
                    options.keyPath);
    }
    RoutePlain(*m_http);
    RouteSecure(*m_https);

    m_httpPort = Listen(*m_http, options.httpPort, m_httpThread);
    if (m_httpPort <= 0) {
        return fail("cannot listen on " + options.host + " port " +
                    std::to_string(options.httpPort) + " (HTTP)");
    }
    m_httpsPort = Listen(*m_https, options.httpsPort, m_httpsThread);
    if (m_httpsPort <= 0) {
        return fail("cannot listen on " + options.host + " port " +
                    std::to_string(options.httpsPort) + " (HTTPS)");
    }
    return true;
}

int RefServer::Listen(httplib::Server& server, int port, std::thread& thread) {
    const int bound = port == 0 ? server.bind_to_any_port(m_options.host)
                                : (server.bind_to_port(m_options.host, port) ? port : -1);
    if (bound <= 0) {
        return -1;
    }
    // stop() only reaches a server whose loop is running, so wait for the
    // loop before anyone may call Stop(). The socket already accepts meanwhile.
    auto ended = std::make_shared<std::atomic<bool>>(false);
    thread = std::thread([&server, ended] {
        server.listen_after_bind();
        *ended = true;
    });
    while (!server.is_running() && !*ended) {
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return *ended ? -1 : bound;
}

void RefServer::Stop() {
    if (m_http) {
        m_http->stop();
    }
    if (m_https) {
        m_https->stop();
    }
    if (m_httpThread.joinable()) {
        m_httpThread.join();
    }
    if (m_httpsThread.joinable()) {
        m_httpsThread.join();
    }
    m_http.reset();
    m_https.reset();
}

} // namespace refservice

/*
 * Tests the service calls built on the HTTP transport: version check, save data list, download,
 * upload and sign-in. Each returns a CallResult holding a result kind, an app error code and a
 * failure cause. A plain httplib server answers the plain calls, and Serve points the http port
 * setting at it once the handlers are registered. Sign-in uses its own TLS server with a throwaway
 * CA. Map builds MessagePack replies, and most calls run through OnWorker.
 */
#include "common/app_error.h"
#include "common/endpoints/request_text.h"
#include "common/endpoints/save_package.h"
#include "common/endpoints/service_calls.h"
#include "common/msgpack/mp_writer.h"
#include "common/settings.h"
#include "tests/common/http_test_support.h"
#include "tests/support/test_env.h"
#include "tools/certs/throwaway_ca.h"

#include <filesystem>
#include <functional>

using namespace sr::endpoints;
using sr_test::OnWorker;

namespace {

std::string Map(const std::vector<std::pair<std::string, std::string>>& raws, int returnCode) {
    sr::mp::Writer w;
    // The header counts the pairs plus one for return_code, so Map({}, 0) is a one-pair map
    // holding only the code.
    w.MapHeader(static_cast<std::uint32_t>(raws.size() + 1));
    w.Raw("return_code");
    w.Int(returnCode);
    for (const auto& [key, value] : raws) {
        w.Raw(key);
        w.Raw(value);
    }
    return w.Bytes();
}

class ServiceCalls : public sr_test::HttpTest {
protected:
    void Serve() {
        m_running = std::make_unique<sr_test::LocalServer>(m_service);
        sr::Settings::Mutable().httpPort = m_running->Port();
    }
    void TearDown() override {
        m_running.reset();
        HttpTest::TearDown();
    }

    httplib::Server m_service;
    std::unique_ptr<sr_test::LocalServer> m_running;
};

} // namespace

TEST_F(ServiceCalls, VersionCheckOutcomesAndTheirCodes) {
    std::string answer;
    int status = 200;
    std::string seenMd5;
    m_service.Get("/products/27/patches/next.mpac",
                  [&](const httplib::Request& req, httplib::Response& res) {
                      seenMd5 = req.get_param_value("md5");
                      res.status = status;
                      res.set_content(answer, "application/x-msgpack");
                  });
    Serve();
    struct Row {
        const char* name;
        std::string answer;
        int status;
        CallResult result;
        int code;
        sr::http::FailureCause cause = sr::http::FailureCause::kNone;
    };
    // A complete reply gives code 0, a reply lacking url gives 89, a body that isn't MessagePack
    // gives 88, and a 404 gives 87 with the HTTP-status cause.
    const Row rows[] = {
        {"newer version", Map({{"md5", "m"}, {"version", "1.0.1"}, {"url", "u1,u2"}}, 1), 200,
         CallResult::kDone, 0},
        {"url missing", Map({{"md5", "m"}, {"version", "1.0.1"}}, 0), 200,
         CallResult::kReplyUnusable, 89},
        {"not MessagePack", "<html></html>", 200, CallResult::kReplyUnusable, 88},
        {"status 404", "", 404, CallResult::kRequestFailed, 87,
         sr::http::FailureCause::kHttpStatus},
    };
    for (const Row& row : rows) {
        answer = row.answer;
        status = row.status;
        // The process-wide code is cleared per row, so the check below sees whether the call set
        // it.
        sr::SetAppError(0, wxString());
        NextPatchReply reply;
        const CallResult result =
            OnWorker([&] { return CheckNextPatch("5d41402abc4b2a76b9719d911017c592", reply); });
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(result.appError, row.code) << row.name;
        EXPECT_EQ(result.failure.cause, row.cause) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0) << row.name << ": the process-wide code is left alone";
        EXPECT_EQ(seenMd5, "5d41402abc4b2a76b9719d911017c592") << row.name;
        if (row.result == CallResult::kDone) {
            EXPECT_EQ(reply.returnCode, 1);
            // The result text joins md5, version and url with commas, and the url u1,u2 keeps its
            // own comma.
            EXPECT_EQ(reply.ResultText(), "m,1.0.1,u1,u2");
        }
    }

    // A .invalid name never resolves, which gives the distinct code 86 and a failure whose Where
    // names the host with the http port.
    sr::Settings::Mutable().serviceHost = "nonexistent.invalid";
    NextPatchReply reply;
    const CallResult unresolved = OnWorker([&] { return CheckNextPatch("x", reply); });
    EXPECT_EQ(unresolved, CallResult::kHostNotResolved);
    EXPECT_EQ(unresolved.appError, 86);
    EXPECT_EQ(unresolved.failure.cause, sr::http::FailureCause::kNameNotResolved);
    EXPECT_EQ(unresolved.failure.Where(),
              "nonexistent.invalid:" + std::to_string(sr::Settings::Get().httpPort));
}

TEST_F(ServiceCalls, QueryValuesReachTheServiceIntact) {
    httplib::Params seen;
    m_service.Get("/products/27/save_data.mpac",
                  [&](const httplib::Request& req, httplib::Response& res) {
                      seen = req.params;
                      sr::mp::Writer w;
                      w.MapHeader(2);
                      w.Raw("return_code");
                      w.Int(0);
                      w.Raw("save_data");
                      w.ArrayHeader(0);
                      res.set_content(w.Bytes(), "application/x-msgpack");
                  });
    Serve();
    SaveDataListReply reply;
    // The session key holds a space, and the user id holds &, a space and #; all must be escaped
    // so the server sees exactly two params.
    const CallResult result =
        OnWorker([&] { return ListSaveData("27", "key 1", "a&b c#d", reply); });
    ASSERT_EQ(result, CallResult::kDone);
    const httplib::Params expected{{"session_key", "key 1"}, {"user_id", "a&b c#d"}};
    EXPECT_EQ(seen, expected) << "a user name can't add or cut query values";
    // An empty save_data array means there is no save data, and the code stays 0.
    EXPECT_FALSE(reply.HasSaveData());
    EXPECT_EQ(result.appError, 0);
}

TEST_F(ServiceCalls, DownloadWithAnUpperCaseDigestLeavesNoBody) {
    m_service.Get("/products/27/save_data/1/download.mpac", [](const httplib::Request&,
                                                               httplib::Response& res) {
        res.set_content(Map({{"md5", "5D41402ABC4B2A76B9719D911017C592"}, {"body", "hello"}}, 0),
                        "application/x-msgpack");
    });
    Serve();
    SaveDownloadReply reply;
    const CallResult result = OnWorker([&] { return DownloadSaveData("27", "k", "u", reply); });
    // The call finishes as kDone, but code 96 and an empty body show that the upper-case digest is
    // refused.
    EXPECT_EQ(result, CallResult::kDone);
    EXPECT_EQ(result.appError, 96);
    EXPECT_EQ(reply.body.GetDataLen(), 0u);
}

TEST_F(ServiceCalls, UploadPostsTheRawMapAsTextHtml) {
    std::string body;
    std::string contentType;
    m_service.Post("/products/27/save_data/upload.mpac",
                   [&](const httplib::Request& req, httplib::Response& res) {
                       body = req.body;
                       contentType = req.get_header_value("Content-Type");
                       res.set_content(Map({}, 0), "application/x-msgpack");
                   });
    Serve();
    // The package wraps the four bytes in a map of data and md5; all 74 bytes of the body are
    // spelled out below because they include NULs.
    const wxMemoryBuffer package = BuildSavePackage(ToBuffer(std::string("PK\x03\x04", 4)));
    SaveUploadReply reply;
    ASSERT_EQ(OnWorker([&] { return UploadSaveData("27", "sk-1", package, reply); }),
              CallResult::kDone);
    EXPECT_EQ(reply.returnCode, 0);
    // The map is posted as the raw body with a text/html content type, not as a form field the way
    // sign-in posts.
    EXPECT_EQ(contentType, "text/html; charset=utf-8");
    EXPECT_EQ(body, std::string("\x83\xa4"
                                "body\xab\x81\xa4"
                                "data\xa4PK\x03\x04"
                                "\xa3md5\xda\x00\x20"
                                "15982ee69cbe75eb932a66ad90483dfc"
                                "\xabsession_key\xa4sk-1",
                                74));
}

TEST_F(ServiceCalls, SignInOverTls) {
    const std::string folder = sr_test::TestDir() + "/ca";
    std::filesystem::create_directories(folder);
    sr_certs::CaFiles ca;
    // A CA of its own; this test doesn't use the fixture's plain server.
    ASSERT_TRUE(sr_certs::MakeThrowawayCa(folder, {"localhost", "127.0.0.1"}, ca));
    httplib::SSLServer secure(ca.serverCertPath.c_str(), ca.serverKeyPath.c_str());
    std::string answer;
    std::string form;
    secure.Post("/products/27/sign_in.mpac",
                [&](const httplib::Request& req, httplib::Response& res) {
                    form = req.get_file_value("data").content;
                    res.set_content(answer, "application/x-msgpack");
                });
    sr_test::LocalServer running(secure);
    sr::Settings::Mutable().httpsPort = running.Port();

    struct Row {
        const char* name;
        std::string answer;
        std::string caBundle;
        CallResult result;
        int code;
    };
    // The user_name bytes aren't UTF-8, yet must come out as the text checked at the end, so reply
    // text is converted on reading.
    const Row rows[] = {
        {"signed in", Map({{"session_key", "s"}, {"user_name", "\x83\x65\x83\x58\x83\x67"}}, 0),
         ca.caCertPath, CallResult::kDone, 0},
        {"refused without a session key", Map({{"user_name", "x"}}, 3), ca.caCertPath,
         CallResult::kReplyUnusable, 89},
        {"CA bundle missing", "", ca.caCertPath + ".missing", CallResult::kRequestFailed, 87},
    };
    for (const Row& row : rows) {
        answer = row.answer;
        sr::SetAppError(0, wxString());
        SignInReply reply;
        // Called directly rather than through OnWorker, unlike the plain calls.
        const CallResult result = SignIn(row.caBundle, "a@b.jp", "pw", "PC", reply);
        EXPECT_EQ(result, row.result) << row.name;
        EXPECT_EQ(result.appError, row.code) << row.name;
        if (row.result == CallResult::kDone) {
            // The form field is a map of three pairs in key order: machine_name, name, password.
            EXPECT_EQ(form, "\x83\xac"
                            "machine_name\xa2PC\xa4name\xa6"
                            "a@b.jp\xa8password\xa2pw");
            EXPECT_EQ(reply.sessionKey, "s");
            EXPECT_EQ(reply.userName, wxString::FromUTF8("テスト"));
        }
    }
}

TEST_F(ServiceCalls, EveryCallHandsItsCancelFlagToTheTransport) {
    int reached = 0;
    // Counts every request that reaches the server, whatever its path, and answers 500 so an
    // uncancelled call would log other lines.
    m_service.set_pre_routing_handler([&](const httplib::Request&, httplib::Response& res) {
        ++reached;
        res.status = 500;
        return httplib::Server::HandlerResponse::Handled;
    });
    Serve();
    sr::CancelFlag cancelled;
    // Cancelled before any call starts, so each call must give up before sending anything.
    cancelled.Cancel();
    struct Row {
        const char* name;
        std::function<CallResult()> call;
    };
    const Row rows[] = {
        {"SignIn",
         [&] {
             SignInReply reply;
             // The bundle file doesn't exist, yet the only log line must be the cancel one, so
             // cancellation is seen before the CA file matters.
             return SignIn("missing.pem", "a@b.jp", "pw", "PC", reply, cancelled);
         }},
        {"CheckNextPatch",
         [&] {
             NextPatchReply reply;
             return CheckNextPatch("5d41402abc4b2a76b9719d911017c592", reply, cancelled);
         }},
        {"ListSaveData",
         [&] {
             SaveDataListReply reply;
             return ListSaveData("27", "k", "u", reply, cancelled);
         }},
        {"DownloadSaveData",
         [&] {
             SaveDownloadReply reply;
             return DownloadSaveData("27", "k", "u", reply, cancelled);
         }},
        {"UploadSaveData",
         [&] {
             SaveUploadReply reply;
             return UploadSaveData("27", "k", ToBuffer("PK"), reply, cancelled);
         }},
    };
    for (const Row& row : rows) {
        sr::SetAppError(0, wxString());
        sr_test::StatusLines log;
        const CallResult result = OnWorker(row.call);
        EXPECT_EQ(result, CallResult::kRequestFailed) << row.name;
        // Cancellation maps to kRequestFailed and code 87, like other transport failures, and logs
        // a single line.
        EXPECT_EQ(result.appError, 87) << row.name;
        EXPECT_EQ(log.Lines(), std::vector<std::string>{"request cancelled"}) << row.name;
    }
    EXPECT_EQ(reached, 0) << "a cancelled call sends nothing";
}

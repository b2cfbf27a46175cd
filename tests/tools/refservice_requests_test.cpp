// Requests the service must survive: malformed bodies and queries, input that
// looks like SQL, and wrong command lines. Each gets a clear refusal; nothing
// crashes, and the service keeps answering.
#include "tests/support/test_env.h"
#include "tests/tools/refservice_fixture.h"
#include "tools/refservice/commands.h"

#include <sstream>

namespace refservice_test {
namespace {

using RequestsTest = ServiceFixture;

// Each row is one malformed request. Every one must get its HTTP status and a MessagePack reply
// with return_code -1 and an error entry. Afterwards the service must still serve the notice page.
TEST_F(RequestsTest, MalformedRequestsGetAnErrorReply) {
    // A real account and session key let rows such as the unknown product one carry a valid key.
    // The 404 there then comes from product 99, not from the session.
    AddAccount("demo@example.com", "デモユーザー", "demo-pass");
    const std::string key = SignIn("demo@example.com", "demo-pass").sessionKey;
    const std::string upload = "/products/27/save_data/upload.mpac";
    struct Row {
        const char* name;
        bool secure;
        std::string path;
        std::string body; // POST when not empty
        int status;
    };
    // Rows with an empty body go out as GET and the others as POST. Secure rows go over HTTPS as a
    // multipart field named data, the way sign-in forms travel.
    const Row rows[] = {
        {"upload, not MessagePack", false, upload, "plain text", 400},
        {"upload, raw announcing 4 GiB", false, upload,
         std::string("\x81\xa4"
                     "body\xdb\xff\xff\xff\xff",
                     10),
         400},
        {"upload, array instead of map", false, upload, "\x92\x01\x02", 400},
        {"upload, no session key", false, upload, PackRequest({{"body", "x"}, {"md5", "y"}}), 400},
        {"upload, session key not a raw", false, upload,
         std::string("\x83\xa4"
                     "body\xa1x\xa3md5\xa1y\xabsession_key\x05",
                     28),
         400},
        {"upload, unknown product", false, "/products/99/save_data/upload.mpac",
         PackRequest({{"body", "x"}, {"md5", "y"}, {"session_key", key}}), 404},
        {"list, no user id", false, "/products/27/save_data.mpac?session_key=" + key, "", 400},
        {"download, no query", false, "/products/27/save_data/1/download.mpac", "", 400},
        {"version, no digest", false, "/products/27/patches/next.mpac", "", 400},
        {"unknown path", false, "/products/27/anything.mpac", "", 404},
        {"sign-in, form holds an array", true, "/products/27/sign_in.mpac", "\x92\x01\x02", 400},
        {"sign-in, form lacks password", true, "/products/27/sign_in.mpac",
         PackRequest({{"name", "demo@example.com"}}), 400},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // A placeholder result that every branch below replaces, so res can be declared once for
        // all three ways of sending.
        httplib::Result res(nullptr, httplib::Error::Unknown);
        if (row.secure) {
            httplib::SSLClient client("localhost", m_server->HttpsPort());
            client.set_ca_cert_path(m_caPath.c_str());
            res = client.Post(row.path.c_str(),
                              httplib::MultipartFormDataItems{{"data", row.body, "", ""}});
        } else if (row.body.empty()) {
            res = Plain().Get(row.path);
        } else {
            // The raw MessagePack body goes under a text/html content type, the same mismatched
            // type the launcher sends.
            res = Plain().Post(row.path, row.body, "text/html; charset=utf-8");
        }
        // An ASSERT inside the loop stops the whole test at the first request that got no reply at
        // all, since there is then no response to inspect.
        ASSERT_TRUE(res);
        EXPECT_EQ(row.status, res->status);
        // Refusals are expected to use the same map shape as success, here with return_code -1
        // plus an error entry.
        const ReplyMap reply(res->body);
        EXPECT_EQ(-1, reply.Int("return_code"));
        EXPECT_NE("<absent>", reply.Raw("error"));
    }

    // A body announced larger than the service accepts is refused unread.
    const std::string tooLarge =
        RawHttp(m_server->HttpPort(), "POST " + upload +
                                          " HTTP/1.0\r\nContent-Length: 999999999\r\n\r\n\x81\xa4"
                                          "body");
    // find returning 0 means the response starts with the 413 status line.
    EXPECT_EQ(0u, tooLarge.find("HTTP/1.1 413")) << tooLarge;

    // A plain GET after all the refusals shows the service is still answering.
    const auto notice = Plain().Get("/products/27/notice");
    ASSERT_TRUE(notice);
    EXPECT_EQ(200, notice->status);
}

// Quotes and SQL keywords in names, passwords, session keys and query values must be handled as
// plain values. They match only themselves and change nothing stored.
TEST_F(RequestsTest, SqlLookingInputStaysData) {
    const std::string trickyUser = "Robert'); DROP TABLE accounts;--";
    AddAccount("robert@example.com", trickyUser, "pw' OR '1'='1");
    AddAccount("demo@example.com", "デモユーザー", "demo-pass");

    // The account whose password is full of quotes signs in with exactly that password and gets
    // its name back unchanged.
    const SignInReply robert = SignIn("robert@example.com", "pw' OR '1'='1");
    EXPECT_EQ(0, robert.returnCode);
    EXPECT_EQ(trickyUser, robert.userName);
    // The return codes match the sign-in test: 4 for a wrong password on a known e-mail, and 3 for
    // an e-mail that matches no account.
    EXPECT_EQ(4, SignIn("robert@example.com", "' OR '1'='1").returnCode);
    EXPECT_EQ(3, SignIn("' OR '1'='1", "pw' OR '1'='1").returnCode);
    EXPECT_EQ(3, SignIn("robert@example.com' --", "anything").returnCode);

    // The tricky name passes through the query as itself, and only as itself.
    const auto own = Plain().Get(
        ListPath("27", robert.sessionKey, "Robert%27%29%3B%20DROP%20TABLE%20accounts%3B--"));
    ASSERT_TRUE(own);
    EXPECT_EQ(0, ReplyMap(own->body).Int("return_code"));
    // Here the SQL-looking text sits in the session key. It matches no session, so the list is
    // refused with 1.
    const auto injected = Plain().Get(ListPath("27", "%27%20OR%201%3D1%20--", kDemoUserQuery));
    ASSERT_TRUE(injected);
    EXPECT_EQ(1, ReplyMap(injected->body).Int("return_code"));

    EXPECT_EQ(0, SignIn("demo@example.com", "demo-pass").returnCode); // the table is still there
}

// The service starts with a built-in Japanese notice page served as UTF-8 HTML. set-notice
// replaces it with a file whose bytes are then served exactly as written.
TEST_F(RequestsTest, NoticePageIsJapaneseUntilReplaced) {
    const auto first = Plain().Get("/products/27/notice");
    ASSERT_TRUE(first);
    EXPECT_EQ("text/html; charset=utf-8", first->get_header_value("Content-Type"));
    EXPECT_NE(std::string::npos, first->body.find("お知らせ"));
    EXPECT_NE(std::string::npos, first->body.find("href=\"https://")); // a link out of the view

    const std::string page = sr_test::TestDir() + "/in/notice.html";
    sr_test::WriteFile(page, "<html><body>メンテナンスのお知らせ</body></html>");
    // The command runs against the same data folder while the server is up, and the next GET
    // already returns the new page.
    ASSERT_EQ(0, Run("set-notice", {"--file", page}));
    const auto second = Plain().Get("/products/27/notice");
    ASSERT_TRUE(second);
    EXPECT_EQ("<html><body>メンテナンスのお知らせ</body></html>", second->body);
}

// Each row runs one command and expects its exit status and a piece of its stderr message. Usage
// mistakes exit with 2. Commands refused because of what is already stored, or not stored, exit
// with 1.
TEST_F(RequestsTest, WrongCommandLinesAreRefusedWithAReason) {
    AddAccount("demo@example.com", "デモユーザー", "demo-pass");
    const std::string archive = sr_test::TestDir() + "/in/a.zip";
    // An archive that exists lets the put-save and add-patch rows fail on their other options
    // rather than on a missing file.
    sr_test::WriteFile(archive, "PK");
    struct Row {
        const char* name;
        std::string command;
        std::vector<std::string> options;
        std::string stdinText;
        int status;
        const char* reason; // a piece of the message on stderr
    };
    // The e-mail taken row differs from the existing account only in letter case, so addresses are
    // expected to collide regardless of case. Product 27 refuses --reg-key, which the save-data
    // test accepts for product 5.
    const Row rows[] = {
        {"password on the command line",
         "add-account",
         {"--email", "a@example.com", "--user", "a", "--password", "secret"},
         "",
         2,
         "unknown option: --password"},
        {"no password source",
         "add-account",
         {"--email", "a@example.com", "--user", "a"},
         "",
         2,
         "--password-stdin"},
        {"empty password",
         "add-account",
         {"--email", "a@example.com", "--user", "a", "--password-stdin"},
         "\n",
         2,
         "empty"},
        {"e-mail taken",
         "add-account",
         {"--email", "DEMO@example.com", "--user", "b", "--password-stdin"},
         "pw\n",
         1,
         "already exists"},
        {"path in user name",
         "add-account",
         {"--email", "c@example.com", "--user", "../c", "--password-stdin"},
         "pw\n",
         2,
         "user name"},
        {"user name outside CP932",
         "add-account",
         {"--email", "d@example.com", "--user", "d\xF0\x9F\x98\x80", "--password-stdin"},
         "pw\n",
         2,
         "CP932"},
        {"save for an unknown user",
         "put-save",
         {"--user", "nobody", "--product", "27", "--file", archive},
         "",
         1,
         "no account"},
        {"registration key for this game",
         "put-save",
         {"--user", "デモユーザー", "--product", "27", "--file", archive, "--reg-key", "K"},
         "",
         2,
         "--reg-key"},
        {"unknown product",
         "put-save",
         {"--user", "デモユーザー", "--product", "8", "--file", archive},
         "",
         2,
         "--product"},
        {"patch digest not hex",
         "add-patch",
         {"--from-md5", "xyz", "--file", archive, "--version", "1.0"},
         "",
         2,
         "--from-md5"},
        {"comma in the version",
         "add-patch",
         {"--from-md5", "0123456789abcdef0123456789abcdef", "--file", archive, "--version", "1,0"},
         "",
         2,
         "commas"},
        {"second init", "init", {}, "", 1, "already initialised"},
        {"data folder twice",
         "serve",
         {"--data", "/tmp", "--http-port", "0", "--https-port", "0"},
         "",
         2,
         "more than once"},
    };
    for (const Row& row : rows) {
        std::string err;
        // err receives what the command wrote to stderr. The row name is printed on failure
        // because this loop has no SCOPED_TRACE.
        EXPECT_EQ(row.status, Run(row.command, row.options, row.stdinText, &err)) << row.name;
        EXPECT_NE(std::string::npos, err.find(row.reason)) << row.name << ": " << err;
    }

    // A folder that was never initialised is named as such, not created.
    std::istringstream in;
    // RunCommand is called directly, with its own streams and an argument list that starts with
    // the program name. The only --data given is therefore the missing folder.
    std::ostringstream out;
    std::ostringstream err;
    const std::string missing = sr_test::TestDir() + "/missing";
    EXPECT_EQ(1, refservice::RunCommand({"refservice", "serve", "--data", missing, "--http-port",
                                         "0", "--https-port", "0"},
                                        in, out, err));
    EXPECT_NE(std::string::npos, err.str().find("run refservice init first")) << err.str();
    // serve must refuse without creating the folder, so a mistyped path leaves nothing behind.
    EXPECT_FALSE(sr_test::FileExists(missing));
}

} // namespace
} // namespace refservice_test

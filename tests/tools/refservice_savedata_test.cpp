// Cloud save data: upload, list and download as the launcher speaks them
// (HTTP/1.0, raw MessagePack body under a text/html content type, CP932 user
// id in the query), the return codes of each refusal, and what survives a restart.
#include "tests/support/test_env.h"
#include "tests/tools/refservice_fixture.h"

#include <sqlite3.h>

namespace refservice_test {
namespace {

// {"data": "PK\x03\x04 save archive"} and its MD5.
const std::string kPackage("\x81\xa4"
                           "data\xb1PK\x03\x04 save archive",
                           24);
// Every test uploads these exact bytes with this digest, and successful downloads must hand both
// back unchanged.
constexpr char kPackageMd5[] = "2944aa9d7ae40727a05252efabefe358";

// Each test starts with the demo account signed in and its session key in m_key. The helpers below
// send requests the way the launcher does, so the service is checked on its real wire format.
class SaveDataTest : public ServiceFixture {
protected:
    // If sign-in fails, ASSERT_EQ here aborts the test before its body runs, since every test
    // needs a working key.
    void SetUp() override {
        ServiceFixture::SetUp();
        AddAccount("demo@example.com", "デモユーザー", "demo-pass");
        const SignInReply reply = SignIn("demo@example.com", "demo-pass");
        ASSERT_EQ(0, reply.returnCode);
        m_key = reply.sessionKey;
    }

    // The launcher's upload: HTTP/1.0, its fixed content type, the map as the body.
    std::string Upload(const std::string& package, const std::string& md5, const std::string& key) {
        // The three entries are packed as body, md5 and session_key. The session key travels
        // inside the body, not in the query.
        const std::string body =
            PackRequest({{"body", package}, {"md5", md5}, {"session_key", key}});
        // RawHttp returns the whole response text, status line included. Content-Length is the
        // packed body's size, since an HTTP/1.0 request has no chunked bodies.
        return RawHttp(m_server->HttpPort(), "POST /products/27/save_data/upload.mpac HTTP/1.0\r\n"
                                             "Host: 127.0.0.1\r\n"
                                             "User-Agent: wxWidgets 3.1.0\r\n"
                                             "Content-type: text/html; charset=utf-8\r\n"
                                             "Content-Length: " +
                                                 std::to_string(body.size()) + "\r\n\r\n" + body);
    }
    std::int64_t UploadCode(const std::string& package, const std::string& md5,
                            const std::string& key) {
        // BodyOf strips the headers, leaving the MessagePack reply whose return_code is read.
        return ReplyMap(BodyOf(Upload(package, md5, key))).Int("return_code");
    }
    std::int64_t GetCode(const std::string& path) {
        const auto res = Plain().Get(path);
        // -99 stands for no response at all, a code no row expects. A dropped connection then
        // fails the comparison instead of reading an empty result.
        return res ? ReplyMap(res->body).Int("return_code") : -99;
    }

    std::string m_key;
};

TEST_F(SaveDataTest, UploadThenListThenDownloadRoundTrip) {
    // The fixture's clock is set first, so the list must report this exact second as updated_at.
    m_now->store(1700000100);
    const std::string reply = Upload(kPackage, kPackageMd5, m_key);
    EXPECT_EQ(0u, reply.find("HTTP/1.1 200")) << reply;
    // The length 14 is given because the reply ends in a zero byte, where a constructor from a
    // bare literal would stop.
    EXPECT_EQ(std::string("\x81\xabreturn_code\x00", 14), BodyOf(reply));

    // Listing is also sent as raw HTTP/1.0 with the launcher's content type.
    const std::string list = BodyOf(RawHttp(
        m_server->HttpPort(), "GET " + ListPath("27", m_key, kDemoUserQuery) +
                                  " HTTP/1.0\r\nContent-type: text/html; charset=utf-8\r\n\r\n"));
    const ReplyMap listMap(list);
    EXPECT_EQ(0, listMap.Int("return_code"));
    const sr::mp::Value saves = listMap.Find("save_data");
    ASSERT_TRUE(saves.IsArray());
    ASSERT_EQ(1u, saves.Size());
    EXPECT_EQ(std::optional<std::int64_t>(1700000100), saves.Item(0).Find("updated_at").Int64());

    const auto download = Plain().Get(DownloadPath("27", m_key, kDemoUserQuery));
    ASSERT_TRUE(download);
    const ReplyMap downloaded(download->body);
    EXPECT_EQ(0, downloaded.Int("return_code"));
    EXPECT_EQ(kPackageMd5, downloaded.Raw("md5"));
    EXPECT_EQ(kPackage, downloaded.Raw("body"));
}

TEST_F(SaveDataTest, RefusalsCarryTheirReturnCodes) {
    AddAccount("other@example.com", "ほかの人", "other-pass");
    const std::string otherUser = "%82%D9%82%A9%82%CC%90%6C"; // ほかの人 in CP932
    ASSERT_EQ(0, UploadCode(kPackage, kPackageMd5, m_key));
    struct Row {
        const char* name;
        std::string path;
        std::int64_t returnCode;
    };
    // 1 means the session key is unknown. 2 means the key is valid but the user id names someone
    // else. 3 means this user has nothing stored for the product. The same name in UTF-8 instead
    // of CP932 is still accepted.
    const Row rows[] = {
        {"list, unknown session", ListPath("27", "0badc0de", kDemoUserQuery), 1},
        {"list, another user's id", ListPath("27", m_key, otherUser), 2},
        {"download, unknown session", DownloadPath("27", "0badc0de", kDemoUserQuery), 1},
        {"download, another user's id", DownloadPath("27", m_key, otherUser), 2},
        {"download, nothing stored for the product", DownloadPath("5", m_key, kDemoUserQuery), 3},
        {"download, user id in UTF-8",
         DownloadPath("27", m_key, "%E3%83%87%E3%83%A2%E3%83%A6%E3%83%BC%E3%82%B6%E3%83%BC"), 0},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.returnCode, GetCode(row.path)) << row.name << ": " << row.path;
    }

    struct UploadRow {
        const char* name;
        std::string package;
        std::string md5;
        std::string key;
        std::int64_t returnCode;
    };
    // Upload codes differ from the read paths: 1 for a digest that doesn't match the body, 2 for a
    // body that isn't a package, and 4, not 1, for an unknown session.
    const UploadRow uploads[] = {
        {"digest of other bytes", kPackage, "00000000000000000000000000000000", m_key, 1},
        {"not a package", "hello", "5d41402abc4b2a76b9719d911017c592", m_key, 2},
        {"unknown session", kPackage, kPackageMd5, "0badc0de", 4},
    };
    for (const UploadRow& row : uploads) {
        EXPECT_EQ(row.returnCode, UploadCode(row.package, row.md5, row.key)) << row.name;
    }
    // None of the refused uploads replaced the stored package.
    const auto download = Plain().Get(DownloadPath("27", m_key, kDemoUserQuery));
    ASSERT_TRUE(download);
    EXPECT_EQ(kPackage, ReplyMap(download->body).Raw("body"));
}

// The account name a+b c has a plus and a space. The query must decode only %XX escapes, in either
// letter case, and leave + as a plus. So a+b+c decodes to a name that isn't this account's and
// gets 2, the other-user code.
TEST_F(SaveDataTest, QueryValuesAreDecodedExactly) {
    AddAccount("plus@example.com", "a+b c", "plus-pass");
    const std::string key = SignIn("plus@example.com", "plus-pass").sessionKey;
    struct Row {
        const char* userQuery;
        std::int64_t returnCode;
    };
    const Row rows[] = {
        {"a+b%20c", 0},   // a plus sign is itself
        {"a%2Bb%20c", 0}, // escaped the same
        {"a+b+c", 2},     // not a space
        {"a%2bb%20c", 0}, // lower-case escapes
    };
    for (const Row& row : rows) {
        EXPECT_EQ(row.returnCode, GetCode(ListPath("27", key, row.userQuery)))
            << "user_id=" << row.userQuery;
    }
}

TEST_F(SaveDataTest, ExpiredSessionIsRefusedEverywhere) {
    ASSERT_EQ(0, UploadCode(kPackage, kPackageMd5, m_key));
    m_now->store(m_now->load() + 3600); // the fixture's sessions last one hour
    // Advancing exactly one hour already expires the session. List and download answer 1, while
    // upload answers 4, its own unknown-session code.
    EXPECT_EQ(1, GetCode(ListPath("27", m_key, kDemoUserQuery)));
    EXPECT_EQ(1, GetCode(DownloadPath("27", m_key, kDemoUserQuery)));
    EXPECT_EQ(4, UploadCode(kPackage, kPackageMd5, m_key));
}

// The stored body is overwritten directly in the SQLite file, outside the service. The download
// must notice the damage, answer 4 and leave the body out.
TEST_F(SaveDataTest, DamagedStoredBodyIsNeverHandedOut) {
    ASSERT_EQ(0, UploadCode(kPackage, kPackageMd5, m_key));
    sqlite3* db = nullptr;
    // The test opens the same database file the service uses. The UPDATE has no WHERE clause, so
    // it changes the one save stored here.
    ASSERT_EQ(SQLITE_OK, sqlite3_open((m_dir + "/refservice.sqlite3").c_str(), &db));
    EXPECT_EQ(SQLITE_OK, sqlite3_exec(db, "UPDATE save_data SET body = x'81a4646174610a'", nullptr,
                                      nullptr, nullptr));
    sqlite3_close(db);
    const auto download = Plain().Get(DownloadPath("27", m_key, kDemoUserQuery));
    ASSERT_TRUE(download);
    const ReplyMap reply(download->body);
    EXPECT_EQ(4, reply.Int("return_code"));
    EXPECT_FALSE(reply.Has("body"));
}

// The session key from before the restart still works, so sessions are read back from the store
// along with accounts and saves.
TEST_F(SaveDataTest, RestartKeepsAccountsSessionsAndSaveData) {
    ASSERT_EQ(0, UploadCode(kPackage, kPackageMd5, m_key));
    Restart();
    const auto download = Plain().Get(DownloadPath("27", m_key, kDemoUserQuery));
    ASSERT_TRUE(download);
    const ReplyMap reply(download->body);
    EXPECT_EQ(0, reply.Int("return_code"));
    EXPECT_EQ(kPackage, reply.Raw("body"));
    EXPECT_EQ(0, SignIn("demo@example.com", "demo-pass").returnCode);
}

// The operator puts in a save for product 5 with put-save and --reg-key. Its download body then
// becomes a map with reg_key first and the archive bytes under data.
TEST_F(SaveDataTest, EarlierTitleDataLeadsWithItsRegistrationKeys) {
    const std::string archive = sr_test::TestDir() + "/in/old.zip";
    sr_test::WriteFile(archive, "PK old title");
    std::string err;
    ASSERT_EQ(0, Run("put-save",
                     {"--user", "デモユーザー", "--product", "5", "--file", archive, "--reg-key",
                      "K3-0001,K3-0002"},
                     "", &err))
        << err;

    const auto download = Plain().Get(DownloadPath("5", m_key, kDemoUserQuery));
    ASSERT_TRUE(download);
    const ReplyMap reply(download->body);
    EXPECT_EQ(0, reply.Int("return_code"));
    EXPECT_EQ("cd4feccd3540ffae4511152bceb9960b", reply.Raw("md5"));
    EXPECT_EQ(std::string("\x82\xa7reg_key\xafK3-0001,K3-0002\xa4"
                          "data\xacPK old title"),
              reply.Raw("body"));
    // Other products of the same user stay apart.
    EXPECT_EQ(3, GetCode(DownloadPath("7", m_key, kDemoUserQuery)));
}

} // namespace
} // namespace refservice_test

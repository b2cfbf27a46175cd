// Sign-in over HTTPS: the three outcomes the launcher tells apart, what the
// store keeps of a password, and that the sign-in never runs over plain HTTP.
#include "tests/support/test_env.h"
#include "tests/tools/refservice_fixture.h"
#include "tools/certs/throwaway_ca.h"

#include <sys/stat.h>

namespace refservice_test {
namespace {

// Every test starts with the demo account created but not signed in.
class SignInTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        AddAccount("demo@example.com", "デモユーザー", "demo-pass");
    }
};

// The e-mail matches regardless of letter case, but the password must match exactly. Every outcome
// is a 200 reply: 0 when signed in, 4 for a wrong or empty password, and 3 for an unknown e-mail.
TEST_F(SignInTest, AnswersEachOutcomeWithAllThreeKeys) {
    struct Row {
        const char* name;
        const char* email;
        const char* password;
        std::int64_t returnCode;
        bool signedIn;
    };
    const Row rows[] = {
        {"good password", "demo@example.com", "demo-pass", 0, true},
        {"e-mail in other letter case", "Demo@Example.COM", "demo-pass", 0, true},
        {"wrong password", "demo@example.com", "demo-pass2", 4, false},
        {"password in other case", "demo@example.com", "DEMO-PASS", 4, false},
        {"empty password", "demo@example.com", "", 4, false},
        {"unknown user", "nobody@example.com", "demo-pass", 3, false},
    };
    for (const Row& row : rows) {
        const SignInReply reply = SignIn(row.email, row.password);
        SCOPED_TRACE(std::string(row.name) + ": " + row.email + " / " + row.password);
        EXPECT_EQ(200, reply.status);
        EXPECT_EQ(row.returnCode, reply.returnCode);
        if (row.signedIn) {
            // A session key is 64 lower-case hex characters, and the same key is set as the
            // session_key cookie.
            EXPECT_EQ(64u, reply.sessionKey.size()) << reply.sessionKey;
            EXPECT_EQ(std::string::npos, reply.sessionKey.find_first_not_of("0123456789abcdef"));
            // The user name comes back in CP932 bytes, not in the UTF-8 it was added with.
            EXPECT_EQ(kDemoUserCp932, reply.userName);
            EXPECT_EQ(0u, reply.setCookie.find("session_key=" + reply.sessionKey + ";"))
                << reply.setCookie;
        } else {
            // The launcher needs both keys even on a refusal, or it reports a broken reply.
            EXPECT_EQ("", reply.sessionKey);
            EXPECT_EQ("", reply.userName);
            EXPECT_EQ("", reply.setCookie);
        }
    }
}

// Signing in twice with the same account must yield two different keys.
TEST_F(SignInTest, EverySignInGetsItsOwnSessionKey) {
    const SignInReply first = SignIn("demo@example.com", "demo-pass");
    const SignInReply second = SignIn("demo@example.com", "demo-pass");
    ASSERT_EQ(0, first.returnCode);
    ASSERT_EQ(0, second.returnCode);
    EXPECT_NE(first.sessionKey, second.sessionKey);
}

TEST_F(SignInTest, StoreHoldsNeitherPasswordNorSessionKeyInTheClear) {
    const SignInReply reply = SignIn("demo@example.com", "demo-pass");
    ASSERT_EQ(0, reply.returnCode);
    // The database file and its write-ahead log together hold everything stored.
    std::string bytes;
    // The write-ahead log may not exist yet, so only the files that are present are read.
    for (const char* file : {"/refservice.sqlite3", "/refservice.sqlite3-wal"}) {
        if (sr_test::FileExists(m_dir + file)) {
            bytes += sr_test::ReadFile(m_dir + file);
        }
    }
    // Finding the e-mail shows the bytes read cover the stored data, so the two misses below are
    // meaningful.
    ASSERT_NE(std::string::npos, bytes.find("demo@example.com")) << "the account is stored";
    EXPECT_EQ(std::string::npos, bytes.find("demo-pass"));
    EXPECT_EQ(std::string::npos, bytes.find(reply.sessionKey));
}

// The sign-in form is sent over plain HTTP exactly as it would be over HTTPS. It must be refused
// with 403 and no session key.
TEST_F(SignInTest, PlainHttpRefusesTheSignIn) {
    const std::string form = PackRequest(
        {{"machine_name", "PC-01"}, {"name", "demo@example.com"}, {"password", "demo-pass"}});
    const auto res = Plain().Post("/products/27/sign_in.mpac",
                                  httplib::MultipartFormDataItems{{"data", form, "", ""}});
    ASSERT_TRUE(res);
    EXPECT_EQ(403, res->status);
    EXPECT_FALSE(ReplyMap(res->body).Has("session_key"));
}

// A fresh CA for localhost is made in another folder. With verification on, the client rejects the
// service's certificate and no response comes back.
TEST_F(SignInTest, ClientTrustingAnotherCaCannotConnect) {
    const std::string otherFolder = sr_test::TestDir() + "/other-ca";
    // mkdir returning 0 also shows that the folder did not exist before.
    ASSERT_EQ(0, mkdir(otherFolder.c_str(), 0700));
    sr_certs::CaFiles other;
    ASSERT_TRUE(sr_certs::MakeThrowawayCa(otherFolder, {"localhost"}, other));
    httplib::SSLClient client("localhost", m_server->HttpsPort());
    client.set_ca_cert_path(other.caCertPath.c_str());
    client.enable_server_certificate_verification(true);
    const auto res = client.Post("/products/27/sign_in.mpac",
                                 httplib::MultipartFormDataItems{{"data", "x", "", ""}});
    EXPECT_FALSE(res);
}

} // namespace
} // namespace refservice_test

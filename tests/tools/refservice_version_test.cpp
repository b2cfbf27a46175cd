// The version check and the patch files it points to, set up through the
// command line the way an operator does it.
#include "tests/support/test_env.h"
#include "tests/tools/refservice_fixture.h"

namespace refservice_test {
namespace {

// This is the digest of the executable before the patch. kNewExe is the digest after it, which
// counts as current.
constexpr char kOldExe[] = "0123456789abcdef0123456789abcdef";
constexpr char kNewExe[] = "11111111111111111111111111111111";
constexpr char kPatchMd5[] = "aed33bb72d0d0490388ea649a94a644a"; // md5("patch program bytes")

// Each test starts with one patch from kOldExe to kNewExe, version 1.02, added through the command
// line with an extra mirror URL. The patch file name contains a space.
class VersionTest : public ServiceFixture {
protected:
    void SetUp() override {
        ServiceFixture::SetUp();
        const std::string patch = sr_test::TestDir() + "/in/patch 1.02.exe";
        sr_test::WriteFile(patch, "patch program bytes");
        std::string err;
        ASSERT_EQ(0, Run("add-patch",
                         {"--from-md5", kOldExe, "--file", patch, "--version", "1.02", "--to-md5",
                          kNewExe, "--url", "http://mirror.example/p.exe"},
                         "", &err))
            << err;
    }
};

// Every row checks all four reply entries. Current gives 0 and the version only. Newer gives 1
// with the patch digest, the version and a comma-joined url list. Anything unknown or not a digest
// gives 3 with every entry empty.
TEST_F(VersionTest, AnswersCurrentNewerOrUnknown) {
    const std::string base = "http://127.0.0.1:" + std::to_string(m_server->HttpPort());
    struct Row {
        const char* name;
        std::string md5Query;
        std::int64_t returnCode;
        std::string md5;
        std::string version;
        std::string url;
    };
    const Row rows[] = {
        {"current", kNewExe, 0, "", "1.02", ""},
        {"newer", kOldExe, 1, kPatchMd5, "1.02",
         base + "/patches/" + kPatchMd5 + "/patch_1.02.exe,http://mirror.example/p.exe"},
        {"newer, upper-case digest", "0123456789ABCDEF0123456789ABCDEF", 1, kPatchMd5, "1.02",
         base + "/patches/" + kPatchMd5 + "/patch_1.02.exe,http://mirror.example/p.exe"},
        {"unknown", "ffffffffffffffffffffffffffffffff", 3, "", "", ""},
        {"not a digest", "game.exe", 3, "", "", ""},
        {"SQL in the digest", "%27%20OR%201%3D1%20--", 3, "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": md5=" + row.md5Query);
        const auto res = Plain().Get("/products/27/patches/next.mpac?md5=" + row.md5Query);
        ASSERT_TRUE(res);
        EXPECT_EQ(200, res->status);
        const ReplyMap reply(res->body);
        EXPECT_EQ(row.returnCode, reply.Int("return_code"));
        EXPECT_EQ(row.md5, reply.Raw("md5"));
        EXPECT_EQ(row.version, reply.Raw("version"));
        EXPECT_EQ(row.url, reply.Raw("url"));
    }
}

// This is the reply byte for byte: a map of four entries with keys in alphabetical order. Where
// there is nothing to report, the value is an empty string rather than a missing key.
TEST_F(VersionTest, ReplyUsesPreSplitRawsInKeyOrder) {
    const auto res =
        Plain().Get("/products/27/patches/next.mpac?md5=ffffffffffffffffffffffffffffffff");
    ASSERT_TRUE(res);
    const std::string expected = "\x84"
                                 "\xa3md5\xa0"
                                 "\xabreturn_code\x03"
                                 "\xa3url\xa0"
                                 "\xa7version\xa0";
    EXPECT_EQ(expected, res->body);
}

// add-executable registers a digest as current with a version text, which goes out as CP932 bytes.
TEST_F(VersionTest, VersionTextGoesOutInTheClientsCodePage) {
    const std::string exe = "22222222222222222222222222222222";
    std::string err;
    ASSERT_EQ(0, Run("add-executable", {"--md5", exe, "--version", "1.03 改訂"}, "", &err)) << err;
    const auto res = Plain().Get("/products/27/patches/next.mpac?md5=" + exe);
    ASSERT_TRUE(res);
    EXPECT_EQ(0, ReplyMap(res->body).Int("return_code"));
    EXPECT_EQ("1.03 \x89\xfc\x92\xf9", ReplyMap(res->body).Raw("version")) << "CP932 bytes";

    // A version that the code page can't hold never reaches the store.
    EXPECT_NE(0,
              Run("add-executable",
                  {"--md5", "33333333333333333333333333333333", "--version", "1.04 한"}, "", &err));
    // Hangul has no CP932 code, so the command exits non-zero and names the code page in its
    // message.
    EXPECT_NE(std::string::npos, err.find("CP932")) << err;
}

// The first url is the service's own. Stripping the scheme, host and port leaves a path that the
// same server serves.
TEST_F(VersionTest, PatchAddressServesTheFileWithItsLength) {
    const auto reply = Plain().Get(std::string("/products/27/patches/next.mpac?md5=") + kOldExe);
    ASSERT_TRUE(reply);
    const std::string urls = ReplyMap(reply->body).Raw("url");
    const std::string first = urls.substr(0, urls.find(','));
    const std::string prefix = "http://127.0.0.1:" + std::to_string(m_server->HttpPort());
    ASSERT_EQ(0u, first.find(prefix)) << first;

    const auto file = Plain().Get(first.substr(prefix.size()));
    ASSERT_TRUE(file);
    EXPECT_EQ(200, file->status);
    EXPECT_EQ("patch program bytes", file->body);
    // 19 is the byte length of "patch program bytes".
    EXPECT_EQ("19", file->get_header_value("Content-Length"));

    // Only stored patches are served; the folder is not browsable.
    for (const std::string& path :
         {std::string("/patches/") + kPatchMd5 + "/other.exe",
          std::string("/patches/") + kPatchMd5 + "/..%2F..%2Frefservice.sqlite3",
          std::string("/patches/../refservice.sqlite3")}) {
        // Another file name under the patch digest, an encoded ../ and a plain ../ all get 404, so
        // only the stored patch file can be reached.
        const auto refused = Plain().Get(path);
        ASSERT_TRUE(refused) << path;
        EXPECT_EQ(404, refused->status) << path;
    }
}

} // namespace
} // namespace refservice_test

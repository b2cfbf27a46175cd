// Patch statements: the one text format (what the reader takes and what it
// refuses), the release key files, and the check the updater makes before a
// patch runs.
#include "tests/support/test_env.h"
#include "updater/src/core/patch_statement.h"
#include "updater/src/core/release_key.h"
#include "updater/src/core/statement_check.h"
#include "updater/src/core/statement_signing.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

using namespace sr_test;

namespace {

// These are two different 32-digit lower-case hex strings in the digest shape the reader accepts.
// The check test swaps them between fields to get a statement for another game or patch.
const char kGame[] = "0123456789abcdef0123456789abcdef";
const char kPatch[] = "fedcba9876543210fedcba9876543210";

// This is the base statement every test starts from. Bad variants are made from it by replacing
// text or single fields.
PatchStatement Statement() {
    return {kGame, kPatch, 1234, "1.1.0"};
}

// A key pair in the test's folder, `name`.pem and `name`.pub.pem.
void MakeKeys(const std::string& name) {
    // Generation refuses to replace an existing private key, so each name can be made only once
    // per test folder. A failure stops the calling test.
    std::string error;
    ASSERT_TRUE(GenerateReleaseKeyPair(TestDir() + "/" + name + ".pem",
                                       TestDir() + "/" + name + ".pub.pem", error))
        << error;
}

// Signs with `keyName`.pem, which MakeKeys must have made first. On failure the test is marked
// failed and an empty text is returned.
std::string Signed(const PatchStatement& statement, const std::string& keyName = "release") {
    std::string text;
    std::string error;
    EXPECT_TRUE(SignPatchStatement(TestDir() + "/" + keyName + ".pem", statement, text, error))
        << error;
    return text;
}

// Loads the public half, `name`.pub.pem; any result other than kLoaded fails the test.
ReleaseKey PublicKey(const std::string& name = "release") {
    ReleaseKey key;
    std::string error;
    EXPECT_EQ(LoadReleaseKey(TestDir() + "/" + name + ".pub.pem", key, error), KeyLoad::kLoaded)
        << error;
    return key;
}

// Only the first occurrence of `from` is replaced. When `from` is absent the test fails and the
// text comes back unchanged, so a mistyped row cannot pass as a broken case.
std::string Replace(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    EXPECT_NE(at, std::string::npos) << from;
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

} // namespace

TEST(PatchStatementTest, WrittenTextReadsBackWithItsSignedBody) {
    // Writing and reading the text never verify the signature, so any kSignatureBytes bytes are
    // accepted here.
    const std::string signature(kSignatureBytes, '\x5a');
    const std::string text = SignedStatementText(Statement(), signature);
    // Everything before the signature line is fixed: the header line, then from-md5, patch-md5,
    // size and version, each on its own LF-ended line, in that order.
    EXPECT_EQ(text.substr(0, text.find("signature ")),
              std::string("stonereach-patch-statement 1\nfrom-md5 ") + kGame + "\npatch-md5 " +
                  kPatch + "\nsize 1234\nversion 1.1.0\n");
    ReadStatement read;
    std::string error;
    ASSERT_TRUE(ReadSignedStatement(text, read, error)) << error;
    EXPECT_EQ(read.statement.fromMd5, kGame);
    EXPECT_EQ(read.statement.patchMd5, kPatch);
    EXPECT_EQ(read.statement.size, 1234u);
    EXPECT_EQ(read.statement.version, "1.1.0");
    // The body the reader returns equals StatementBody of the same statement, byte for byte.
    EXPECT_EQ(read.body, StatementBody(Statement()));
    EXPECT_EQ(read.signature, signature);
    // Fields the reader would refuse are never written.
    EXPECT_EQ(SignedStatementText({kGame, kPatch, 1, "1,1"}, signature), "");
    EXPECT_EQ(SignedStatementText({"ABC", kPatch, 1, "1.1"}, signature), "");
    EXPECT_EQ(SignedStatementText(Statement(), "short"), "");
}

TEST(PatchStatementTest, ReaderRefusesEverythingOutsideTheFormat) {
    const std::string good = SignedStatementText(Statement(), std::string(kSignatureBytes, '\1'));
    // The value starts 10 characters after "signature " begins and is 88 characters long. That is
    // 64 bytes in padded base64: ceil(64/3) = 22 groups, times 4 characters each.
    const std::string signature = good.substr(good.find("signature ") + 10, 88);
    struct Row {
        const char* name;
        std::string text;
    };
    // Each row is the good text broken in exactly one way. For "not canonical", 64 bytes leave one
    // byte in the last group, so its two characters hold 8 data bits plus 4 padding bits. Nonzero
    // padding gives a second spelling of the same bytes. For "longer than 4 KiB", appending
    // kMaxStatementBytes newlines exceeds the limit whatever the good text's own length.
    const Row rows[] = {
        {"empty", ""},
        {"other format version", Replace(good, "statement 1", "statement 2")},
        {"CRLF line ends", Replace(good, "1.1.0\n", "1.1.0\r\n")},
        {"no line end at the end", good.substr(0, good.size() - 1)},
        {"a line after the signature", good + "extra 1\n"},
        {"fields out of order",
         Replace(good, std::string("from-md5 ") + kGame + "\npatch-md5 " + kPatch + "\n",
                 std::string("patch-md5 ") + kPatch + "\nfrom-md5 " + kGame + "\n")},
        {"a field missing", Replace(good, "size 1234\n", "")},
        {"upper-case digest", Replace(good, kPatch, "FEDCBA9876543210FEDCBA9876543210")},
        {"short digest", Replace(good, kGame, "0123")},
        {"size with a leading zero", Replace(good, "size 1234", "size 01234")},
        {"negative size", Replace(good, "size 1234", "size -1")},
        {"size over 64 bits", Replace(good, "size 1234", "size 18446744073709551616")},
        {"empty version", Replace(good, "version 1.1.0", "version ")},
        {"version with a comma", Replace(good, "version 1.1.0", "version 1,1")},
        {"version with a tab", Replace(good, "version 1.1.0", "version 1\t1")},
        {"signature too short", Replace(good, signature, signature.substr(4))},
        {"signature not base64", Replace(good, signature, std::string(88, '*'))},
        // The same 64 bytes, spelt with other bits in the padding's place.
        {"signature not canonical", Replace(good, signature.substr(84), "AR==")},
        {"longer than 4 KiB", good + std::string(kMaxStatementBytes, '\n')},
    };
    for (const Row& row : rows) {
        ReadStatement read;
        std::string error;
        // Every refusal must also carry a non-empty error.
        EXPECT_FALSE(ReadSignedStatement(row.text, read, error)) << row.name;
        EXPECT_FALSE(error.empty()) << row.name;
    }
    // Size 0 and the largest size are sizes like any other.
    ReadStatement read;
    std::string error;
    // Size 0 and 2^64 − 1 are accepted while 2^64 was refused above, so the size rule is exactly
    // the unsigned 64-bit range.
    EXPECT_TRUE(ReadSignedStatement(Replace(good, "size 1234", "size 0"), read, error)) << error;
    EXPECT_TRUE(
        ReadSignedStatement(Replace(good, "size 1234", "size 18446744073709551615"), read, error))
        << error;
    // `read` is shared by both calls, so this checks the value left by the second, largest size.
    EXPECT_EQ(read.statement.size, 18446744073709551615u);
}

TEST(ReleaseKeyTest, KeyFilesAreMadeOnceAndLoadedOnlyAsTheirKind) {
    MakeKeys("release");
    struct stat info {};
    ASSERT_EQ(::stat((TestDir() + "/release.pem").c_str(), &info), 0);
    // 0600 means read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u) << "the private key is its owner's only";
    std::string error;
    // Generating again over the same private path fails, even with a new public path.
    EXPECT_FALSE(
        GenerateReleaseKeyPair(TestDir() + "/release.pem", TestDir() + "/other.pub.pem", error))
        << "an existing key is never replaced";

    // garbage.pem has a PEM header but no valid body, and folder.pem is a directory with a key's
    // name. Both must count as unusable, not absent.
    WriteFile(TestDir() + "/garbage.pem", "-----BEGIN PUBLIC KEY-----\nnot a key\n");
    ::mkdir((TestDir() + "/folder.pem").c_str(), 0700);
    struct Row {
        const char* name;
        std::string path;
        KeyLoad expected;
    };
    // A missing file and an empty path are absent and give no error text. Unusable results always
    // carry error text, and only kLoaded leaves a key.
    const Row rows[] = {
        {"public key", TestDir() + "/release.pub.pem", KeyLoad::kLoaded},
        {"no file", TestDir() + "/missing.pem", KeyLoad::kAbsent},
        {"no path", "", KeyLoad::kAbsent},
        {"private key instead", TestDir() + "/release.pem", KeyLoad::kUnusable},
        {"not a key", TestDir() + "/garbage.pem", KeyLoad::kUnusable},
        {"a folder", TestDir() + "/folder.pem", KeyLoad::kUnusable},
    };
    for (const Row& row : rows) {
        ReleaseKey key;
        error.clear();
        EXPECT_EQ(LoadReleaseKey(row.path, key, error), row.expected) << row.name;
        // The key converts to true exactly when it was loaded.
        EXPECT_EQ(static_cast<bool>(key), row.expected == KeyLoad::kLoaded) << row.name;
        EXPECT_EQ(error.empty(), row.expected != KeyLoad::kUnusable) << row.name << ": " << error;
    }
}

TEST(ReleaseKeyTest, PatchFileIsDescribedByItsDigestAndSize) {
    WriteFile(TestDir() + "/p.exe", "hello");
    PatchStatement statement;
    std::string error;
    // The patch digest is the MD5 of the file's bytes in lower-case hex, and the size is its
    // length: 5 for "hello".
    ASSERT_TRUE(DescribePatchFile(TestDir() + "/p.exe", statement, error)) << error;
    EXPECT_EQ(statement.patchMd5, "5d41402abc4b2a76b9719d911017c592");
    EXPECT_EQ(statement.size, 5u);
    // A file that is not there makes the description fail.
    EXPECT_FALSE(DescribePatchFile(TestDir() + "/none.exe", statement, error));
}

TEST(StatementCheckTest, OnlyAStatementOfThisKeyThatMatchesEveryFieldPasses) {
    MakeKeys("release");
    MakeKeys("other");
    const ReleaseKey key = PublicKey();
    // This is the expectation the updater holds. Each row's statement must match it in every
    // field.
    const StatementExpectation expected{kGame, kPatch, 1234, "1.1.0"};
    const std::string good = Signed(Statement());
    struct Row {
        const char* name;
        std::string text;
        // An empty `why` means the row passes.
        const char* why; // empty: passes
    };
    // `with` copies the base statement and changes one field. The result is still validly signed
    // by the release key, so its failure must come from comparing that field.
    auto with = [](auto change) {
        PatchStatement statement = Statement();
        change(statement);
        return statement;
    };
    // Rows signed by the other key, or edited after signing, fail the signature. Validly signed
    // rows with one differing field must name that field in `why`, and text that is not a
    // statement is called malformed.
    const Row rows[] = {
        {"signed and matching", good, ""},
        {"signed by another key", Signed(Statement(), "other"), "not signed by the release key"},
        {"changed after signing", Replace(good, "version 1.1.0", "version 1.1.1"),
         "not signed by the release key"},
        {"for another game", Signed(with([](PatchStatement& s) { s.fromMd5 = kPatch; })),
         "from-md5"},
        {"for another patch", Signed(with([](PatchStatement& s) { s.patchMd5 = kGame; })),
         "patch-md5"},
        {"of another size", Signed(with([](PatchStatement& s) { s.size = 1235; })), "size"},
        {"for another version", Signed(with([](PatchStatement& s) { s.version = "1.2.0"; })),
         "version"},
        {"not a statement", "<html>404</html>", "malformed"},
    };
    for (const Row& row : rows) {
        std::string why;
        const bool passed = CheckPatchStatement(row.text, key, expected, why);
        EXPECT_EQ(passed, std::string(row.why).empty()) << row.name << ": " << why;
        // For passing rows, `row.why` is empty and find of an empty string returns 0, so only
        // failing rows are held to a text.
        EXPECT_NE(why.find(row.why), std::string::npos) << row.name << ": " << why;
    }
    // Without a key nothing passes, however good the statement.
    std::string why;
    // A default-constructed ReleaseKey holds no key. The check after it uses an empty game digest,
    // which matches no statement.
    EXPECT_FALSE(CheckPatchStatement(good, ReleaseKey(), expected, why));
    // A game that is not there matches no statement.
    EXPECT_FALSE(CheckPatchStatement(good, key, {"", kPatch, 1234, "1.1.0"}, why));
}

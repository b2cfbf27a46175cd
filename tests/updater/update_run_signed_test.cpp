// The update run on an installation that holds a release key: a patch runs
// only with a statement of that key that names this game, this file and the
// offered version; anything else ends the run as a digest mismatch with the
// patch never started and gone from the download folder. An unusable key
// stops the run before anything is fetched.
#include "tests/updater/update_run_fixture.h"
#include "updater/src/core/release_key.h"
#include "updater/src/core/statement_signing.h"

using namespace sr_test;

namespace {

// The version the offer names; a statement must name the same one, and after a run that applies
// the patch the installation records it.
const char kVersion[] = "1.1.0";
// The lines shown when a statement fails, in order: the digest failure, the reason for it, the
// download failure, then the end with code 0x66.
const char kDigestFailure[] = "ダウンロードファイルのMD5が一致しません。";
const char kDownloadFailed[] = "ファイルのダウンロードに失敗しました。";
const char kFailed66[] = "更新に失敗しました。 ERROR : 0x66";

class SignedUpdateRunTest : public UpdateRunTest {
protected:
    // Makes two key pairs, "release" and "other", but sets only release's public key as the
    // installation's key, so a statement signed with the other key has to be refused.
    void SetUp() override {
        UpdateRunTest::SetUp();
        std::string error;
        for (const char* name : {"release", "other"}) {
            ASSERT_TRUE(GenerateReleaseKeyPair(TestDir() + "/" + name + ".pem",
                                               TestDir() + "/" + name + ".pub.pem", error))
                << error;
        }
        releaseKeyPath = TestDir() + "/release.pub.pem";
        // The installed game's MD5 is the fromMd5 that a statement for this game must carry.
        PatchStatement game;
        ASSERT_TRUE(DescribePatchFile(m_install + "/game/game.exe", game, error)) << error;
        m_gameMd5 = game.patchMd5;
        // Writes the same content the fake download saves, so the MD5 and size described here
        // match the file the run will fetch.
        WriteFile(TestDir() + "/patch.exe", DownloadAnswer().content);
        ASSERT_TRUE(DescribePatchFile(TestDir() + "/patch.exe", m_patchFile, error)) << error;
        m_patchFile.fromMd5 = m_gameMd5;
        m_patchFile.version = kVersion;
    }

    // The statement of the fake download's patch, with `change` made to it,
    // signed by the key `keyName`.
    std::string Statement(const std::function<void(PatchStatement&)>& change = {},
                          const std::string& keyName = "release") const {
        // Each statement starts from the one that matches, and `change` alters a single field, so
        // each row fails on one check only.
        PatchStatement statement = m_patchFile;
        if (change) {
            change(statement);
        }
        std::string text;
        std::string error;
        // Signs with the private key "<keyName>.pem" made in SetUp.
        EXPECT_TRUE(SignPatchStatement(TestDir() + "/" + keyName + ".pem", statement, text, error))
            << error;
        return text;
    }

    // The version check's answer in the same form as kNewerOffer: the real patch's MD5, the
    // version and a URL, so the plain digest check passes and only the statement decides.
    std::string Offer() const { return m_patchFile.patchMd5 + "," + kVersion + ",http://h/p1.exe"; }

    std::string m_gameMd5;
    PatchStatement m_patchFile; // the fake download's patch, for this game
};

TEST_F(SignedUpdateRunTest, PatchWithItsStatementRunsAndRecordsItsVersion) {
    // The second check answers with nothing newer, so the run ends after one applied round; the
    // fifth DownloadAnswer field is the statement saved beside the patch.
    RunToEnd(
        {{VersionCheckState::kAnswered, 1, Offer(), 0}, {VersionCheckState::kAnswered, 0, "", 0}},
        {DownloadAnswer{"patch", 0, "", nullptr, Statement()}});
    EXPECT_EQ(statementAsked, std::vector<bool>{true});
    EXPECT_EQ(m_patch->programs, std::vector<std::string>{m_folder + "/patch.exe"}) << Lines();
    EXPECT_EQ(InstalledVersion(), kVersion);
    // Both patch.exe and patch.exe.sig are removed once the patch has run.
    EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << "the patch and its statement went";
    EXPECT_EQ(sr::GetAppErrorCode(), 0);
}

TEST_F(SignedUpdateRunTest, PatchWithoutAMatchingStatementNeverRuns) {
    struct Row {
        const char* name;
        std::string statement;
        std::string shown; // the line under the digest failure's
    };
    const auto shown = [](const char* why) {
        return std::string("  署名が確認できませんでした（") + why + "）";
    };
    const Row rows[] = {
        {"no statement", "", shown("署名ファイルを取得できませんでした")},
        {"not a statement", "garbage", shown("署名ファイルの形式が正しくありません")},
        {"signed by another key", Statement({}, "other"), shown("正しい鍵で署名されていません")},
        {"for another game",
         Statement([](PatchStatement& s) { s.fromMd5 = "0123456789abcdef0123456789abcdef"; }),
         shown("インストールされているゲーム向けの署名ではありません")},
        {"for another file",
         Statement([](PatchStatement& s) { s.patchMd5 = "0123456789abcdef0123456789abcdef"; }),
         shown("ダウンロードした更新ファイル向けの署名ではありません")},
        {"of another size", Statement([](PatchStatement& s) { s.size += 1; }),
         shown("署名と更新ファイルのサイズが一致しません")},
        {"for another version", Statement([](PatchStatement& s) { s.version = "9.9.9"; }),
         shown("署名と更新のバージョンが一致しません")},
    };
    for (const Row& row : rows) {
        view = RecordingView();
        // One check answer is enough, because the failed statement ends the run before a second
        // check; a second check would go past the end of m_checks and m_checks.at would throw.
        RunToEnd({{VersionCheckState::kAnswered, 1, Offer(), 0}},
                 {DownloadAnswer{"patch", 0, "", nullptr, row.statement}});
        EXPECT_EQ(LastLines(6), (std::vector<std::string>{kDownload, kDigestFailure, row.shown,
                                                          kDownloadFailed, kFailed66, "<ended>"}))
            << row.name;
        EXPECT_TRUE(m_patch->programs.empty()) << row.name;
        EXPECT_EQ(InstalledVersion(), "1.0.0") << row.name;
        EXPECT_TRUE(std::filesystem::is_empty(m_folder)) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), 0x66) << row.name;
        // rfind with position 0 matches only at the start, so this checks that the recorded text
        // begins with that prefix.
        EXPECT_EQ(sr::GetAppErrorText().utf8_string().rfind("the patch statement", 0), 0u)
            << row.name << ": the recorded text keeps the details";
    }
}

TEST_F(SignedUpdateRunTest, UnusableKeyFailsBeforeAnythingIsFetched) {
    // A PEM envelope whose body is not a key, so the key is refused before any download starts.
    WriteFile(releaseKeyPath, "-----BEGIN PUBLIC KEY-----\ngarbage\n-----END PUBLIC KEY-----\n");
    RunToEnd({{VersionCheckState::kAnswered, 1, Offer(), 0}});
    EXPECT_TRUE(fetched.empty());
    EXPECT_EQ(LastLines(5), (std::vector<std::string>{
                                kDigestFailure,
                                "  署名が確認できませんでした（署名を確認する鍵が使用できません）",
                                kDownloadFailed, kFailed66, "<ended>"}))
        << Lines();
    EXPECT_EQ(sr::GetAppErrorCode(), 0x66);
    EXPECT_EQ(sr::GetAppErrorText().utf8_string(),
              "the release key " + releaseKeyPath +
                  " is unusable: not an Ed25519 public key in PEM form");
}

TEST_F(SignedUpdateRunTest, WithoutAKeyNoStatementIsAskedFor) {
    // No file is ever written at this path, so the installation has no key: the download asks for
    // no statement and the patch runs on its digest alone.
    releaseKeyPath = TestDir() + "/none.pem";
    RunToEnd(
        {{VersionCheckState::kAnswered, 1, Offer(), 0}, {VersionCheckState::kAnswered, 0, "", 0}});
    EXPECT_EQ(statementAsked, std::vector<bool>{false});
    EXPECT_EQ(InstalledVersion(), kVersion);
}

} // namespace

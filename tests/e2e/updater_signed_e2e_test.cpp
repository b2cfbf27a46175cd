// Signed patches with the real programs: an installation that holds the
// release key takes a chain of patches that the reference service signed up
// to its last version; a statement of another key, one for another game, a
// patch swapped for another file after signing (the version reply following
// the new file) and a patch without a statement each run nothing, leave the
// version and the game as they were and end like a digest mismatch (the
// launcher is not started again, as after any failed update).
#include "tests/e2e/updater_fixture.h"
#include "tests/support/test_env.h"

#include <filesystem>
#include <gtest/gtest.h>

namespace sr_e2e {
namespace {

namespace fs = std::filesystem;

const char kRefService[] = SR_BINARY_DIR "/tools/refservice/refservice";
const char kReleaseKey[] = SR_BINARY_DIR "/tools/releasekey/release-key";
const char kOtherGame[] = "0123456789abcdef0123456789abcdef";

class SignedUpdaterE2eTest : public UpdaterE2eTest {
protected:
    void SetUp() override {
        UpdaterE2eTest::SetUp();
        if (IsSkipped()) {
            return;
        }
        ASSERT_TRUE(sr_test::FileExists(kReleaseKey)) << kReleaseKey << " is not built";
        fs::create_directories(KeyFolder());
        for (const char* name : {"release", "other"}) {
            Run({kReleaseKey, "generate", Key(name), Key(name) + ".pub"});
        }
    }

    // The keys live outside the installation; only the public half goes in.
    static std::string KeyFolder() { return sr_test::TestDir() + "/keys"; }
    static std::string Key(const std::string& name) { return KeyFolder() + "/" + name + ".pem"; }
    void InstallReleaseKey() {
        fs::copy_file(Key("release") + ".pub", InstallDir() + "/doc/release-key.pem");
    }

    static void Run(const std::vector<std::string>& args) {
        const ProgramResult result = RunProgram(args);
        ASSERT_EQ(result.exitCode, 0) << args[0] << " " << args[1] << ": " << result.err;
    }

    // The patch file that AddPatch and AddPatchProgram registered for `to`.
    static std::string PatchFile(const std::string& to) {
        return sr_test::TestDir() + "/patch-" + to + ".exe";
    }
    // Where the service keeps the patch file `file` (and its statement,
    // plus ".sig").
    static std::string Served(const std::string& file) {
        return sr_test::TestDir() + "/service/patches/" + Md5OfFile(file) + "/" +
               fs::path(file).filename().string();
    }
    // Registers the patch at `file` from the game at `from` to `to`, signed
    // with the key `key` (unsigned when empty).
    void Register(const std::string& from, const std::string& to, const std::string& file,
                  const std::string& key) {
        std::vector<std::string> args = {kRefService,  "add-patch",
                                         "--data",     sr_test::TestDir() + "/service",
                                         "--from-md5", m_md5.at(from),
                                         "--file",     file,
                                         "--version",  to};
        if (!key.empty()) {
            args.insert(args.end(), {"--sign-key", Key(key)});
        }
        Run(args);
    }
    void AddSignedPatch(const std::string& from, const std::string& to) {
        AddPatch(from, to);
        Register(from, to, PatchFile(to), "release");
    }
};

TEST_F(SignedUpdaterE2eTest, SignedChainOfTwoPatchesBringsTheGameUp) {
    PrepareVersionOne();
    InstallReleaseKey();
    AddSignedPatch("1.0.0", "1.1.0");
    AddSignedPatch("1.1.0", "1.2.0");
    MakeCurrent("1.2.0");
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新が終了しました。");

    EXPECT_EQ(TimesLogged(kApplyLine), 2);
    EXPECT_EQ(InstalledVersion(), "1.2.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.2.0"));
    std::size_t checked = 0;
    for (std::size_t at = 0;
         (at = StatusLog().find("the patch statement was checked", at)) != std::string::npos;
         ++at) {
        ++checked;
    }
    EXPECT_EQ(checked, 2u) << StatusLog();
    EXPECT_EQ(m_service->RequestCount("GET /patches/" + Md5OfFile(PatchFile("1.2.0")) +
                                      "/patch-1.2.0.exe.sig"),
              1)
        << m_service->RequestLog();
    ASSERT_TRUE(WaitForWindow(
        "^Kestrelmark -Umbravale- Ver\\.1\\.2\\.0 \\(プレイヤーでサインイン\\)$", nullptr));
}

class RefusedPatchE2eTest;

// A patch from 1.0.0 to 1.1.0 that must not run.
struct Refused {
    const char* name;
    // Registers the patch on the service (with the installation at 1.0.0).
    void (*prepare)(RefusedPatchE2eTest& test);
    const char* why;   // part of the reason in the status log
    const char* shown; // the reason in the line under the digest failure's
};

class RefusedPatchE2eTest : public SignedUpdaterE2eTest,
                            public testing::WithParamInterface<Refused> {
public:
    using SignedUpdaterE2eTest::AddPatch;
    using SignedUpdaterE2eTest::Key;
    using SignedUpdaterE2eTest::Register;
    using SignedUpdaterE2eTest::Served;
};

const Refused kRefused[] = {
    {"SignedByAnotherKey",
     [](RefusedPatchE2eTest& test) {
         test.AddPatch("1.0.0", "1.1.0");
         test.Register("1.0.0", "1.1.0", sr_test::TestDir() + "/patch-1.1.0.exe", "other");
     },
     "not signed by the release key", "正しい鍵で署名されていません"},
    {"ForAnotherGame",
     [](RefusedPatchE2eTest& test) {
         const std::string file = sr_test::TestDir() + "/patch-1.1.0.exe";
         test.AddPatch("1.0.0", "1.1.0");
         const ProgramResult signedForOther = RunProgram(
             {kReleaseKey, "sign", RefusedPatchE2eTest::Key("release"), "--from-md5", kOtherGame,
              "--patch", file, "--version", "1.1.0", RefusedPatchE2eTest::Served(file) + ".sig"});
         ASSERT_EQ(signedForOther.exitCode, 0) << signedForOther.err;
     },
     "from-md5 0123456789abcdef0123456789abcdef",
     "インストールされているゲーム向けの署名ではありません"},
    {"SwappedAfterSigning",
     [](RefusedPatchE2eTest& test) {
         const std::string original = sr_test::TestDir() + "/patch-1.1.0.exe";
         test.AddPatch("1.0.0", "1.1.0");
         test.Register("1.0.0", "1.1.0", original, "release");
         const std::string statement = RefusedPatchE2eTest::Served(original) + ".sig";
         // Another file of the same name takes the offer, and the first
         // one's statement goes beside it.
         const std::string swapped = sr_test::TestDir() + "/swap/patch-1.1.0.exe";
         fs::create_directories(sr_test::TestDir() + "/swap");
         sr_test::WriteFile(swapped, "#!/bin/sh\necho swapped > game/game.exe\n");
         test.Register("1.0.0", "1.1.0", swapped, "");
         fs::copy_file(statement, RefusedPatchE2eTest::Served(swapped) + ".sig");
     },
     "patch-md5", "ダウンロードした更新ファイル向けの署名ではありません"},
    {"WithoutStatement", [](RefusedPatchE2eTest& test) { test.AddPatch("1.0.0", "1.1.0"); },
     "patch-1.1.0.exe.sig was not served", "署名ファイルを取得できませんでした"},
};

TEST_P(RefusedPatchE2eTest, RunsNothingAndFailsAsADigestMismatch) {
    PrepareVersionOne();
    InstallReleaseKey();
    GetParam().prepare(*this);
    ASSERT_TRUE(StartService());
    std::string updater;
    HandOver(&updater);
    CloseWhenEnded(updater, "更新に失敗しました。 ERROR : 0x66");

    const std::vector<std::string> lines = LogBoxLines();
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines[lines.size() - 4], "ダウンロードファイルのMD5が一致しません。");
    EXPECT_EQ(lines[lines.size() - 3],
              std::string("  署名が確認できませんでした（") + GetParam().shown + "）");
    // The details stay in English in the status log.
    EXPECT_NE(StatusLog().find(GetParam().why), std::string::npos) << StatusLog();
    EXPECT_EQ(lines[lines.size() - 2], "ファイルのダウンロードに失敗しました。");
    EXPECT_EQ(TimesLogged(kApplyLine), 0);
    EXPECT_EQ(InstalledVersion(), "1.0.0");
    EXPECT_EQ(Md5OfFile(InstallDir() + "/game/game.exe"), m_md5.at("1.0.0"));
    EXPECT_NE(StatusLog().find("====EXIT UPDATER==== code 0x66, restart 0"), std::string::npos)
        << StatusLog();
}

INSTANTIATE_TEST_SUITE_P(Statements, RefusedPatchE2eTest, testing::ValuesIn(kRefused),
                         [](const testing::TestParamInfo<Refused>& row) {
                             return std::string(row.param.name);
                         });

} // namespace
} // namespace sr_e2e

/*
 * Tests how SettingIniData reads and writes the signed-in user's config.ini. The helpers sign in
 * by storing LastSignInUser as "abc", put text into that user's folder under the test home, load
 * it, and compare the result with the defaults plus the fields each case expects. Tests that
 * expect a load to succeed call SignIn first. The cases cover an absent file, parsing and range
 * rules, round trips, saves that rewrite only changed values in place, odd line shapes, refused
 * saves, and saves killed part way, whose leftovers RemoveStaleTemporaryFiles must clear.
 */
#include "common/registry_store.h"
#include "launcher/src/core/settings/setting_ini_data.h"
#include "launcher/src/core/stale_temporaries.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"

#include <cstdio>
#include <filesystem>
#include <functional>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace {

// The user folder of "abc" (md5 of "abc").
std::string UserFolder() {
    // The loader resolves "config.ini" inside this folder, so this path must match the user that
    // SignIn stores.
    return sr_test::TestDir() + "/home/.local/share/Hollowpeak/Stonereach/"
                                "900150983cd24fb0d6963f7d28e17f72";
}

std::string ConfigFile() {
    return UserFolder() + "/config.ini";
}

std::string DefaultSnapshot() {
    // The snapshot path the defaults carry; the absent-file test expects its parent Pictures
    // folder to be created by the load.
    return sr_test::TestDir() + "/home/Pictures/KestrelmarkUMV";
}

void SignIn() {
    // LoadIniFile and SaveIniFile both fail without this value in the store, as NeedsASignedInUser
    // shows.
    WriteRegValue("LastSignInUser", "abc");
}

SettingIniData Defaults() {
    SettingIniData d;
    // A load puts this path in when the file names no existing folder, so the expected defaults
    // carry it too.
    d.snapshotPath = wxString::FromUTF8(DefaultSnapshot());
    return d;
}

SettingIniData LoadText(const std::string& text) {
    sr_test::WriteFile(ConfigFile(), text);
    SettingIniData d;
    // EXPECT rather than ASSERT because gtest's ASSERT macros only work in functions returning
    // void; a failed load still hands back the object for the caller's comparison.
    EXPECT_TRUE(d.LoadIniFile("config.ini"));
    return d;
}

// What saving the defaults writes into an absent file.
std::string DefaultFileText() {
    // Sections and keys in the order a save emits them, with LF line ends; GameSpeed is written
    // with six decimals.
    return "[Graphics]\nFullscreen=False\nScreenWidth=1280\nScreenHeight=720\n"
           "ScreenSaverCancel=True\nFrameSkip=0\nFontTexType=1\nActorTexType=1\nMovieQuality=1\n"
           "[Sound]\nBGMVolume=20\nSEVolume=40\nVoiceVolume=80\n"
           "[Key]\nKey-0=120\nKey-1=123\nKey-2=125\nKey-3=122\nKey-4=30\nKey-5=43\nKey-6=29\n"
           "Key-7=44\nKey-8=15\nKey-9=1\nKey-10=16\nKey-11=2\nKey-12=56\nKey-13=17\n"
           "Pad-0=128\nPad-1=129\nPad-2=130\nPad-3=131\nPad-4=0\nPad-5=1\nPad-6=2\n"
           "Pad-7=3\nPad-8=6\nPad-9=4\nPad-10=7\nPad-11=5\nPad-12=9\nPad-13=8\n"
           "[GameConfig]\nIDashSkewSwap=False\nRemindSelect=True\nShowSukimaList=True\n"
           "HelpShowing=True\nMinimapPosition=2\nGameSpeed=1.000000\nHUDVerbose=True\n"
           "HUDEquipAlways=True\nSnapshotPath=" +
           DefaultSnapshot() +
           "\n"
           "[Adventure]\nVoiceVolume=80\nVoiceWait=True\nShowRuby=True\n";
}

// Turns each LF into CRLF, so "a\nb" becomes "a\r\nb"; an existing CR is copied as it is.
std::string Crlf(const std::string& text) {
    std::string out;
    for (const char c : text) {
        out += c == '\n' ? std::string("\r\n") : std::string(1, c);
    }
    return out;
}

void ReplaceOnce(std::string& text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    // ASSERT in a void helper only returns from the helper, but the test is already marked failed
    // and the missing text is printed.
    ASSERT_NE(at, std::string::npos) << from;
    text.replace(at, from.size(), to);
}

} // namespace

TEST(SettingIniData, AbsentFileLoadsTheDefaultsAndSavesEveryKey) {
    SignIn();
    SettingIniData d;
    // Set away from its default so the equality check shows that the load reset it, rather than
    // leaving it as it was.
    d.fullscreen = true;
    ASSERT_TRUE(d.LoadIniFile("config.ini"));
    EXPECT_TRUE(d == Defaults());
    EXPECT_TRUE(std::filesystem::is_directory(sr_test::TestDir() + "/home/Pictures"))
        << "the pictures folder is made when missing";

    ASSERT_TRUE(d.SaveIniFile("config.ini"));
    EXPECT_EQ(sr_test::ReadFile(ConfigFile()), DefaultFileText());
}

TEST(SettingIniData, ReadingRules) {
    SignIn();
    // A folder that exists, so the SnapshotPath row keeps it; the "/gone" row names one that
    // doesn't and falls back to the default.
    const std::string existing = sr_test::TestDir() + "/shots";
    std::filesystem::create_directories(existing);
    struct Row {
        const char* name;
        std::string text;
        std::function<void(SettingIniData&)> expect; // applied to the defaults
    };
    // Each lambda edits a copy of the defaults into what the load must give; an empty lambda means
    // the text leaves the defaults. Only exactly "True" reads as true, an empty bool reads false,
    // section and key names match in any case, a GameSpeed that isn't a positive number gives 1.5,
    // and integers take their leading digits, 0 when there are none, and stop at 2147483647.
    const Row rows[] = {
        {"True exactly", "[Graphics]\nFullscreen=True\n", [](auto& d) { d.fullscreen = true; }},
        {"true in lower case", "[Graphics]\nFullscreen=true\n", [](auto&) {}},
        {"1 is no True", "[Graphics]\nFullscreen=1\n", [](auto&) {}},
        {"empty bool", "[GameConfig]\nHelpShowing=\n", [](auto& d) { d.helpShowing = false; }},
        {"names in any case", "[GRAPHICS]\nfullscreen = True\nframeskip=2\n",
         [](auto& d) {
             d.fullscreen = true;
             d.frameSkip = 2;
         }},
        {"GameSpeed 0", "[GameConfig]\nGameSpeed=0\n", [](auto& d) { d.gameSpeed = 1.5f; }},
        {"GameSpeed -2", "[GameConfig]\nGameSpeed=-2\n", [](auto& d) { d.gameSpeed = 1.5f; }},
        {"GameSpeed a word", "[GameConfig]\nGameSpeed=fast\n", [](auto& d) { d.gameSpeed = 1.5f; }},
        {"GameSpeed 2.0", "[GameConfig]\nGameSpeed=2.0\n", [](auto& d) { d.gameSpeed = 2.0f; }},
        {"GameSpeed leading number", "[GameConfig]\nGameSpeed=1.25x\n",
         [](auto& d) { d.gameSpeed = 1.25f; }},
        {"integer leading number", "[Sound]\nBGMVolume=30abc\nSEVolume=abc\nVoiceVolume=-10\n",
         [](auto& d) {
             // "30abc" reads as 30, "abc" as 0, and a negative volume is kept as read.
             d.bgmVolume = 30;
             d.seVolume = 0;
             d.voiceVolume = -10;
         }},
        {"integer too large", "[Graphics]\nScreenWidth=99999999999\n",
         [](auto& d) { d.screenWidth = 2147483647; }},
        {"two VoiceVolume keys", "[Adventure]\nVoiceVolume=10\n[Sound]\nVoiceVolume=60\n",
         [](auto& d) {
             // The same key name in two sections fills a different field for each section.
             d.advVoiceVolume = 10;
             d.voiceVolume = 60;
         }},
        {"first of a repeated key", "[Graphics]\nFrameSkip=1\nFrameSkip=2\n",
         [](auto& d) { d.frameSkip = 1; }},
        {"existing snapshot folder", "[GameConfig]\nSnapshotPath=" + existing + "\n",
         [&](auto& d) { d.snapshotPath = wxString::FromUTF8(existing); }},
        {"missing snapshot folder", "[GameConfig]\nSnapshotPath=" + existing + "/gone\n",
         [](auto&) {}},
        {"out-of-range selections kept",
         "[Graphics]\nFrameSkip=7\n[GameConfig]\nMinimapPosition=-1\n[Key]\nKey-3=500\n",
         [](auto& d) {
             // Values outside the selection ranges are stored as read; range checks are left to
             // InRangeOr.
             d.frameSkip = 7;
             d.minimapPosition = -1;
             d.keyCode[3] = 500;
         }},
        {"BOM and CRLF", "\xEF\xBB\xBF[Graphics]\r\nFullscreen=True\r\nFrameSkip=2\r\n",
         [](auto& d) {
             // The byte order mark is skipped and the CR before each LF is not taken into the
             // values.
             d.fullscreen = true;
             d.frameSkip = 2;
         }},
    };
    for (const Row& row : rows) {
        SettingIniData expected = Defaults();
        row.expect(expected);
        // Each row overwrites the config file, so no row's text carries into the next.
        const SettingIniData loaded = LoadText(row.text);
        EXPECT_TRUE(loaded == expected) << row.name;
    }
}

TEST(SettingIniData, SelectionsOutOfRangeGetTheFallbackAndAreWrittenBackAsRead) {
    // kFrameSkipRange takes 2 but not 3, kKeyCodeRange ends at 143 and kPadCodeRange at 133, both
    // inclusive, and 101 is outside kVolumeRange.
    EXPECT_EQ(InRangeOr(2, kFrameSkipRange, 0), 2);
    EXPECT_EQ(InRangeOr(3, kFrameSkipRange, 0), 0);
    EXPECT_EQ(InRangeOr(-1, kMinimapPositionRange, 2), 2);
    EXPECT_EQ(InRangeOr(143, kKeyCodeRange, 120), 143);
    EXPECT_EQ(InRangeOr(144, kKeyCodeRange, 120), 120);
    EXPECT_EQ(InRangeOr(133, kPadCodeRange, 0), 133);
    EXPECT_EQ(InRangeOr(134, kPadCodeRange, 0), 0);
    EXPECT_FALSE(IsInRange(101, kVolumeRange));

    SignIn();
    // The load keeps FrameSkip=7 and Pad-0=999, and the save must write them back as they were,
    // not the fallback.
    SettingIniData d = LoadText("[Graphics]\nFrameSkip=7\n[Key]\nPad-0=999\n");
    ASSERT_TRUE(d.SaveIniFile("config.ini"));
    const std::string saved = sr_test::ReadFile(ConfigFile());
    EXPECT_NE(saved.find("FrameSkip=7\n"), std::string::npos) << saved;
    EXPECT_NE(saved.find("Pad-0=999\n"), std::string::npos) << saved;
}

TEST(SettingIniData, SavedValuesLoadBackEqual) {
    SignIn();
    // A non-ASCII folder name checks that the path goes through UTF-8 on both save and load.
    const std::string shots = sr_test::TestDir() + "/スクショ";
    std::filesystem::create_directories(shots);
    SettingIniData d = Defaults();
    d.fullscreen = true;
    d.screenWidth = 1920;
    d.screenHeight = 1080;
    d.screenSaverCancel = false;
    d.frameSkip = 2;
    d.fontTexType = 0;
    d.actorTexType = 0;
    d.movieQuality = 0;
    d.bgmVolume = 0;
    d.seVolume = 100;
    d.voiceVolume = 50;
    // Every binding gets a distinct value, so a swapped or dropped index shows in the comparison.
    for (int i = 0; i < kBindingCount; ++i) {
        d.keyCode[i] = 100 + i;
        d.padCode[i] = 20 + i;
    }
    d.iDashSkewSwap = true;
    d.remindSelect = false;
    d.showSukimaList = false;
    d.helpShowing = false;
    d.minimapPosition = 0;
    d.advVoiceVolume = 30;
    d.hudVerbose = false;
    d.hudEquipAlways = false;
    d.voiceWait = false;
    d.showRuby = false;
    d.gameSpeed = 1.25f;
    d.snapshotPath = wxString::FromUTF8(shots);
    ASSERT_TRUE(d.SaveIniFile("config.ini"));

    // A fresh object, so nothing from d can reach the comparison except through the file.
    SettingIniData loaded;
    ASSERT_TRUE(loaded.LoadIniFile("config.ini"));
    EXPECT_TRUE(loaded == d);
    const std::string saved = sr_test::ReadFile(ConfigFile());
    EXPECT_NE(saved.find("GameSpeed=1.250000\n"), std::string::npos);
    EXPECT_NE(saved.find("SnapshotPath=" + shots + "\n"), std::string::npos) << "UTF-8 text";

    SettingIniData changed = loaded;
    changed.padCode[13] = 0;
    EXPECT_TRUE(changed != loaded) << "every field takes part in the comparison";
    changed = loaded;
    // A difference this small must still count, so the comparison is exact, not within a
    // tolerance.
    changed.gameSpeed = 1.2500001f;
    EXPECT_TRUE(changed != loaded);
}

TEST(SettingIniData, SaveChangesOnlyTheValuesAndKeepsEverythingElse) {
    SignIn();
    // The defaults' file with CRLF line ends, a byte order mark, comments,
    // unknown keys and sections, odd spacing and no line end at the end.
    std::string original =
        "\xEF\xBB\xBF; written by hand\r\n[Mods]\r\nshader = crt ; not a comment\r\n"
        "\r\n" +
        Crlf(DefaultFileText());
    // A lower-case section name after a comment, with an unknown key in it: the section must still
    // match and the extras survive.
    ReplaceOnce(original, "[Sound]\r\n", "; volumes\r\n\r\n[sound]\r\nMaster = 7\r\n");
    ReplaceOnce(original, "FrameSkip=0", "  FrameSkip  =   0");
    // The file ends without a line end, after a line with no '=' in an unknown section.
    original += "[Extra]\r\nnoequals\r\n; the end";
    sr_test::WriteFile(ConfigFile(), original);

    SettingIniData d;
    ASSERT_TRUE(d.LoadIniFile("config.ini"));
    EXPECT_TRUE(d == Defaults());
    ASSERT_TRUE(d.SaveIniFile("config.ini"));
    // With nothing changed, the save must reproduce the file byte for byte, including the BOM,
    // comments and spacing.
    EXPECT_EQ(sr_test::ReadFile(ConfigFile()), original) << "unchanged values leave every byte";

    d.frameSkip = 1;
    d.bgmVolume = 70;
    ASSERT_TRUE(d.SaveIniFile("config.ini"));
    std::string expected = original;
    // Only the value after '=' changes; the spacing around the key and the sign stays.
    ReplaceOnce(expected, "  FrameSkip  =   0", "  FrameSkip  =   1");
    ReplaceOnce(expected, "BGMVolume=20", "BGMVolume=70");
    EXPECT_EQ(sr_test::ReadFile(ConfigFile()), expected);

    // Keys and sections that are missing are added with the file's line ends.
    sr_test::WriteFile(ConfigFile(), "\xEF\xBB\xBF[Graphics]\r\nFullscreen=True\r\n[Other]\r\nx=1");
    ASSERT_TRUE(d.SaveIniFile("config.ini"));
    const std::string saved = sr_test::ReadFile(ConfigFile());
    // 51 bytes are the 3-byte BOM plus the first three lines of 12, 18 and 18 bytes with CRLF:
    // Fullscreen is rewritten and the missing ScreenWidth follows it directly.
    EXPECT_EQ(saved.substr(0, 51),
              "\xEF\xBB\xBF[Graphics]\r\nFullscreen=False\r\nScreenWidth=1280\r\n");
    // Missing sections go after the last line, and the unterminated x=1 first gets a CRLF.
    EXPECT_NE(saved.find("[Other]\r\nx=1\r\n[Sound]\r\nBGMVolume=70\r\n"), std::string::npos)
        << saved;
    std::size_t bareLineFeeds = 0;
    for (std::size_t i = 0; i < saved.size(); ++i) {
        // Counts each LF with no CR before it; any such LF means an added line used the wrong line
        // end.
        bareLineFeeds += saved[i] == '\n' && (i == 0 || saved[i - 1] != '\r');
    }
    EXPECT_EQ(bareLineFeeds, 0u);
}

// Files the game or a player may have left in odd shapes: whatever the save
// writes, a fresh load reads back; the reader's view of lines decides
// (CR alone ends a line, a "[" line that doesn't close is skipped, a NUL ends
// the text), and what follows a NUL stays as it was.
TEST(SettingIniData, EverySavedValueIsReadBackWhateverTheFilesShape) {
    SignIn();
    const struct {
        const char* name;
        std::string text;
    } rows[] = {
        {"LF", "[Graphics]\nFullscreen=True\nFrameSkip=3\n[Sound]\nBGMVolume=10\n"},
        {"CRLF", "[Graphics]\r\nFullscreen=True\r\nFrameSkip=3\r\n[Sound]\r\nBGMVolume=10\r\n"},
        {"bare CR", "[Graphics]\rFullscreen=True\rFrameSkip=3\r[Sound]\rBGMVolume=10\r"},
        {"bare CR inside a line",
         "[Graphics]\nFullscreen=True\rFrameSkip=3\n[Sound]\nBGMVolume=10"},
        {"lone [", "[Graphics]\nFullscreen=True\n[\nFrameSkip=3\n[Sound]\nBGMVolume=10\n"},
        {"lone [ before a section", "[Graphics]\nFullscreen=True\n[\n[Sound]\nBGMVolume=10\n"},
        {"unclosed section", "[Sound]\nBGMVolume=10\n[Graphics\nFrameSkip=3\n"},
        {"NUL", std::string("[Graphics]\nFrameSkip=3\n\0[Sound]\nBGMVolume=10\n", 40)},
        {"NUL mid-line", std::string("[Graphics]\nFrameSkip=3\0\n[Sound]\nBGMVolume=10", 39)},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        SettingIniData d = LoadText(row.text);
        d.fullscreen = false;
        d.frameSkip = 5;
        d.bgmVolume = 90;
        d.seVolume = 11;
        // A save may be refused for a shape it can't rewrite; then the file must be byte-identical
        // to what the row wrote.
        const bool saved = d.SaveIniFile("config.ini");
        const std::string text = sr_test::ReadFile(ConfigFile());
        if (!saved) {
            EXPECT_EQ(text, row.text) << "a refused save keeps the file";
            continue;
        }
        SettingIniData loaded;
        ASSERT_TRUE(loaded.LoadIniFile("config.ini"));
        EXPECT_TRUE(loaded == d) << text;
        // The save may change what comes before a NUL, but the bytes from the NUL onward must end
        // the saved file unchanged, hence the offset counted from the end.
        const std::size_t nul = row.text.find('\0');
        if (nul != std::string::npos) {
            EXPECT_EQ(text.substr(text.size() - (row.text.size() - nul)), row.text.substr(nul))
                << "what follows the NUL stays";
        }
    }
}

TEST(SettingIniData, NeedsASignedInUser) {
    SettingIniData d;
    d.frameSkip = 2;
    // No SignIn here, so the load reads nothing and the object keeps its value; the save must not
    // make the user folder either.
    EXPECT_FALSE(d.LoadIniFile("config.ini"));
    EXPECT_EQ(d.frameSkip, 2) << "nothing is read";
    EXPECT_FALSE(d.SaveIniFile("config.ini"));
    EXPECT_FALSE(std::filesystem::exists(UserFolder()));
}

TEST(SettingIniData, FailedSaveLeavesTheFileAsItWas) {
    SignIn();
    const std::string original = "[Graphics]\nFullscreen=True\n";
    sr_test::WriteFile(ConfigFile(), original);
    // The work runs in a process without root, since root would ignore the folder's read-only
    // mode.
    sr_test::GiveToUnprivileged(sr_test::TestDir());
    ASSERT_EQ(::chmod(UserFolder().c_str(), 0555), 0);
    EXPECT_TRUE(sr_test::RunWithoutRoot([] {
        SettingIniData d;
        // The load must still succeed from a read-only folder while the save fails.
        return d.LoadIniFile("config.ini") && d.fullscreen && !d.SaveIniFile("config.ini");
    })) << "a folder that can't be written to makes the save fail";
    ::chmod(UserFolder().c_str(), 0700);
    EXPECT_EQ(sr_test::ReadFile(ConfigFile()), original);

    SettingIniData d = Defaults();
    // A newline in a value would add a line to the file, so the save is refused and the file stays
    // as it was.
    d.snapshotPath = "/tmp/line\nbreak";
    EXPECT_FALSE(d.SaveIniFile("config.ini")) << "a value can't break into a second line";
    EXPECT_EQ(sr_test::ReadFile(ConfigFile()), original);
}

// A save killed at any moment leaves the old file or the new one, and what
// it left beside the file goes at the next start.
TEST(SettingIniData, SurvivesBeingKilledWhileSavingAndTheStartClearsWhatWasLeft) {
    SignIn();
    SettingIniData first = Defaults();
    SettingIniData second = Defaults();
    second.fullscreen = true;
    second.snapshotPath = wxString::FromUTF8(sr_test::TestDir());
    // Saved first so that every kill happens while an earlier file exists.
    first.SaveIniFile("config.ini");

    std::mt19937 random(11);
    const int kills = 200;
    int seen[2] = {0, 0};
    int leftBehind = 0;
    for (int round = 0; round < kills; ++round) {
        // Each round a child saves first and second by turns and is killed, with arguments drawn
        // from a seeded generator so runs repeat.
        ASSERT_TRUE(sr_test::KillWhileWriting(
            [&](unsigned i) { (i % 2 ? first : second).SaveIniFile("config.ini"); },
            1 + random() % 4, static_cast<unsigned>(random() % 3000)))
            << "round " << round;
        // Temporaries left by the killed save are counted, then RemoveStaleTemporaryFiles must
        // clear them all before the next round.
        leftBehind += sr_test::CountTemporaries(UserFolder());
        RemoveStaleTemporaryFiles();
        ASSERT_EQ(sr_test::CountTemporaries(UserFolder()), 0) << "round " << round;
        SettingIniData loaded;
        ASSERT_TRUE(loaded.LoadIniFile("config.ini"));
        // A kill must leave one complete version, never a mix or a file that fails to load.
        ASSERT_TRUE(loaded == first || loaded == second) << "round " << round;
        ++seen[loaded == first ? 0 : 1];
    }
    std::printf("after %d kills: old file %d times, new file %d times, %d temporaries left "
                "behind, none after the start-up clean-up\n",
                kills, seen[0], seen[1], leftBehind);
    // Both outcomes must occur, so kills land both before and after the file is replaced.
    EXPECT_GT(seen[0], 0);
    EXPECT_GT(seen[1], 0);
}

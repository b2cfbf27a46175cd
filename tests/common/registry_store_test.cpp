/*
 * Tests the encrypted value store behind ReadRegValue, WriteRegValue and WriteRegValues, which
 * keep one MessagePack map of names to texts in a single file, encrypted with CryptPBKDF1 under a
 * pass phrase built from the computer name. The fixture pins that name in SetUp and clears it in
 * TearDown, so every test starts on the same phrase and can switch it mid-test to act out a
 * renamed computer. StoredPlain and PlantPlain let tests inspect or forge the decrypted map bytes
 * directly. Expected bytes are compared as hex, so a mismatch shows exactly which header or byte
 * differs.
 */
#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "platform/atomic_file.h"
#include "platform/machine_identity.h"
#include "tests/support/hex.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>

namespace {

using sr_test::Hex;

class RegistryStore : public testing::Test {
protected:
    // Every test starts as host-a, the name the first pass phrase test spells out; tests that
    // switch names mid-test rely on TearDown to undo it.
    void SetUp() override { platform::OverrideComputerNameForTesting("host-a"); }
    // Passes an empty name so that the override set by a test is not left for the next one.
    void TearDown() override { platform::OverrideComputerNameForTesting(""); }

    // The folder mirrors a registry key path beneath the test directory; the permission test
    // checks that it is created with mode 0700.
    static std::string KeyFolder() {
        return sr_test::TestDir() + "/registry/HKEY_CURRENT_USER/SOFTWARE/Hollowpeak/Stonereach";
    }
    // The whole map lives in this one file; the kill test also counts the temporaries left beside
    // it in KeyFolder.
    static std::string StorePath() { return KeyFolder() + "/value"; }

    // The stored map as the game would see it: the file decrypted under the
    // pass phrase of the current computer name. Empty when that fails.
    static std::string StoredPlain() {
        const std::string stored = sr_test::ReadFile(StorePath());
        wxMemoryBuffer cipher;
        cipher.AppendData(stored.data(), stored.size());
        wxMemoryBuffer plain;
        // Returning empty instead of asserting lets a failed decrypt show up as a hex mismatch in
        // the caller's EXPECT_EQ.
        if (!DecryptPBKDF1(cipher, plain, MakeRegPassPhrase())) {
            return "";
        }
        return std::string(static_cast<const char*>(plain.GetData()), plain.GetDataLen());
    }

    // Stores `plain` encrypted the way the store does, to plant odd contents.
    static void PlantPlain(const std::string& plain) {
        wxMemoryBuffer in;
        in.AppendData(plain.data(), plain.size());
        wxMemoryBuffer cipher;
        // ASSERT in a void helper only leaves this helper; the test goes on, so a failed
        // encryption also shows as a later read mismatch.
        ASSERT_TRUE(CryptPBKDF1(in, cipher, MakeRegPassPhrase()));
        sr_test::WriteFile(StorePath(), std::string(static_cast<const char*>(cipher.GetData()),
                                                    cipher.GetDataLen()));
    }
};

} // namespace

// The phrase is the fixed prefix, then the computer name, then a fixed UTF-8 suffix, compared byte
// for byte; the second check, after a rename, shows that the name is read at call time.
TEST_F(RegistryStore, PassPhraseIsPrefixComputerNameSuffixInUtf8) {
    EXPECT_EQ(Hex(MakeRegPassPhrase()),
              Hex("Srk#host-a\xe7\x9f\xb3\xe6\xb5\xb7\xe8\xb0\xb7")); // ...石海谷
    platform::OverrideComputerNameForTesting("PC-02");
    EXPECT_EQ(Hex(MakeRegPassPhrase()), Hex("Srk#PC-02\xe7\x9f\xb3\xe6\xb5\xb7\xe8\xb0\xb7"));
}

TEST_F(RegistryStore, FirstWriteCreatesAPrivateStoreAndJapaneseRoundTrips) {
    wxString value = "untouched";
    // A read from a store that doesn't exist yet fails and must not touch its output argument,
    // which is why value starts as a sentinel.
    EXPECT_FALSE(ReadRegValue("UserName", value));
    EXPECT_EQ(value, "untouched");

    const wxString name = wxString::FromUTF8("\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e");
    EXPECT_TRUE(WriteRegValue("UserName", name)); // 山田太郎
    // By MessagePack, 0x81 heads a map of one pair, 0xa8 a raw of 8 bytes for UserName and 0xac a
    // raw of 12 bytes, the name's four three-byte UTF-8 characters, so texts are stored as UTF-8.
    EXPECT_EQ(Hex(StoredPlain()),
              Hex("\x81\xa8UserName\xac\xe5\xb1\xb1\xe7\x94\xb0\xe5\xa4\xaa\xe9\x83\x8e"));
    ASSERT_TRUE(ReadRegValue("UserName", value));
    EXPECT_EQ(value, name);
    EXPECT_FALSE(ReadRegValue("Email", value));

    // Both modes are checked after the first write has created the file and its folder: the file
    // is owner-only 0600 and the folder 0700.
    struct stat st {};
    ASSERT_EQ(::stat(StorePath().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    ASSERT_EQ(::stat(KeyFolder().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

// Names are written in scrambled order, yet the map comes out sorted by key. 0x86 heads six pairs
// and each 0xa0+n heads an n-byte raw, for example 0xae for the 14 bytes of LastSignInUser.
TEST_F(RegistryStore, MapIsWrittenInKeyOrderWithThePreSplitRawForms) {
    for (const char* name :
         {"UserName", "SkipUpdate", "Password", "LastSignInUser", "LastSignIn", "Email"}) {
        WriteRegValue(name, name == std::string("SkipUpdate") ? "SkipUpdate" : "v");
    }
    EXPECT_EQ(Hex(StoredPlain()), Hex("\x86"
                                      "\xa5"
                                      "Email\xa1v"
                                      "\xaa"
                                      "LastSignIn\xa1v"
                                      "\xae"
                                      "LastSignInUser\xa1v"
                                      "\xa8"
                                      "Password\xa1v"
                                      "\xaa"
                                      "SkipUpdate\xaa"
                                      "SkipUpdate"
                                      "\xa8"
                                      "UserName\xa1v"));
}

TEST_F(RegistryStore, LongMapsAndValuesUseTheSixteenBitHeaders) {
    WriteRegValue("UserName", wxString('x', 32));
    // A 32-byte value is past the 31 bytes a fixraw can hold, so it takes 0xda and the big-endian
    // 16-bit length 0x0020.
    EXPECT_EQ(Hex(StoredPlain()),
              Hex(std::string("\x81\xa8UserName\xda\x00\x20", 13) + std::string(32, 'x')))
        << "a 32-byte text is raw 16, never 0xd9";

    // The names k00 to k09 and k10 to k14, plus UserName, make 16 pairs. That is one past the 15 a
    // fixmap can count, so the map header becomes 0xde followed by the 16-bit count 0x0010.
    for (int i = 0; i < 15; ++i) {
        const std::string name = (i < 10 ? "k0" : "k") + std::to_string(i);
        WriteRegValue(name.c_str(), "v");
    }
    const std::string plain = StoredPlain();
    EXPECT_EQ(Hex(plain.substr(0, 3)), "de0010");
    wxString value;
    // Reading back one of the later keys shows that the reader parses the 16-bit map header too.
    ASSERT_TRUE(ReadRegValue("k14", value));
    EXPECT_EQ(value, "v");
}

TEST_F(RegistryStore, EmptyTextRemovesTheEntryAndStillRewritesTheStore) {
    WriteRegValue("Email", "e@example.com");
    WriteRegValue("UserName", "n");
    // An empty text deletes the name instead of storing an empty raw, so the map shrinks to its
    // single UserName pair.
    EXPECT_TRUE(WriteRegValue("Email", ""));
    EXPECT_EQ(Hex(StoredPlain()), Hex("\x81\xa8UserName\xa1n"));
    wxString value;
    EXPECT_FALSE(ReadRegValue("Email", value));

    struct stat before {};
    ASSERT_EQ(::stat(StorePath().c_str(), &before), 0);
    // Removing a name that isn't there still writes the file anew; a different inode shows the
    // file was replaced as a whole.
    EXPECT_TRUE(WriteRegValue("Password", ""));
    struct stat after {};
    ASSERT_EQ(::stat(StorePath().c_str(), &after), 0);
    EXPECT_NE(before.st_ino, after.st_ino) << "the value is replaced, not left alone";
    EXPECT_EQ(Hex(StoredPlain()), Hex("\x81\xa8UserName\xa1n"));
}

TEST_F(RegistryStore, SeveralValuesAreSetAndRemovedInOneWrite) {
    WriteRegValue("Email", "e@example.com");
    WriteRegValue("Password", "old");
    // Email goes, Password changes to new, and LastSignInUser and UserName are added, leaving
    // three pairs (0x83) in key order.
    EXPECT_TRUE(WriteRegValues({{"UserName", "first"},
                                {"Email", ""},
                                {"LastSignInUser", "n"},
                                {"Password", "new"},
                                {"UserName", "n"}}))
        << "an empty text removes, a later pair of the same name wins";
    EXPECT_EQ(Hex(StoredPlain()), Hex("\x83"
                                      "\xae"
                                      "LastSignInUser\xa1n"
                                      "\xa8"
                                      "Password\xa3new"
                                      "\xa8"
                                      "UserName\xa1n"));

    // Under host-b the old file no longer decrypts, so the batch starts from an empty map;
    // removing UserName from it does nothing and only Email remains.
    platform::OverrideComputerNameForTesting("host-b");
    EXPECT_TRUE(WriteRegValues({{"Email", "b@example.com"}, {"UserName", ""}}))
        << "a store that can't be read starts over";
    EXPECT_EQ(Hex(StoredPlain()), Hex("\x81\xa5"
                                      "Email\xad"
                                      "b@example.com"));
}

TEST_F(RegistryStore, RenamedComputerReadsNothingAndStartsAFreshMap) {
    WriteRegValue("Email", "e");
    WriteRegValue("UserName", "n");

    // The new name changes the pass phrase, so every earlier value reads as absent and the output
    // stays at its sentinel.
    platform::OverrideComputerNameForTesting("host-b");
    wxString value = "untouched";
    for (const char* name : {"Email", "UserName", "SkipUpdate"}) {
        EXPECT_FALSE(ReadRegValue(name, value)) << name;
    }
    EXPECT_EQ(value, "untouched");

    // Writing under the new name replaces the unreadable map outright; nothing of the old one is
    // merged in.
    EXPECT_TRUE(WriteRegValue("SkipUpdate", "SkipUpdate"));
    EXPECT_EQ(Hex(StoredPlain()), Hex("\x81\xaaSkipUpdate\xaaSkipUpdate"));

    platform::OverrideComputerNameForTesting("host-a");
    // Switching back doesn't restore the old values, because the file was overwritten under
    // host-b's phrase.
    EXPECT_FALSE(ReadRegValue("Email", value)) << "the old store is gone";
}

TEST_F(RegistryStore, DamagedOrForeignContentsReadAsAbsentAndAreReplacedOnWrite) {
    WriteRegValue("Email", "someone@example.com"); // 32 bytes of ciphertext
    const std::string valid = sr_test::ReadFile(StorePath());
    // The cut rows below depend on this exact size: they land at 31 and 16 bytes.
    ASSERT_EQ(valid.size(), 32u);
    // A fixed seed keeps the random rows the same on every run.
    std::mt19937 random(20240611);
    auto noise = [&random](std::size_t size) {
        std::string bytes;
        for (std::size_t i = 0; i < size; ++i) {
            bytes += static_cast<char>(random() & 0xff);
        }
        return bytes;
    };

    struct Row {
        const char* name;
        std::string stored; // file contents, or plaintext when `encrypt`
        bool encrypt;
    };
    // Unencrypted rows exercise decryption. Encrypted rows decrypt fine and exercise the parser:
    // anything but one map of raw keys to raw values, with nothing behind it and no repeated key,
    // must read as absent.
    const Row rows[] = {
        {"empty file", "", false},
        {"cut short by one byte", valid.substr(0, 31), false},
        {"cut to one block", valid.substr(0, 16), false},
        {"1 random byte", noise(1), false},
        {"16 random bytes", noise(16), false},
        {"1000 random bytes", noise(1000), false},
        {"array",
         "\x91\xa5"
         "Email",
         true},
        {"integer", "\x05", true},
        {"map with an integer value",
         "\x81\xa5"
         "Email\x01",
         true},
        {"map with an integer key", "\x81\x01\xa1v", true},
        {"byte behind the map",
         "\x81\xa5"
         "Email\xa1v\xc0",
         true},
        {"truncated map",
         "\x82\xa5"
         "Email\xa1v",
         true},
        {"duplicate key",
         "\x82\xa5"
         "Email\xa1v\xa5"
         "Email\xa1w",
         true},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (row.encrypt) {
            PlantPlain(row.stored);
        } else {
            sr_test::WriteFile(StorePath(), row.stored);
        }
        wxString value = "untouched";
        EXPECT_FALSE(ReadRegValue("Email", value));
        EXPECT_EQ(value, "untouched");

        // After each bad store, a write must succeed and leave only the new pair, so the damaged
        // contents are discarded rather than merged.
        EXPECT_TRUE(WriteRegValue("UserName", "n"));
        EXPECT_EQ(Hex(StoredPlain()), Hex("\x81\xa8UserName\xa1n"));
    }
}

// The store is replaced by rename, so a writer killed at any moment leaves the
// old map or the new one; its left-over temporary file harms no reader and the
// start-up clean-up removes it.
TEST_F(RegistryStore, WriterKilledAtRandomMomentsLeavesACompleteMap) {
    // The two values differ greatly in length, so a torn write would show as a length matching
    // neither, which the failure message prints.
    const wxString first(wxString('a', 3000));
    const wxString second(wxString('b', 200));
    ASSERT_TRUE(WriteRegValue("UserName", first));
    std::mt19937 random(7);
    // Kills land after a random number of completed writes and at a random
    // point of the next one; the loop goes on until both maps have been seen
    // (a bound keeps a broken writer from looping for ever).
    int seen[2] = {0, 0};
    // At least 50 rounds always run; after that the loop stops once both outcomes have been seen,
    // and never goes past 400 rounds.
    for (int round = 0; round < 400 && (round < 50 || !seen[0] || !seen[1]); ++round) {
        // One to four writes are started per round, alternating by index between the two values,
        // so which map survives depends on where the kill lands.
        const unsigned startedWrites = 1 + random() % 4;
        ASSERT_TRUE(sr_test::KillWhileWriting(
            [&](unsigned i) { WriteRegValue("UserName", i % 2 ? first : second); }, startedWrites,
            static_cast<unsigned>(random() % 5000)))
            << "round " << round;

        wxString value;
        // Whatever the kill point, the store must still decrypt and hold one of the two whole
        // values.
        ASSERT_TRUE(ReadRegValue("UserName", value)) << "round " << round;
        ASSERT_TRUE(value == first || value == second)
            << "round " << round << ": " << value.length() << " characters";
        ++seen[value == first ? 0 : 1];
    }
    EXPECT_GT(seen[0], 0) << "no kill left the old map";
    EXPECT_GT(seen[1], 0) << "no kill left the new map";
    // The temporaries are printed, not asserted, since their number depends on where the kills
    // landed.
    std::printf("old map %d times, new map %d times, %d temporaries left over\n", seen[0], seen[1],
                sr_test::CountTemporaries(KeyFolder()));

    // Given the store's file name, the clean-up must remove every temporary, and the store must
    // still read and write afterwards with UserName kept.
    platform::RemoveStaleTemporaries(KeyFolder(), "value");
    EXPECT_EQ(sr_test::CountTemporaries(KeyFolder()), 0);
    EXPECT_TRUE(WriteRegValue("Email", "e"));
    wxString value;
    EXPECT_TRUE(ReadRegValue("Email", value));
    EXPECT_TRUE(ReadRegValue("UserName", value));
}

/*
 * Exercises GameStatusPool end to end. Items go in as raw msgpack bytes. savePool packs them into
 * one msgpack array of [kind, data] pairs, encrypts it under the game's pass phrase and writes it
 * into a per-user state folder; loadPool decrypts such a file and appends its items. The helpers
 * convert between std::string and wxMemoryBuffer, decrypt the pool file so tests can compare
 * plaintext bytes, and capture wxLOG_Status lines through a temporary log target. Tests that
 * expect file I/O call SignIn first, because without a signed-in user the pool neither reads nor
 * writes.
 */
#include "common/app_error.h"
#include "common/crypt/crypt.h"
#include "common/registry_store.h"
#include "launcher/src/core/game/game_status_pool.h"
#include "launcher/src/core/stale_temporaries.h"
#include "tests/support/hex.h"
#include "tests/support/kill_loop.h"
#include "tests/support/test_env.h"

#include <cstdio>
#include <gtest/gtest.h>
#include <random>
#include <sys/stat.h>
#include <vector>
#include <wx/log.h>

namespace {

using sr_test::Hex;

// ヒヨドリノハネカザ！ in CP932: the pass phrase the game uses for the file.
const std::string kPassPhrase("\x83\x71\x83\x88\x83\x68\x83\x8a\x83\x6d\x83\x6e\x83\x6c\x83\x4a"
                              "\x83\x55\x81\x49",
                              20);

// Path the pool is expected to use for the signed-in user abc under the test home; the last test
// also checks the permissions of the hex-named key folder in it.
std::string PoolFile() {
    return sr_test::TestDir() +
           "/home/.local/state/Hollowpeak/Stonereach/900150983cd24fb0d6963f7d28e17f72/"
           "gamestatus.bin";
}

// Records abc in the registry store, which selects the folder in PoolFile; the test without this
// call shows that load and save then do nothing.
void SignIn() {
    WriteRegValue("LastSignInUser", "abc");
}

wxMemoryBuffer Buffer(const std::string& bytes) {
    wxMemoryBuffer buffer;
    buffer.AppendData(bytes.data(), bytes.size());
    return buffer;
}

std::string Bytes(const wxMemoryBuffer& buffer) {
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

// Builds pool files by hand for the load tests; EXPECT_TRUE reports a failed encryption without
// stopping the test.
std::string Encrypt(const std::string& plain, const std::string& passPhrase) {
    wxMemoryBuffer cipher;
    EXPECT_TRUE(CryptPBKDF1(Buffer(plain), cipher, passPhrase));
    return Bytes(cipher);
}

// The plaintext of the pool file, or "<no file>" / "<does not decrypt>".
std::string DecryptedPoolFile() {
    // Distinct sentinel strings make a missing or undecryptable file show up in the Hex comparison
    // instead of looking like empty plaintext.
    if (!sr_test::FileExists(PoolFile())) {
        return "<no file>";
    }
    wxMemoryBuffer plain;
    if (!DecryptPBKDF1(Buffer(sr_test::ReadFile(PoolFile())), plain, kPassPhrase)) {
        return "<does not decrypt>";
    }
    return Bytes(plain);
}

void Add(GameStatusPool& pool, const char* kind, const std::string& data) {
    pool.addItem(kind, Buffer(data));
}

// Collects the status lines logged while it lives.
class StatusLines : public wxLog {
public:
    // Becomes the active wxLog target on construction and restores the previous one on
    // destruction, so capture covers exactly the enclosing scope; nested instances must end in
    // reverse order of creation.
    StatusLines() : m_previous(wxLog::SetActiveTarget(this)) {}
    ~StatusLines() override { wxLog::SetActiveTarget(m_previous); }
    std::vector<std::string> lines;

protected:
    // Keeps only status-level records, converted to UTF-8, so messages at other levels do not
    // disturb the expected lists.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo&) override {
        if (level == wxLOG_Status) {
            lines.push_back(std::string(msg.utf8_str()));
        }
    }

private:
    wxLog* m_previous;
};

// kDungeon's 40-byte raw in the 0xda form and kOddInteger's 5 in the 0xcd form are encodings a
// re-packer would shorten, so the byte-identical checks catch any item that is decoded and packed
// again.
const std::string kAchievement("\x81\xa2id\x07", 5); // {"id": 7}
// {"log": 40-byte raw 16, "floor": 300}: msgpack-c would re-pack the raw as 0xd9.
const std::string kDungeon = std::string("\x82\xa3log\xda\x00\x28", 8) + std::string(40, 'x') +
                             "\xa5"
                             "floor\xcd\x01\x2c";
// 5 in a 16-bit form that a re-packer would shrink to one byte.
const std::string kOddInteger("\xcd\x00\x05", 3);

} // namespace

TEST(GameStatusPool, SavedItemsComeBackInOrderAndByteIdentical) {
    SignIn();
    GameStatusPool saved;
    Add(saved, "Achivement", kAchievement);
    // Calls addItem directly with a wxString built from UTF-8, rather than through Add.
    saved.addItem(wxString::FromUTF8("DungeonResult"), Buffer(kDungeon));
    Add(saved, "Achivement", kOddInteger);
    {
        // The scope limits capture to the save, whose single status line carries the number of
        // items written.
        StatusLines log;
        saved.savePool();
        EXPECT_EQ(log.lines, std::vector<std::string>{"GameStatusPool::saveItems(3)"});
    }
    // 0x93 opens a three-element msgpack array; each element is 0x92 (a pair), then the kind as a
    // fixraw (0xaa for the 10 bytes of Achivement, 0xad for the 13 of DungeonResult), then the
    // item bytes unchanged.
    const std::string expectedPlain = "\x93"
                                      "\x92\xaa"
                                      "Achivement" +
                                      kAchievement +
                                      "\x92\xad"
                                      "DungeonResult" +
                                      kDungeon +
                                      "\x92\xaa"
                                      "Achivement" +
                                      kOddInteger;
    EXPECT_EQ(Hex(DecryptedPoolFile()), Hex(expectedPlain));

    GameStatusPool loaded;
    StatusLines log;
    loaded.loadPool();
    // The load logs the item count before and after, 0 and 3 here.
    EXPECT_EQ(log.lines, std::vector<std::string>{"GameStatusPool::addItems(0\xe2\x86\x92"
                                                  "3)"});
    const std::vector<GameStatusPool::Item> items = loaded.items();
    ASSERT_EQ(items.size(), 3u);
    const std::pair<const char*, std::string> expected[] = {
        {"Achivement", kAchievement}, {"DungeonResult", kDungeon}, {"Achivement", kOddInteger}};
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(items[i].kind, expected[i].first) << "item " << i;
        EXPECT_EQ(Hex(items[i].data), Hex(expected[i].second)) << "item " << i;
    }
}

TEST(GameStatusPool, ArrayHeaderFollowsTheItemCount) {
    SignIn();
    struct Row {
        int count;
        const char* expectedHeaderHex;
    };
    // msgpack chooses the array header by count: up to 15 elements fit the one-byte fixarray
    // 0x90+n, so 0 gives 90 and 15 gives 9f, while 16 needs array16, 0xdc plus a two-byte
    // big-endian count, giving dc0010.
    for (const Row& row : {Row{0, "90"}, Row{15, "9f"}, Row{16, "dc0010"}}) {
        GameStatusPool pool;
        for (int i = 0; i < row.count; ++i) {
            // Each item is the single byte i, a positive fixint, so it is one complete msgpack
            // object.
            Add(pool, "Achivement", std::string(1, static_cast<char>(i)));
        }
        pool.savePool();
        const std::string header = row.expectedHeaderHex;
        EXPECT_EQ(Hex(DecryptedPoolFile()).substr(0, header.size()), header)
            << row.count << " items";
    }
    // The last file holds 16 items: [ "Achivement", 0 ] comes first.
    EXPECT_EQ(Hex(DecryptedPoolFile().substr(0, 16)), "dc001092aa4163686976656d656e7400");

    GameStatusPool empty;
    // Saving an empty pool still writes a file, holding only the empty-array header.
    empty.savePool();
    EXPECT_EQ(Hex(DecryptedPoolFile()), "90");
    GameStatusPool loaded;
    StatusLines log;
    loaded.loadPool();
    EXPECT_EQ(loaded.itemCount(), 0u);
    // Unlike a nonempty load, loading that file adds nothing and logs no status line.
    EXPECT_TRUE(log.lines.empty()) << "an empty file logs nothing";
}

TEST(GameStatusPool, AddItemTakesExactlyOneCompleteObject) {
    struct Row {
        const char* name;
        std::string bytes;
        bool accepted;
    };
    // addItem accepts data only when it parses as exactly one complete msgpack object with nothing
    // after it; a rejected row leaves the pool empty and sets app error code 88 with empty text.
    // Row 4's 0xdb declares a raw of 0xffffffff bytes, but only one byte follows, and 0xc1 is the
    // byte msgpack leaves unused.
    const Row rows[] = {
        {"two objects", std::string("\x01\x02", 2), false},
        {"empty", "", false},
        {"truncated array", std::string("\x92\x01", 2), false},
        {"4 GiB raw in six bytes", std::string("\xdb\xff\xff\xff\xff\x00", 6), false},
        {"reserved byte", std::string("\xc1", 1), false},
        {"one integer", std::string("\x01", 1), true},
        {"one map", kDungeon, true},
    };
    for (const Row& row : rows) {
        GameStatusPool pool;
        // Clears the app error before each row, so an accepted row can be checked for 0 rather
        // than for a 88 left over from the row before.
        sr::SetAppError(0, "");
        pool.addItem("Achivement", Buffer(row.bytes));
        EXPECT_EQ(pool.itemCount(), row.accepted ? 1u : 0u) << row.name;
        EXPECT_EQ(sr::GetAppErrorCode(), row.accepted ? 0 : 88) << row.name;
        EXPECT_EQ(sr::GetAppErrorText(), "") << row.name;
    }
}

TEST(GameStatusPool, DamagedFileContributesNothingAndIsReplacedOnSave) {
    SignIn();
    // A fixed seed gives the same noise on every run.
    std::mt19937 random(20240102);
    std::string noise(256, '\0');
    for (char& c : noise) {
        c = static_cast<char>(random());
    }
    // A valid file holding the single pair ["a", 1]; the truncated row cuts five bytes from its
    // ciphertext.
    const std::string good = Encrypt("\x91\x92\xa1"
                                     "a\x01",
                                     kPassPhrase);
    struct Row {
        const char* name;
        std::string file;
    };
    // Each row either fails to decrypt or breaks the expected shape: an array of [raw kind,
    // object] pairs that fills the plaintext exactly. The 0xdd row declares 1000 elements but
    // holds one. In "last item cut short" the first pair is valid, yet the file must add nothing.
    // The deepest row nests a well-formed item 100000 arrays deep, and that file must also add
    // nothing.
    const Row rows[] = {
        {"random bytes", noise},
        {"empty file", ""},
        {"truncated ciphertext", good.substr(0, good.size() - 5)},
        {"wrong pass phrase", Encrypt("\x91\x92\xa1"
                                      "a\x01",
                                      "another phrase")},
        {"a map", Encrypt("\x81\xa1k\x01", kPassPhrase)},
        {"element of one field", Encrypt("\x91\x91\xa1"
                                         "a",
                                         kPassPhrase)},
        {"kind not a raw", Encrypt("\x91\x92\x01\x02", kPassPhrase)},
        {"second element not an item", Encrypt("\x92\x92\xa1"
                                               "a\x01\x05",
                                               kPassPhrase)},
        {"byte behind the array", Encrypt(std::string("\x91\x92\xa1"
                                                      "a\x01\x00",
                                                      6),
                                          kPassPhrase)},
        {"count beyond the bytes", Encrypt("\xdd\x00\x00\x03\xe8\x92\xa1"
                                           "a\x01",
                                           kPassPhrase)},
        {"4 GiB kind", Encrypt("\x91\x92\xdb\xff\xff\xff\xff", kPassPhrase)},
        {"last item cut short", Encrypt("\x92\x92\xa1"
                                        "a\x01\x92\xa1"
                                        "b",
                                        kPassPhrase)},
        {"nested 100000 deep", Encrypt("\x91\x92\xa1"
                                       "a" +
                                           std::string(100000, '\x91') + std::string(1, '\0'),
                                       kPassPhrase)},
    };
    // The pool holds one item before each load, so every row checks that a bad file adds nothing
    // and also removes nothing.
    for (const Row& row : rows) {
        sr_test::WriteFile(PoolFile(), row.file);
        GameStatusPool pool;
        Add(pool, "Achivement", "\x07");
        pool.loadPool();
        ASSERT_EQ(pool.itemCount(), 1u) << row.name;
        EXPECT_EQ(Hex(pool.items()[0].data), "07") << row.name;
    }

    GameStatusPool pool;
    Add(pool, "Achivement", "\x07");
    // Saving after the damaged rows overwrites the last bad file with a valid one.
    pool.savePool();
    EXPECT_EQ(Hex(DecryptedPoolFile()), Hex("\x91\x92\xaa"
                                            "Achivement\x07"));
}

TEST(GameStatusPool, EachLoadAddsTheFileBehindWhatThePoolHolds) {
    SignIn();
    sr_test::WriteFile(PoolFile(), Encrypt("\x92\x92\xa1"
                                           "a\x01\x92\xa1"
                                           "b\x02",
                                           kPassPhrase));
    GameStatusPool pool;
    Add(pool, "DungeonResult", "\x09");
    StatusLines log;
    // Two loads append the file's two items twice: loadPool adds behind what the pool holds and
    // neither clears nor skips duplicates, giving counts 1 to 3, then 3 to 5.
    pool.loadPool();
    pool.loadPool();
    ASSERT_EQ(pool.itemCount(), 5u);
    std::string kinds;
    for (const GameStatusPool::Item& item : pool.items()) {
        kinds += item.kind + Hex(item.data) + " ";
    }
    EXPECT_EQ(kinds, "DungeonResult09 a01 b02 a01 b02 ");
    EXPECT_EQ(log.lines, (std::vector<std::string>{"GameStatusPool::addItems(1\xe2\x86\x92"
                                                   "3)",
                                                   "GameStatusPool::addItems(3\xe2\x86\x92"
                                                   "5)"}));
}

TEST(GameStatusPool, WithoutSignedInUserNothingIsReadOrWritten) {
    const std::string file = Encrypt("\x91\x92\xa1"
                                     "a\x01",
                                     kPassPhrase);
    sr_test::WriteFile(PoolFile(), file);
    GameStatusPool pool;
    Add(pool, "Achivement", "\x07");
    // With no user recorded, the load keeps the pool at its one item and the save leaves the
    // hand-written file byte for byte.
    pool.loadPool();
    EXPECT_EQ(pool.itemCount(), 1u);
    pool.savePool();
    EXPECT_EQ(sr_test::ReadFile(PoolFile()), file);

    // The unchanged file below shows that the folder for ABC is not the one used for abc, so names
    // are not folded to one case.
    WriteRegValue("LastSignInUser", "ABC"); // another user: another folder
    pool.savePool();
    EXPECT_EQ(sr_test::ReadFile(PoolFile()), file);
}

// The folders on the way to the file name the player's key: other accounts
// must not even list them.
TEST(GameStatusPool, FirstSaveCreatesItsFoldersPrivate) {
    SignIn();
    GameStatusPool pool;
    Add(pool, "Achivement", "\x07");
    pool.savePool();
    ASSERT_TRUE(sr_test::FileExists(PoolFile()));
    const std::string state = sr_test::TestDir() + "/home/.local/state";
    // Checks each folder level the first save had to create below .local/state; masking with 07777
    // drops the file-type bits, so the mode must be exactly owner read, write and search.
    for (const char* made : {"/Hollowpeak", "/Hollowpeak/Stonereach",
                             "/Hollowpeak/Stonereach/900150983cd24fb0d6963f7d28e17f72"}) {
        struct stat st {};
        ASSERT_EQ(::stat((state + made).c_str(), &st), 0) << made;
        EXPECT_EQ(st.st_mode & 07777, 0700u) << made;
    }
}

// A save killed at any moment leaves either the previous file or the new one,
// never a mixture or an empty file, and the start-up clean-up removes what the
// killed saves left beside it.
TEST(GameStatusPoolFile, SurvivesBeingKilledWhileSaving) {
    SignIn();
    // The two pools differ in size (3 one-byte items against 40 copies of kDungeon), so the loaded
    // count tells which save's file survived.
    GameStatusPool first;
    GameStatusPool second;
    for (int i = 0; i < 3; ++i) {
        Add(first, "Achivement", std::string(1, static_cast<char>(i)));
    }
    for (int i = 0; i < 40; ++i) {
        Add(second, "DungeonResult", kDungeon);
    }
    // A complete file exists before any kill, so an interrupted first save still has a previous
    // file to leave behind.
    first.savePool();

    // Kills land after a random number of completed saves and at a random
    // point of the next one; the loop goes on until both files have been seen.
    std::mt19937 random(7);
    int seen[2] = {0, 0};
    // Runs at least 50 and at most 400 rounds; past 50 it stops as soon as both outcomes have been
    // seen.
    for (int round = 0; round < 400 && (round < 50 || !seen[0] || !seen[1]); ++round) {
        // One to four saves are started per round; the callback saves first for odd indexes and
        // second for even ones.
        const unsigned startedSaves = 1 + random() % 4;
        ASSERT_TRUE(
            sr_test::KillWhileWriting([&](unsigned i) { (i % 2 ? first : second).savePool(); },
                                      startedSaves, static_cast<unsigned>(random() % 5000)))
            << "round " << round;

        GameStatusPool loaded;
        loaded.loadPool();
        const std::size_t count = loaded.itemCount();
        // Any count other than 3 or 40 would mean a mixed or empty file.
        ASSERT_TRUE(count == 3 || count == 40) << "round " << round << ": " << count << " items";
        const GameStatusPool& expected = count == 3 ? first : second;
        // Comparing the packed bytes, not just the counts, checks that every item came back
        // intact.
        EXPECT_EQ(Hex(loaded.packItems()), Hex(expected.packItems())) << "round " << round;
        ++seen[count == 3 ? 0 : 1];
    }
    EXPECT_GT(seen[0], 0) << "no kill left the previous file";
    EXPECT_GT(seen[1], 0) << "no kill left the new file";
    // The folder holding the pool file is where the interrupted saves leave their temporaries.
    const std::string folder = PoolFile().substr(0, PoolFile().rfind('/'));
    // Informational output only; it makes no assertion.
    std::printf("3-item pool %d times, 40-item pool %d times, %d temporaries left over\n", seen[0],
                seen[1], sr_test::CountTemporaries(folder));

    // The start-up clean-up must remove every temporary in the folder but keep the pool file
    // itself.
    RemoveStaleTemporaryFiles();
    EXPECT_EQ(sr_test::CountTemporaries(folder), 0);
    GameStatusPool loaded;
    loaded.loadPool();
    EXPECT_TRUE(loaded.itemCount() == 3 || loaded.itemCount() == 40) << "the file itself stays";
}

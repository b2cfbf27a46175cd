/*
 * Tests HashBytes against fixed answers, TestWordDict::setup, which reads one named word list out
 * of a MessagePack dictionary into a table keyed by word hashes, and ReadTestWordFile, which
 * decrypts the dictionary file. Dictionaries are made with the content tool's Pack and, for file
 * tests, encrypted with CryptPBKDF2. Expected and Contents turn both the wanted table and the
 * built table into the same map from key hash to (word, answer hash), so one EXPECT_EQ compares
 * them. AssertCatcher turns toolkit assertions into a recorded list so a test can check them.
 */
#include "common/crypt/crypt.h"
#include "common/msgpack/mp_writer.h"
#include "launcher/src/core/game/hash_bytes.h"
#include "launcher/src/core/game/test_word_dict.h"
#include "tests/support/test_env.h"
#include "tools/wordbuilder/word_list.h"

#include <cstdint>
#include <gtest/gtest.h>
#include <map>
#include <string>
#include <sys/stat.h>
#include <utility>
#include <vector>

namespace {

using Result = TestWordDict::SetupResult;
using Lists = wordbuilder::WordLists;

// The game's dictionary pass phrase.
const std::string kPassPhrase = "quisbode";

// A dictionary's plaintext, made by the content tool (lists sorted by name,
// lists of the same name kept in their order).
std::string Pack(const Lists& lists) {
    // Plaintext in the exact form the content tool writes, so the tests read what the game would
    // be given.
    return wordbuilder::PackWordLists(lists);
}

// Encrypts the plaintext with the given pass phrase and returns the cipher bytes, failing the test
// if encryption fails.
std::string Encrypt(const std::string& plain, const std::string& passPhrase) {
    wxMemoryBuffer cipher;
    EXPECT_TRUE(CryptPBKDF2(plain.data(), plain.size(), cipher, passPhrase));
    return std::string(static_cast<const char*>(cipher.GetData()), cipher.GetDataLen());
}

// even picks whether keys come from even or odd positions in the list; item names the list to
// read.
Result FillFrom(TestWordDict& dict, const std::string& plain, const wxString& item,
                bool even = true) {
    return dict.setup(even, plain.data(), plain.size(), item);
}

// The table spelled as words: key word → (word, expected answer word). The
// hashes come from HashBytes, whose values the known-answer test pins down.
using Spelled = std::vector<std::pair<std::string, std::pair<std::string, std::string>>>;

// Hashes each key word and answer word with HashBytes, while the middle word stays as text, as the
// table stores it.
std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> Expected(const Spelled& rows) {
    std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> table;
    for (const auto& [key, entry] : rows) {
        table[HashBytes(key)] = {entry.first, HashBytes(entry.second)};
    }
    return table;
}

// Copies the built entries into the same shape that Expected makes.
std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> Contents(const TestWordDict& dict) {
    std::map<std::uint32_t, std::pair<std::string, std::uint32_t>> table;
    for (const auto& [key, entry] : dict.entries()) {
        table[key] = {entry.word, entry.answerHash};
    }
    return table;
}

// Collects the toolkit assertions raised while it lives, instead of failing.
class AssertCatcher {
public:
    // The list is cleared on each construction, so it holds only assertions raised while this
    // catcher lives.
    AssertCatcher() {
        s_conditions.clear();
        // The handler is a plain function pointer, so the lambda cannot capture and records into
        // the static list instead.
        m_previous =
            wxSetAssertHandler([](const wxString&, int, const wxString&, const wxString& cond,
                                  const wxString&) { s_conditions.push_back(cond.ToStdString()); });
    }
    // Puts the previous handler back, so later tests fail on assertions again.
    ~AssertCatcher() { wxSetAssertHandler(m_previous); }
    const std::vector<std::string>& conditions() const { return s_conditions; }

private:
    // Shared by all catchers; two catchers alive at once would write to the same list.
    static inline std::vector<std::string> s_conditions;
    wxAssertHandler_t m_previous;
};

} // namespace

// Known answers from tests/data/word_hash_vectors.py.
TEST(HashBytes, KnownAnswers) {
    struct Row {
        const char* name;
        std::string word;
        std::uint32_t hash;
    };
    const Row rows[] = {
        {"empty", std::string("", 0), 0x00000000u},
        {"one letter", std::string("\x61", 1), 0x050C5D7Eu},
        {"ascii word", std::string("\x66\x6f\x6f\x62\x61\x72", 6), 0x31F0B262u},
        {"byte 0x7f", std::string("\x7f", 1), 0x050C5D60u},
        {"byte 0x80", std::string("\x80", 1), 0xFAF3A29Fu},
        {"byte 0xff", std::string("\xff", 1), 0xFAF3A2E0u},
        {"cp932 word", std::string("\x90\xce\x8a\x43\x92\x4a", 6), 0x2883C6BEu},
        {"stops at nul", std::string("\x61\x62\x00\x63\x64", 5), 0x70772D38u},
        {"leading nul", std::string("\x00\x61\x62", 3), 0x00000000u},
    };
    // The name is streamed into each failure so a broken row is easy to find.
    for (const Row& row : rows) {
        EXPECT_EQ(HashBytes(row.word), row.hash) << row.name;
    }
}

// Each row checks the result and the whole table; each key takes the next word as its word and the
// one after as its answer, wrapping at the end, e.g. with five words and even keys, w4 gets
// (4+1)%5=0 and (4+2)%5=1, so w0 and w1.
TEST(TestWordDict, BuildsTheNamedListWithWrappingPositions) {
    struct Row {
        const char* name;
        Lists lists;
        bool even;
        wxString item;
        Result result;
        Spelled table;
    };
    const std::vector<std::string> abcd = {"a", "b", "c", "d"};
    const Row rows[] = {
        {"four words, even keys",
         {{"Item", abcd}},
         true,
         "Item",
         Result::kListRead,
         {{"a", {"b", "c"}}, {"c", {"d", "a"}}}},
        {"four words, odd keys",
         {{"Item", abcd}},
         false,
         "Item",
         Result::kListRead,
         {{"b", {"c", "d"}}, {"d", {"a", "b"}}}},
        {"five words wrap twice",
         {{"Item", {"w0", "w1", "w2", "w3", "w4"}}},
         true,
         "Item",
         Result::kListRead,
         {{"w0", {"w1", "w2"}}, {"w2", {"w3", "w4"}}, {"w4", {"w0", "w1"}}}},
        {"one word answers itself",
         {{"Item", {"a"}}},
         true,
         "Item",
         Result::kListRead,
         {{"a", {"a", "a"}}}},
        {"empty list", {{"Item", {}}}, true, "Item", Result::kListRead, {}},
        {"name differs in case only", {{"item", abcd}}, true, "Item", Result::kNoList, {}},
        {"only the named one of two lists",
         {{"Alpha", {"x", "y"}}, {"Item", {"p", "q", "r"}}},
         true,
         "Item",
         Result::kListRead,
         {{"p", {"q", "r"}}, {"r", {"p", "q"}}}},
        {"first of two lists of the same name",
         {{"Item", {"p", "q"}}, {"Item", {"x", "y"}}},
         true,
         "Item",
         Result::kListRead,
         {{"p", {"q", "p"}}}},
        {"name in UTF-8",
         {{"\xe9\x8d\xb5", {"k", "v"}}},
         true,
         wxString(L"\u9375"), // 鍵
         Result::kListRead,
         {{"k", {"v", "k"}}}},
        {"invalid UTF-8 names no list", {{"\xff", abcd}}, true, "", Result::kNoList, {}},
        {"raw word bytes, cut at NUL",
         {{"Item", {"\x90\xce", std::string("v\0tail", 6)}}},
         true,
         "Item",
         Result::kListRead,
         {{"\x90\xce", {"v", "\x90\xce"}}}},
    };
    // A fresh dict for each row, so rows cannot see each other's entries.
    for (const Row& row : rows) {
        TestWordDict dict;
        EXPECT_EQ(FillFrom(dict, Pack(row.lists), row.item, row.even), row.result) << row.name;
        EXPECT_EQ(Contents(dict), Expected(row.table)) << row.name;
    }
}

// With a,b,a,c the key a comes at position 0 (word b, answer a) and again at 2 (word c, answer a);
// the first is kept and one assertion with the condition "0" is raised.
TEST(TestWordDict, FirstDuplicateKeyWinsAndRaisesAnAssertion) {
    TestWordDict dict;
    AssertCatcher asserts;
    EXPECT_EQ(FillFrom(dict, Pack({{"Item", {"a", "b", "a", "c"}}}), "Item"), Result::kListRead);
    EXPECT_EQ(Contents(dict), Expected({{"a", {"b", "a"}}}));
    EXPECT_EQ(asserts.conditions(), std::vector<std::string>{"0"});
}

// Every row first loads a good "Old" list, then feeds damaged plaintext; setup must return
// kNotDictionary and keep the old table.
TEST(TestWordDict, DamagedDictionaryLeavesTheTableAsItWas) {
    // Hand-written MessagePack, each breaking one rule of the layout: the root must be a map, keys
    // raws, and words raws.
    sr::mp::Writer arrayRoot;
    arrayRoot.ArrayHeader(1);
    arrayRoot.Raw("Item");
    sr::mp::Writer intKey;
    intKey.MapHeader(1);
    intKey.Int(1);
    intKey.ArrayHeader(0);
    sr::mp::Writer intWord;
    intWord.MapHeader(1);
    intWord.Raw("Item");
    intWord.ArrayHeader(2);
    intWord.Raw("a");
    intWord.Int(7);
    // The good dictionary the truncated and trailing-byte rows are cut from or added to.
    const std::string good = Pack({{"Item", {"a", "b"}}});
    struct Row {
        const char* name;
        std::string plain;
    };
    const Row rows[] = {
        {"empty", ""},
        {"not MessagePack", "\xc1"},
        {"truncated", good.substr(0, good.size() - 1)},
        {"trailing byte", good + '\x90'},
        {"root is an array", arrayRoot.Bytes()},
        {"key is not a raw", intKey.Bytes()},
        {"list is a raw", "\x81\xa4Item\xa1x"},
        {"word is not a raw", intWord.Bytes()},
        {"over-long word in another list",
         Pack({{"Item", {"a", "b"}}, {"Other", {std::string(kMaxTestWordBytes + 1, 'x')}}})},
        {"too many words",
         Pack({{"Item", std::vector<std::string>(kMaxTestWordsPerList + 1, "w")}})},
        {"map announcing 4 Gi entries", "\xdf\xff\xff\xff\xff"},
    };
    // The over-long word sits in another list than the one asked for, so the whole dictionary is
    // checked, not only the named list.
    for (const Row& row : rows) {
        TestWordDict dict;
        ASSERT_EQ(FillFrom(dict, Pack({{"Old", {"o", "p"}}}), "Old"), Result::kListRead);
        const auto before = Contents(dict);
        EXPECT_EQ(FillFrom(dict, row.plain, "Item"), Result::kNotDictionary) << row.name;
        EXPECT_EQ(Contents(dict), before) << row.name;
    }
}

// A list of exactly kMaxTestWordsPerList words, one of exactly kMaxTestWordBytes bytes, must still
// be read.
TEST(TestWordDict, ListsAtTheBoundsAreRead) {
    std::vector<std::string> words(kMaxTestWordsPerList, "");
    for (std::size_t i = 0; i < words.size(); ++i) {
        words[i] = std::to_string(i);
    }
    // The long word is at position 1, so it becomes the word of key "0" when keys are taken at
    // even positions.
    words[1] = std::string(kMaxTestWordBytes, 'x');
    TestWordDict dict;
    EXPECT_EQ(FillFrom(dict, Pack({{"Item", words}}), "Item"), Result::kListRead);
    // Even keys take every second position, so the table holds half as many entries as there are
    // words.
    EXPECT_EQ(dict.size(), kMaxTestWordsPerList / 2);
    ASSERT_NE(dict.find(HashBytes("0")), nullptr);
    // The literal 256 must equal kMaxTestWordBytes for this check to pass.
    EXPECT_EQ(dict.find(HashBytes("0"))->word, std::string(256, 'x'));
}

// Writes an encrypted dictionary with two lists, reads it back with ReadTestWordFile, and builds
// the "Item" list from the decrypted bytes.
TEST(TestWordFile, RoundTripThroughTheEncryptedFile) {
    const std::string path = sr_test::TestDir() + "/game/data/default/testword.bin";
    sr_test::WriteFile(path,
                       Encrypt(Pack({{"Other", {"x"}}, {"Item", {"a", "b", "c"}}}), kPassPhrase));
    wxMemoryBuffer plain;
    std::string error;
    ASSERT_TRUE(ReadTestWordFile(path, plain, &error)) << error;
    TestWordDict dict;
    EXPECT_EQ(dict.setup(true, plain.GetData(), plain.GetDataLen(), "Item"), Result::kListRead);
    EXPECT_EQ(Contents(dict), Expected({{"a", {"b", "c"}}, {"c", {"a", "b"}}}));
}

// Each bad file must fail with its own error text and leave the caller's buffer unchanged.
TEST(TestWordFile, UnreadableFilesFailClearly) {
    const std::string dir = sr_test::TestDir() + "/files/";
    const std::string cipher = Encrypt(Pack({{"Item", {"a", "b"}}}), kPassPhrase);
    sr_test::WriteFile(dir + "other-pass", Encrypt(Pack({{"Item", {"a"}}}), "quisbodf"));
    sr_test::WriteFile(dir + "truncated", cipher.substr(0, cipher.size() - 1));
    sr_test::WriteFile(dir + "one block short", cipher.substr(0, cipher.size() - 16));
    sr_test::WriteFile(dir + "plaintext", Pack({{"Item", {"a", "b"}}}));
    // One byte over 1 MiB in all, which is rejected for its size before any decryption.
    sr_test::WriteFile(dir + "too large",
                       cipher + std::string((1u << 20) - cipher.size() + 1, 'x'));
    // Exactly 1 MiB passes the size check and fails only at decryption, so the limit includes 1
    // MiB itself.
    sr_test::WriteFile(dir + "at the size bound", std::string(1u << 20, 'x'));
    // A named pipe must be rejected as not a regular file.
    ASSERT_EQ(::mkfifo((dir + "fifo").c_str(), 0600), 0);
    struct Row {
        const char* name;
        const char* error;
    };
    const Row rows[] = {
        {"missing", "no such file or not readable"},
        {"other-pass", "does not decrypt"},
        {"truncated", "does not decrypt"},
        {"one block short", "does not decrypt"},
        {"plaintext", "does not decrypt"},
        {"too large", "file too large"},
        {"at the size bound", "does not decrypt"},
        {"fifo", "not a regular file"},
        {"", "not a regular file"}, // the folder itself
    };
    // The empty name reads the folder itself, which must also count as not a regular file.
    for (const Row& row : rows) {
        wxMemoryBuffer plain;
        // Filled before the call so the check below shows a failed read leaves the buffer as it
        // was.
        plain.AppendData("kept", 4);
        std::string error;
        EXPECT_FALSE(ReadTestWordFile(dir + row.name, plain, &error)) << row.name;
        EXPECT_EQ(error, row.error) << row.name;
        EXPECT_EQ(std::string(static_cast<const char*>(plain.GetData()), plain.GetDataLen()),
                  "kept")
            << row.name;
    }
}

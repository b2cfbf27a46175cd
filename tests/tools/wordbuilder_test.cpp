/*
 * Checks the word-list builder from text to file. ParseWordLists reads [name] headings and word
 * lines into WordLists, and PackWordLists packs them as one MessagePack map. BuildDictionaryFile
 * does both and writes a file that the launcher's ReadTestWordFile and TestWordDict read back.
 * Parsing either succeeds, or it reports one line-numbered error and leaves the caller's lists as
 * they were.
 */
#include "launcher/src/core/game/hash_bytes.h"
#include "launcher/src/core/game/test_word_dict.h"
#include "tests/support/test_env.h"
#include "tools/wordbuilder/word_list.h"

#include <gtest/gtest.h>
#include <string>

using wordbuilder::WordLists;

// CRLF and LF endings are both accepted, and # lines and blank lines are skipped. A leading
// backslash makes a # or [ part of the word, and a lone backslash is an empty word. Names and
// words stay raw bytes.
TEST(WordBuilder, ParsesListsWordsCommentsAndEscapes) {
    const std::string text = "# the game's lists\r\n"
                             "[Item]\r\n"
                             "alpha\r\n"
                             "\r\n"
                             "\\#hash\n"
                             "\\[bracket\n"
                             "\\\n"
                             "[\xe9\x8d\xb5]\n"
                             "\x90\xce word";
    WordLists lists;
    std::string error;
    ASSERT_TRUE(wordbuilder::ParseWordLists(text, lists, error)) << error;
    const WordLists expected = {{"Item", {"alpha", "#hash", "[bracket", ""}},
                                {"\xe9\x8d\xb5", {"\x90\xce word"}}};
    EXPECT_EQ(lists, expected);
}

// Each row must fail with an exact line-numbered message, while the lists passed in keep what they
// held before.
TEST(WordBuilder, RefusesWhatTheLauncherWouldNotRead) {
    struct Row {
        const char* name;
        std::string text;
        const char* error;
    };
    const Row rows[] = {
        {"word before a list", "# c\nword\n", "line 2: a word before the first [list]"},
        {"empty name", "[]\n", "line 1: a list name is written [name]"},
        {"unclosed name", "[Item\n", "line 1: a list name is written [name]"},
        {"repeated name", "[A]\nx\n[A]\n", "line 3: the list [A] is already defined"},
        {"over-long word", "[A]\n" + std::string(257, 'w') + "\n",
         "line 2: a word is longer than 256 bytes"},
        {"too many words",
         "[A]\n" +
             [] {
                 std::string words;
                 for (int i = 0; i < 4097; ++i) {
                     words += "w\n";
                 }
                 return words;
             }(),
         "line 4098: a list has more than 4096 words"},
    };
    for (const Row& row : rows) {
        WordLists lists = {{"kept", {}}};
        std::string error;
        EXPECT_FALSE(wordbuilder::ParseWordLists(row.text, lists, error)) << row.name;
        EXPECT_EQ(error, row.error) << row.name;
        EXPECT_EQ(lists, (WordLists{{"kept", {}}})) << row.name;
    }
}

// The lists come out as one map sorted by name, each an array of its words, although b was given
// first.
TEST(WordBuilder, PacksOneMapInNameOrder) {
    const WordLists lists = {{"b", {"x"}}, {"a", {}}};
    EXPECT_EQ(wordbuilder::PackWordLists(lists), std::string("\x82\xa1"
                                                             "a\x90\xa1"
                                                             "b\x91\xa1x",
                                                             9));
}

// The [Other] list is there only to be skipped. Item's four words a, b, c, d read back as two
// entries. The entry found by a's hash holds b and c's hash, and the one found by c's hash holds d
// and a's hash.
TEST(WordBuilder, WritesAFileTheLauncherReads) {
    const std::string dir = sr_test::TestDir();
    sr_test::WriteFile(dir + "/words.txt", "[Other]\nq\n[Item]\na\nb\nc\nd\n");
    const std::string out = dir + "/game/data/default/testword.bin";
    std::string error;
    ASSERT_TRUE(wordbuilder::BuildDictionaryFile(dir + "/words.txt", out, error)) << error;

    wxMemoryBuffer plain;
    ASSERT_TRUE(ReadTestWordFile(out, plain, &error)) << error;
    TestWordDict dict;
    EXPECT_EQ(dict.setup(true, plain.GetData(), plain.GetDataLen(), "Item"),
              TestWordDict::SetupResult::kListRead);
    ASSERT_EQ(dict.size(), 2u);
    ASSERT_NE(dict.find(HashBytes("a")), nullptr);
    EXPECT_EQ(dict.find(HashBytes("a"))->word, "b");
    EXPECT_EQ(dict.find(HashBytes("a"))->answerHash, HashBytes("c"));
    ASSERT_NE(dict.find(HashBytes("c")), nullptr);
    EXPECT_EQ(dict.find(HashBytes("c"))->word, "d");
    EXPECT_EQ(dict.find(HashBytes("c"))->answerHash, HashBytes("a"));
}

TEST(WordBuilder, ReportsAListFileItCannotRead) {
    std::string error;
    EXPECT_FALSE(wordbuilder::BuildDictionaryFile(sr_test::TestDir() + "/none.txt",
                                                  sr_test::TestDir() + "/out.bin", error));
    // A missing input names its path in the error, and no output file is written.
    EXPECT_EQ(error, sr_test::TestDir() + "/none.txt: can't be read");
    EXPECT_FALSE(sr_test::FileExists(sr_test::TestDir() + "/out.bin"));
}

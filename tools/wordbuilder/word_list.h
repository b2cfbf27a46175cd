// The word dictionary builder's logic: reads the readable list file that the
// game's content is written in and makes the encrypted dictionary
// "data/default/testword.bin" that the launcher reads.
//
// List file: lines of UTF-8 (or any bytes, for words), '\n' or "\r\n" ended.
//   # a comment (only at the start of a line)
//   [name]        starts the list called `name`; names are unique
//   word          one word of the current list, the line's bytes verbatim
//   \#word        a backslash first takes the rest of the line as the word
//                 (for words that start with '#', '[' or '\'; "\" alone is
//                 the empty word)
// Blank lines are skipped. Words and lists obey the launcher's bounds, so
// every file the builder writes is one the launcher accepts.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace wordbuilder {

// The lists in file order, each with its words in order.
using WordLists = std::vector<std::pair<std::string, std::vector<std::string>>>;

// Parses a list file's text. False with a reason ("line 3: ...") in `error`
// for a word outside a list, an empty or repeated list name, an unclosed
// bracket, or a bound broken.
bool ParseWordLists(const std::string& text, WordLists& lists, std::string& error);

// The dictionary's plaintext: one MessagePack map from list name to the array
// of its words, entries in ascending byte order of the names.
std::string PackWordLists(const WordLists& lists);

// Parses `listPath` and writes the encrypted dictionary to `outPath`
// atomically, making its missing folders. False with a reason in `error`.
bool BuildDictionaryFile(const std::string& listPath, const std::string& outPath,
                         std::string& error);

} // namespace wordbuilder

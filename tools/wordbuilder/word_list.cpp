/*
 * Turns a hand-written list file into the launcher's encrypted word dictionary.
 * BuildDictionaryFile reads the file, and ParseWordLists checks it line by line against the
 * launcher's bounds. PackWordLists then writes the lists as one MessagePack map sorted by name,
 * and the bytes are encrypted with the pass phrase from the settings before being written
 * atomically in place. Each stage gives a reason on failure, and nothing is written until all
 * checks have passed.
 */
#include "tools/wordbuilder/word_list.h"

#include "common/crypt/crypt.h"
#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"
#include "common/settings.h"
#include "launcher/src/core/game/test_word_dict.h"
#include "platform/atomic_file.h"

#include <algorithm>
#include <cstdint>
#include <set>

namespace wordbuilder {

namespace {

// The list files are hand-written; anything larger is a mistake.
constexpr std::size_t kMaxListFileBytes = 16u << 20;

bool Fail(std::string& error, std::size_t line, const std::string& reason) {
    error = "line " + std::to_string(line) + ": " + reason;
    return false;
}

} // namespace

bool ParseWordLists(const std::string& text, WordLists& lists, std::string& error) {
    // Lists are built in a local and swapped into the caller's only on success, so a failed parse
    // leaves `lists` unchanged.
    WordLists parsed;
    std::set<std::string> names;
    std::size_t lineNumber = 0;
    for (std::size_t start = 0; start < text.size();) {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) {
            end = text.size();
        }
        std::string line = text.substr(start, end - start);
        start = end + 1;
        // Every physical line is counted, comments and blank ones too, so the reported number
        // matches the line in the file.
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        if (line.empty() || line[0] == '#') {
            continue;
        }
        if (line[0] == '[') {
            // Both conditions are checked together: "[]" and "[" both fail, and "[a]" gives the
            // name "a".
            if (line.back() != ']' || line.size() < 3) {
                return Fail(error, lineNumber, "a list name is written [name]");
            }
            const std::string name = line.substr(1, line.size() - 2);
            if (!names.insert(name).second) {
                return Fail(error, lineNumber, "the list [" + name + "] is already defined");
            }
            if (parsed.size() >= sr::mp::kMaxContainerEntries) {
                return Fail(error, lineNumber, "too many lists");
            }
            parsed.emplace_back(name, std::vector<std::string>());
            continue;
        }
        if (parsed.empty()) {
            return Fail(error, lineNumber, "a word before the first [list]");
        }
        // Only one leading backslash is removed: "\" gives the empty word, and "\\x" gives the
        // word "\x".
        const std::string word = line[0] == '\\' ? line.substr(1) : line;
        if (word.size() > kMaxTestWordBytes) {
            return Fail(error, lineNumber,
                        "a word is longer than " + std::to_string(kMaxTestWordBytes) + " bytes");
        }
        std::vector<std::string>& words = parsed.back().second;
        // The count is checked before the push, so a list may hold exactly kMaxTestWordsPerList
        // words.
        if (words.size() >= kMaxTestWordsPerList) {
            return Fail(error, lineNumber,
                        "a list has more than " + std::to_string(kMaxTestWordsPerList) + " words");
        }
        words.push_back(word);
    }
    lists.swap(parsed);
    return true;
}

std::string PackWordLists(const WordLists& lists) {
    // Sorting a copy keeps the caller's file order. std::string comparison orders names byte by
    // byte, which gives the ascending byte order the format requires.
    WordLists sorted = lists;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    sr::mp::Writer writer;
    writer.MapHeader(static_cast<std::uint32_t>(sorted.size()));
    for (const auto& [name, words] : sorted) {
        writer.Raw(name);
        writer.ArrayHeader(static_cast<std::uint32_t>(words.size()));
        for (const std::string& word : words) {
            writer.Raw(word);
        }
    }
    return writer.Bytes();
}

bool BuildDictionaryFile(const std::string& listPath, const std::string& outPath,
                         std::string& error) {
    std::string text;
    if (!platform::ReadWholeFile(listPath, text)) {
        error = listPath + ": can't be read";
        return false;
    }
    // The size is checked before parsing, so a file over 16 MiB is rejected without being split
    // into lines.
    if (text.size() > kMaxListFileBytes) {
        error = listPath + ": larger than a list file can be";
        return false;
    }
    WordLists lists;
    if (!ParseWordLists(text, lists, error)) {
        error = listPath + ": " + error;
        return false;
    }
    const std::string plain = PackWordLists(lists);
    wxMemoryBuffer cipher;
    if (!CryptPBKDF2(plain.data(), plain.size(), cipher, sr::Settings::Get().testWordPassPhrase)) {
        error = "the encryption failed";
        return false;
    }
    // The bound applies to the encrypted size, which is what ends up on disk.
    if (cipher.GetDataLen() > kMaxTestWordFileBytes) {
        error = "the dictionary would be larger than the launcher reads";
        return false;
    }
    const std::size_t slash = outPath.rfind('/');
    // Only the part before the last '/' is made; a bare file name, or a path whose only slash is
    // the leading one, needs no folder.
    if (slash != std::string::npos && slash > 0 &&
        !platform::MakeFolders(outPath.substr(0, slash), 0755)) {
        error = outPath + ": its folder can't be made";
        return false;
    }
    std::string writeError;
    if (!platform::WriteFileAtomically(outPath, cipher.GetData(), cipher.GetDataLen(), 0644,
                                       &writeError)) {
        error = outPath + ": " + writeError;
        return false;
    }
    return true;
}

} // namespace wordbuilder

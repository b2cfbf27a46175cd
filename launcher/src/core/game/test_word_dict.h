// The word dictionary of the response check between the launcher and the game.
//
// The game ships "data/default/testword.bin": CryptPBKDF2 (pass phrase: the
// testWordPassPhrase setting) of one MessagePack map from the name of a word
// list (UTF-8) to the list's words (an array of raws, bytes as the game uses
// them). The game picks a list by the item of its advise loop; TestWordDict
// turns that list into the table the connection checks the game's answers
// with: the hash of a key word leads to the word that answers it and to the
// hash of the word expected back after that.
//
// The file comes from outside, so everything read from it is bounded: the file
// size, the words in a list and the bytes of a word (below), and the lists by
// the MessagePack reader's entry limit. A file beyond a bound counts as
// damaged, the same as one that doesn't decrypt or unpack.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <unordered_map>
#include <wx/buffer.h>
#include <wx/string.h>

// The dictionary's path, relative to the working directory (the game's folder).
inline constexpr char kTestWordFileName[] = "data/default/testword.bin";

// Bounds of a dictionary, far above what the game's lists need.
constexpr std::size_t kMaxTestWordFileBytes = 1u << 20;
constexpr std::size_t kMaxTestWordsPerList = 4096;
constexpr std::size_t kMaxTestWordBytes = 256;

// Reads the dictionary file at `path` whole and decrypts it under the
// testWordPassPhrase setting into `plain`. False, with `plain` untouched and a
// short reason in `error` when given, when the file is missing or unreadable,
// larger than kMaxTestWordFileBytes, or doesn't decrypt.
bool ReadTestWordFile(const std::string& path, wxMemoryBuffer& plain, std::string* error = nullptr);

class TestWordDict {
public:
    struct Entry {
        std::string word;             // sent for the key word; bytes up to its first NUL
        std::uint32_t answerHash = 0; // HashBytes of the word expected back
    };

    enum class SetupResult {
        kListRead,      // the list was found and its entries added (maybe none)
        kNoList,        // a valid dictionary without a list of that name
        kNotDictionary, // doesn't unpack, has another shape or breaks a bound
    };

    // Adds the entries of the list named `listName` (compared exactly, after
    // the key's UTF-8 is decoded; a key that isn't valid UTF-8 names no list)
    // from the decrypted dictionary `data`. `even` makes the words at even
    // positions the keys (w0, w2, ...), otherwise those at odd positions; the
    // key at i gets the word at i+1 and the answer hash of the word at i+2,
    // both positions wrapping around the list. Only the first list of that
    // name is read. A key already in the table keeps its entry and raises a
    // toolkit assertion (condition "0"). The whole dictionary is checked before
    // anything is added: unless the result is kListRead the table is as it was.
    // Callers empty the table first when they want only this list.
    SetupResult setup(bool even, const void* data, std::size_t length, const wxString& listName);

    void clear() { m_entries.clear(); }
    bool empty() const { return m_entries.empty(); }
    std::size_t size() const { return m_entries.size(); }

    // The entry under the hash of a key word; null when there is none.
    const Entry* find(std::uint32_t keyHash) const;
    // The whole table by key word hash (a random pick walks it).
    const std::unordered_map<std::uint32_t, Entry>& entries() const { return m_entries; }

private:
    std::unordered_map<std::uint32_t, Entry> m_entries;
};

// The word dictionary's plaintext, read by TestWordDict::setup for the list
// "Item", with even and with odd key positions, each on a fresh table.
// Checked:
// - the table is filled only from a map of raws to arrays of raws within the
//   bounds (as the general reader sees it), and stays empty otherwise;
// - every entry comes from the list called "Item": its word is one of the
//   list's words cut at its first NUL, its answer hash the hash of one;
// - each key position either adds an entry or raises exactly one assertion
//   (a key word met before).
#include "launcher/src/core/game/test_word_dict.h"
#include "common/msgpack/mp_reader.h"
#include "fuzz/fuzz_support.h"
#include "launcher/src/core/game/hash_bytes.h"

#include <set>
#include <string>
#include <wx/debug.h>

using sr_fuzz::Require;

namespace {

std::size_t g_assertions = 0;

// The words of the first list whose key is the bytes "Item" when the whole
// document is a dictionary within the bounds; false otherwise.
bool ItemList(const sr::mp::Document& doc, bool parsed, bool& found,
              std::vector<std::string>& words) {
    found = false;
    const sr::mp::Value root = doc.Root();
    if (!parsed || !root.IsMap()) {
        return false;
    }
    for (std::size_t i = 0; i < root.Size(); ++i) {
        const sr::mp::Value list = root.ValueAt(i);
        if (!root.KeyAt(i).Raw() || !list.IsArray() || list.Size() > kMaxTestWordsPerList) {
            return false;
        }
        for (std::size_t w = 0; w < list.Size(); ++w) {
            const auto word = list.Item(w).Raw();
            if (!word || word->size() > kMaxTestWordBytes) {
                return false;
            }
        }
        if (!found && *root.KeyAt(i).Raw() == "Item") {
            found = true;
            for (std::size_t w = 0; w < list.Size(); ++w) {
                words.push_back(*list.Item(w).Raw());
            }
        }
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Duplicate key words are valid input; count their assertions instead of
    // letting the toolkit's handler stop the run.
    wxSetAssertHandler(
        [](const wxString&, int, const wxString&, const wxString& cond, const wxString&) {
            Require(cond == "0", "only the duplicate-key assertion is raised");
            ++g_assertions;
        });
    const std::string bytes = sr_fuzz::Bytes(data, size);
    sr::mp::Document doc;
    const bool parsed = doc.Parse(bytes.data(), bytes.size());
    bool found = false;
    std::vector<std::string> words;
    const bool dictionary = ItemList(doc, parsed, found, words);

    std::set<std::string> narrow;
    std::set<std::uint32_t> hashes;
    for (const std::string& word : words) {
        narrow.insert(word.substr(0, word.find('\0')));
        hashes.insert(HashBytes(word));
    }
    for (const bool even : {true, false}) {
        TestWordDict dict;
        g_assertions = 0;
        const auto result = dict.setup(even, bytes.data(), bytes.size(), "Item");
        if (!dictionary) {
            Require(result == TestWordDict::SetupResult::kNotDictionary,
                    "anything but a dictionary within the bounds is refused");
            Require(dict.empty(), "a refused dictionary adds nothing");
            continue;
        }
        Require(result == (found ? TestWordDict::SetupResult::kListRead
                                 : TestWordDict::SetupResult::kNoList),
                "a dictionary is read exactly when it has the list");
        const std::size_t keys = (words.size() + (even ? 1 : 0)) / 2;
        Require(dict.size() + g_assertions == keys, "each key adds an entry or one assertion");
        for (const auto& [key, entry] : dict.entries()) {
            Require(narrow.count(entry.word) == 1, "an entry's word is a word of the list");
            Require(hashes.count(entry.answerHash) == 1, "an answer hash is a word's hash");
            Require(hashes.count(key) == 1, "a key is a word's hash");
        }
    }
    return 0;
}

#include "launcher/src/core/game/test_word_dict.h"

#include "common/crypt/crypt.h"
#include "common/msgpack/mp_reader.h"
#include "common/settings.h"
#include "launcher/src/core/game/hash_bytes.h"
#include "platform/file.h"

#include <string_view>
#include <wx/debug.h>

namespace {

// Reads at most `limit` bytes of a regular file. Opened without blocking so
// that a FIFO planted under the name can't stall the GUI thread.
bool ReadBoundedFile(const std::string& path, std::size_t limit, std::string& out,
                     std::string* error) {
    const auto fail = [error](const char* reason) {
        if (error) {
            *error = reason;
        }
        return false;
    };
    const platform::File file = platform::File::OpenForReading(path);
    if (!file.IsOpen()) {
        return fail("no such file or not readable");
    }
    platform::EntryInfo info;
    if (!file.Look(info) || info.kind != platform::EntryKind::kFile) {
        return fail("not a regular file");
    }
    std::string data;
    char chunk[8192];
    for (;;) {
        const long n = file.ReadSome(chunk, sizeof chunk);
        if (n < 0) {
            return fail("read error");
        }
        if (n == 0) {
            break;
        }
        data.append(chunk, static_cast<std::size_t>(n));
        if (data.size() > limit) {
            return fail("file too large");
        }
    }
    out.swap(data);
    return true;
}

// Whether `value` is a list of words within the bounds.
bool IsWordList(const sr::mp::Value& value) {
    if (!value.IsArray() || value.Size() > kMaxTestWordsPerList) {
        return false;
    }
    for (std::size_t i = 0; i < value.Size(); ++i) {
        const auto size = value.Item(i).RawSize();
        if (!size || *size > kMaxTestWordBytes) {
            return false;
        }
    }
    return true;
}

// Whether `root` is a map from raws to word lists.
bool IsDictionary(const sr::mp::Value& root) {
    if (!root.IsMap()) {
        return false;
    }
    for (std::size_t i = 0; i < root.Size(); ++i) {
        if (!root.KeyAt(i).RawSize() || !IsWordList(root.ValueAt(i))) {
            return false;
        }
    }
    return true;
}

// The list name a key stands for; false for a key that isn't valid UTF-8
// (the toolkit decodes those to an empty text, which would match wrongly).
bool DecodeListName(const std::string& key, wxString& name) {
    name = wxString::FromUTF8(key.data(), key.size());
    return key.empty() || !name.empty();
}

// The word as the game's C strings hold it: up to its first NUL.
std::string NarrowWord(const sr::mp::Value& value) {
    std::string word = *value.Raw();
    const std::size_t end = word.find('\0');
    if (end != std::string::npos) {
        word.resize(end);
    }
    return word;
}

} // namespace

bool ReadTestWordFile(const std::string& path, wxMemoryBuffer& plain, std::string* error) {
    std::string cipher;
    if (!ReadBoundedFile(path, kMaxTestWordFileBytes, cipher, error)) {
        return false;
    }
    wxMemoryBuffer decrypted;
    if (!DecryptPBKDF2(cipher.data(), cipher.size(), decrypted,
                       sr::Settings::Get().testWordPassPhrase)) {
        if (error) {
            *error = "does not decrypt";
        }
        return false;
    }
    plain = decrypted;
    return true;
}

TestWordDict::SetupResult TestWordDict::setup(bool even, const void* data, std::size_t length,
                                              const wxString& listName) {
    sr::mp::Document doc;
    if (length == 0 || !doc.Parse(data, length) || !IsDictionary(doc.Root())) {
        return SetupResult::kNotDictionary;
    }
    const sr::mp::Value root = doc.Root();
    for (std::size_t list = 0; list < root.Size(); ++list) {
        wxString name;
        if (!DecodeListName(*root.KeyAt(list).Raw(), name) || name != listName) {
            continue;
        }
        const sr::mp::Value words = root.ValueAt(list);
        const std::size_t n = words.Size();
        for (std::size_t i = even ? 0 : 1; i < n; i += 2) {
            const std::uint32_t key = HashBytes(*words.Item(i).Raw());
            Entry entry{NarrowWord(words.Item((i + 1) % n)),
                        HashBytes(*words.Item((i + 2) % n).Raw())};
            if (!m_entries.emplace(key, std::move(entry)).second) {
                // The game's lists are meant to have distinct key words; the
                // first one keeps answering, and the fault shows in debugging.
                wxFAIL_COND_MSG(0, "duplicate key word in the word list");
            }
        }
        return SetupResult::kListRead;
    }
    return SetupResult::kNoList;
}

const TestWordDict::Entry* TestWordDict::find(std::uint32_t keyHash) const {
    const auto found = m_entries.find(keyHash);
    return found == m_entries.end() ? nullptr : &found->second;
}

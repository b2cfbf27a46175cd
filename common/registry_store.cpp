#include "common/registry_store.h"

#include "common/crypt/crypt.h"
#include "common/log/log_mask.h"
#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"
#include "common/settings.h"
#include "platform/codepage.h"
#include "platform/machine_identity.h"

#include <wx/buffer.h>
#include <wx/log.h>

namespace {

const char kStoreKey[] = "SOFTWARE\\Hollowpeak\\Stonereach\\";

// A fixed part of the pass phrase: code-page bytes as text. The settings hold
// valid code-page bytes; should one ever not convert, its part stays empty
// rather than guessing at a text every program must agree on.
wxString FixedPart(const std::string& ansi) {
    wxString text;
    if (!platform::TextFromAnsi(ansi, text)) {
        wxLogStatus("MakeRegPassPhrase: a fixed part is not valid in the ANSI code page");
    }
    return text;
}

// The decrypted map, or false for anything that isn't exactly one MessagePack
// map of raws to raws with distinct keys.
bool ParseMap(const std::string& plain, sr::mp::RawMap& map) {
    sr::mp::Document doc;
    if (!doc.Parse(plain) || !doc.Root().IsMap()) {
        return false;
    }
    const sr::mp::Value root = doc.Root();
    sr::mp::RawMap parsed;
    for (std::size_t i = 0; i < root.Size(); ++i) {
        std::optional<std::string> key = root.KeyAt(i).Raw();
        std::optional<std::string> value = root.ValueAt(i).Raw();
        if (!key || !value || !parsed.emplace(std::move(*key), std::move(*value)).second) {
            return false;
        }
    }
    map.swap(parsed);
    return true;
}

} // namespace

bool DecodeRegStore(const std::string& stored, const std::string& passPhrase, sr::mp::RawMap& map) {
    wxMemoryBuffer cipher;
    cipher.AppendData(stored.data(), stored.size());
    wxMemoryBuffer plain;
    if (!DecryptPBKDF1(cipher, plain, passPhrase)) {
        return false;
    }
    return ParseMap(std::string(static_cast<const char*>(plain.GetData()), plain.GetDataLen()),
                    map);
}

bool EncodeRegStore(const sr::mp::RawMap& map, const std::string& passPhrase, std::string& stored) {
    const std::string packed = sr::mp::PackRawMap(map);
    wxMemoryBuffer plain;
    plain.AppendData(packed.data(), packed.size());
    wxMemoryBuffer cipher;
    if (!CryptPBKDF1(plain, cipher, passPhrase)) {
        return false;
    }
    stored.assign(static_cast<const char*>(cipher.GetData()), cipher.GetDataLen());
    return true;
}

platform::RegKey RegStoreKey() {
    return platform::RegKey(platform::RegHive::kCurrentUser, kStoreKey);
}

std::string MakeRegPassPhrase() {
    const sr::Settings& settings = sr::Settings::Get();
    const wxString phrase = FixedPart(settings.registryPassPrefix) + platform::ComputerName() +
                            FixedPart(settings.registryPassSuffix);
    // Nothing logs it; should a line ever come to, the log hides it.
    sr::ProcessLogMask().AddSecret(phrase);
    const wxScopedCharBuffer utf8 = phrase.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

bool ReadRegValue(const char* name, wxString& value) {
    if (!name) {
        return false;
    }
    const platform::RegKey key = RegStoreKey();
    std::string stored;
    sr::mp::RawMap map;
    if (!key.Exists() || !key.QueryBinary(kRegStoreValueName, stored) ||
        !DecodeRegStore(stored, MakeRegPassPhrase(), map)) {
        return false;
    }
    const auto entry = map.find(name);
    if (entry == map.end()) {
        return false;
    }
    const wxString text = wxString::FromUTF8(entry->second.data(), entry->second.size());
    // The toolkit gives an empty text for bytes that aren't UTF-8; only a
    // stored empty text may come back empty (and none is ever written).
    if (text.empty() && !entry->second.empty()) {
        return false;
    }
    value = text;
    return true;
}

bool WriteRegValue(const char* name, const wxString& value) {
    if (!name) {
        return true;
    }
    return WriteRegValues({{name, value}});
}

bool WriteRegValues(const RegValueList& values) {
    const platform::RegKey key = RegStoreKey();
    const std::string passPhrase = MakeRegPassPhrase();

    // Whatever can't be read (no store, another computer's, damaged) starts over
    // as an empty map: the store must stay writable after a rename of the computer.
    sr::mp::RawMap map;
    std::string stored;
    if (!key.Exists() || !key.QueryBinary(kRegStoreValueName, stored) ||
        !DecodeRegStore(stored, passPhrase, map)) {
        map.clear();
    }

    for (const auto& [name, value] : values) {
        if (value.empty()) {
            map.erase(name);
        } else {
            const wxScopedCharBuffer utf8 = value.utf8_str();
            map[name] = std::string(utf8.data(), utf8.length());
        }
    }

    // Failures of the store itself are not the caller's concern: it treats the
    // values as written and finds them unset on the next read. The status log
    // still tells a developer why.
    std::string updated;
    if (!EncodeRegStore(map, passPhrase, updated) || !key.Create() ||
        !key.SetBinary(kRegStoreValueName, updated)) {
        wxLogStatus("WriteRegValues: the store in %s was not written", key.FolderPath());
    }
    return true;
}

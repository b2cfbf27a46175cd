// The per-user registry store: one encrypted MessagePack map of named texts in
// the binary value "value" of HKEY_CURRENT_USER\SOFTWARE\Hollowpeak\Stonereach\.
// The updater and the game read the same value, so its format is fixed: the
// old raw string forms, keys in ascending byte order, encrypted with
// CryptPBKDF1 under MakeRegPassPhrase(). Reads and writes happen on the GUI
// thread; MakeRegPassPhrase may also run on a worker.
#pragma once

#include "common/msgpack/mp_writer.h"
#include "platform/registry.h"

#include <string>
#include <utility>
#include <vector>
#include <wx/string.h>

// True and the stored text when the store can be read and holds `name`; false
// (text untouched) for a missing store, another computer's store, damaged data
// or a missing name.
bool ReadRegValue(const char* name, wxString& value);

// Sets `name` to `value`, or removes it when `value` is empty, rewriting the
// whole store crash-safely. A store that can't be read is replaced by a map
// holding only this entry. Returns true in every case.
bool WriteRegValue(const char* name, const wxString& value);

// Name/value pairs for WriteRegValues, applied in order (a later pair of the
// same name wins).
using RegValueList = std::vector<std::pair<std::string, wxString>>;

// Sets (or, for an empty text, removes) every value of `values` in one
// rewrite of the store: a reader, or a crash at any moment, sees all of the
// changes or none of them. Values that belong together (a remembered
// sign-in) go through here, never through WriteRegValue one by one. Returns
// true in every case, as WriteRegValue does.
bool WriteRegValues(const RegValueList& values);

// The registry pass phrase: fixed prefix + computer name + fixed suffix, as
// UTF-8 bytes. Built anew at every call, never stored.
std::string MakeRegPassPhrase();

// The stored bytes of "value" to the map and back, without touching the
// registry: what the three functions above do between the key and the map.
// DecodeRegStore fails (map untouched) for anything but a ciphertext of exactly
// one MessagePack map of raws to raws with distinct keys; it never throws.
bool DecodeRegStore(const std::string& stored, const std::string& passPhrase, sr::mp::RawMap& map);
bool EncodeRegStore(const sr::mp::RawMap& map, const std::string& passPhrase, std::string& stored);

// Where the store lives: its key in the user's hive and the name of its value.
platform::RegKey RegStoreKey();
inline constexpr char kRegStoreValueName[] = "value";

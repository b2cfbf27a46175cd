// Reading a service reply: one MessagePack map whose required keys are read
// in a fixed order. A key that is absent, or whose value has another type
// (text for an integer, an array for a map), counts as missing: the value it
// would fill stays as it was and the reading goes on with the next key.
//
// A text is bounded: one longer than the bound its reader gives counts as
// missing as well (code 89), so a reply that needs it is unusable. A service
// that lies must not turn a window title, a registry value or a request path
// into megabytes.
//
// The readers touch no process-wide state; they describe what they found in a
// ReadStatus, whose code the service calls hand on in their result.
#pragma once

#include "common/msgpack/mp_reader.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>
#include <wx/string.h>

namespace sr::endpoints {

// A digest travels as 32 hex digits; the bound leaves room for a service that
// sends another form, which then fails the digest comparison, not the reading.
constexpr std::size_t kMaxDigestChars = 64;

struct ReadStatus {
    // The application error code that the reading leaves, the last failure
    // wins: 0 none, 88 not a MessagePack map, 89 a key missing, 96 a body that
    // doesn't match its digest.
    int code = 0;
    std::vector<std::string> missingKeys; // in the order they were looked up
};

class ReplyMap {
public:
    explicit ReplyMap(ReadStatus& status) : m_status(status) {}

    // False, with code 88, unless the bytes begin with a MessagePack map.
    // Bytes after the map are ignored, as a stream reader takes the first
    // object and leaves the rest.
    bool Open(const void* data, std::size_t size);

    // Required values. False, with the key noted and code 89, when the key is
    // missing or of another type; `out` is then left alone.
    bool Int32(const char* key, std::int32_t& out);
    bool Int64(const char* key, std::int64_t& out);
    // A raw read as text through the system's code page; bytes that the code
    // page can't read, or a text of more than `maxChars` characters, count as
    // a value of the wrong type.
    bool Text(const char* key, std::size_t maxChars, wxString& out);
    bool Bytes(const char* key, std::string& out);
    // Whether `key` holds a raw, whatever its size or bytes; for a value that
    // must be there but is never used.
    bool HasRaw(const char* key);
    // An array; absent (and the key noted as missing) otherwise.
    mp::Value Array(const char* key);

private:
    mp::Value Find(const char* key) const;
    bool Missing(const char* key);

    ReadStatus& m_status;
    mp::Document m_doc;
    bool m_open = false;
};

} // namespace sr::endpoints

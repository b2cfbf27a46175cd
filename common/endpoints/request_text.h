// Texts that go into requests: values in request paths and texts in request
// bodies.
//
// A path value (a session key, a user name,
// a digest) comes from outside, so it is percent-encoded before it goes into
// the path: a user name holding "&", "#" or a space can't change what the
// request asks for. The value's bytes are those of the system's code page,
// which the service decodes the escapes back into.
#pragma once

#include <string>
#include <vector>
#include <wx/buffer.h>
#include <wx/string.h>

namespace sr::endpoints {

// Every byte except the RFC 3986 unreserved characters (letters, digits,
// "-", ".", "_", "~") as "%XX" with upper-case hex digits.
std::string PercentEncode(const std::string& bytes);

// Replaces each "%s" of `pattern`, in order, by the next value, encoded as
// above. False when a value has a character that the code page can't hold,
// or the counts of placeholders and values differ.
bool FormatPath(const std::string& pattern, const std::vector<wxString>& values, std::string& path);

// Texts in request bodies are UTF-8.
std::string Utf8Bytes(const wxString& text);

// Bytes and memory buffers (bodies travel as those) both ways.
wxMemoryBuffer ToBuffer(const std::string& bytes);
std::string FromBuffer(const wxMemoryBuffer& buffer);

} // namespace sr::endpoints

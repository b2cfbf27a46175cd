/*
 * Prepares request texts. FormatPath turns each value into code-page bytes, percent-encodes them
 * and splices them into the pattern. Utf8Bytes and the buffer conversions serve request bodies.
 */
#include "common/endpoints/request_text.h"

#include "platform/codepage.h"

namespace sr::endpoints {
namespace {

bool IsUnreserved(unsigned char c) {
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' ||
           c == '.' || c == '_' || c == '~';
}

} // namespace

std::string PercentEncode(const std::string& bytes) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string out;
    // This is a lower bound only: each escaped byte grows to three characters.
    out.reserve(bytes.size());
    for (const unsigned char c : bytes) {
        if (IsUnreserved(c)) {
            out += static_cast<char>(c);
        } else {
            out += '%';
            // The high and low nibbles each index the digit table. A space, 0x20, becomes "%20";
            // byte 0xE9 becomes "%E9".
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

bool FormatPath(const std::string& pattern, const std::vector<wxString>& values,
                std::string& path) {
    std::string out;
    std::size_t next = 0;
    std::size_t start = 0;
    // The search runs over the pattern from just past the previous placeholder, never over the
    // output. An inserted value can therefore never be taken for a placeholder. For example,
    // "/a/%s?b=%s" with {"x y", "z"} gives "/a/x%20y?b=z".
    for (std::size_t mark = pattern.find("%s"); mark != std::string::npos;
         mark = pattern.find("%s", start)) {
        std::string bytes;
        // Fewer values than placeholders fails at the first placeholder that has no value.
        if (next == values.size() || !platform::AnsiFromText(values[next++], bytes)) {
            return false;
        }
        out += pattern.substr(start, mark - start) + PercentEncode(bytes);
        start = mark + 2;
    }
    // More values than placeholders fails too.
    if (next != values.size()) {
        return false;
    }
    // `path` is written only on success.
    path = out + pattern.substr(start);
    return true;
}

std::string Utf8Bytes(const wxString& text) {
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return std::string(utf8.data(), utf8.length());
}

wxMemoryBuffer ToBuffer(const std::string& bytes) {
    wxMemoryBuffer buffer(bytes.size());
    if (!bytes.empty()) {
        // A buffer made for no bytes has no memory, and the toolkit would copy
        // even zero bytes to that null pointer.
        buffer.AppendData(bytes.data(), bytes.size());
    }
    return buffer;
}

std::string FromBuffer(const wxMemoryBuffer& buffer) {
    if (buffer.GetDataLen() == 0) {
        return std::string(); // an empty buffer may have no memory at all
    }
    return std::string(static_cast<const char*>(buffer.GetData()), buffer.GetDataLen());
}

} // namespace sr::endpoints

/*
 * Helpers for text at the service's boundary: hex forms of MD5 digests computed with OpenSSL's EVP
 * interface, ASCII lower-casing, conversion from UTF-8 to CP932 through iconv, and splitting of
 * query strings into percent-decoded pieces. The file-local HexValue serves both the decoder and
 * the digest check. Convert does one whole-text iconv pass for the code-page conversion.
 */
#include "tools/refservice/wire_text.h"

#include <cerrno>
#include <iconv.h>
#include <memory>
#include <openssl/evp.h>
#include <vector>

namespace refservice {
namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    // Any other character, including bytes above 0x7f, is not a hex digit.
    return -1;
}

std::string PercentDecode(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        // An escape needs two characters after the '%': "a%20b" becomes "a b", while "%zz" or a
        // trailing "%4" is copied unchanged.
        if (text[i] == '%' && i + 2 < text.size()) {
            const int high = HexValue(text[i + 1]);
            const int low = HexValue(text[i + 2]);
            if (high >= 0 && low >= 0) {
                out.push_back(static_cast<char>(high * 16 + low));
                i += 2;
                continue;
            }
        }
        out.push_back(text[i]); // a stray "%" stays as it is
    }
    return out;
}

// One iconv conversion of a whole text; no partial results on failure.
bool Convert(const char* to, const char* from, const std::string& in, std::string& out) {
    iconv_t cd = iconv_open(to, from);
    if (cd == reinterpret_cast<iconv_t>(-1)) {
        return false;
    }
    std::unique_ptr<void, int (*)(iconv_t)> guard(cd, &iconv_close);
    std::vector<char> buffer(in.size() * 4 + 16);
    char* inPtr = const_cast<char*>(in.data());
    std::size_t inLeft = in.size();
    char* outPtr = buffer.data();
    std::size_t outLeft = buffer.size();
    // The second call, with a null input, flushes any pending shift state into the output; if
    // either call fails (invalid input, an unconvertible character, or a full buffer), everything
    // is discarded.
    if (iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft) == static_cast<std::size_t>(-1) ||
        iconv(cd, nullptr, nullptr, &outPtr, &outLeft) == static_cast<std::size_t>(-1)) {
        return false;
    }
    // The used length is the buffer size less what iconv left unwritten.
    out.assign(buffer.data(), buffer.size() - outLeft);
    return true;
}

} // namespace

std::string LowerHex(const void* data, std::size_t size) {
    static const char kDigits[] = "0123456789abcdef";
    const auto* bytes = static_cast<const unsigned char*>(data);
    std::string hex;
    hex.reserve(size * 2);
    for (std::size_t i = 0; i < size; ++i) {
        // High nibble first: the byte 0xab gives "ab".
        hex.push_back(kDigits[bytes[i] >> 4]);
        hex.push_back(kDigits[bytes[i] & 0x0f]);
    }
    return hex;
}

std::string Md5Hex(const std::string& bytes) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    if (EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_md5(), nullptr) != 1) {
        return std::string(); // never equal to a real digest
    }
    // An MD5 digest is 16 bytes, so this yields 32 hex digits.
    return LowerHex(digest, length);
}

bool IsHexDigest(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (char c : text) {
        if (HexValue(c) < 0) {
            return false;
        }
    }
    return true;
}

std::string ToLowerAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

bool Cp932FromUtf8(const std::string& utf8, std::string& cp932) {
    return Convert("CP932", "UTF-8", utf8, cp932);
}

std::map<std::string, std::string> ParseQuery(const std::string& query) {
    std::map<std::string, std::string> values;
    std::size_t start = 0;
    // Using <= lets the text after the last '&' be handled, even when it is empty. An empty query
    // gives an empty map, and "a=1&&b" yields a="1" and b="", with the empty piece skipped.
    while (start <= query.size()) {
        std::size_t end = query.find('&', start);
        if (end == std::string::npos) {
            end = query.size();
        }
        const std::string pair = query.substr(start, end - start);
        if (!pair.empty()) {
            const std::size_t eq = pair.find('=');
            // Without '=' the whole piece is the key. Key and value are decoded separately, so an
            // escaped "%3D" in a key does not split it.
            const std::string key = PercentDecode(pair.substr(0, eq));
            const std::string value =
                eq == std::string::npos ? std::string() : PercentDecode(pair.substr(eq + 1));
            // emplace leaves an existing key untouched, so for "a=1&a=2" the value of a stays "1".
            values.emplace(key, value);
        }
        start = end + 1;
    }
    return values;
}

} // namespace refservice

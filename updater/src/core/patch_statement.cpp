/*
 * Writes and reads the signed patch statement. The writers build text only from fields that pass
 * the same form checks the reader applies, so written text reads back. The reader first walks the
 * lines in fixed order and keeps the signed body, then checks each field's form and decodes the
 * signature.
 */
#include "updater/src/core/patch_statement.h"

#include <openssl/evp.h>

namespace {

const char kHeadLine[] = "stonereach-patch-statement 1";
constexpr std::size_t kMaxVersionBytes = 64;
constexpr std::size_t kSignatureChars = 88; // base64 of 64 bytes, padded

bool IsDigest(const std::string& text) {
    if (text.size() != 32) {
        return false;
    }
    for (const char c : text) {
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) {
            return false;
        }
    }
    return true;
}

bool IsVersion(const std::string& text) {
    // Empty values, values over 64 bytes, control bytes below 0x20, DEL and commas are refused.
    // Bytes from 0x80 up pass as they are.
    if (text.empty() || text.size() > kMaxVersionBytes) {
        return false;
    }
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7f || c == ',') {
            return false;
        }
    }
    return true;
}

// A plain decimal number without sign or leading zeros that fits 64 bits.
bool ReadSize(const std::string& text, std::uint64_t& size) {
    // UINT64_MAX has 20 digits, so longer text can't fit. "0" passes, but "07" fails.
    if (text.empty() || text.size() > 20 || (text.size() > 1 && text[0] == '0')) {
        return false;
    }
    std::uint64_t value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') {
            return false;
        }
        const std::uint64_t digit = static_cast<std::uint64_t>(c - '0');
        // Take 1844674407370955161 with a next digit of 5: the bound (UINT64_MAX-5)/10 equals the
        // value, so 18446744073709551615 is accepted. A digit of 6 lowers the bound by one, and
        // the number is refused.
        if (value > (UINT64_MAX - digit) / 10) {
            return false;
        }
        value = value * 10 + digit;
    }
    size = value;
    return true;
}

bool IsWellFormed(const PatchStatement& statement) {
    return IsDigest(statement.fromMd5) && IsDigest(statement.patchMd5) &&
           IsVersion(statement.version);
}

std::string EncodeSignature(const std::string& signature) {
    unsigned char out[kSignatureChars + 1] = {};
    // EVP_EncodeBlock writes four characters per three bytes plus a NUL, so 64 bytes become 88
    // characters. Both callers pass exactly 64 bytes.
    EVP_EncodeBlock(out, reinterpret_cast<const unsigned char*>(signature.data()),
                    static_cast<int>(signature.size()));
    return std::string(reinterpret_cast<const char*>(out), kSignatureChars);
}

// Only the one canonical spelling of 64 bytes is taken, so that a statement
// has exactly one text.
bool DecodeSignature(const std::string& text, std::string& signature) {
    if (text.size() != kSignatureChars) {
        return false;
    }
    unsigned char out[kSignatureChars] = {};
    const int length = EVP_DecodeBlock(out, reinterpret_cast<const unsigned char*>(text.data()),
                                       static_cast<int>(text.size()));
    // EVP_DecodeBlock returns -1 on a bad character and counts padding as zero bytes (88
    // characters give 66). So at least 64 are required, and the first 64 are kept.
    if (length < static_cast<int>(kSignatureBytes)) {
        return false;
    }
    signature.assign(reinterpret_cast<const char*>(out), kSignatureBytes);
    // Re-encoding the decoded bytes refuses other spellings that decode to the same bytes, such as
    // non-zero bits before the padding.
    return EncodeSignature(signature) == text;
}

// Takes the next line, which must be "<key> <value>", from `text` at `at`.
bool NextField(const std::string& text, std::size_t& at, const std::string& key, std::string& value,
               std::string& error) {
    const std::size_t end = text.find('\n', at);
    if (end == std::string::npos) {
        error = "the line \"" + key + "\" is missing or has no line end";
        return false;
    }
    const std::string line = text.substr(at, end - at);
    // The line must start with the key and a space, so "sizes 1" fails for "size". An empty value
    // passes here and is judged later.
    if (line.compare(0, key.size() + 1, key + " ") != 0) {
        error = "expected the line \"" + key + "\"";
        return false;
    }
    value = line.substr(key.size() + 1);
    at = end + 1;
    return true;
}

} // namespace

std::string StatementBody(const PatchStatement& statement) {
    if (!IsWellFormed(statement)) {
        return std::string();
    }
    return std::string(kHeadLine) + "\nfrom-md5 " + statement.fromMd5 + "\npatch-md5 " +
           statement.patchMd5 + "\nsize " + std::to_string(statement.size) + "\nversion " +
           statement.version + "\n";
}

std::string SignedStatementText(const PatchStatement& statement, const std::string& signature) {
    const std::string body = StatementBody(statement);
    if (body.empty() || signature.size() != kSignatureBytes) {
        return std::string();
    }
    return body + "signature " + EncodeSignature(signature) + "\n";
}

bool ReadSignedStatement(const std::string& text, ReadStatement& out, std::string& error) {
    // The length limit is checked before any parsing.
    if (text.size() > kMaxStatementBytes) {
        error = "the statement is longer than " + std::to_string(kMaxStatementBytes) + " bytes";
        return false;
    }
    const std::string head = std::string(kHeadLine) + "\n";
    if (text.compare(0, head.size(), head) != 0) {
        error = "not a patch statement of version 1";
        return false;
    }
    std::size_t at = head.size();
    std::string size;
    std::string signature;
    PatchStatement& s = out.statement;
    if (!NextField(text, at, "from-md5", s.fromMd5, error) ||
        !NextField(text, at, "patch-md5", s.patchMd5, error) ||
        !NextField(text, at, "size", size, error) ||
        !NextField(text, at, "version", s.version, error)) {
        return false;
    }
    // The body is everything up to the end of the version line, the exact bytes the signature
    // covers. It is taken before the signature line is read.
    out.body = text.substr(0, at);
    if (!NextField(text, at, "signature", signature, error)) {
        return false;
    }
    // Any byte after the signature's line end, even a blank line, is refused.
    if (at != text.size()) {
        error = "text follows the signature line";
        return false;
    }
    // The line structure is checked before the field forms, so a misplaced line is reported before
    // a bad value.
    if (!IsDigest(s.fromMd5) || !IsDigest(s.patchMd5)) {
        error = "a digest is not 32 lower-case hexadecimal digits";
        return false;
    }
    if (!ReadSize(size, s.size)) {
        error = "the size is not a plain decimal number";
        return false;
    }
    if (!IsVersion(s.version)) {
        error = "the version is empty, too long or holds a comma or a control character";
        return false;
    }
    if (!DecodeSignature(signature, out.signature)) {
        error = "the signature is not 64 bytes in canonical base64";
        return false;
    }
    return true;
}

/*
 * Masks secrets, e-mail addresses and known names in log lines; Apply runs the three passes in
 * that order under the lock that AddName and AddSecret also take. Secrets are kept only as a
 * length and a polynomial digest keyed by a random odd multiplier, and HideSecrets compares
 * rolling digests of every window of the line against them. Names are kept ASCII-folded and
 * matched as whole words in a folded copy of the line, whose byte positions equal the original's.
 */
#include "common/log/log_mask.h"

#include <algorithm>
#include <random>

namespace sr {
namespace {

constexpr std::size_t kShortestName = 2;
constexpr std::size_t kShortestSecret = 4;
constexpr char kHidden[] = "[hidden]";

bool IsAsciiAlnum(char c) {
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// The characters of an address's local part and of its domain, as they
// appear in practice (the quoted forms the standard also allows never do).
bool IsLocalPart(char c) {
    return IsAsciiAlnum(c) || c == '.' || c == '_' || c == '%' || c == '+' || c == '-';
}

bool IsDomainPart(char c) {
    return IsAsciiAlnum(c) || c == '.' || c == '-';
}

std::string FoldAscii(std::string text) {
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z') {
            c = static_cast<char>(c - 'A' + 'a');
        }
    }
    return text;
}

// Bytes of the UTF-8 character that starts with `lead`.
std::size_t CharLength(unsigned char lead) {
    if (lead >= 0xf0) {
        return 4;
    }
    if (lead >= 0xe0) {
        return 3;
    }
    return lead >= 0xc0 ? 2 : 1;
}

} // namespace

std::string MaskedName(const std::string& utf8Name) {
    if (utf8Name.empty()) {
        return std::string();
    }
    // The min keeps a truncated character from reading past the end; for "Élise", whose É is two
    // bytes, the result is "É***".
    const std::size_t first =
        std::min(CharLength(static_cast<unsigned char>(utf8Name[0])), utf8Name.size());
    return utf8Name.substr(0, first) + "***";
}

LogMask::LogMask() {
    // Drawn per process from two random_device values, so digests mean nothing outside this
    // process.
    std::random_device random;
    // An odd multiplier: every byte keeps a say in the digest.
    m_key = ((static_cast<std::uint64_t>(random()) << 32) ^ random()) | 1;
}

std::uint64_t LogMask::Digest(const char* bytes, std::size_t length) const {
    std::uint64_t digest = 0;
    for (std::size_t i = 0; i < length; ++i) {
        digest = digest * m_key + static_cast<unsigned char>(bytes[i]);
    }
    return digest;
}

void LogMask::AddName(const wxString& name) {
    const wxScopedCharBuffer utf8 = name.utf8_str();
    std::string folded = FoldAscii(std::string(utf8.data(), utf8.length()));
    // Length is counted in UTF-8 bytes, so a one-letter name whose character takes two bytes is
    // still taken.
    if (folded.size() < kShortestName) {
        return;
    }
    std::lock_guard<std::mutex> guard(m_lock);
    if (std::find(m_names.begin(), m_names.end(), folded) == m_names.end()) {
        m_names.push_back(std::move(folded));
    }
}

void LogMask::AddSecret(const wxString& secret) {
    const wxScopedCharBuffer utf8 = secret.utf8_str();
    if (utf8.length() < kShortestSecret) {
        return;
    }
    const Secret entry{utf8.length(), Digest(utf8.data(), utf8.length())};
    std::lock_guard<std::mutex> guard(m_lock);
    const bool known = std::any_of(m_secrets.begin(), m_secrets.end(), [&](const Secret& s) {
        return s.length == entry.length && s.digest == entry.digest;
    });
    if (!known) {
        m_secrets.push_back(entry);
    }
}

std::string LogMask::Apply(const std::string& utf8) const {
    std::lock_guard<std::mutex> guard(m_lock);
    // Secrets go first, so one containing an '@' or a known name is hidden whole before the other
    // passes change it.
    return MaskNames(MaskEmailAddresses(HideSecrets(utf8)));
}

std::string LogMask::HideSecrets(const std::string& utf8) const {
    if (m_secrets.empty()) {
        return utf8;
    }
    // One rolling digest per secret length over the whole line: linear in
    // the line for each length, whatever the number of secrets.
    std::vector<bool> hidden(utf8.size(), false);
    bool any = false;
    std::vector<std::size_t> lengths;
    for (const Secret& secret : m_secrets) {
        if (secret.length <= utf8.size() &&
            std::find(lengths.begin(), lengths.end(), secret.length) == lengths.end()) {
            lengths.push_back(secret.length);
        }
    }
    for (const std::size_t length : lengths) {
        std::uint64_t top = 1; // m_key^(length-1): the weight of the byte that leaves
        for (std::size_t i = 1; i < length; ++i) {
            top *= m_key;
        }
        std::uint64_t digest = Digest(utf8.data(), length);
        for (std::size_t at = 0;; ++at) {
            for (const Secret& secret : m_secrets) {
                if (secret.length == length && secret.digest == digest) {
                    // Overlapping or touching matches only mark more bytes; the output writes one
                    // "[hidden]" per run.
                    std::fill(hidden.begin() + at, hidden.begin() + at + length, true);
                    any = true;
                }
            }
            // The last window starts at size minus length: with a 5-byte line and length 2,
            // windows start at 0 to 3.
            if (at + length >= utf8.size()) {
                break;
            }
            // Removing the leaving byte's weight, multiplying by the key and adding the entering
            // byte gives the next window's digest: over "abc", 'a'·k+'b' becomes 'b'·k+'c'.
            digest = (digest - top * static_cast<unsigned char>(utf8[at])) * m_key +
                     static_cast<unsigned char>(utf8[at + length]);
        }
    }
    if (!any) {
        return utf8;
    }
    std::string out;
    for (std::size_t at = 0; at < utf8.size(); ++at) {
        if (!hidden[at]) {
            out += utf8[at];
        } else if (at == 0 || !hidden[at - 1]) {
            out += kHidden;
        }
    }
    return out;
}

std::string LogMask::MaskEmailAddresses(const std::string& utf8) {
    std::string out;
    std::size_t copied = 0;
    for (std::size_t at = utf8.find('@'); at != std::string::npos; at = utf8.find('@', at + 1)) {
        std::size_t start = at;
        // Scanning back stops at copied, so bytes of an address already written out are not taken
        // again as a local part.
        while (start > copied && IsLocalPart(utf8[start - 1])) {
            --start;
        }
        std::size_t end = at + 1;
        while (end < utf8.size() && IsDomainPart(utf8[end])) {
            ++end;
        }
        // A sentence may end right after the address.
        while (end > at + 1 && (utf8[end - 1] == '.' || utf8[end - 1] == '-')) {
            --end;
        }
        // Trailing dots and hyphens were left outside the domain, so a full stop after an address
        // stays in the copied text.
        const std::string domain = utf8.substr(at + 1, end - at - 1);
        const std::size_t dot = domain.find('.');
        // Skipped with no local part, no dot in the domain, or a domain starting with a dot; that
        // text is copied unchanged later.
        if (start == at || dot == std::string::npos || dot == 0) {
            continue;
        }
        out.append(utf8, copied, start - copied);
        out += MaskedName(utf8.substr(start, at - start));
        out += '@';
        out += domain;
        copied = end;
        at = end - 1;
    }
    out.append(utf8, copied, std::string::npos);
    return out;
}

std::string LogMask::MaskNames(const std::string& utf8) const {
    std::string text = utf8;
    for (const std::string& name : m_names) {
        // Folding is byte for byte and ASCII only, so positions agree with text; it is redone per
        // name because each pass changes text's length.
        std::string folded = FoldAscii(text);
        std::string out;
        std::size_t copied = 0;
        for (std::size_t at = folded.find(name); at != std::string::npos;
             at = folded.find(name, at + 1)) {
            const std::size_t end = at + name.size();
            // A word of its own: "alice" in "/home/alice/" but not in "malice".
            if (at < copied || (at > 0 && IsAsciiAlnum(text[at - 1])) ||
                (end < text.size() && IsAsciiAlnum(text[end]))) {
                continue;
            }
            out.append(text, copied, at - copied);
            out += MaskedName(text.substr(at, name.size()));
            copied = end;
        }
        out.append(text, copied, std::string::npos);
        text = std::move(out);
    }
    return text;
}

LogMask& ProcessLogMask() {
    // Function-local static: built once, on the first call, even with several threads calling.
    static LogMask mask;
    return mask;
}

} // namespace sr

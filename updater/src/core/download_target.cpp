/*
 * Splits a plain http URL into host, port and path, rejecting it on any bad character. It also
 * takes a file name from the path's last component, which becomes the fixed fallback name unless
 * it is a short plain name.
 */
#include "updater/src/core/download_target.h"

#include <algorithm>
#include <cctype>
#include <strings.h>

namespace {

constexpr std::size_t kMaxNameChars = 100;
constexpr char kScheme[] = "http://";

bool IsHostChar(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '-';
}

bool IsNameChar(unsigned char c) {
    return std::isalnum(c) || c == '.' || c == '_' || c == '-';
}

// At most five digits keep std::stoi from overflowing, and the range check then rejects 0 and
// values such as 99999.
bool ParsePort(const std::string& text, int& port) {
    if (text.empty() || text.size() > 5 ||
        !std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c); })) {
        return false;
    }
    port = std::stoi(text);
    return port >= 1 && port <= 65535;
}

} // namespace

bool ParseDownloadUrl(const std::string& url, DownloadTarget& target) {
    const std::size_t schemeLength = sizeof kScheme - 1;
    if (url.size() <= schemeLength || ::strncasecmp(url.c_str(), kScheme, schemeLength) != 0 ||
        std::any_of(url.begin(), url.end(),
                    [](unsigned char c) { return c <= ' ' || c == 0x7f; })) {
        return false;
    }
    // With no '/' after the scheme, npos minus the scheme length still reaches past the end, so
    // the rest of the URL is the authority. A user part fails on '@'.
    const std::size_t pathAt = url.find('/', schemeLength);
    const std::string authority = url.substr(schemeLength, pathAt - schemeLength);
    const std::size_t colon = authority.find(':');
    DownloadTarget parsed;
    parsed.host = authority.substr(0, colon);
    if (parsed.host.empty() || !std::all_of(parsed.host.begin(), parsed.host.end(), IsHostChar) ||
        (colon != std::string::npos && !ParsePort(authority.substr(colon + 1), parsed.port))) {
        return false;
    }
    parsed.path = pathAt == std::string::npos ? "/" : url.substr(pathAt);
    parsed.fileName = SafeFileName(parsed.path);
    target = parsed;
    return true;
}

std::string SafeFileName(const std::string& path) {
    // With no '/', rfind gives npos and npos plus one wraps to 0, so the whole text is the name. A
    // trailing '/' leaves the name empty, which gives the fallback.
    const std::string plain = path.substr(0, path.find_first_of("?#"));
    const std::string name = plain.substr(plain.rfind('/') + 1);
    if (name.empty() || name.size() > kMaxNameChars || name == "." || name == ".." ||
        !std::all_of(name.begin(), name.end(), IsNameChar)) {
        return kFallbackPatchName;
    }
    return name;
}

// What a log line must not carry, taken out of it at the one place every line
// passes before it reaches a file (the log writer, the support bundle):
//   - e-mail addresses: "alice@example.com" becomes "a***@example.com";
//   - names made known with AddName (the OS login name, the account's
//     address and the user name the service returned): "alice" becomes
//     "a***" wherever it stands as a word of its own (letter case ignored for
//     ASCII, since the service takes "Alice" and "alice" as one account);
//   - secrets made known with AddSecret (passwords, session keys): replaced
//     by "[hidden]" wherever they occur.
// The code logs none of these in the first place; the mask is the last line
// of defence. It keeps no secret itself: only a keyed digest and the length of
// each, so a memory dump of the mask tells nothing a guess wouldn't.
#pragma once

#include <cstdint>
#include <mutex>
#include <string>
#include <vector>
#include <wx/string.h>

namespace sr {

class LogMask {
public:
    LogMask();

    // Names shorter than two bytes, and secrets shorter than four, are not
    // taken: they would mask half of every line. Both are safe on any thread.
    void AddName(const wxString& name);
    void AddSecret(const wxString& secret);

    // `utf8` with every secret, e-mail address and name masked, in that order.
    std::string Apply(const std::string& utf8) const;

    // The line the mask remembers nothing for: e-mail addresses only.
    static std::string MaskEmailAddresses(const std::string& utf8);

private:
    struct Secret {
        std::size_t length;
        std::uint64_t digest;
    };
    std::uint64_t Digest(const char* bytes, std::size_t length) const;
    std::string HideSecrets(const std::string& utf8) const;
    std::string MaskNames(const std::string& utf8) const;

    mutable std::mutex m_lock;
    std::uint64_t m_key;
    std::vector<Secret> m_secrets;
    std::vector<std::string> m_names; // ASCII letters folded to lower case
};

// The mask of this process's log (the log writer applies it to every line).
LogMask& ProcessLogMask();

// "a***": the first character of `name` and three stars; empty for an empty
// name (a line must not suggest a name where there was none).
std::string MaskedName(const std::string& utf8Name);

} // namespace sr

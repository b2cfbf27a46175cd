#include "platform/path.h"

#include <wx/strconv.h>

namespace platform {

// POSIX paths are bytes; the toolkit's file-name conversion is the one that
// spells them (UTF-8 under the locales we run with).
wxString ToWx(const Path& path) {
    return wxString(path.c_str(), *wxConvFileName);
}

Path PathFromWx(const wxString& text) {
    const wxCharBuffer bytes = text.fn_str();
    return Path(bytes.data() ? std::string(bytes.data()) : std::string());
}

std::string ToUtf8(const Path& path) {
    // The buffer may point into the string: keep the string alive beside it.
    const wxString text = ToWx(path);
    const wxScopedCharBuffer utf8 = text.utf8_str();
    return utf8.data() ? std::string(utf8.data(), utf8.length()) : std::string();
}

Path PathFromUtf8(const std::string& text) {
    return PathFromWx(wxString::FromUTF8(text));
}

} // namespace platform

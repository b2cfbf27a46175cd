/*
 * Converts between wxString and the configured code page with a wxCSConv built per call from
 * CurrentConfig().ansiCodePage. An empty input gives an empty output and succeeds without
 * consulting the configuration.
 */
#include "platform/codepage.h"

#include "platform/config.h"

#include <wx/strconv.h>

namespace platform {

bool AnsiFromText(const wxString& text, std::string& bytes) {
    if (text.empty()) {
        bytes.clear();
        return true;
    }
    wxCSConv conv(CurrentConfig().ansiCodePage);
    if (!conv.IsOk()) {
        return false;
    }
    const wxCharBuffer converted = text.mb_str(conv);
    if (converted.length() == 0) {
        return false; // wx returns an empty buffer when a character can't be converted
    }
    bytes.assign(converted.data(), converted.length());
    return true;
}

bool TextFromAnsi(const std::string& bytes, wxString& text) {
    if (bytes.empty()) {
        text.clear();
        return true;
    }
    wxCSConv conv(CurrentConfig().ansiCodePage);
    if (!conv.IsOk()) {
        return false;
    }
    wxString converted(bytes.data(), conv, bytes.size());
    // A nonempty input that gives empty text is taken as invalid bytes, and text is left
    // untouched.
    if (converted.empty()) {
        return false;
    }
    text = converted;
    return true;
}

} // namespace platform

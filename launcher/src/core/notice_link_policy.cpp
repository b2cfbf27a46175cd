#include "launcher/src/core/notice_link_policy.h"

bool NoticeLinkPolicy::IsWebAddress(const wxString& address) {
    if (address.length() > kMaxAddressLength) {
        return false;
    }
    // Printable ASCII only: a browser hands its addresses on encoded, so
    // anything else is a trick (a leading space, a line break, a look-alike).
    for (const wxUniChar c : address) {
        if (c.GetValue() <= 0x20 || c.GetValue() >= 0x7f) {
            return false;
        }
    }
    const wxString lower = address.Lower();
    std::size_t rest = 0;
    if (lower.StartsWith("http://")) {
        rest = 7;
    } else if (lower.StartsWith("https://")) {
        rest = 8;
    } else {
        return false; // another scheme, or none ("//host", "/path", "host")
    }
    // The host: "http:///x" and "http://?x" name none.
    return rest < address.length() && wxString("/?#").Find(address[rest]) == wxNOT_FOUND;
}

bool NoticeLinkPolicy::ShouldOpenInBrowser(const wxString& address, bool userStarted,
                                           std::chrono::steady_clock::time_point now) {
    if (!userStarted || !IsWebAddress(address)) {
        return false;
    }
    if (m_lastOpened && now - *m_lastOpened < kMinInterval) {
        return false;
    }
    m_lastOpened = now;
    return true;
}

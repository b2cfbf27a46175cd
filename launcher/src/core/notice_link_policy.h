// What the launcher does with a navigation away from the notice page. The
// page comes over plain HTTP, so anyone on the way can rewrite it, and a
// script in it can change the page's address as often as it likes: each
// such navigation must not become a call of the system opener (which would
// start whatever handles smb:, ssh:, apt: or mailto: addresses). The policy
// lets through only what a user asked for with a click, only web addresses,
// and at most one per second. No windows: the main window asks it and acts.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <wx/string.h>

class NoticeLinkPolicy {
public:
    // Openings that follow each other more closely are refused.
    static constexpr std::chrono::milliseconds kMinInterval{1000};
    // Longer addresses are refused; real links of the notice page are far
    // shorter, and the address goes on to another program.
    static constexpr std::size_t kMaxAddressLength = 8192;

    // True when `address` (a navigation away from the notice address) is to
    // be handed to the default browser: `userStarted` (a click, not a script),
    // a web address (see IsWebAddress), and no opening allowed in the
    // kMinInterval before `now`. Records `now` for each opening it allows.
    bool ShouldOpenInBrowser(const wxString& address, bool userStarted,
                             std::chrono::steady_clock::time_point now);

    // True for an absolute address of scheme http or https (either case)
    // followed by "//" and a non-empty host, made of printable ASCII only
    // (no spaces or control characters anywhere, nothing before the scheme)
    // and at most kMaxAddressLength characters long.
    static bool IsWebAddress(const wxString& address);

private:
    std::optional<std::chrono::steady_clock::time_point> m_lastOpened;
};

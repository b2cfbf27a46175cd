/*
 * These tests decide when NoticeLinkPolicy opens a notice's link in the browser. The tests expect
 * it to open only navigations the user started, to an http or https address in any letter case
 * with a host, with no whitespace, no non-ASCII character and at most 8192 characters. They also
 * expect no more than one open per second. The first test gives every row a fresh policy and the
 * current time. The second test feeds one policy a timeline measured from a fixed start point.
 */
#include "launcher/src/core/notice_link_policy.h"

#include <gtest/gtest.h>

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

TEST(NoticeLinkPolicy, OpensOnlyWebAddressesThatTheUserClicked) {
    struct Row {
        const char* name;
        wxString address;
        bool userStarted;
        bool opened;
    };
    const Row rows[] = {
        {"http link", "http://example.jp/news?id=1#top", true, true},
        {"https link", "https://example.jp/", true, true},
        {"scheme in capitals", "HTTPS://EXAMPLE.JP/", true, true},
        {"scheme in mixed case", "hTtP://example.jp", true, true},
        {"a script's navigation", "https://example.jp/", false, false},
        {"smb share", "smb://fileserver/share/setup.exe", true, false},
        {"ssh", "ssh://root@example.jp", true, false},
        {"apt", "apt:sl", true, false},
        {"mailto", "mailto:someone@example.jp", true, false},
        {"file", "file:///etc/passwd", true, false},
        {"javascript", "javascript:alert(1)", true, false},
        {"a scheme that starts like http", "httpx://example.jp", true, false},
        {"http without slashes", "http:example.jp", true, false},
        {"no host", "http:///etc/passwd", true, false},
        {"only a query", "https://?x", true, false},
        {"nothing after the slashes", "https://", true, false},
        {"leading space", " https://example.jp", true, false},
        {"leading tab", "\thttps://example.jp", true, false},
        {"line break inside", "https://example.jp/\nsmb://x", true, false},
        {"space inside", "https://example.jp/a b", true, false},
        {"scheme-less", "//example.jp/x", true, false},
        {"a bare host", "example.jp", true, false},
        {"empty", "", true, false},
        {"non-ASCII look-alike", wxString::FromUTF8("https://ex\xd0\xb0mple.jp"), true, false},
        {"8192 characters", "https://example.jp/" + wxString('a', 8192 - 19), true, true},
        {"8193 characters", "https://example.jp/" + wxString('a', 8193 - 19), true, false},
    };
    for (const Row& row : rows) {
        // A fresh policy for each row keeps the once-per-second limit from an earlier accepted row
        // from refusing a later one that also uses Clock::now().
        NoticeLinkPolicy policy;
        EXPECT_EQ(policy.ShouldOpenInBrowser(row.address, row.userStarted, Clock::now()),
                  row.opened)
            << row.name;
    }
}

TEST(NoticeLinkPolicy, OpensAtMostOncePerSecond) {
    NoticeLinkPolicy policy;
    // The default time point makes each step's offset exact and independent of the real clock.
    const Clock::time_point start{};
    struct Step {
        const char* name;
        milliseconds at;
        wxString address;
        bool userStarted;
        bool opened;
    };
    // Only accepted opens start a new second. Steps at 20, 40 and 999 ms fall within a second of
    // the open at 0, so they are refused; 1000 ms opens. At 2000 ms the refused scheme and the
    // non-click leave the last open at 1000, so the click at 2000 opens.
    const Step steps[] = {
        {"first click", milliseconds(0), "https://a.example/", true, true},
        {"a script's burst, 20 ms later", milliseconds(20), "https://b.example/", true, false},
        {"40 ms", milliseconds(40), "https://c.example/", true, false},
        {"999 ms", milliseconds(999), "https://d.example/", true, false},
        {"one second after the first", milliseconds(1000), "https://e.example/", true, true},
        // Refused navigations don't restart the second.
        {"a refused scheme at 2000 ms", milliseconds(2000), "smb://x/", true, false},
        {"not a click at 2000 ms", milliseconds(2000), "https://f.example/", false, false},
        {"a click at 2000 ms", milliseconds(2000), "https://g.example/", true, true},
        {"much later", milliseconds(60000), "https://h.example/", true, true},
    };
    for (const Step& step : steps) {
        EXPECT_EQ(policy.ShouldOpenInBrowser(step.address, step.userStarted, start + step.at),
                  step.opened)
            << step.name;
    }
}

} // namespace

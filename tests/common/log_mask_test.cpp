// What the log must never show: addresses and names are cut to their first
// character, secrets vanish, and the rest of the line stays as it was.
#include "common/log/log_mask.h"

#include <gtest/gtest.h>

namespace {

struct Row {
    const char* name;
    std::string line;
    std::string expected;
};

TEST(LogMask, MasksAddressesNamesAndSecretsWhereverALineHasThem) {
    sr::LogMask mask;
    mask.AddName(wxString::FromUTF8("プレイヤー"));
    mask.AddName("Alice");
    mask.AddName("eve"); // the OS login name
    mask.AddSecret("correct-horse-7");
    mask.AddSecret("0123456789abcdef0123456789abcdef");
    const Row rows[] = {
        {"address", "sign-in of alice.b+x@mail.example.com.", "sign-in of a***@mail.example.com."},
        {"two addresses", "a@b.jp,bob@x.org", "a***@b.jp,b***@x.org"},
        {"not an address", "user@localhost and @home and x@.com",
         "user@localhost and @home and x@.com"},
        {"address twice is stable", "a***@b.jp", "a***@b.jp"},
        {"name in any letter case", "ALICE and alice", "A*** and a***"},
        {"name only as a word", "malice Alice2 alice_", "malice Alice2 a***_"},
        {"name in a path", "/home/eve/.local/state/x", "/home/e***/.local/state/x"},
        {"Japanese name between Japanese text",
         "最終サインイン日(プレイヤー:p@example.com):2026-12-17",
         "最終サインイン日(プ***:p***@example.com):2026-12-17"},
        {"password", "body password=correct-horse-7&x", "body password=[hidden]&x"},
        {"secret at both ends", "correct-horse-7 correct-horse-7", "[hidden] [hidden]"},
        {"session key in a query", "GET /list?session_key=0123456789abcdef0123456789abcdef",
         "GET /list?session_key=[hidden]"},
        {"near miss of a secret", "correct-horse-8", "correct-horse-8"},
        {"nothing to mask", "HTTP[200] ok", "HTTP[200] ok"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(mask.Apply(row.line), row.expected);
    }
}

TEST(LogMask, TooShortToMaskIsLeftAlone) {
    sr::LogMask mask;
    mask.AddName("a");
    mask.AddSecret("pw1");
    EXPECT_EQ(mask.Apply("a pw1"), "a pw1");
    // An empty line and a line shorter than a secret are fine too.
    mask.AddSecret("longer-secret");
    EXPECT_EQ(mask.Apply(""), "");
    EXPECT_EQ(mask.Apply("x"), "x");
}

} // namespace

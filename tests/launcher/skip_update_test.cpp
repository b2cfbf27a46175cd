// The one-shot "SkipUpdate" flag: only the exact text skips the version
// check, and every start removes the value, whatever it held.
#include "common/registry_store.h"
#include "launcher/src/core/startup/skip_update.h"

#include <gtest/gtest.h>

namespace {

struct SkipCase {
    const char* name;
    bool stored;       // whether a value is written before the start
    const char* value; // UTF-8
    bool expected;
};

const SkipCase kCases[] = {
    {"exact word", true, "SkipUpdate", true},
    {"other letter case", true, "skipupdate", false},
    {"digit", true, "1", false},
    {"word with trailing space", true, "SkipUpdate ", false},
    {"empty text", true, "", false},
    {"missing", false, "", false},
};

TEST(SkipUpdateFlag, OnlyTheExactWordSkipsAndEveryStartRemovesIt) {
    for (const SkipCase& c : kCases) {
        SCOPED_TRACE(c.name);
        WriteRegValue("SkipUpdate", wxString());
        if (c.stored) {
            WriteRegValue("SkipUpdate", wxString::FromUTF8(c.value));
        }
        // Another value of the store must survive the clean-up.
        WriteRegValue("LastSignInUser", "alice");

        EXPECT_EQ(TakeSkipUpdateFlag(), c.expected)
            << "stored: " << (c.stored ? c.value : "(nothing)");

        wxString left;
        EXPECT_FALSE(ReadRegValue("SkipUpdate", left)) << "still stored: " << left.utf8_str();
        wxString user;
        EXPECT_TRUE(ReadRegValue("LastSignInUser", user));
        EXPECT_EQ(user, "alice");
        // The next start runs the version check again.
        EXPECT_FALSE(TakeSkipUpdateFlag());
    }
}

} // namespace

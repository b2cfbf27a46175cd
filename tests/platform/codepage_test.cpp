/*
 * Checks that text converts to CP932 bytes and back without loss, including half-width katakana,
 * the wave dash as CP932 maps it, and the empty string. It also checks that text or bytes CP932
 * cannot represent make the conversion fail and leave the output unchanged.
 */
#include "platform/codepage.h"

#include "tests/support/hex.h"

#include <gtest/gtest.h>

using sr_test::Hex;

TEST(Codepage, ConvertsThroughCp932BothWays) {
    struct Row {
        const char* name;
        const char* utf8;
        const char* cp932Hex;
    };
    const Row rows[] = {
        {"ascii", "abc", "616263"},
        {"kanji", "雪月花鳥", "90e18c8e89d492b9"},
        {"half-width katakana", "ｱｲ", "b1b2"},
        {"wave dash as CP932 maps it", "～", "8160"},
        {"empty", "", ""},
    };
    for (const Row& row : rows) {
        // Seeding the output with "stale" shows that AnsiFromText replaces it rather than
        // appending; the empty row must end with no bytes.
        std::string bytes = "stale";
        ASSERT_TRUE(platform::AnsiFromText(wxString::FromUTF8(row.utf8), bytes)) << row.name;
        EXPECT_EQ(Hex(bytes), row.cp932Hex) << row.name;
        wxString back;
        ASSERT_TRUE(platform::TextFromAnsi(bytes, back)) << row.name;
        EXPECT_EQ(back.utf8_string(), row.utf8) << row.name;
    }
}

TEST(Codepage, RefusesWhatTheCodePageCannotHold) {
    const char* texts[] = {"한국어", "é", "abc한"};
    for (const char* text : texts) {
        std::string bytes = "kept";
        EXPECT_FALSE(platform::AnsiFromText(wxString::FromUTF8(text), bytes)) << text;
        EXPECT_EQ(bytes, "kept") << text;
    }
    wxString text = "kept";
    // A lone lead byte is an incomplete two-byte character, so decoding fails.
    EXPECT_FALSE(platform::TextFromAnsi(std::string("\x81", 1), text)) << "a lead byte alone";
    EXPECT_EQ(text, "kept");
}

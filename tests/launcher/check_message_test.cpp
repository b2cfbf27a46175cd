// The check message's packed form, byte for byte, at the boundaries of the
// integer and string forms; and the text forms poked data arrives in.
#include "launcher/src/link/check_message.h"

#include <gtest/gtest.h>
#include <string>

namespace {

using namespace std::string_literals;

// Each row puts a word length at a boundary of the string header forms beside a time at a boundary
// of the integer forms. The whole packed result must equal the expected head followed by the
// word's bytes, unchanged.
TEST(CheckMessage, PacksTheSmallestIntegersAndTheRawForms) {
    struct Row {
        const char* name;
        std::int64_t time;
        std::int64_t kind;
        std::string word;
        std::string expectedHead; // the bytes before the word's bytes
    };
    // The row names give the header form each length must take: up to 31 bytes is fixraw, 32 to
    // 65535 is raw 16 (never str 8), and 65536 is raw 32.
    const Row rows[] = {
        {"empty word", 0, 1, "", "\x93\x00\x01\xa0"s},
        {"31 bytes: fixraw", 127, 0, std::string(31, 'w'), "\x93\x7f\x00\xbf"s},
        {"32 bytes: raw 16, never str 8", 128, 1, std::string(32, 'w'),
         "\x93\xcc\x80\x01\xda\x00\x20"s},
        {"65535 bytes: raw 16", 65536, 1, std::string(65535, 'w'),
         "\x93\xce\x00\x01\x00\x00\x01\xda\xff\xff"s},
        {"65536 bytes: raw 32", 1700000000, 0, std::string(65536, 'w'),
         "\x93\xce\x65\x53\xf1\x00\x00\xdb\x00\x01\x00\x00"s},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PackCheckMessage(row.time, row.kind, row.word), row.expectedHead + row.word);
    }
}

// A round trip: the base64 text must be one line with no CR or LF, and relaxed base64 decoding
// turns it back into the cipher. Only the same pass phrase then recovers time, kind and word.
TEST(CheckMessage, EncodedMessagesDecodeUnderTheirPassPhraseOnly) {
    wxString base64;
    ASSERT_TRUE(EncodeCheckMessage(5, 1, "beta", "Words", base64));
    EXPECT_EQ(base64.find_first_of("\r\n"), wxString::npos);
    wxMemoryBuffer cipher;
    ASSERT_TRUE(DecodeRelaxedBase64(base64, cipher));
    CheckMessage message;
    ASSERT_TRUE(DecodeCheckMessage(cipher.GetData(), cipher.GetDataLen(), "Words", message));
    EXPECT_EQ(message.time, 5);
    EXPECT_EQ(message.kind, 1);
    EXPECT_EQ(message.word, "beta");
    // A pass phrase that differs only in letter case must fail to decode.
    EXPECT_FALSE(DecodeCheckMessage(cipher.GetData(), cipher.GetDataLen(), "words", message));
}

// Rows read as text take the bytes up to the first NUL and convert them, Shift_JIS included.
// Format 13, the UTF-16 rows, reads byte pairs up to a NUL pair and drops an odd last byte. Any
// other format gives an empty string.
TEST(CheckMessage, PokeTextEndsAtTheFirstNulOfItsFormat) {
    struct Row {
        const char* name;
        std::string data;
        std::uint32_t format;
        wxString expected;
    };
    const Row rows[] = {
        {"text", "kwECAw==", 1, "kwECAw=="},
        {"text with terminator and garbage", "kw\0EC"s, 1, "kw"},
        {"UTF-16", "k\0w\0\0\0E\0"s, 13, "kw"},
        {"UTF-16, odd byte dropped", "k\0w\0E"s, 13, "kw"},
        {"Shift_JIS text", "\x83\x65\x83\x58\x83\x67"s, 1, wxString::FromUTF8("テスト")},
        {"other format", "kwECAw==", 2, ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        EXPECT_EQ(PokeText(row.data.data(), row.data.size(), row.format), row.expected);
    }
}

} // namespace

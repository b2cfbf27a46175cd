// Known answers come from tests/data/crypt_vectors.py (hashlib and
// python3-cryptography, with its own EVP_BytesToKey), not from this code.
#include "common/crypt/crypt.h"
#include "common/settings.h"
#include "tests/support/test_env.h"

#include <gtest/gtest.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>
#include <wx/log.h>

namespace {

// Differs from kPass only in the case of its last letter.
const std::string kPass = "open sesame";
const std::string kWrongPass = "open sesamE";
// A pass phrase made of bytes above 0x7F.
const std::string kPasswordPass = "\x90\xe1\x8c\x8e\x89\xd4\x92\xb9"; // 雪月花鳥 in CP932

// Lower-case hex, high nibble first; for example, the byte 0xA5 gives "a5". Comparing as text
// makes a failure print readably.
std::string Hex(const wxMemoryBuffer& buffer) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    const auto* bytes = static_cast<const unsigned char*>(buffer.GetData());
    for (std::size_t i = 0; i < buffer.GetDataLen(); ++i) {
        out += digits[bytes[i] >> 4];
        out += digits[bytes[i] & 15];
    }
    return out;
}

// Reads digit pairs, so an odd last digit is dropped: "abc" gives the single byte 0xab.
wxMemoryBuffer FromHex(const std::string& hex) {
    wxMemoryBuffer buffer;
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        buffer.AppendByte(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
    }
    return buffer;
}

// Copies the bytes as they are, zeros included.
wxMemoryBuffer FromText(const std::string& bytes) {
    wxMemoryBuffer buffer;
    buffer.AppendData(bytes.data(), bytes.size());
    return buffer;
}

// Collects the log records of one test and restores the previous target.
class LogCapture : public wxLog {
public:
    // Becomes the active log target at once and restores the earlier one when it goes. A capture
    // made inside a loop therefore sees only that row's records.
    LogCapture() { m_previous = wxLog::SetActiveTarget(this); }
    ~LogCapture() override { wxLog::SetActiveTarget(m_previous); }

    struct Line {
        wxLogLevel level;
        std::string text;
        std::string function;
    };
    std::vector<Line> lines;

protected:
    // `info.func` may be null; an empty name is recorded then.
    void DoLogRecord(wxLogLevel level, const wxString& msg, const wxLogRecordInfo& info) override {
        lines.push_back({level, msg.ToStdString(), info.func ? info.func : ""});
    }

private:
    wxLog* m_previous = nullptr;
};

// A buffer that already holds something, to see that failures leave it alone.
wxMemoryBuffer Stale() {
    return FromText("stale");
}

} // namespace

TEST(Crypt, BufferFormsMatchIndependentVectorsAndRoundTrip) {
    struct Row {
        const char* name;
        std::string plain;
        std::string variant1;
        std::string variant2;
    };
    // The ciphers of 0 and 15 bytes are 32 hex digits (16 bytes), and 16 bytes give 64 digits (32
    // bytes): a full block gets a further block.
    const Row rows[] = {
        {"empty", "", "fb97875c7271f2f0d0271580d14e3d0e", "3d80463ab32296db2f1ce4fdca7c296a"},
        {"15 bytes", "fifteen bytes!!", "173bdaecb212465bea5f3267acb74805",
         "29164685325fcd5d69829c3839e371ae"},
        {"16 bytes", "sixteen bytes!!!",
         "a3e41438cfb2e577a47bce9a53735e3dec8d6bb5fdcbacb170620fed4436bee2",
         "6a0df31245c1f4e8373104de15ece6bd698ec8c6aa470051492e58a505a9752e"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        const wxMemoryBuffer plain = FromText(row.plain);

        // Starting from "stale" shows that success replaces what the buffer held rather than
        // appending to it.
        wxMemoryBuffer out1 = Stale();
        ASSERT_TRUE(CryptPBKDF1(plain, out1, kPass));
        EXPECT_EQ(Hex(out1), row.variant1);
        wxMemoryBuffer out2 = Stale();
        ASSERT_TRUE(CryptPBKDF2(row.plain.data(), row.plain.size(), out2, kPass));
        EXPECT_EQ(Hex(out2), row.variant2);

        wxMemoryBuffer back1 = Stale();
        ASSERT_TRUE(DecryptPBKDF1(FromHex(row.variant1), back1, kPass));
        EXPECT_EQ(Hex(back1), Hex(plain));
        const wxMemoryBuffer cipher2 = FromHex(row.variant2);
        wxMemoryBuffer back2 = Stale();
        ASSERT_TRUE(DecryptPBKDF2(cipher2.GetData(), cipher2.GetDataLen(), back2, kPass));
        EXPECT_EQ(Hex(back2), Hex(plain));
    }
}

TEST(Crypt, DecryptionFailuresLogTheFinalStepAndLeaveTheOutputAlone) {
    const std::string v1Cipher = "a3e41438cfb2e577a47bce9a53735e3dec8d6bb5fdcbacb170620fed4436bee2";
    const std::string v2Cipher = "6a0df31245c1f4e8373104de15ece6bd698ec8c6aa470051492e58a505a9752e";
    struct Row {
        const char* name;
        bool variant2;
        std::string cipherHex;
        std::string pass;
        const char* function;
    };
    // The ciphers are the 16-byte row's from the test above. 34 and 62 digits are 17 and 31 bytes,
    // which are not whole blocks.
    const Row rows[] = {
        {"wrong pass phrase", false, v1Cipher, kWrongPass, "DecryptPBKDF1"},
        {"variant 1 data read as variant 2", true, v1Cipher, kPass, "DecryptPBKDF2"},
        {"variant 2 data read as variant 1", false, v2Cipher, kPass, "DecryptPBKDF1"},
        {"17 bytes", false, v1Cipher.substr(0, 34), kPass, "DecryptPBKDF1"},
        {"31 bytes", true, v2Cipher.substr(0, 62), kPass, "DecryptPBKDF2"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        LogCapture log;
        const wxMemoryBuffer cipher = FromHex(row.cipherHex);
        wxMemoryBuffer out = Stale();
        const bool ok = row.variant2
                            ? DecryptPBKDF2(cipher.GetData(), cipher.GetDataLen(), out, row.pass)
                            : DecryptPBKDF1(cipher, out, row.pass);
        EXPECT_FALSE(ok);
        EXPECT_EQ(Hex(out), Hex(Stale()));
        // Asserting the count first keeps `lines[0]` from being read when nothing was logged.
        ASSERT_EQ(log.lines.size(), 1u);
        EXPECT_EQ(log.lines[0].level, wxLOG_Status);
        EXPECT_EQ(log.lines[0].text, "EVP_CipherFinal: failure\n");
        EXPECT_EQ(log.lines[0].function, row.function);
    }
}

TEST(Crypt, SaltComesFromTheSettingsAndAMisSizedOneFailsTheDerivation) {
    // The default salt is read before the settings are changed below, so the order of these steps
    // matters.
    wxMemoryBuffer defaultSalt;
    ASSERT_TRUE(CryptPBKDF1(FromText("x"), defaultSalt, kPass));

    sr::Settings::Mutable().cipherSalt = "otherslt";
    wxMemoryBuffer otherSalt;
    ASSERT_TRUE(CryptPBKDF1(FromText("x"), otherSalt, kPass));
    EXPECT_NE(Hex(otherSalt), Hex(defaultSalt));

    // An eight-character salt changes the output; a five-character one makes the key derivation
    // fail before any encryption.
    sr::Settings::Mutable().cipherSalt = "short";
    LogCapture log;
    wxMemoryBuffer out = Stale();
    EXPECT_FALSE(CryptPBKDF2("x", 1, out, kPass));
    EXPECT_EQ(Hex(out), Hex(Stale()));
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0].text, "EVP_BytesToKey: failure\n");
    EXPECT_EQ(log.lines[0].function, "CryptPBKDF2");
}

TEST(Crypt, TextFormsUseUpperCaseHexAndReadItBack) {
    struct Row {
        const char* name;
        wxString plain;
        std::string pass;
        wxString cipher;
    };
    // Each cipher is 32 upper-case digits, since each of these plain texts fits in one 16-byte
    // block.
    const Row rows[] = {
        {"empty", "", kPasswordPass, "9548A0499421F38756176A96FA97D090"},
        {"ASCII", "hunter2", kPasswordPass, "7B827541DB852A93DD90023C571F7588"},
        {"Latin-1 as ISO 8859-1 bytes", wxString::FromUTF8("caf\xc3\xa9"), kPass,
         "4535C691DF199C1E77EC09726C3AA3CA"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxString cipher = "stale";
        ASSERT_TRUE(CryptPBKDF1(row.plain, cipher, row.pass));
        EXPECT_EQ(cipher, row.cipher);
    }
    // Only the first two rows are read back.
    for (const Row& row : {rows[0], rows[1]}) {
        SCOPED_TRACE(row.name);
        wxString plain = "stale";
        ASSERT_TRUE(DecryptPBKDF1(row.cipher, plain, row.pass));
        EXPECT_EQ(plain, row.plain);
        plain = "stale";
        // The reader also accepts lower-case hex.
        ASSERT_TRUE(DecryptPBKDF1(row.cipher.Lower(), plain, row.pass)) << "lower-case hex";
        EXPECT_EQ(plain, row.plain);
    }
}

TEST(Crypt, TextDecryptionCutsAtZeroDecodesTheCodePageAndPadsAnOddDigit) {
    struct Row {
        const char* name;
        wxString cipher;
        wxString expected;
    };
    // The last cipher has 31 digits; its final "3" is read as the byte 0x30.
    const Row rows[] = {
        {"plaintext abc\\0def", "E4C9AFB34600A0BC05BC0F95E64548F8", "abc"},
        {"CP932 plaintext", "86B2B1EBFAB4BF3FB0A89A310569671D",
         wxString::FromUTF8("\xe3\x83\x86\xe3\x82\xb9\xe3\x83\x88")}, // テスト
        {"last digit 0 left off", "8C46DF024EEA0A7CCFAD87526DD71A3", "odd 4"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        wxString plain = "stale";
        ASSERT_TRUE(DecryptPBKDF1(row.cipher, plain, kPass));
        EXPECT_EQ(plain, row.expected);
    }
}

TEST(Crypt, TextFailuresLeaveTheOutputAlone) {
    wxString out = "stale";
    EXPECT_FALSE(CryptPBKDF1(wxString::FromUTF8("\xe9\x9b\xaa"), out, kPass)) // 雪
        << "a character above U+00FF has no ISO 8859-1 byte";
    EXPECT_EQ(out, "stale");
    // This cipher was made with kPasswordPass, so kPass fails, and the "stale" output stays.
    EXPECT_FALSE(DecryptPBKDF1("7B827541DB852A93DD90023C571F7588", out, kPass));
    EXPECT_EQ(out, "stale");
}

TEST(Crypt, Md5OfMemoryAndOfFilesReadInPieces) {
    wxString digest = "stale";
    EXPECT_TRUE(CalcMD5(nullptr, 0, digest));
    EXPECT_EQ(digest, "d41d8cd98f00b204e9800998ecf8427e");
    EXPECT_TRUE(CalcMD5("abc", 3, digest));
    EXPECT_EQ(digest, "900150983cd24fb0d6963f7d28e17f72");

    // Larger than two read pieces and not a multiple of one.
    std::string pattern;
    for (int i = 0; i < 10000; ++i) {
        // The cycle of 251 bytes never lines up with pieces whose size is a power of two.
        pattern += static_cast<char>(i % 251);
    }
    const std::string path = sr_test::TestDir() + "/pattern.bin";
    sr_test::WriteFile(path, pattern);
    EXPECT_TRUE(CalcFileMD5(path, digest));
    EXPECT_EQ(digest, "bbf1c77538f97ceeb1e03126edaa3594");

    sr_test::WriteFile(sr_test::TestDir() + "/empty.bin", "");
    EXPECT_TRUE(CalcFileMD5(sr_test::TestDir() + "/empty.bin", digest));
    EXPECT_EQ(digest, "d41d8cd98f00b204e9800998ecf8427e");

    // Unlike the crypt functions, a failed digest clears its output instead of leaving it alone.
    digest = "stale";
    EXPECT_FALSE(CalcFileMD5(sr_test::TestDir() + "/missing.bin", digest));
    EXPECT_EQ(digest, "");
    digest = "stale";
    EXPECT_FALSE(CalcFileMD5(sr_test::TestDir(), digest)) << "a folder is not a file";
    EXPECT_EQ(digest, "");
}

TEST(Crypt, FileThatCannotBeOpenedHasNoDigest) {
    const std::string path = sr_test::TestDir() + "/locked.bin";
    sr_test::WriteFile(path, "abc");
    ASSERT_EQ(::chmod(path.c_str(), 0), 0);
    // Mode 0 on the file and 0711 on its folder; RunWithoutRoot is used because root ignores
    // permission bits.
    ASSERT_EQ(::chmod(sr_test::TestDir().c_str(), 0711), 0); // reachable, but not readable
    EXPECT_TRUE(sr_test::RunWithoutRoot([&] {
        wxString digest = "stale";
        // True only when the call fails and leaves the digest empty.
        return !CalcFileMD5(path, digest) && digest.empty();
    })) << "an unreadable file has no digest, not the digest of zero bytes";
}

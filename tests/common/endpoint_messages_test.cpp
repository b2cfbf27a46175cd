/*
 * Tests the request builders and reply readers of the endpoint layer against exact bytes and
 * paths. Request tests build a body or path and compare it with expected hex or text. Reply tests
 * pack MessagePack maps with ReplyBuilder and feed them to each reader. They then check the
 * returned bool, the ReadStatus code and missing-key list, and which reply fields were filled.
 * Several tests run every reader over the same table of inputs or tails, so one table row covers
 * all six readers.
 */
#include "common/endpoints/next_patch_message.h"
#include "common/endpoints/request_text.h"
#include "common/endpoints/save_data_list_message.h"
#include "common/endpoints/save_download_message.h"
#include "common/endpoints/save_package.h"
#include "common/endpoints/save_upload_message.h"
#include "common/endpoints/sign_in_message.h"
#include "common/msgpack/mp_writer.h"

#include "tests/support/hex.h"
#include <algorithm>
#include <functional>

#include <gtest/gtest.h>

using namespace sr::endpoints;

namespace {

using sr_test::Hex;

// Turns a buffer into a std::string through FromBuffer so buffer contents can be compared with
// string literals or passed to Hex. Inside ReplyBuilder the member Bytes hides this name.
std::string Bytes(const wxMemoryBuffer& buffer) {
    return FromBuffer(buffer);
}

// Builds reply maps for the readers; each value is packed by the caller.
class ReplyBuilder {
public:
    // Adds a key packed as a raw followed by an integer; the key and value are captured by copy so
    // the builder can outlive its arguments.
    ReplyBuilder& Int(const std::string& key, std::int64_t value) {
        m_entries.push_back([=](sr::mp::Writer& w) {
            w.Raw(key);
            w.Int(value);
        });
        return *this;
    }
    // Adds a key whose value is packed as a raw of the given bytes, which may hold any byte,
    // including zeros and code-page text.
    ReplyBuilder& Raw(const std::string& key, const std::string& value) {
        m_entries.push_back([=](sr::mp::Writer& w) {
            w.Raw(key);
            w.Raw(value);
        });
        return *this;
    }
    // The count goes into the array header as given and is not checked against what items writes,
    // so callers must keep the two in step for a well-formed map.
    ReplyBuilder& Array(const std::string& key, std::function<void(sr::mp::Writer&)> items,
                        std::uint32_t count) {
        m_entries.push_back([=](sr::mp::Writer& w) {
            w.Raw(key);
            w.ArrayHeader(count);
            items(w);
        });
        return *this;
    }
    // Packs a map header with one slot per added entry, then runs the entries in the order they
    // were added; keys are not sorted or de-duplicated here.
    std::string Bytes() const {
        sr::mp::Writer w;
        w.MapHeader(static_cast<std::uint32_t>(m_entries.size()));
        for (const auto& entry : m_entries) {
            entry(w);
        }
        return w.Bytes();
    }

private:
    std::vector<std::function<void(sr::mp::Writer&)>> m_entries;
};

// A lower-case hex digest, used both as a query value and as the md5 that must match the body
// "hello" in download replies.
const char kHelloMd5[] = "5d41402abc4b2a76b9719d911017c592"; // MD5("hello")

} // namespace

// The keys come out as machine_name, name, password, in sorted order, whatever order the builder's
// parameters take; the password stays UTF-8 and is not escaped.
TEST(EndpointRequests, SignInBodyIsTheSortedMapOfUtf8Raws) {
    const wxMemoryBuffer body =
        BuildSignInRequest("player@example.jp", wxString::FromUTF8("パス word&#"), "PC-01");
    EXPECT_EQ(Hex(Bytes(body)), "83"
                                // machine_name: "PC-01"
                                "ac6d616368696e655f6e616d65a550432d3031"
                                // name: "player@example.jp"
                                "a46e616d65b1706c61796572406578616d706c652e6a70"
                                // password: "パス word&#" in UTF-8
                                "a870617373776f7264ade38391e382b920776f72642623");

    // With an empty wxString the key is still written, so both bodies keep three keys.
    EXPECT_EQ(Hex(Bytes(BuildSignInRequest("n", "p", wxString()))),
              "83ac6d616368696e655f6e616d65a0a46e616d65a16ea870617373776f7264a170")
        << "an unknown computer name goes out as an empty raw";
}

TEST(EndpointRequests, UploadBodyCarriesThePackageItsDigestAndTheSessionKey) {
    // The package is the same one-key "data" map that ReadSavePackage reads back (compare the
    // reply built in the SavePackageYieldsItsArchive test).
    const wxMemoryBuffer package = BuildSavePackage(ToBuffer(std::string("PK\x03\x04", 4)));
    EXPECT_EQ(Hex(Bytes(package)), "81a464617461a4504b0304");
    wxMemoryBuffer body;
    // ASSERT rather than EXPECT, so a failed build stops the test before the hex compare runs
    // against an empty body.
    ASSERT_TRUE(BuildSaveUploadRequest("sk-1", package, body));
    EXPECT_EQ(Hex(Bytes(body)),
              "83"
              // body: the package as it is
              "a4626f6479ab81a464617461a4504b0304"
              // md5: its digest, 32 digits in a raw 16
              "a36d6435da00203135393832656536396362653735656239333261363661643930343833646663"
              // session_key: "sk-1"
              "ab73657373696f6e5f6b6579a4736b2d31");
}

// Each row builds one path into its argument; a null expected value means the builder must return
// false.
TEST(EndpointRequests, PathsPercentEncodeTheirValues) {
    struct Row {
        const char* name;
        std::function<bool(std::string&)> build;
        const char* expected; // null: the path can't be built
    };
    const Row rows[] = {
        {"version check", [](std::string& p) { return NextPatchPath(kHelloMd5, p); },
         "/products/27/patches/next.mpac?md5=5d41402abc4b2a76b9719d911017c592"},
        {"list, query characters in the values",
         [](std::string& p) { return SaveDataListPath("27", "k y&z=1", "a&b c#d", p); },
         "/products/27/save_data.mpac?session_key=k%20y%26z%3D1&user_id=a%26b%20c%23d"},
        {"download, a Japanese user name in the code page",
         [](std::string& p) {
             // The user name passes through the code page before escaping: each of its characters
             // becomes two bytes. The lead byte is percent-escaped, and the trail byte, being a
             // plain letter, stays literal, giving "%83e%83X%83g". The session key shows that -,
             // ., _ and ~ also pass unescaped.
             return SaveDownloadPath("5", "key-1.2_3~", wxString::FromUTF8("テスト"), p);
         },
         "/products/5/save_data/1/download.mpac?session_key=key-1.2_3~&user_id=%83e%83X%83g"},
        {"upload", [](std::string& p) { return SaveUploadPath("27", p); },
         "/products/27/save_data/upload.mpac"},
        {"a character outside the code page",
         [](std::string& p) {
             // A character the code page can't hold makes the whole build fail instead of being
             // dropped or replaced.
             return SaveDataListPath("27", "k", wxString::FromUTF8("\xF0\x9F\x98\x80"), p);
         },
         nullptr},
    };
    for (const Row& row : rows) {
        // Seeded with a marker so a builder that fails after writing part of a path is caught by
        // the untouched check.
        std::string path = "untouched";
        const bool built = row.build(path);
        if (row.expected) {
            EXPECT_TRUE(built) << row.name;
            EXPECT_EQ(path, row.expected) << row.name;
        } else {
            EXPECT_FALSE(built) << row.name;
            EXPECT_EQ(path, "untouched") << row.name;
        }
    }
}

// Every reader against bytes that are not one MessagePack map.
TEST(EndpointReplies, NotAMapIsCode88ForEveryReader) {
    // Each lambda returns true if the reader claimed success or changed its reply from the
    // default, so false proves a rejected input left the reply untouched.
    struct Reader {
        const char* name;
        std::function<bool(const std::string&, ReadStatus&)> read;
    };
    const Reader readers[] = {
        {"sign-in",
         [](const std::string& b, ReadStatus& s) {
             SignInReply r;
             return ReadSignInReply(b.data(), b.size(), r, s) || r.returnCode != -1;
         }},
        {"version",
         [](const std::string& b, ReadStatus& s) {
             NextPatchReply r;
             return ReadNextPatchReply(b.data(), b.size(), r, s) || r.returnCode != -1;
         }},
        {"list",
         [](const std::string& b, ReadStatus& s) {
             SaveDataListReply r;
             return ReadSaveDataListReply(b.data(), b.size(), r, s) || r.returnCode != -1;
         }},
        {"download",
         [](const std::string& b, ReadStatus& s) {
             SaveDownloadReply r;
             return ReadSaveDownloadReply(b.data(), b.size(), r, s) || r.body.GetDataLen() != 0;
         }},
        {"upload",
         [](const std::string& b, ReadStatus& s) {
             SaveUploadReply r;
             return ReadSaveUploadReply(b.data(), b.size(), r, s) || r.returnCode != -1;
         }},
        {"save package",
         [](const std::string& b, ReadStatus& s) {
             wxMemoryBuffer archive;
             return ReadSavePackage(b.data(), b.size(), archive, s);
         }},
    };
    struct Input {
        const char* name;
        std::string bytes;
    };
    // None of these is exactly one complete map. The array is the wrong type, the cut map has a
    // key with no value, and the string header claims far more bytes than follow. The deep input
    // nests 100,000 arrays, so a reader that recursed once per level could run out of stack before
    // reporting code 88.
    const Input inputs[] = {
        {"empty", ""},
        {"HTML error page", "<html>502</html>"},
        {"an array", std::string("\x91\x00", 2)},
        {"a map cut short", std::string("\x81\xabreturn_code", 13)},
        {"ten bytes announcing a 4 GiB string", std::string("\x81\xdb\xff\xff\xff\xff"
                                                            "abcd",
                                                            10)},
        {"nested 100,000 deep", "\x81\xa1x" + std::string(100000, '\x91') + std::string(1, '\0')},
    };
    for (const Reader& reader : readers) {
        for (const Input& input : inputs) {
            ReadStatus status;
            EXPECT_FALSE(reader.read(input.bytes, status)) << reader.name << ", " << input.name;
            EXPECT_EQ(status.code, 88) << reader.name << ", " << input.name;
        }
    }
}

// The session key is the only required key here, yet return_code and user_name are still stored,
// so callers can show the code even from an unusable reply.
TEST(EndpointReplies, SignInWithoutSessionKeyIsUnusableYetReadsTheOtherKeys) {
    const std::string bytes =
        ReplyBuilder().Int("return_code", 3).Raw("user_name", "\x83\x65\x83\x58\x83\x67").Bytes();
    SignInReply reply;
    ReadStatus status;
    EXPECT_FALSE(ReadSignInReply(bytes.data(), bytes.size(), reply, status));
    EXPECT_EQ(status.code, 89);
    EXPECT_EQ(status.missingKeys, std::vector<std::string>{"session_key"});
    EXPECT_EQ(reply.returnCode, 3);
    // The raw bytes are decoded through the code page, not UTF-8, into three characters.
    EXPECT_EQ(reply.userName, wxString::FromUTF8("テスト")) << "read through the code page";
    EXPECT_EQ(reply.sessionKey, "");
}

// A key present with the wrong type or an unreadable value is reported exactly like an absent key:
// code 89 and its name in missingKeys.
TEST(EndpointReplies, WrongTypesCountAsMissing) {
    struct Row {
        const char* name;
        std::string bytes;
        std::vector<std::string> missing;
    };
    // Writes one integer, the single element the version row's array header announces.
    const auto list = [](sr::mp::Writer& w) { w.Int(1); };
    const Row rows[] = {
        {"everything present",
         ReplyBuilder()
             .Int("return_code", 1)
             .Raw("md5", "m")
             .Raw("version", "1.2")
             .Raw("url", "u")
             .Bytes(),
         {}},
        {"url missing",
         ReplyBuilder().Int("return_code", 0).Raw("md5", "m").Raw("version", "v").Bytes(),
         {"url"}},
        {"text for the integer, an array for a text",
         ReplyBuilder()
             .Raw("return_code", "0")
             .Raw("md5", "m")
             .Array("version", list, 1)
             .Raw("url", "u")
             .Bytes(),
         {"return_code", "version"}},
        {"bytes the code page can't read",
         ReplyBuilder()
             .Int("return_code", 0)
             .Raw("md5", "m")
             .Raw("version", "\x81")
             .Raw("url", "u")
             .Bytes(),
         {"version"}},
        {"integer out of the 32-bit range",
         ReplyBuilder()
             .Int("return_code", 1LL << 40)
             .Raw("md5", "m")
             .Raw("version", "v")
             .Raw("url", "u")
             .Bytes(),
         {"return_code"}},
    };
    for (const Row& row : rows) {
        NextPatchReply reply;
        ReadStatus status;
        const bool usable = ReadNextPatchReply(row.bytes.data(), row.bytes.size(), reply, status);
        EXPECT_EQ(usable, row.missing.empty()) << row.name;
        EXPECT_EQ(status.missingKeys, row.missing) << row.name;
        EXPECT_EQ(status.code, row.missing.empty() ? 0 : 89) << row.name;
        if (row.missing.empty()) {
            // ResultText joins md5, version and url with commas in that order.
            EXPECT_EQ(reply.ResultText(), "m,1.2,u") << row.name;
        }
    }
}

// The list reader returns true for any parsed map; a problem only shows in status.code. In these
// rows HasSaveData is true exactly when updatedAt is at least 1.
TEST(EndpointReplies, ListReadsTheFirstUpdateTimeAndSucceedsWithKeysMissing) {
    const auto first = [](std::int64_t updatedAt) {
        // Writes two element maps; the row passes 2 as the array count so the map stays well
        // formed, and the second value 5 must never show up in updatedAt.
        return [updatedAt](sr::mp::Writer& w) {
            w.MapHeader(1);
            w.Raw("updated_at");
            w.Int(updatedAt);
            w.MapHeader(1); // a second element, never read
            w.Raw("updated_at");
            w.Int(5);
        };
    };
    struct Row {
        const char* name;
        std::string bytes;
        int code;
        std::int64_t updatedAt;
        bool hasSaveData;
    };
    const Row rows[] = {
        {"stored save data",
         ReplyBuilder().Int("return_code", 0).Array("save_data", first(1700000000), 2).Bytes(), 0,
         1700000000, true},
        {"empty list",
         ReplyBuilder()
             .Int("return_code", 0)
             .Array(
                 "save_data", [](sr::mp::Writer&) {}, 0)
             .Bytes(),
         0, 0, false},
        {"time below 1",
         ReplyBuilder().Int("return_code", 0).Array("save_data", first(0), 2).Bytes(), 0, 0, false},
        {"first element not a map",
         ReplyBuilder()
             .Int("return_code", 0)
             .Array(
                 "save_data", [](sr::mp::Writer& w) { w.Raw("x"); }, 1)
             .Bytes(),
         0, 0, false},
        {"save_data a map, not an array",
         ReplyBuilder().Int("return_code", 0).Raw("x", "y").Bytes(), 89, 0, false},
        {"return_code missing", ReplyBuilder().Array("save_data", first(7), 2).Bytes(), 89, 7,
         true},
    };
    for (const Row& row : rows) {
        SaveDataListReply reply;
        ReadStatus status;
        EXPECT_TRUE(ReadSaveDataListReply(row.bytes.data(), row.bytes.size(), reply, status))
            << row.name << ": a parsed list reply is always passed on";
        EXPECT_EQ(status.code, row.code) << row.name;
        EXPECT_EQ(reply.updatedAt, row.updatedAt) << row.name;
        EXPECT_EQ(reply.HasSaveData(), row.hasSaveData) << row.name;
    }
}

// A body is handed on only when its md5 matches exactly: upper case or other bytes give code 96
// and an empty body. Missing md5 or body gives 89. A reply whose return_code is 3 or -1 needs
// neither key and still gives code 0.
TEST(EndpointReplies, DownloadHandsOnOnlyABodyThatMatchesItsDigestExactly) {
    struct Row {
        const char* name;
        std::string bytes;
        int code;
        std::int32_t returnCode;
        const char* body;
    };
    const Row rows[] = {
        {"matching digest",
         ReplyBuilder().Int("return_code", 0).Raw("md5", kHelloMd5).Raw("body", "hello").Bytes(), 0,
         0, "hello"},
        {"upper-case digest",
         ReplyBuilder()
             .Int("return_code", 0)
             .Raw("md5", "5D41402ABC4B2A76B9719D911017C592")
             .Raw("body", "hello")
             .Bytes(),
         96, 0, ""},
        {"digest of other bytes",
         ReplyBuilder().Int("return_code", 0).Raw("md5", kHelloMd5).Raw("body", "hellO").Bytes(),
         96, 0, ""},
        {"body missing", ReplyBuilder().Int("return_code", 0).Raw("md5", kHelloMd5).Bytes(), 89, 0,
         ""},
        {"md5 missing", ReplyBuilder().Int("return_code", 0).Raw("body", "hello").Bytes(), 89, 0,
         ""},
        {"empty body under the digest of no bytes",
         ReplyBuilder()
             .Int("return_code", 0)
             .Raw("md5", "d41d8cd98f00b204e9800998ecf8427e")
             .Raw("body", "")
             .Bytes(),
         0, 0, ""},
        {"empty slot needs neither", ReplyBuilder().Int("return_code", 3).Bytes(), 0, 3, ""},
        {"return_code missing", ReplyBuilder().Raw("md5", kHelloMd5).Raw("body", "hello").Bytes(),
         89, -1, ""},
        {"return_code -1 is a code like any other", ReplyBuilder().Int("return_code", -1).Bytes(),
         0, -1, ""},
    };
    // Every row returns true; the outcome is carried by code, returnCode and body alone.
    for (const Row& row : rows) {
        SaveDownloadReply reply;
        ReadStatus status;
        EXPECT_TRUE(ReadSaveDownloadReply(row.bytes.data(), row.bytes.size(), reply, status))
            << row.name;
        EXPECT_EQ(status.code, row.code) << row.name;
        EXPECT_EQ(reply.returnCode, row.returnCode) << row.name;
        // The row without return_code is found by comparing its name text, so renaming that row
        // changes what this check expects.
        EXPECT_EQ(reply.hasReturnCode, std::string(row.name) != "return_code missing") << row.name;
        EXPECT_EQ(Bytes(reply.body), row.body) << row.name;
    }
}

// A stream reader takes the first object and leaves the rest: bytes after a
// reply's map (a second map, a stray newline, padding) don't make it unreadable.
TEST(EndpointReplies, BytesAfterTheMapAreIgnoredByEveryReader) {
    // Each reader has its own well-formed reply; its lambda also checks one field so a success
    // without data is not counted.
    struct Reader {
        const char* name;
        std::string reply;
        std::function<bool(const std::string&, ReadStatus&)> read; // true when read in full
    };
    const Reader readers[] = {
        {"sign-in",
         ReplyBuilder().Int("return_code", 0).Raw("session_key", "s").Raw("user_name", "u").Bytes(),
         [](const std::string& b, ReadStatus& s) {
             SignInReply r;
             return ReadSignInReply(b.data(), b.size(), r, s) && r.sessionKey == "s";
         }},
        {"version",
         ReplyBuilder()
             .Int("return_code", 1)
             .Raw("md5", kHelloMd5)
             .Raw("version", "1.1")
             .Raw("url", "http://x/p.exe")
             .Bytes(),
         [](const std::string& b, ReadStatus& s) {
             NextPatchReply r;
             return ReadNextPatchReply(b.data(), b.size(), r, s) && r.returnCode == 1;
         }},
        {"list",
         ReplyBuilder()
             .Int("return_code", 7)
             .Array(
                 "save_data", [](sr::mp::Writer&) {}, 0)
             .Bytes(),
         [](const std::string& b, ReadStatus& s) {
             SaveDataListReply r;
             return ReadSaveDataListReply(b.data(), b.size(), r, s) && r.returnCode == 7;
         }},
        {"download",
         ReplyBuilder().Int("return_code", 0).Raw("md5", kHelloMd5).Raw("body", "hello").Bytes(),
         [](const std::string& b, ReadStatus& s) {
             SaveDownloadReply r;
             return ReadSaveDownloadReply(b.data(), b.size(), r, s) && Bytes(r.body) == "hello";
         }},
        {"upload", ReplyBuilder().Int("return_code", 4).Bytes(),
         [](const std::string& b, ReadStatus& s) {
             SaveUploadReply r;
             return ReadSaveUploadReply(b.data(), b.size(), r, s) && r.returnCode == 4;
         }},
        {"save package", ReplyBuilder().Raw("data", "PK").Bytes(),
         [](const std::string& b, ReadStatus& s) {
             wxMemoryBuffer archive;
             return ReadSavePackage(b.data(), b.size(), archive, s) && Bytes(archive) == "PK";
         }},
    };
    // Each tail is appended after a complete map; some are not valid objects on their own, and all
    // must still leave status 0.
    const std::string tails[] = {std::string("\x80", 1), "\n", std::string(100, '\0'), "<html>",
                                 std::string("\xc1", 1)};
    for (const Reader& reader : readers) {
        for (const std::string& tail : tails) {
            ReadStatus status;
            EXPECT_TRUE(reader.read(reader.reply + tail, status))
                << reader.name << ", tail " << Hex(tail);
            EXPECT_EQ(status.code, 0) << reader.name << ", tail " << Hex(tail);
        }
    }
}

// A wrong-typed "data" value gives false and code 89, and the archive keeps what the earlier
// successful read stored.
TEST(EndpointReplies, SavePackageYieldsItsArchive) {
    const std::string good = ReplyBuilder().Raw("data", std::string("PK\0\x01", 4)).Bytes();
    const std::string bad = ReplyBuilder().Int("data", 1).Bytes();
    wxMemoryBuffer archive;
    ReadStatus status;
    ASSERT_TRUE(ReadSavePackage(good.data(), good.size(), archive, status));
    EXPECT_EQ(Bytes(archive), std::string("PK\0\x01", 4));
    EXPECT_EQ(status.code, 0);
    EXPECT_FALSE(ReadSavePackage(bad.data(), bad.size(), archive, status));
    EXPECT_EQ(status.code, 89);
    EXPECT_EQ(Bytes(archive), std::string("PK\0\x01", 4)) << "left alone";
}

// Any parsed map gives true; a missing return_code leaves it at -1 and sets code 89, so callers
// must check status as well as the result.
TEST(EndpointReplies, UploadNeedsOnlyAParsedMap) {
    const std::string withCode = ReplyBuilder().Int("return_code", 4).Bytes();
    const std::string without = ReplyBuilder().Raw("other", "x").Bytes();
    SaveUploadReply reply;
    ReadStatus status;
    EXPECT_TRUE(ReadSaveUploadReply(withCode.data(), withCode.size(), reply, status));
    EXPECT_EQ(reply.returnCode, 4);
    EXPECT_EQ(status.code, 0);
    SaveUploadReply empty;
    // status is reused from the first call; its code changes from 0 to 89, so the reader rewrites
    // the code on each call.
    EXPECT_TRUE(ReadSaveUploadReply(without.data(), without.size(), empty, status));
    EXPECT_EQ(empty.returnCode, -1);
    EXPECT_EQ(status.code, 89);
}

// A service that lies must not turn a window title, a registry value or a
// request path into megabytes: a text over its bound counts as missing.
TEST(EndpointReplies, TextsOverTheirBoundCountAsMissing) {
    // Each row names the reader that parses its bytes; the switch below maps this to the matching
    // reply type.
    enum class Reader { SignIn, Version, Download };
    const auto signIn = [](const std::string& key, const std::string& user) {
        return ReplyBuilder()
            .Int("return_code", 0)
            .Raw("session_key", key)
            .Raw("user_name", user)
            .Bytes();
    };
    const auto version = [](const std::string& md5, const std::string& v, const std::string& url) {
        return ReplyBuilder()
            .Int("return_code", 1)
            .Raw("md5", md5)
            .Raw("version", v)
            .Raw("url", url)
            .Bytes();
    };
    const std::string te = "\x83\x65"; // テ in CP932: one character, two bytes
    // 256 characters in 512 bytes: the user-name bound counts decoded characters, so this passes,
    // while one more te (514 bytes, 257 characters) fails.
    std::string te256;
    for (int i = 0; i < 256; ++i) {
        te256 += te;
    }
    struct Row {
        const char* name;
        Reader reader;
        std::string bytes;
        std::vector<std::string> missing;
    };
    // Bounds shown by the pairs: user name 256 characters, session key 1024, md5 64, version 256
    // and url 16384. Each bound is accepted at its limit and rejected one above it.
    const Row rows[] = {
        {"user name of 256 characters", Reader::SignIn, signIn("k", std::string(256, 'u')), {}},
        {"user name of 256 two-byte characters", Reader::SignIn, signIn("k", te256), {}},
        {"user name of 257 characters",
         Reader::SignIn,
         signIn("k", std::string(257, 'u')),
         {"user_name"}},
        {"user name of 257 two-byte characters",
         Reader::SignIn,
         signIn("k", te256 + te),
         {"user_name"}},
        {"user name of 1 MB",
         Reader::SignIn,
         signIn("k", std::string(1 << 20, 'u')),
         {"user_name"}},
        {"session key of 1024 characters", Reader::SignIn, signIn(std::string(1024, 'k'), "u"), {}},
        {"session key of 1025 characters",
         Reader::SignIn,
         signIn(std::string(1025, 'k'), "u"),
         {"session_key"}},
        {"version texts at their bounds",
         Reader::Version,
         version(std::string(64, 'f'), std::string(256, 'v'), std::string(16384, 'u')),
         {}},
        {"version texts one over",
         Reader::Version,
         version(std::string(65, 'f'), std::string(257, 'v'), std::string(16385, 'u')),
         {"md5", "version", "url"}},
        {"download digest of 65 characters",
         Reader::Download,
         ReplyBuilder()
             .Int("return_code", 0)
             .Raw("md5", std::string(65, 'f'))
             .Raw("body", "hello")
             .Bytes(),
         {"md5"}},
    };
    for (const Row& row : rows) {
        ReadStatus status;
        bool usable = false;
        // Only the longest text field is tracked: both texts for sign-in, the url for version, the
        // md5 for download.
        std::size_t longest = 0; // of the texts read
        switch (row.reader) {
        case Reader::SignIn: {
            SignInReply reply;
            usable = ReadSignInReply(row.bytes.data(), row.bytes.size(), reply, status);
            longest = std::max(reply.userName.length(), reply.sessionKey.length());
            break;
        }
        case Reader::Version: {
            NextPatchReply reply;
            usable = ReadNextPatchReply(row.bytes.data(), row.bytes.size(), reply, status);
            longest = reply.url.length();
            break;
        }
        case Reader::Download: {
            SaveDownloadReply reply;
            // The download reader returns true even with keys missing, so usability is judged by
            // whether a body was handed on.
            ReadSaveDownloadReply(row.bytes.data(), row.bytes.size(), reply, status);
            usable = reply.body.GetDataLen() != 0;
            longest = reply.md5.length();
            break;
        }
        }
        EXPECT_EQ(status.missingKeys, row.missing) << row.name;
        EXPECT_EQ(status.code, row.missing.empty() ? 0 : 89) << row.name;
        EXPECT_EQ(usable, row.missing.empty()) << row.name;
        // 16384 is the largest bound in the table, so any kept text longer than that could only be
        // an over-bound value that should have been dropped.
        EXPECT_LE(longest, 16384u) << row.name << ": nothing over a bound is kept";
    }
}

/*
 * Tests the msgpack writer, the whole-document parser and the streaming cursor against exact byte
 * strings. The writer must pick the raw form from the length and sort map keys by byte value. The
 * parser must refuse truncated, oversized, over-deep, reserved and trailing input. Typed reads on
 * a parsed `Document` must accept every integer encoding that fits and return empty for other
 * types or absent nodes. The `Cursor` hands out each top-level element as its exact bytes, and
 * leaves its position unchanged when a header or element cannot be read.
 */
#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"

#include "tests/support/hex.h"

#include <gtest/gtest.h>
#include <optional>
#include <string_view>
#include <vector>

using sr_test::Hex;

TEST(MsgpackWriter, UsesThePreSplitRawFormsAndSortsKeys) {
    const std::string s31(31, 'x'), s32(32, 'y');
    // The keys come out sorted, with "a" before "b": 82 is a two-entry map, a161 is raw "a", a131
    // is raw "1", a162 is raw "b", and a0 is the empty raw.
    EXPECT_EQ(Hex(sr::mp::PackRawMap({{"b", ""}, {"a", "1"}})), "82a161a131a162a0");
    sr::mp::Writer w;
    w.Raw(s31);
    w.Raw(s32);
    const std::string bytes = w.Bytes();
    // 0xbf is the one-byte fixraw header for 31 bytes, which is 0xa0 | 31.
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xbf);
    // The 31-byte string fills offsets 0 to 31, header included, so the second header starts at
    // offset 32: da followed by the 16-bit length 0x0020.
    EXPECT_EQ(Hex(bytes.substr(32, 3)), "da0020") << "a 32-byte raw is raw 16, never 0xd9";
    // Keys in ascending byte order: 0x80 sorts after 'z'.
    EXPECT_EQ(Hex(sr::mp::PackRawMap({{"\x80", ""}, {"z", ""}}).substr(1, 2)), "a17a");
}

// Every row has to fail `Parse`, and the size rows must fail from their headers alone: a 4 GiB
// length is announced but the input holds at most ten bytes.
TEST(MsgpackReader, RejectsHostileAndMalformedInputWithoutAllocating) {
    struct Row {
        const char* name;
        std::string bytes;
    };
    const Row rows[] = {
        {"empty", ""},
        {"truncated map", std::string("\x82\xa1", 2)},
        {"trailing byte", std::string("\x80\x80", 2)},
        {"4 GiB string in ten bytes", std::string("\xdb\xff\xff\xff\xff"
                                                  "abcde",
                                                  10)},
        {"4G entry map", std::string("\xdf\xff\xff\xff\xff", 5)},
        {"4G element array", std::string("\xdd\xff\xff\xff\xff", 5)},
        {"100000 deep", std::string(100000, '\x91') + std::string("\x00", 1)},
        {"reserved byte", std::string("\xc1", 1)},
    };
    for (const Row& row : rows) {
        sr::mp::Document doc;
        EXPECT_FALSE(doc.Parse(row.bytes.data(), row.bytes.size())) << row.name;
        // The cursor reads the first object only, and stays in place when it
        // can't.
        sr::mp::Cursor cursor(row.bytes.data(), row.bytes.size());
        std::string_view first;
        // Only the trailing row holds a complete first object, the empty map 0x80, so it is the
        // only row where `Next` succeeds.
        const bool trailing = row.bytes == std::string("\x80\x80", 2);
        EXPECT_EQ(cursor.Next(first), trailing) << row.name;
        // `Left` counts unconsumed bytes. In the trailing row one byte is consumed, and every
        // other row must leave the whole input unread.
        EXPECT_EQ(cursor.Left(), row.bytes.size() - (trailing ? 1 : 0)) << row.name;
    }
}

// The rows cover a positive fixint, a negative fixint, the four unsigned widths and the four
// signed widths. Each value is chosen so that it only fits the width it is written in, or it sits
// at that width's edge.
TEST(MsgpackReader, TypedReadsAcceptEveryIntegerFamilyAndRefuseOtherTypes) {
    struct Row {
        std::string bytes;
        long long expected;
    };
    const Row rows[] = {
        {std::string("\x05", 1), 5},
        {std::string("\xff", 1), -1},
        {std::string("\xcc\xc8", 2), 200},
        {std::string("\xcd\x01\x00", 3), 256},
        {std::string("\xce\x00\x01\x00\x00", 5), 65536},
        {std::string("\xcf\x00\x00\x00\x01\x00\x00\x00\x00", 9), 4294967296LL},
        {std::string("\xd0\x80", 2), -128},
        {std::string("\xd1\xff\x00", 3), -256},
        {std::string("\xd2\xff\xff\x00\x00", 5), -65536},
        {std::string("\xd3\xff\xff\xff\xff\x00\x00\x00\x00", 9), -4294967296LL},
    };
    for (const Row& row : rows) {
        sr::mp::Document doc;
        ASSERT_TRUE(doc.Parse(row.bytes.data(), row.bytes.size())) << Hex(row.bytes);
        EXPECT_EQ(doc.Root().Int64(), std::optional<std::int64_t>(row.expected)) << Hex(row.bytes);
    }

    sr::mp::Document doc;
    // The map is {"a": "1", "b": [1]}: 82, then a161 and a131, then a162 and 91 01, which makes 9
    // bytes.
    const std::string map("\x82\xa1"
                          "a"
                          "\xa1"
                          "1"
                          "\xa1"
                          "b"
                          "\x91\x01",
                          9);
    ASSERT_TRUE(doc.Parse(map.data(), map.size()));
    EXPECT_EQ(doc.Root().Find("a").Int32(), std::nullopt) << "text is no integer";
    EXPECT_EQ(doc.Root().Find("a").Raw(), std::optional<std::string>("1"));
    EXPECT_EQ(doc.Root().Find("b").Raw(), std::nullopt) << "array is no raw";
    EXPECT_EQ(doc.Root().Find("b").Item(0).Int32(), std::optional<std::int32_t>(1));
    EXPECT_FALSE(doc.Root().Find("c")) << "absent key";
    EXPECT_FALSE(doc.Root().Find("b").Find("a")) << "an array has no keys";
    // Lookups on an absent node return another absent node instead of failing, so the chain can be
    // tested once at its end.
    EXPECT_FALSE(doc.Root().Find("c").Find("a").Item(0)) << "absent stays absent";
    // `KeyAt` indexes the map's entries in stored order, so index 1 is the second key "b" and
    // index 2 is out of range.
    EXPECT_EQ(doc.Root().KeyAt(1).Raw(), std::optional<std::string>("b"));
    EXPECT_FALSE(doc.Root().KeyAt(2));

    // 2^63 is an integer, but no int64; 2^31 no int32.
    ASSERT_TRUE(doc.Parse(std::string("\xcf\x80\x00\x00\x00\x00\x00\x00\x00", 9)));
    // The value is still typed as an integer even though `Int64` can't hold it.
    EXPECT_EQ(doc.Root().GetType(), sr::mp::Value::Type::kInteger);
    EXPECT_EQ(doc.Root().Int64(), std::nullopt);
    ASSERT_TRUE(doc.Parse(std::string("\xce\x80\x00\x00\x00", 5)));
    EXPECT_EQ(doc.Root().Int32(), std::nullopt);
    // A default-constructed `Document` has no root until `Parse` succeeds.
    EXPECT_FALSE(sr::mp::Document().Root()) << "an unparsed document has no root";
}

TEST(MsgpackCursor, HandsOutEachElementAsItsExactBytes) {
    // [raw 16 "ab" (a form msgpack-c would never write), {1: nil}, [ ]] in array 16.
    const std::string bytes("\xdc\x00\x03"
                            "\xda\x00\x02"
                            "ab"
                            "\x81\x01\xc0"
                            "\x90",
                            12);
    sr::mp::Cursor cursor(bytes.data(), bytes.size());
    std::uint32_t count = 0;
    // `ArrayHeader` consumes only the 3-byte array-16 header and leaves the elements for `Next`.
    ASSERT_TRUE(cursor.ArrayHeader(count));
    EXPECT_EQ(count, 3u);
    std::vector<std::string> elements;
    std::string_view element;
    // `Next` returns false once the input is used up, so the loop collects exactly the three
    // elements.
    while (cursor.Next(element)) {
        elements.emplace_back(element);
    }
    EXPECT_EQ(cursor.Left(), 0u);
    ASSERT_EQ(elements.size(), 3u);
    // The raw-16 element is handed on as written and is not re-encoded as a fixraw.
    EXPECT_EQ(Hex(elements[0]), "da00026162");
    EXPECT_EQ(Hex(elements[1]), "8101c0");
    EXPECT_EQ(Hex(elements[2]), "90");

    const std::string notArray("\x80", 1);
    sr::mp::Cursor map(notArray.data(), notArray.size());
    // `count` is preset so the test can see that a failed `ArrayHeader` leaves its output
    // untouched.
    count = 7;
    EXPECT_FALSE(map.ArrayHeader(count));
    EXPECT_EQ(count, 7u);
    EXPECT_EQ(map.Left(), 1u) << "stays in place";
}

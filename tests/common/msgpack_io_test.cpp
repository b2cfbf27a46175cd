#include "common/msgpack/mp_reader.h"
#include "common/msgpack/mp_writer.h"

#include "tests/support/hex.h"

#include <gtest/gtest.h>

using sr_test::Hex;

TEST(MsgpackWriter, UsesThePreSplitRawFormsAndSortsKeys) {
    const std::string s31(31, 'x'), s32(32, 'y');
    EXPECT_EQ(Hex(sr::mp::PackRawMap({{"b", ""}, {"a", "1"}})), "82a161a131a162a0");
    sr::mp::Writer w;
    w.Raw(s31);
    w.Raw(s32);
    const std::string bytes = w.Bytes();
    EXPECT_EQ(static_cast<unsigned char>(bytes[0]), 0xbf);
    EXPECT_EQ(Hex(bytes.substr(32, 3)), "da0020") << "a 32-byte raw is raw 16, never 0xd9";
    // Keys in ascending byte order: 0x80 sorts after 'z'.
    EXPECT_EQ(Hex(sr::mp::PackRawMap({{"\x80", ""}, {"z", ""}}).substr(1, 2)), "a17a");
}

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
    }
}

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
        std::int64_t value = 0;
        EXPECT_TRUE(sr::mp::ReadInt64(doc.Root(), value)) << Hex(row.bytes);
        EXPECT_EQ(value, row.expected) << Hex(row.bytes);
    }

    sr::mp::Document doc;
    const std::string map("\x82\xa1"
                          "a"
                          "\xa1"
                          "1"
                          "\xa1"
                          "b"
                          "\x91\x01",
                          9);
    ASSERT_TRUE(doc.Parse(map.data(), map.size()));
    std::int32_t i32 = 7;
    std::string raw = "keep";
    EXPECT_FALSE(sr::mp::ReadInt32(*sr::mp::FindKey(doc.Root(), "a"), i32)) << "text is no integer";
    EXPECT_EQ(i32, 7);
    EXPECT_FALSE(sr::mp::ReadRaw(*sr::mp::FindKey(doc.Root(), "b"), raw)) << "array is no raw";
    EXPECT_EQ(raw, "keep");
    EXPECT_EQ(sr::mp::FindKey(doc.Root(), "c"), nullptr);
    EXPECT_EQ(sr::mp::FindKey(*sr::mp::FindKey(doc.Root(), "b"), "a"), nullptr);
}

#include "platform/path.h"

#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <string>

namespace {

// A folder of the test's own, removed with everything in it.
class PathTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = std::filesystem::temp_directory_path() /
                ("path_test_" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                 "_" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
    }
    void TearDown() override { std::filesystem::remove_all(root_); }

    std::filesystem::path root_;
};

// Japanese names, a space and a plain name: every conversion comes back to the
// same path, and a path made from the toolkit's string names the file on disk.
TEST_F(PathTest, JapaneseNamesSurviveEveryConversionAndNameTheFileOnDisk) {
    const std::string names[] = {"セーブデータ", "ユーザー 名", "plain", "設定 (1).ini"};
    for (const auto& utf8 : names) {
        SCOPED_TRACE(utf8);
        const platform::Path path = root_ / platform::PathFromUtf8(utf8);
        EXPECT_EQ(platform::ToUtf8(path.filename()), utf8);
        EXPECT_EQ(platform::ToWx(path.filename()), wxString::FromUTF8(utf8));
        EXPECT_EQ(platform::PathFromWx(platform::ToWx(path)), path);
        EXPECT_EQ(platform::PathFromUtf8(platform::ToUtf8(path)), path);

        std::ofstream(path) << "x";
        const platform::Path fromToolkit =
            platform::PathFromWx(platform::ToWx(root_) + "/" + wxString::FromUTF8(utf8));
        EXPECT_TRUE(std::filesystem::exists(fromToolkit));
    }
}

TEST(PathConversion, EmptyStaysEmpty) {
    EXPECT_TRUE(platform::PathFromWx(wxString()).empty());
    EXPECT_TRUE(platform::PathFromUtf8(std::string()).empty());
    EXPECT_EQ(platform::ToUtf8(platform::Path()), "");
    EXPECT_TRUE(platform::ToWx(platform::Path()).empty());
}

} // namespace

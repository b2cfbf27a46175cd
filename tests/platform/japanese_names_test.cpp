// Files and folders with Japanese names through the file interfaces: what is
// written under such a name reads back whole, a folder handle lists and opens
// the names as they are, and the folder steps (copy, clone, move, delete) keep
// them.
#include "platform/atomic_file.h"
#include "platform/file.h"
#include "platform/folder_clone.h"
#include "platform/folder_handle.h"
#include "platform/folder_move.h"
#include "platform/folder_tree.h"

#include "tests/support/test_env.h"

#include <algorithm>
#include <filesystem>
#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

// The names mix kana, kanji, a space, parentheses and a dot. Each is converted from UTF-8 with
// PathFromUtf8, so every path here is built the same way.
const platform::Path kFolder = platform::PathFromUtf8("セーブデータ");
const platform::Path kFile = platform::PathFromUtf8("設定 (1).ini");
// UTF-8 text ending in a newline. EntryInfo::size must report its byte length, not its character
// count.
const std::string kContents = "言語=日本語\n";

platform::Path Root() {
    return platform::PathFromUtf8(sr_test::TestDir());
}

// A failed read becomes a test failure naming the path, and whatever text was read is returned.
std::string Read(const platform::Path& path) {
    std::string text;
    EXPECT_TRUE(platform::ReadWholeFile(path, text)) << platform::ToUtf8(path);
    return text;
}

} // namespace

TEST(JapaneseNames, AtomicWriteAndFileReadBack) {
    const platform::Path folder = Root() / kFolder / platform::PathFromUtf8("ユーザー 名");
    // MakeFolders creates both Japanese-named levels at once, with mode 0700.
    ASSERT_TRUE(platform::MakeFolders(folder, 0700));
    const platform::Path file = folder / kFile;
    ASSERT_TRUE(platform::WriteFileAtomically(file, kContents.data(), kContents.size(), 0600));
    EXPECT_EQ(Read(file), kContents);

    platform::EntryInfo info;
    ASSERT_TRUE(platform::LookAt(file, info));
    EXPECT_EQ(info.kind, platform::EntryKind::kFile);
    EXPECT_EQ(info.size, kContents.size());
    // The 0600 passed to WriteFileAtomically must be the mode the finished file ends up with.
    EXPECT_EQ(info.permissions, 0600);
    EXPECT_TRUE(info.mine);

    const platform::File opened = platform::File::OpenForReading(file);
    ASSERT_TRUE(opened.IsOpen());
    std::string text(64, '\0');
    const long got = opened.ReadSome(&text[0], text.size());
    ASSERT_GT(got, 0);
    text.resize(static_cast<std::size_t>(got));
    EXPECT_EQ(text, kContents);

    platform::File fresh = platform::File::CreateNew(folder / "新規.txt", 0600);
    ASSERT_TRUE(fresh.IsOpen());
    // "あ" is three bytes in UTF-8, hence the length 3.
    EXPECT_TRUE(fresh.WriteAll("あ", 3));
    EXPECT_TRUE(fresh.Close());
    EXPECT_EQ(Read(folder / "新規.txt"), "あ");
    EXPECT_FALSE(platform::File::CreateNew(folder / "新規.txt", 0600).IsOpen()) << "name taken";
}

TEST(JapaneseNames, FolderHandleCreatesListsAndOpensThem) {
    ASSERT_TRUE(platform::MakeFolders(Root() / kFolder, 0700));
    const platform::FolderHandle root = platform::FolderHandle::Open(Root() / kFolder, false);
    ASSERT_TRUE(root.IsOpen());
    platform::FolderHandle child;
    // With create set, EnterFolder makes this sub-folder and opens it into child. Its name ends in
    // a full-width digit, given as a raw UTF-8 string.
    ASSERT_EQ(root.EnterFolder("スロット１", true, child), platform::FolderHandle::Enter::kOpened);
    {
        // The file is scoped so its handle is gone before the folder is listed and the file is
        // opened again.
        const platform::File file = child.CreateFile("冒険の書.sav");
        ASSERT_TRUE(file.IsOpen());
        EXPECT_TRUE(file.WriteAll(kContents.data(), kContents.size()));
    }
    std::vector<std::string> names;
    ASSERT_TRUE(child.List(names));
    // List gives the name back byte for byte as it was created.
    EXPECT_EQ(names, std::vector<std::string>{"冒険の書.sav"});
    const platform::File file = child.OpenFile("冒険の書.sav");
    ASSERT_TRUE(file.IsOpen());
    std::string text(64, '\0');
    // A negative ReadSome result is clamped to zero, which leaves an empty string that fails the
    // comparison.
    text.resize(static_cast<std::size_t>(std::max(0L, file.ReadSome(&text[0], text.size()))));
    EXPECT_EQ(text, kContents);
}

TEST(JapaneseNames, FolderStepsKeepTheNames) {
    const platform::Path source = Root() / kFolder;
    ASSERT_TRUE(platform::MakeFolders(source / "スロット１", 0700));
    const std::string data = "セーブ";
    ASSERT_TRUE(platform::WriteFileAtomically(source / "スロット１" / "冒険の書.sav", data.data(),
                                              data.size()));

    const platform::Path copied = Root() / "コピー";
    // Copy, clone, move and delete each take Japanese names at both ends and in the nested path.
    ASSERT_TRUE(platform::CopyFolder(source, copied, false));
    EXPECT_EQ(Read(copied / "スロット１" / "冒険の書.sav"), data);

    const platform::Path cloned = Root() / "スナップショット";
    std::string why;
    // On failure, why holds CloneFolderTree's reason and is printed with the assertion.
    ASSERT_TRUE(platform::CloneFolderTree(source, cloned, why)) << why;
    EXPECT_EQ(Read(cloned / "スロット１" / "冒険の書.sav"), data);

    const platform::Path moved = Root() / "移動先";
    EXPECT_EQ(platform::MoveFolderNoReplace(copied, moved), platform::FolderMoveResult::kMoved);
    EXPECT_EQ(Read(moved / "スロット１" / "冒険の書.sav"), data);

    EXPECT_TRUE(platform::DeleteFolder(moved));
    EXPECT_FALSE(std::filesystem::exists(moved));
}
